// The main window against simulated analysers: construction, the device search over the
// COM ports, device selection and the details grid, the boxes and dialogs that do or do not
// activate the window again (and so run a search), the wire traffic of a start-up and the
// single-instance hand-over between two processes of the program.
#include "Main.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "About.h"
#include "AppHarness.h"
#include "Menus.hpp"
#include "sync.h"
#include "user_input.h"
#include "winmsg.h"

using namespace apptest;
namespace scripted = win32::scripted;

namespace {

const std::string kIdentify = "02 26 B3 4B 03";
const std::string kClearLog = "02 25 28 79 03";
const char* const kIncompatible =
    "A device was found running software that is incompatible with this version of Mirn Interface.  Please "
    "contact Brelmoor Controls to obtain a software update to enable this device to work with this Interface.";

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
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, kIncompatible));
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

// ---- Boxes and the window's activation ---------------------------------------------------------

// Two analysers listed by the first activation's search, Kelo SN 1 on COM3 and Kelo SN 2 on
// COM5, each with a sample log of two samples.
class TwoAnalysersTest : public MainFormTest {
 protected:
  static constexpr const char* kTwoSamples = "sample 600000000 20.9 0.5 255 0\nsample 600000060 20.8 0.6 255 1\n";
  void TearDown() override {
    if (form) form->Hide();
    MainFormTest::TearDown();
  }
  // The window shown with both listed, the first selected by the search. The scenarios are
  // Extra's lines after the identity; the simulators take the options given for each.
  void Show(const std::string& version = "2 5", const std::string& extra = kTwoSamples,
            std::vector<std::string> firstOptions = {}, std::vector<std::string> secondOptions = {}) {
    ShowEach(version, extra, extra, std::move(firstOptions), std::move(secondOptions));
  }
  // ... each analyser with scenario lines of its own.
  void ShowEach(const std::string& version, const std::string& firstExtra, const std::string& secondExtra,
                std::vector<std::string> firstOptions = {}, std::vector<std::string> secondOptions = {}) {
    first = Analyser(3, "model 7\nserial 1\nversion " + version + "\n" + firstExtra, firstOptions);
    second = Analyser(5, "model 7\nserial 2\nversion " + version + "\n" + secondExtra, secondOptions);
    Make();
    form->Show();
    Application->ProcessMessages();
    ASSERT_EQ(NodeTexts(), (std::vector<std::string>{"Kelo Device SN#:1", "Kelo Device SN#:2"}));
  }
  // ... then the user clicks the second node, whose device, products and log are read; the
  // requests so far are forgotten.
  void ShowAndSelectTheSecond() {
    Show();
    ASSERT_EQ(form->tvPorts->GetSelected(), Node(0));
    ClickNode(1);
    ASSERT_EQ(form->tvPorts->GetSelected(), Node(1));
    ASSERT_EQ(Detail(0), "2");
    ASSERT_EQ(Ticks(), std::vector<bool>(2, true));
    first->ClearRequests();
    second->ClearRequests();
  }
  TTreeNode* Node(int i) const { return form->tvPorts->Items->Roots().at(static_cast<size_t>(i)); }
  QAbstractItemView* Tree() const {
    return qobject_cast<QAbstractItemView*>(user_input::FindWidget("MainForm", "tvPorts"));
  }
  // A node's row in the window's pixels: a click there goes to the tree's viewport.
  QPoint NodePoint(int row) const {
    QAbstractItemView* tree = Tree();
    EXPECT_NE(tree, nullptr);
    return tree ? user_input::RowPoint(tree, row) : QPoint();
  }
  // The user clicks a node of the tree; the selection's reading runs inside the click.
  void ClickNode(int row) {
    const QPoint at = NodePoint(row);
    QTest::mouseClick(Tree()->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    Application->ProcessMessages();
  }
  // "Sync Clock" chosen from the menu a right click on the node opens.
  void SyncClockFromTheNodesMenu(int row) { ChooseFromMenu("tvPorts", row, "Sync Clock", form->muDevice); }
  // Column 1 of the device-details grid, rows 0 to 3.
  std::vector<std::string> Details() const {
    std::vector<std::string> out;
    for (int row = 0; row < 4; ++row) out.push_back(Detail(row));
    return out;
  }
  std::vector<std::string> ProductCaptions() const {
    std::vector<std::string> out;
    for (int i = 0; i < form->lvProducts->Items->Count(); ++i)
      out.push_back(form->lvProducts->Items->GetItem(i)->GetCaption().str());
    return out;
  }
  void ClickButton(const char* name) {
    QWidget* button = user_input::FindWidget("MainForm", name);
    ASSERT_NE(button, nullptr) << name;
    user_input::Click(button);
    Application->ProcessMessages();
  }
  std::vector<bool> Ticks() const {
    std::vector<bool> out;
    for (int i = 0; i < form->lvLogs->Items->Count(); ++i) out.push_back(form->lvLogs->Items->GetItem(i)->GetChecked());
    return out;
  }

  std::unique_ptr<Sim> first, second;
};

// The application's message box is the system's, not a form of the program: the window stays
// active while it is up and nothing activates it when it closes, so no search runs and the
// command goes on with the analyser the user selected. Each command's requests reach the
// second analyser only; the selection and the ticks stay as they were.
TEST_F(TwoAnalysersTest, AMessageBoxLeavesTheSelectionAndRunsNoSearch) {
  struct Case {
    const char* name;
    std::function<void()> before;  // done before the command, with no box
    std::vector<scripted::Answer> answers;
    std::function<void()> command;
    std::vector<std::string> secondWire;  // each request starts with the one given here
    std::vector<bool> ticks;
  };
  const Case cases[] = {
      {"Clear Sample Log answered Yes", nullptr,
       {scripted::Button(scripted::Kind::MessageBox, IDYES, "completely erase the sample log")},
       [&] { ClickButton("bClearLogs"); }, {kClearLog}, {}},
      {"Backup Selected Items with nothing ticked", [&] { ClickButton("bDeselectAll"); },
       {scripted::Button(scripted::Kind::MessageBox, IDOK, "No Items are selected for Export")},
       [&] { ClickButton("bBackupLogs"); }, {}, {false, false}},
      {"Sync Clock, reported done", nullptr,
       {scripted::Button(scripted::Kind::MessageBox, IDOK, "Clock Synchronisation Successful")},
       [&] { SyncClockFromTheNodesMenu(1); }, {"02 24 "}, {true, true}},
      // The second analyser has gone: the retry tries it again, then Cancel ends.
      {"Sync Clock failed, Retry, then Cancel", [&] { second->Stop(); },
       {scripted::Button(scripted::Kind::MessageBox, IDRETRY, "Clock Synchronisation Failed"),
        scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Clock Synchronisation Failed")},
       [&] { SyncClockFromTheNodesMenu(1); }, {}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ShowAndSelectTheSecond());
    if (c.before) c.before();
    {
      Script script;
      for (const scripted::Answer& a : c.answers) scripted::Push(a);
      c.command();
      EXPECT_EQ(scripted::Log().size(), c.answers.size());
    }
    Application->ProcessMessages();
    EXPECT_EQ(form->tvPorts->GetSelected(), Node(1));
    EXPECT_EQ(Detail(0), "2");
    EXPECT_EQ(Ticks(), c.ticks);
    EXPECT_EQ(first->Requests(), std::vector<std::string>{}) << "the first analyser is left alone";
    const std::vector<std::string> wire = second->Requests();
    EXPECT_EQ(wire.size(), c.secondWire.size());
    for (size_t i = 0; i < std::min(wire.size(), c.secondWire.size()); ++i)
      EXPECT_EQ(wire[i].rfind(c.secondWire[i], 0), 0u) << wire[i];
    EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
    form->Hide();
    delete form;
    form = nullptr;
    first.reset();
    second.reset();
  }
}

// The about box is a form of the program: closing it activates the window again, and that
// activation runs a full search, which selects the first analyser again and reads it.
TEST_F(TwoAnalysersTest, ClosingTheAboutBoxActivatesTheWindowAndSearchesAgain) {
  ShowAndSelectTheSecond();
  auto* bar = qobject_cast<QMenuBar*>(user_input::FindWidget("MainForm", "menus"));
  ASSERT_NE(bar, nullptr);
  QAction* about = nullptr;
  for (QAction* menu : bar->actions())
    if (menu->menu())
      for (QAction* item : menu->menu()->actions())
        if (item->text().startsWith("A&bout")) about = item;
  ASSERT_NE(about, nullptr);
  {
    Script script;
    scripted::Push(scripted::Form(
        [](void* f) {
          auto* dialog = static_cast<TdlgAbout*>(static_cast<TObject*>(f));
          EXPECT_EQ(dialog->Label2->GetCaption(), AnsiString("Kelo Analyser Interface"));
          EXPECT_EQ(dialog->Image1->Picture->GetWidth(), 250);
          EXPECT_EQ(dialog->Image1->Picture->GetHeight(), 64);
        },
        mrOk));
    about->trigger();
    Application->ProcessMessages();
    EXPECT_EQ(scripted::Log().size(), 1u);
  }
  EXPECT_EQ(form->tvPorts->GetSelected(), Node(0));
  EXPECT_EQ(Detail(0), "1");
  // Both revalidated; then the first one's selection: identification, log count, calibration day.
  const std::vector<std::string> wire = first->Requests();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(wire.begin(), wire.begin() + 4),
            (std::vector<std::string>{kIdentify, kIdentify, "02 20 85 2E 03", "02 28 CD A2 03"}));
  EXPECT_EQ(second->Requests(), std::vector<std::string>{kIdentify});
}

// Two listed analysers with old software that fall silent: one search reports each once and
// keeps both. The box closing activates nothing, so it starts no search of its own.
TEST_F(TwoAnalysersTest, SilentAnalysersWithOldSoftwareAreReportedOncePerSearch) {
  // Each answers the first search's identification, the first one also its selection's five
  // reads (identification, log count, calibration day, skip map, log count); then both are
  // silent. Empty logs, so that no reading waits for a silent analyser's samples.
  ASSERT_NO_FATAL_FAILURE(Show("2 3", "", {"--silent-after", "6"}, {"--silent-after", "1"}));
  ASSERT_EQ(form->tvPorts->GetSelected(), Node(0));
  ASSERT_EQ(first->Requests().size(), 6u);
  ASSERT_EQ(second->Requests().size(), 1u);
  {
    Script script;
    // A box past the two expected ones is reported; the window is hidden so that, should the
    // box activate it, the boxes end.
    scripted::SetUnexpectedHandler([this](const std::string& m) {
      ADD_FAILURE() << m;
      form->Hide();
    });
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, kIncompatible));
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, kIncompatible));
    ClickButton("bSearch");
    EXPECT_EQ(scripted::Log().size(), 2u);
    scripted::SetUnexpectedHandler([](const std::string& m) { ADD_FAILURE() << m; });
  }
  EXPECT_EQ(NodeTexts(), (std::vector<std::string>{"Kelo Device SN#:1", "Kelo Device SN#:2"}));
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Search for Devices"));
  EXPECT_EQ(form->search_devices->Tag, 0);
}

