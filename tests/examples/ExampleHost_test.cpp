// The example host's screenshot option: it paints the window into a BMP without a display.
// Its map window, built here from the host's own code, keeps its run status and task while
// Tab goes round it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// The host's code with its entry point renamed, so the test program's own runs the tests.
#define main ExampleHostMain
#include "../../examples/ExampleHost.cpp"
#undef main

#include "ControlsQt.h"

namespace fs = std::filesystem;

namespace {

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + size_t(i)]);
  return v;
}

TEST(ExampleHost, ShotWorksWithoutADisplay) {
  const std::string host = (fs::read_symlink("/proc/self/exe").parent_path() / "../examples/example-host").string();
  ASSERT_TRUE(fs::exists(host)) << host;
  const std::string file = (fs::temp_directory_path() / ("host_shot_" + std::to_string(getpid()) + ".bmp")).string();
  const pid_t pid = fork();
  if (pid == 0) {
    // No display of any kind and no platform named: the option must find its own way.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    execl(host.c_str(), host.c_str(), "--shot", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(file, std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(in)), {});
  fs::remove(file);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  const uint32_t w = U32(bmp, 18), h = U32(bmp, 22);
  EXPECT_EQ(w, 760u);
  EXPECT_EQ(h, 360u);
  EXPECT_EQ(bmp.size(), 54u + 4u * w * h);
  // The top-left pixel (last row of the bottom-up picture) is the form's face colour.
  const size_t topLeft = 54 + size_t(4) * w * (h - 1);
  EXPECT_EQ(static_cast<unsigned char>(bmp[topLeft + 2]), 212);  // red of 0xD4D0C8
  EXPECT_EQ(static_cast<unsigned char>(bmp[topLeft + 1]), 208);
  EXPECT_EQ(static_cast<unsigned char>(bmp[topLeft]), 200);
}

// Only the checked radio button of each group is a tab stop, so Tab and Shift+Tab round the
// window enter the run status and task groups at their chosen buttons and choose nothing.
TEST(ExampleHost, TabRoundTheMapWindowKeepsItsRunStatusAndTask) {
  TMapHostForm form(nullptr);
  form.Show();
  QApplication::processEvents();
  const szRunSS status = form.Map->GetRunStatus();
  const int task = form.Map->GetTaskNo();
  TWinControl* start = form.FocusedControl();
  ASSERT_NE(start, nullptr);
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    std::vector<std::string> radios;
    for (int step = 0; step < 20; ++step) {
      QTest::keyClick(vclqt::WidgetOf(form.FocusedControl()), key,
                      key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      ASSERT_NE(form.FocusedControl(), nullptr);
      EXPECT_EQ(form.Map->GetRunStatus(), status) << form.FocusedControl()->Name.str();
      EXPECT_EQ(form.Map->GetTaskNo(), task) << form.FocusedControl()->Name.str();
      if (dynamic_cast<TRadioButton*>(form.FocusedControl())) radios.push_back(form.FocusedControl()->Name.str());
      if (form.FocusedControl() == start) break;
    }
    EXPECT_EQ(form.FocusedControl(), start) << "round the window";
    std::sort(radios.begin(), radios.end());
    EXPECT_EQ(radios, (std::vector<std::string>{"rbRepair", "rbTask1"}));
    EXPECT_TRUE(form.rbRepair->GetChecked());
    EXPECT_TRUE(form.rbTask1->GetChecked());
  }
  form.Hide();
}

}  // namespace
