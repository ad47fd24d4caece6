// The main window against simulated analysers: construction, the device search over the
// COM ports, device selection and the details grid, the about box, the wire traffic of a
// start-up and the single-instance hand-over between two processes of the program.
#include "Main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "About.h"
#include "AppHarness.h"
#include "sync.h"
#include "winmsg.h"

using namespace apptest;

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    SetLocaleFormats("en_AU");
  }
  void TearDown() override { delete form; }
  TMainForm* Make() {
    form = new TMainForm(nullptr);
    return form;
  }
  // An analyser from a scenario of a few lines.
  std::unique_ptr<Sim> Analyser(int com, const std::string& scenario, std::vector<std::string> extra = {}) {
    std::string path = WriteScenario(dir, "scenario" + std::to_string(com) + ".txt", scenario);
    extra.insert(extra.begin(), {"--scenario", path});
    auto sim = std::make_unique<Sim>(dir, com, extra);
    EXPECT_TRUE(sim->Ready()) << sim->ready;
    return sim;
  }
  // The window shown with one analyser on COM3, listed by the first activation's search; the
  // requests of that search are forgotten.
  std::unique_ptr<Sim> ShownWithOneAnalyser() {
    auto sim = Analyser(3, "model 7\nserial 77\nversion 2 5\n");
    Make();
    form->Show();
    EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Kelo Device SN#:77"});
    sim->ClearRequests();
    return sim;
  }
  std::vector<std::string> NodeTexts() const {
    std::vector<std::string> out;
    for (TTreeNode* n : form->tvPorts->Items->Roots()) out.push_back(n->GetText().str());
    return out;
  }
  std::string Detail(int row) const { return form->sgDeviceDetails->GetCell(1, row)->GetText().str(); }
  bool DeviceActionsEnabled() const {
    return form->device_backup->GetEnabled() && form->device_restore->GetEnabled() &&
           form->device_sync_rtc->GetEnabled() && form->product_edit->GetEnabled() && form->product_new->GetEnabled();
  }
  bool DeviceActionsDisabled() const {
    return !form->device_backup->GetEnabled() && !form->device_restore->GetEnabled() &&
           !form->device_sync_rtc->GetEnabled() && !form->product_edit->GetEnabled() &&
           !form->product_new->GetEnabled();
  }

  PortDir dir;
  TMainForm* form = nullptr;
};

TEST_F(MainFormTest, ConstructionShowsTheFirstPageAndFiveSeconds) {
  Make();
  EXPECT_EQ(form->PageControl1->ActivePage, form->tsConfig);
  EXPECT_EQ(form->cbFreq->GetText(), AnsiString("5 Seconds"));
  ASSERT_NE(form->Serial, nullptr);
  EXPECT_EQ(form->Serial->Port, nullptr);
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Scan for Devices"));
  EXPECT_EQ(form->search_devices->GetShortCut(), 16467);  // Ctrl+S
  EXPECT_TRUE(DeviceActionsDisabled());
  EXPECT_TRUE(form->LiveLogFileName.IsEmpty());
  EXPECT_EQ(form->images->Count(), 4);
  EXPECT_EQ(form->Width, 800);
  EXPECT_EQ(form->Height, 725);
  for (TAction* a : {form->logs_select_all, form->logs_deselect_all, form->logs_select_day, form->logs_deselect_day,
                     form->logs_select_product, form->logs_deselect_product, form->logs_clear_all, form->logs_backup})
    EXPECT_FALSE(a->GetEnabled()) << a->Name.str();
  for (TAction* a : {form->product_skipped, form->product_reload, form->device_show_all, form->device_reload_products,
                     form->device_load_all, form->logs_reload, form->device_read_realtime, form->menu_help_about})
    EXPECT_TRUE(a->GetEnabled()) << a->Name.str();
}