// ---- An analyser that does not answer its selection ---------------------------------------------

// The two analysers' own lines for the tests below: other calibration days, catalogues and
// logs (three samples on the first, two on the second).
const std::string kFirstShop =
    "calibration-day 366\nproduct 0 0 3 2000 2100 0 50 \"Apples\"\n"
    "sample 600000000 20.9 0.5 255 0\nsample 600000060 20.8 0.6 255 1\nsample 600000120 20.7 0.7 255 2\n";
const std::string kSecondShop =
    "calibration-day 700\nproduct 2 0 1 1900 2000 10 20 \"Pears\"\n"
    "sample 600000000 20.9 0.5 255 0\nsample 600000060 20.8 0.6 255 1\n";
std::string DateText(int year, int month, int day) { return DateToStr(EncodeDate(year, month, day)).str(); }
bool IsSampleRequest(const std::string& hex) { return hex.rfind("02 21 ", 0) == 0; }
bool IsProductRead(const std::string& hex) { return hex.rfind("02 22 ", 0) == 0 || hex == "06"; }

// The user selects the second analyser while it is held up, so that none of its queries is
// answered. Neither the details grid nor the product list shows the first analyser's values,
// and the log reading takes no count from the first: it asks for no sample (with the first's
// count it would ask the silent analyser for samples until Cancel). Answering again, the
// second shows its own when the user selects it again.
TEST_F(TwoAnalysersTest, AHeldUpAnalyserSelectedShowsNothingOfTheOther) {
  ASSERT_NO_FATAL_FAILURE(ShowEach("2 5", kFirstShop, kSecondShop));
  ASSERT_EQ(Details(), (std::vector<std::string>{"1", DateText(2005, 1, 1), "2.05", "3"}));
  ASSERT_EQ(ProductCaptions(), std::vector<std::string>{"[1] Apples"});
  ASSERT_EQ(form->lvLogs->Items->Count(), 3);
  first->ClearRequests();
  second->ClearRequests();
  second->Hold();
  // A reading that asks for samples lets the message loop run with its panel up: it is
  // cancelled there, as the user would, so that the test ends.
  bool logRead = false;
  TTimer watch(nullptr);
  watch.SetInterval(10);
  watch.SetOnTimer([&](TObject*) {
    if (!form->pLoadLogs->Visible) return;
    logRead = true;
    user_input::Click(user_input::FindWidget("MainForm", "bCancelLogs"));
  });
  watch.SetEnabled(true);
  ClickNode(1);
  watch.SetEnabled(false);
  EXPECT_EQ(form->tvPorts->GetSelected(), Node(1));
  EXPECT_EQ(Details(), std::vector<std::string>(4, ""));
  EXPECT_EQ(ProductCaptions(), std::vector<std::string>{});
  EXPECT_EQ(form->lvLogs->Items->Count(), 0);
  EXPECT_FALSE(logRead) << "the log was read with a count that is not this analyser's";
  second->Continue();
  const std::vector<std::string> wire = second->SettledRequests();
  EXPECT_FALSE(wire.empty());
  for (const std::string& r : wire) EXPECT_FALSE(IsSampleRequest(r) || IsProductRead(r)) << r;
  EXPECT_EQ(first->Requests(), std::vector<std::string>{}) << "the first analyser is left alone";

  ClickNode(0);
  ClickNode(1);
  EXPECT_EQ(Details(), (std::vector<std::string>{"2", DateText(2005, 12, 1), "2.05", "2"}));
  EXPECT_EQ(ProductCaptions(), std::vector<std::string>{"[3] Pears"});
  EXPECT_EQ(form->lvLogs->Items->Count(), 2);
}

