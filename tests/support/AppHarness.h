// Program-level test harness: a private port directory in which every COM number points at
// nothing except the simulated analysers started in it, kelo-sim processes on chosen COM
// numbers with request logs, a main window built on them, and scripted answers for boxes.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Forms.hpp"
#include "Main.h"
#include "scripted.h"

namespace apptest {

namespace fs = std::filesystem;

inline std::string SimBinary() {
  if (const char* env = std::getenv("KELO_SIM"); env && fs::exists(env)) return env;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "../sim/kelo-sim").string();
}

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
class Sim {
 public:
  Sim(const PortDir& dir, int com, std::vector<std::string> args) : logFile(dir.root + "/requests" + std::to_string(com) + ".log") {
    std::error_code ec;
    fs::remove(dir.Entry(com), ec);
    args.insert(args.begin(), {SimBinary(), "--ports", dir.ports(), "--com", std::to_string(com), "--log", logFile});
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') ready += c;
    close(out[0]);
  }
  ~Sim() { Stop(); }
  // Ends the simulator (the device goes away).
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  bool Ready() const { return ready.find("kelo-sim ready") != std::string::npos; }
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

  std::string ready;
  std::string logFile;
  pid_t pid = -1;
};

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

}  // namespace apptest