TEST_F(MainFormTest, ActivationFindsAndSelectsTheAnalyserAndFillsTheDetails) {
  auto sim = Analyser(7, "model 7\nserial 1234\nversion 2 5\ncalibration-day 366\n");
  Make();
  form->FormActivate(form);
  EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Kelo Device SN#:1234"});
  TTreeNode* node = form->tvPorts->GetSelected();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetImageIndex(), 0);
  EXPECT_EQ(node->GetSelectedIndex(), 0);
  EXPECT_NE(form->Serial->Port, nullptr);
  EXPECT_EQ(form->Serial->Port, static_cast<HANDLE>(node->Data));
  const char* labels[4] = {"Serial Number:", "Last Calibrated:", "Software Version:", "Items in Sample Log:"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(form->sgDeviceDetails->GetCell(0, row)->GetText().str(), labels[row]);
  EXPECT_EQ(Detail(0), "1234");
  EXPECT_EQ(Detail(1), DateToStr(EncodeDate(2005, 1, 1)).str());
  EXPECT_EQ(Detail(2), "2.05");
  EXPECT_EQ(Detail(3), std::to_string(form->LogCount));
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
  EXPECT_EQ(form->search_devices->Tag, 0);
  EXPECT_EQ(CancelRequested, 1);
  EXPECT_FALSE(form->pDeviceSearch->Visible);
  EXPECT_TRUE(DeviceActionsEnabled());
  // The search's own identification, then the selection's three queries, in this order.
  std::vector<std::string> wire = sim->Requests();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
            (std::vector<std::string>{"02 26 B3 4B 03", "02 26 B3 4B 03", "02 20 85 2E 03", "02 28 CD A2 03"}));
}

TEST_F(MainFormTest, VersionAndSerialNumberTexts) {
  struct Case {
    int major, minor, serial;
    const char *version, *node;
  } cases[] = {{1, 4, 0, "1.04", "Kelo Device SN#:0"},
               {2, 10, 65535, "2.10", "Kelo Device SN#:65535"},
               {12, 123, 42, "12.123", "Kelo Device SN#:42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    auto sim = Analyser(4, "model 7\nserial " + std::to_string(c.serial) + "\nversion " + std::to_string(c.major) +
                               " " + std::to_string(c.minor) + "\n");
    Make();
    form->search_devicesExecute(nullptr);
    EXPECT_EQ(NodeTexts(), std::vector<std::string>{c.node});
    EXPECT_EQ(Detail(0), std::to_string(c.serial));
    EXPECT_EQ(Detail(2), c.version);
    delete form;
    form = nullptr;
  }
}

TEST_F(MainFormTest, DevicesAreListedInByteOrderOfTheirTexts) {
  // Found on the ports in another order than they are listed.
  auto zapt = Analyser(2, "model 103\nserial 9\nversion 2 5\n");
  auto k15 = Analyser(5, "model 7\nserial 15\nversion 2 5\n");
  auto unknown = Analyser(9, "model 50\nserial 7\nversion 2 5\n");
  auto k120 = Analyser(12, "model 7\nserial 120\nversion 2 5\n");
  Make();
  form->search_devicesExecute(nullptr);
  EXPECT_EQ(NodeTexts(), (std::vector<std::string>{"Kelo Device SN#:120", "Kelo Device SN#:15", "Unknown Device SN#:7",
                                                    "Zapt-MK2 Device SN#:9"}));
  // The first node is selected and its device read.
  EXPECT_EQ(form->tvPorts->GetSelected(), form->tvPorts->Items->GetFirstNode());
  EXPECT_EQ(Detail(0), "120");
}

TEST_F(MainFormTest, NoAnalyserAnywhere) {
  Make();
  form->search_devicesExecute(nullptr);
  EXPECT_EQ(form->tvPorts->Items->Count(), 0);
  EXPECT_EQ(form->Serial->Port, nullptr);
  EXPECT_TRUE(DeviceActionsDisabled());
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
}

TEST_F(MainFormTest, SilentListedDeviceIsDroppedWithCurrentSoftware) {
  auto a = Analyser(3, "model 7\nserial 1\nversion 2 4\n");
  auto b = Analyser(6, "model 7\nserial 2\nversion 2 4\n");
  auto c = Analyser(8, "model 7\nserial 3\nversion 2 4\n");
  Make();
  form->search_devicesExecute(nullptr);
  ASSERT_EQ(form->tvPorts->Items->Count(), 3);
  a->Stop();
  b->Stop();
  Script script;  // no box may come up
  form->search_devicesExecute(nullptr);
  EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Kelo Device SN#:3"});
  EXPECT_EQ(form->tvPorts->GetSelected(), form->tvPorts->Items->GetFirstNode());
}