// The search selects the first analyser again while it is held up (with old software, so that
// the search keeps it and says so). What was read from it stays: its calibration day and log
// count in the grid, its products in the list, and the log reading asks it for its own count
// of samples, again and again, until it answers. Its serial number and version were last read
// from the second analyser, by the search's identification: those cells stay empty, and so
// does the serial number of an export of the log.
// While the newly selected analyser's products are read, before its own log, the sample list
// shows nothing of the analyser selected before; re-reading the same analyser keeps its list
// until its log is read again.
TEST_F(TwoAnalysersTest, TheSamplesOfTheAnalyserSelectedBeforeGoAtOnce) {
  std::string products;
  for (int slot = 0; slot < 20; ++slot)
    products += "product " + std::to_string(slot) + " 0 1 2000 2100 0 50 \"P" + std::to_string(slot) + "\"\n";
  // Paced, so that reading the products takes a while.
  ASSERT_NO_FATAL_FAILURE(ShowEach("2 5", kTwoSamples + products, kTwoSamples + products, {"--baud", "9600"},
                                   {"--baud", "9600"}));
  ASSERT_EQ(form->lvLogs->Items->Count(), 2);
  // The number of samples listed when the products are first seen loading during Action.
  auto listedWhileLoading = [&](const std::function<void()>& Action) {
    int listed = -1;
    TTimer watch(nullptr);
    watch.SetInterval(10);
    watch.SetOnTimer([&](TObject*) {
      if (listed < 0 && form->pLoadProducts->Visible) listed = form->lvLogs->Items->Count();
    });
    watch.SetEnabled(true);
    Action();
    watch.SetEnabled(false);
    return listed;
  };
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(listedWhileLoading([&] { ClickNode(row); }), 0);
    ASSERT_EQ(form->tvPorts->GetSelected(), Node(row));
    EXPECT_EQ(form->lvLogs->Items->Count(), 2) << "its own log, read after its products";
  }
  // The same analyser again, as the search selects it: its own samples stay until its log is
  // read anew.
  EXPECT_EQ(listedWhileLoading([&] {
              user_input::Click(user_input::FindWidget("MainForm", "bSearch"));
              Application->ProcessMessages();
            }),
            2);
  ASSERT_EQ(form->tvPorts->GetSelected(), Node(0));
}

