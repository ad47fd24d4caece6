// The example host's screenshot option: it paints the window into a BMP without a display.
// Its map window, put up here from the host's own code: Tab round it chooses nothing, Check Map
// shows what it removed gone, and the map follows the window's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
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

#include "Controls.hpp"
#include "ControlsQt.h"
#include "Graphics.hpp"
#include "HostForms.h"
#include "scripted.h"
#include "user_input.h"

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

// ---- The map window, put up as the host program puts it up ----------------------------------

class MapHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::scripted::SetUnexpectedHandler([](const std::string& m) { ADD_FAILURE() << m; });
    win32::scripted::Begin();
    form = new TMapHostForm(nullptr);
    form->tmLive->SetEnabled(false);  // the live values would repaint on their own
    form->Show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete form;
    EXPECT_EQ(win32::scripted::End(), 0u) << "answers left unused";
  }
  QWidget* Widget(const char* name) const { return user_input::FindWidget("MapHostForm", name); }
  // The map as the screen shows it, at a map pixel, once pending repaints are done.
  COLORREF MapPixel(int x, int y) const {
    QApplication::processEvents();
    QWidget* map = Widget("Map");
    const QPoint at = map->mapTo(map->window(), QPoint(x, y));
    const QImage shown = map->screen()->grabWindow(map->window()->winId(), at.x(), at.y(), 1, 1).toImage();
    const QRgb c = shown.pixel(0, 0);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }
  TMapHostForm* form = nullptr;
};

// Check Map removes what the user agrees to remove, and the map no longer shows it.
TEST_F(MapHostTest, ItemsThatCheckMapRemovedAreGoneFromTheMap) {
  user_input::Click(Widget("rbMapEdit"));
  ASSERT_EQ(form->Map->GetRunStatus(), ssMapEdit);
  // Zone 5 belongs to the other task in the host's data table.
  form->Map->DeleteHeaters(1);
  THtrPad* stray = form->Map->NewHeater(5, 0);
  ASSERT_NE(stray, nullptr);
  stray->Left = 2, stray->Top = 2, stray->Right = 40, stray->Bottom = 40;
  stray->IsNew = false;
  form->Map->RepairChanged();
  const COLORREF zone = MapPixel(20, 20);
  ASSERT_NE(zone, RGB(255, 255, 255));

  win32::scripted::Push(win32::scripted::Button(win32::scripted::Kind::MessageBox, IDYES, "Zone 5 is placed in the wrong task"));
  win32::scripted::Push(win32::scripted::Button(win32::scripted::Kind::ShowMessage, IDOK, "data table"));
  user_input::Click(Widget("bCheck"));
  QApplication::processEvents();
  EXPECT_EQ(form->Map->Heaters(0).size(), 4u);
  EXPECT_EQ(MapPixel(20, 20), RGB(255, 255, 255));
}

// The map follows the size of its window, its items rescaled; the buttons keep to the right.
TEST_F(MapHostTest, TheMapFollowsTheSizeOfItsWindow) {
  const TRect zone = form->Map->HeaterRect(form->Map->Heaters(0).front());
  auto* check = dynamic_cast<TControl*>(form->FindComponent("bCheck"));
  ASSERT_NE(check, nullptr);
  const int buttonGap = form->ClientWidth() - check->Left;
  QWidget* window = Widget("MapHostForm");
  ASSERT_NE(window, nullptr);
  window->resize(window->width() + 240, window->height() + 180);  // as the desktop resizes it
  QApplication::processEvents();
  EXPECT_EQ(form->Map->Width, 720);
  EXPECT_EQ(form->Map->Height, 540);
  EXPECT_EQ(form->ClientWidth() - check->Left, buttonGap);
  const TRect grown = form->Map->HeaterRect(form->Map->Heaters(0).front());
  EXPECT_EQ(grown.Left, zone.Left * 3 / 2);
  EXPECT_EQ(grown.Right, zone.Right * 3 / 2);
  EXPECT_EQ(grown.Bottom, zone.Bottom * 3 / 2);
}

}  // namespace