TEST_F(MainFormTest, SilentListedDeviceWithOldSoftwareIsReportedAndKept) {
  auto a = Analyser(3, "model 7\nserial 1\nversion 1 3\n");
  Make();
  form->search_devicesExecute(nullptr);
  ASSERT_EQ(form->tvPorts->Items->Count(), 1);
  a->Stop();
  {
    Script script;
    win32::scripted::Push(win32::scripted::Button(
        win32::scripted::Kind::MessageBox, IDOK,
        "A device was found running software that is incompatible with this version of Mirn Interface.  Please "
        "contact Brelmoor Controls to obtain a software update to enable this device to work with this Interface."));
    form->search_devicesExecute(nullptr);
  }
  EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Kelo Device SN#:1"});
}

TEST_F(MainFormTest, SecondPressStopsTheScan) {
  auto first = Analyser(1, "model 7\nserial 11\nversion 2 5\n");
  auto silent = Analyser(2, "model 7\nserial 12\nversion 2 5\n", {"--silent"});
  auto late = Analyser(4, "model 7\nserial 13\nversion 2 5\n");
  Make();
  // The press arrives through the scan's message processing, while the silent port is tried.
  TTimer press(nullptr);
  press.SetInterval(60);
  int presses = 0;
  press.SetOnTimer([&](TObject*) {
    press.SetEnabled(false);
    ++presses;
    EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Stop Searching"));
    form->search_devicesExecute(nullptr);
  });
  press.SetEnabled(true);
  form->search_devicesExecute(nullptr);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(NodeTexts(), std::vector<std::string>{"Kelo Device SN#:11"});
  EXPECT_EQ(form->tvPorts->GetSelected(), form->tvPorts->Items->GetFirstNode());
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
  EXPECT_TRUE(late->Requests().empty());
}

TEST_F(MainFormTest, ClosingTheAboutBoxActivatesTheWindowAndSearchesAgain) {
  auto sim = ShownWithOneAnalyser();
  {
    Script script;
    win32::scripted::Push(win32::scripted::Form(
        [](void* f) {
          auto* about = static_cast<TdlgAbout*>(static_cast<TObject*>(f));
          EXPECT_EQ(about->Label2->GetCaption(), AnsiString("Kelo Analyser Interface"));
          EXPECT_EQ(about->Image1->Picture->GetWidth(), 250);
          EXPECT_EQ(about->Image1->Picture->GetHeight(), 64);
        },
        mrOk));
    form->menu_help_aboutExecute(nullptr);
  }
  // Revalidation of the listed device, then the selection's queries.
  std::vector<std::string> wire = sim->Requests();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
            (std::vector<std::string>{"02 26 B3 4B 03", "02 26 B3 4B 03", "02 20 85 2E 03", "02 28 CD A2 03"}));
  form->Hide();
}

// A message box is modal as a dialog is: closing the clock's report activates the window
// again, and that activation runs one search.
TEST_F(MainFormTest, ClosingTheClocksMessageBoxActivatesTheWindowAndSearchesOnce) {
  auto sim = ShownWithOneAnalyser();
  {
    Script script;
    win32::scripted::Push(
        win32::scripted::Button(win32::scripted::Kind::MessageBox, IDOK, "Clock Synchronisation Successful"));
    form->device_sync_rtcExecute(nullptr);
  }
  Application->ProcessMessages();
  // The clock, then the revalidation of the listed device and the selection's queries.
  std::vector<std::string> wire = sim->Requests();
  ASSERT_GE(wire.size(), 5u);
  EXPECT_EQ(wire[0].rfind("02 24 ", 0), 0u) << wire[0];
  EXPECT_EQ(std::vector<std::string>(wire.begin() + 1, wire.begin() + 5),
            (std::vector<std::string>{"02 26 B3 4B 03", "02 26 B3 4B 03", "02 20 85 2E 03", "02 28 CD A2 03"}));
  EXPECT_EQ(std::count(wire.begin(), wire.end(), "02 26 B3 4B 03"), 2) << "one search";
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
  form->Hide();
}