TEST_F(TwoAnalysersTest, AHeldUpAnalyserReadAgainKeepsWhatWasReadFromIt) {
  ASSERT_NO_FATAL_FAILURE(ShowEach("2 3", kFirstShop, kSecondShop));
  ASSERT_EQ(Details(), (std::vector<std::string>{"1", DateText(2005, 1, 1), "2.03", "3"}));
  first->ClearRequests();
  second->ClearRequests();
  first->Hold();
  // Once the reading has asked for a sample in vain, the analyser goes on; what it was sent
  // meanwhile is answered before the reading asks again.
  bool panelSeen = false;
  bool continued = false;
  unsigned long exchanges = 0;
  TTimer watch(nullptr);
  watch.SetInterval(10);
  watch.SetOnTimer([&](TObject*) {
    if (!form->pLoadLogs->Visible || continued) return;
    if (!panelSeen) {
      panelSeen = true;
      exchanges = form->Serial->ExchangeCount();
    } else if (form->Serial->ExchangeCount() != exchanges) {
      continued = true;
      first->Continue();
      first->SettledRequests();
    }
  });
  watch.SetEnabled(true);
  {
    Script script;
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, kIncompatible));
    ClickButton("bSearch");
  }
  watch.SetEnabled(false);
  ASSERT_TRUE(continued);
  EXPECT_EQ(form->tvPorts->GetSelected(), Node(0));
  EXPECT_EQ(Details(), (std::vector<std::string>{"", DateText(2005, 1, 1), "", "3"}));
  EXPECT_EQ(ProductCaptions(), std::vector<std::string>{"[1] Apples"});
  EXPECT_EQ(form->lvLogs->Items->Count(), 3);
  std::vector<std::string> samples;
  for (const std::string& r : first->SettledRequests())
    if (IsSampleRequest(r) || r == "06") samples.push_back(r);
  ASSERT_GE(samples.size(), 4u) << "asked for sample 0 in vain, then for the three samples";
  EXPECT_EQ(std::vector<std::string>(samples.end() - 3, samples.end()),
            (std::vector<std::string>{RequestFrameHex(ReadSampleRequest(0)), "06", "06"}));
  for (auto r = samples.begin(); r != samples.end() - 2; ++r) EXPECT_EQ(*r, RequestFrameHex(ReadSampleRequest(0)));
  EXPECT_EQ(second->Requests(), std::vector<std::string>{kIdentify});

  {
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, dir.root + "/log.csv"));
    ClickButton("bBackupLogs");
  }
  std::ifstream in(dir.root + "/log.csv");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Serial Number,");
  EXPECT_EQ(lines[3], "Samples Logged in Analyser,3");
}

