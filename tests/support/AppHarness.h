// Program-level test harness: a private port directory in which every COM number points at
// nothing except the simulated analysers started in it, kelo-sim processes on chosen COM
// numbers with request logs, a main window built on them, and scripted answers for boxes.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Forms.hpp"
#include "Main.h"
#include "Menus.hpp"
#include "scripted.h"
#include "sim_process.h"
#include "user_input.h"

namespace apptest {

namespace fs = std::filesystem;


// A private port directory: com1 ... com255 all point at nothing (so the scan never opens
// the machine's own serial devices); a simulator replaces the entry of its COM number.
struct PortDir {
  std::string root;
  PortDir() {
    char tmpl[] = "/tmp/kelo_app_test.XXXXXX";
    root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    fs::create_directories(ports());
    for (int n = 1; n <= 255; ++n) fs::create_symlink("/nonexistent/com" + std::to_string(n), Entry(n));
  }
  ~PortDir() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string ports() const { return root + "/kelo-interface/ports"; }
  std::string Entry(int com) const { return ports() + "/com" + std::to_string(com); }
};

// kelo-sim serving one COM number of the port directory, logging every request it takes.
class Sim : public KeloSimProcess {
 public:
  Sim(const PortDir& dir, int com, std::vector<std::string> args)
      : KeloSimProcess((RemoveEntry(dir, com), dir.ports()), com, WithLog(std::move(args), LogFileOf(dir, com))),
        logFile(LogFileOf(dir, com)) {}
  // The requests received so far, one hex string each ("02 26 B3 4B 03").
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line)) {
      // "<time> <hex bytes>": keep the bytes.
      size_t sp = line.find(' ');
      out.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
    }
    return out;
  }
  void ClearRequests() const { std::ofstream(logFile, std::ios::trunc); }
  // The requests received, once the log has stopped growing: a simulator just continued takes
  // and logs what was sent to it while it was held.
  std::vector<std::string> SettledRequests() const {
    std::vector<std::string> seen = Requests();
    for (int i = 0; i < 20; ++i) {
      usleep(300 * 1000);
      std::vector<std::string> now = Requests();
      if (now.size() == seen.size()) break;
      seen = std::move(now);
    }
    return seen;
  }

  std::string logFile;

 private:
  static std::string LogFileOf(const PortDir& dir, int com) { return dir.root + "/requests" + std::to_string(com) + ".log"; }
  // The simulator links itself where the directory's placeholder entry stood.
  static int RemoveEntry(const PortDir& dir, int com) {
    std::error_code ec;
    fs::remove(dir.Entry(com), ec);
    return 0;
  }
  static std::vector<std::string> WithLog(std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), {"--log", log});
    return args;
  }
};

// A request's whole frame (STX, payload, CRC low byte first, ETX) as the simulator's request
// log writes it: "02 21 00 00 xx xx 03".
inline std::string RequestFrameHex(const TRequest& r) {
  std::vector<uint8_t> f{STX};
  f.insert(f.end(), r.Payload, r.Payload + r.Length);
  const uint16_t crc = Crc16(r.Payload, r.Length);
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  f.push_back(ETX);
  std::string s;
  char b[4];
  for (size_t i = 0; i < f.size(); ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", f[i]);
    s += b;
  }
  return s;
}

// Writes a scenario file into the port directory's root and returns its path.
inline std::string WriteScenario(const PortDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.root + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// Scripted boxes for one test: an unexpected box fails the test.
struct Script {
  Script() {
    win32::scripted::SetUnexpectedHandler([](const std::string& m) { ADD_FAILURE() << m; });
    win32::scripted::Begin();
  }
  ~Script() {
    EXPECT_EQ(win32::scripted::End(), 0u) << "answers left unused";
  }
};

// The process-wide flags start every test as at program start.
inline void ResetFlags() {
  CancelRequested = 0;
  AppClosing = 0;
}

// The user chooses Caption from the pop-up menu that a right click on a row of a list or of the
// tree (Control) of the shown main window opens; Expected, when given, is the menu that must
// open.
inline void ChooseFromMenu(const char* Control, int Row, const char* Caption, TPopupMenu* Expected = nullptr) {
  auto* view = qobject_cast<QAbstractItemView*>(user_input::FindWidget("MainForm", Control));
  ASSERT_NE(view, nullptr) << Control;
  TPopupMenu::SetTrackHook([Expected, Caption](TPopupMenu* menu, int, int) -> TMenuItem* {
    if (Expected) EXPECT_EQ(menu, Expected);
    for (int i = 0; i < menu->Items->Count(); ++i)
      if (menu->Items->GetItem(i)->GetCaption() == Caption) return menu->Items->GetItem(i);
    ADD_FAILURE() << "no menu item " << Caption;
    return nullptr;
  });
  user_input::RightClickRow(view, Row);
  Application->ProcessMessages();
  TPopupMenu::SetTrackHook(nullptr);
}

}  // namespace apptest