TEST_F(MainFormTest, DeletingANodeClosesItsPort) {
  auto sim = Analyser(3, "model 7\nserial 5\nversion 2 5\n");
  Make();
  form->search_devicesExecute(nullptr);
  ASSERT_EQ(form->tvPorts->Items->Count(), 1);
  // While the node holds the port it cannot be opened again; once deleted it can.
  HANDLE again = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  form->tvPorts->Items->Clear();
  again = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(MainFormTest, ClosingSetsAppClosing) {
  Make();
  TCloseAction action = caFree;
  form->FormClose(form, action);
  EXPECT_EQ(AppClosing, 1);
  EXPECT_EQ(action, caFree);
  form->bCancelClick(nullptr);
  EXPECT_EQ(CancelRequested, 1);
}

// ---- About box texts -------------------------------------------------------------------------

TEST(About, VersionTextIsCutBeforeTheThirdDot) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"2.0.0.0", "2.0.0"}, {"10.2.33.4", "10.2.33"}, {"1.2", "1.2"}, {"", ""}, {".1.2.3", ".1.2.3"}, {"1.2.3.4.5", "1.2.3"}};
  for (const Case& c : cases) EXPECT_EQ(AboutVersionText(c.in).str(), c.out) << c.in;
}

TEST(About, TheProgramFileCarriesItsOwnVersion) {
  EXPECT_EQ(GetVersionStringOf(KELO_PROGRAM, "FileVersion").str(), "2.0.0.0");
  EXPECT_EQ(GetVersionStringOf(KELO_PROGRAM, "NoSuchKey").str(), "");
  EXPECT_EQ(GetVersionStringOf("/nonexistent/program", "FileVersion").str(), "");
}

// ---- Single instance: two real processes of the program -----------------------------------

pid_t StartProgram() {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl(KELO_PROGRAM, KELO_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits for a process to end; -1 when it is still running after the time.
int WaitExit(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(SingleInstance, ASecondStartHandsOverAndEnds) {
  PortDir dir;  // no analyser: the first instance just waits
  pid_t first = StartProgram();
  HWND window = nullptr;
  for (int i = 0; i < 500 && !window; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window = FindWindowA("TMainForm", nullptr);
  }
  ASSERT_NE(window, nullptr) << "the first instance shows no main window";
  pid_t second = StartProgram();
  EXPECT_EQ(WaitExit(second, 5000), 0);
  EXPECT_EQ(WaitExit(first, 100), -1) << "the first instance must keep running";
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
}

// This process plays the running program: it holds the program's mutex and shows its main
// window, minimised, behind another window. A second start of the program restores that
// window and brings it to the front, active, before it ends.
TEST(SingleInstance, ASecondStartRestoresAndRaisesTheRunningWindow) {
  PortDir dir;  // no analyser
  // A runtime folder of this test's own: no other test's mutex or window can answer.
  const std::string runtime = dir.root + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = previous ? previous : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "kelo-interface.MUTEX");
  ASSERT_NE(mutex, nullptr);
  ResetFlags();
  auto* form = new TMainForm(nullptr);
  form->Show();
  auto* window = static_cast<QWidget*>(win32::WindowWidget(form->Handle()))->window();
  QWidget other;  // the window in front
  other.show();
  other.activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
  form->SetWindowState(wsMinimized);
  ASSERT_TRUE(window->isMinimized());

  pid_t second = StartProgram();
  int exitCode = -1;
  for (int waited = 0; waited < 5000 && exitCode < 0; waited += 5) {
    QApplication::processEvents();  // the running window's process answers the second one
    int status = 0;
    if (waitpid(second, &status, WNOHANG) == second) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(form->WindowState, wsNormal);

  delete form;
  CloseHandle(mutex);
  if (previous) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, AStartWhileTheFirstIsStillStartingEnds) {
  PortDir dir;
  // The mutex exists but no main window does yet. The default title keeps the first letter
  // of the file name as it is: "kelo-interface".
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "kelo-interface.MUTEX");
  ASSERT_NE(mutex, nullptr);
  pid_t second = StartProgram();
  EXPECT_EQ(WaitExit(second, 5000), 0);
  EXPECT_EQ(FindWindowA("TMainForm", nullptr), nullptr);
  CloseHandle(mutex);
}

}  // namespace