// Load All Products is reading the first analyser's slots when the user selects the second,
// which is held up. The load reads the analyser it began on: it ends at its next pass instead
// of asking the second for every slot of the cache its selection reset, until Cancel.
TEST_F(TwoAnalysersTest, ALoadEndsWhenTheUserSelectsAnotherAnalyser) {
  ASSERT_NO_FATAL_FAILURE(ShowEach("2 5", kFirstShop, kSecondShop, {"--delay", "20"}));
  enum { kWaiting, kSelecting, kWatching } phase = kWaiting;
  bool loadWentOn = false;
  unsigned long exchanges = 0;
  size_t firstRequests = 0;
  TTimer user(nullptr);
  user.SetInterval(1);
  user.SetOnTimer([&](TObject*) {
    if (!form->pLoadProducts->Visible) return;
    if (phase == kWaiting && form->pProductsStatus->GetPosition() >= 8) {
      phase = kSelecting;
      second->Hold();
      firstRequests = first->Requests().size();
      ClickNode(1);
      exchanges = form->Serial->ExchangeCount();
      phase = kWatching;
    } else if (phase == kWatching && form->Serial->ExchangeCount() != exchanges) {
      loadWentOn = true;
      user.SetEnabled(false);
      user_input::Click(user_input::FindWidget("MainForm", "bCancelProducts"));
    }
  });
  user.SetEnabled(true);
  {
    // The confirmation closing activates the window: its search selects the first again.
    Script script;
    scripted::Push(scripted::Button(scripted::Kind::MessageDlg, mrOk, "Are you sure you wish to load ALL products?"));
    ChooseFromMenu("tvPorts", 0, "Load All Products", form->muDevice);
  }
  user.SetEnabled(false);
  ASSERT_EQ(phase, kWatching);
  EXPECT_FALSE(loadWentOn);
  EXPECT_EQ(form->tvPorts->GetSelected(), Node(1));
  EXPECT_FALSE(form->pLoadProducts->Visible);
  EXPECT_EQ(ProductCaptions(), std::vector<std::string>{});
  EXPECT_EQ(Details(), std::vector<std::string>(4, ""));
  EXPECT_EQ(first->Requests().size(), firstRequests);
  second->Continue();
  for (const std::string& r : second->SettledRequests()) EXPECT_FALSE(IsProductRead(r) || IsSampleRequest(r)) << r;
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
