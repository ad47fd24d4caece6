// Live readings, the live log file and the analyser clock against a simulated analyser: the
// tick counting, the figures and the chart's points, the log file byte for byte, the clock
// values on the wire, the chart by pixels, and "Enable Reading" through assistive technology.
#include "Main.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "AppHarness.h"
#include "ControlsQt.h"
#include "gdi_qt.h"
#include "windows.h"

using namespace apptest;
using win32::scripted::Kind;

namespace {

// The test clock: a date-time that the test sets, moved on by Step at every reading of it.
double g_now = 0;
double g_step = 0;
TDateTime TestClock() {
  double t = g_now;
  g_now += g_step;
  return TDateTime(t);
}

constexpr double kSecond = 1.0 / 86400;
const std::string kRealtimeFrame = "02 30 04 3E 03";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    ASSERT_TRUE(SetLocaleFormats("C"));
    RealtimeTickCount = 0;
    LiveClock = TestClock;
    g_now = EncodeDate(2004, 1, 2) + EncodeTime(0, 0, 1, 0);
    g_step = 0;
  }
  void TearDown() override {
    delete form;
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    LiveClock = Now;
    SetLocaleFormats("C");
  }

  // A simulated Kelo SN 1234 on COM3 whose live readings are the given "live" lines.
  void StartSim(const std::string& liveLines, std::vector<std::string> extra = {}) {
    std::string path = WriteScenario(dir, "live.txt", "model 7\nserial 1234\nversion 2 5\n" + liveLines);
    extra.insert(extra.begin(), {"--scenario", path});
    sim = std::make_unique<Sim>(dir, 3, extra);
    ASSERT_TRUE(sim->Ready()) << sim->ready;
  }
  // The main window with the link attached straight to the simulator (no device selected).
  void Attach() {
    form = new TMainForm(nullptr);
    port = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    form->Serial->Attach(port);
  }
  // The main window after a device search has found and selected the simulator.
  void Search() {
    form = new TMainForm(nullptr);
    form->search_devicesExecute(nullptr);
    ASSERT_NE(form->tvPorts->Selected, nullptr);
  }
  size_t Count(const std::string& frame) const {
    auto all = sim->Requests();
    return static_cast<size_t>(std::count(all.begin(), all.end(), frame));
  }
  // Starts logging into path through the save dialog.
  void StartLog(const std::string& path) {
    win32::scripted::Push(win32::scripted::File(Kind::SaveFile, path));
    form->bLogFileClick(nullptr);
  }

  PortDir dir;
  Script script;
  std::unique_ptr<Sim> sim;
  TMainForm* form = nullptr;
  HANDLE port = INVALID_HANDLE_VALUE;
};

// ---- Timer and interval ---------------------------------------------------------------------

TEST_F(LiveTest, EveryNthTickTakesAReadingAndTheCountCarriesOver) {
  StartSim("live 20.9 0.5\n");
  Attach();
  struct Step {
    int item;   // interval list item
    int ticks;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> readingTicks;  // ticks (from 1, over all steps) that take a reading
  };
  const Case cases[] = {
      {"1 Second: every tick", {{0, 3}}, {1, 2, 3}},
      {"5 Seconds from the very start: the fifth tick", {{2, 6}}, {5}},
      {"60 Seconds: every sixtieth tick", {{8, 120}}, {60, 120}},
      {"60 to 5 at a count of 40: 41 mod 5 = 1, four ticks more", {{8, 40}, {2, 6}}, {45}},
  };
  for (const Case& c : cases) {
    RealtimeTickCount = 0;
    std::vector<int> readings;
    int tick = 0;
    for (const Step& s : c.steps) {
      form->cbFreq->SetItemIndex(s.item);
      for (int i = 0; i < s.ticks; ++i) {
        const int before = form->mOxy->Count();
        form->logTimerTimer(nullptr);
        ++tick;
        if (form->mOxy->Count() != before) readings.push_back(tick);
      }
    }
    EXPECT_EQ(readings, c.readingTicks) << c.name;
  }
  EXPECT_EQ(Count(kRealtimeFrame), 7u) << "one request per reading";
}

TEST_F(LiveTest, EnableReadingSwitchesOnlyTheTimerAndKeepsTheCount) {
  StartSim("live 20.9 0.5\n");
  Attach();
  EXPECT_FALSE(form->logTimer->GetEnabled());
  EXPECT_EQ(form->logTimer->GetInterval(), 1000u);
  for (int i = 0; i < 3; ++i) form->logTimerTimer(nullptr);  // "5 Seconds": count 3
  form->cbAutoSample->SetChecked(true);
  EXPECT_TRUE(form->logTimer->GetEnabled());
  form->cbAutoSample->SetChecked(false);
  EXPECT_FALSE(form->logTimer->GetEnabled());
  form->cbAutoSample->SetChecked(true);
  EXPECT_EQ(RealtimeTickCount, 3);
  EXPECT_EQ(Count(kRealtimeFrame), 0u) << "switching takes no reading";
  form->logTimerTimer(nullptr);
  EXPECT_EQ(form->mOxy->Count(), 0);
  form->logTimerTimer(nullptr);
  EXPECT_EQ(form->mOxy->Count(), 1) << "the count resumed at 3: the second tick reads";
  form->cbAutoSample->SetChecked(false);
}

// Assistive technology toggles "Enable Reading" through the check box's accessible action, as
// a click on it: the reading timer starts and stops with it.
TEST_F(LiveTest, EnableReadingToggledByAssistiveTechnologySwitchesTheTimer) {
  form = new TMainForm(nullptr);
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(form->cbAutoSample));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  for (bool on : {true, false}) {
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(form->cbAutoSample->GetChecked(), on);
    EXPECT_EQ(form->logTimer->GetEnabled(), on);
  }
}

// ---- Figures and chart ------------------------------------------------------------------------

TEST_F(LiveTest, FiguresAndPointsOfEachReading) {
  StartSim("live 20.9 0.5\nlive 101 0.5\nlive 100 0.04\nlive 100.01 0.05\nlive 0.04 103\n");
  Attach();
  struct Case {
    const char* oxygen;
    const char* carbonDioxide;
    int oxygenPoints, carbonDioxidePoints;  // after the reading
  };
  const Case cases[] = {
      {"20.9 %", "0.5 %", 1, 1},
      {"-", "0.5 %", 1, 2},  // an error code for oxygen only
      {"100.0 %", "0.0 %", 2, 3},
      {"-", "0.1 %", 2, 4},
      {"0.0 %", "-", 3, 4},
  };
  int n = 0;
  for (const Case& c : cases) {
    g_now += kSecond;
    form->device_read_realtimeExecute(nullptr);
    ++n;
    EXPECT_EQ(form->lOxy->GetCaption(), AnsiString(c.oxygen)) << "reading " << n;
    EXPECT_EQ(form->lCO2->GetCaption(), AnsiString(c.carbonDioxide)) << "reading " << n;
    EXPECT_EQ(form->mOxy->Count(), c.oxygenPoints) << "reading " << n;
    EXPECT_EQ(form->mCO2->Count(), c.carbonDioxidePoints) << "reading " << n;
  }
  // Exactly 100 is charted as it came; each point at the time of its reading.
  EXPECT_EQ(form->mOxy->YValues->Value[1], 100.0);
  EXPECT_NEAR(form->mOxy->XValues->Value[1], EncodeDate(2004, 1, 2) + EncodeTime(0, 0, 4, 0), 1e-8);
  EXPECT_DOUBLE_EQ(form->mCO2->YValues->Value[0], 0.5);
  // The figures use the locale's decimal separator.
  ASSERT_TRUE(SetLocaleFormats("de_DE"));
  form->ShowRealtimeReading(20.9, 0.5);
  EXPECT_EQ(form->lOxy->GetCaption(), AnsiString("20,9 %"));
}

TEST_F(LiveTest, AFailedReadingChangesNothing) {
  StartSim("", {"--silent"});
  Attach();
  std::string path = dir.root + "/failed.csv";
  StartLog(path);
  form->ShowRealtimeReading(20.9, 0.5);
  const std::string logged = ReadAll(path);
  form->device_read_realtimeExecute(nullptr);
  EXPECT_GE(Count(kRealtimeFrame), 1u) << "the reading was asked for";
  EXPECT_EQ(form->lOxy->GetCaption(), AnsiString("20.9 %"));
  EXPECT_EQ(form->lCO2->GetCaption(), AnsiString("0.5 %"));
  EXPECT_EQ(form->mOxy->Count(), 1);
  EXPECT_EQ(form->mCO2->Count(), 1);
  EXPECT_EQ(ReadAll(path), logged) << "no line for a failed reading";
}

TEST_F(LiveTest, TheThirtySixHundredAndFirstPointPushesOutTheFirst) {
  form = new TMainForm(nullptr);
  g_step = kSecond;
  const double first = g_now;
  for (int i = 0; i < 3601; ++i) form->ShowRealtimeReading(20 + (i % 10) * 0.1, i == 0 ? 7.0 : 0.5);
  for (TFastLineSeries* s : {form->mOxy, form->mCO2}) {
    EXPECT_EQ(s->Count(), 3600);
    EXPECT_EQ(s->XValues->Count(), 3600);
    EXPECT_DOUBLE_EQ(s->XValues->First(), first + kSecond) << "the time axis starts with the second reading";
  }
  EXPECT_EQ(form->mCO2->YValues->MaxValue(), 0.5) << "the first reading's value has gone";
  form->Chart1->Layout();
  EXPECT_DOUBLE_EQ(form->Chart1->BottomAxis->CalcMinimum(), first + kSecond);
}

// The vertical axes show 0 up to the first of 5, 10, 25, 50 and 100 % that holds their points.
TEST_F(LiveTest, VerticalRangesAreRoundAndHoldEveryPoint) {
  form = new TMainForm(nullptr);
  struct Case {
    double oxygen, carbonDioxide;
    double oxygenTop, carbonDioxideTop;  // after the reading, the points before it included
  };
  const Case cases[] = {
      {0.04, 0.04, 5, 5}, {20.9, 0.5, 25, 5}, {20.9, 5.5, 25, 10}, {70, 30, 100, 50}, {101, 100, 100, 100},
  };
  EXPECT_FALSE(form->Chart1->LeftAxis->GetAutomatic());
  EXPECT_EQ(form->Chart1->LeftAxis->GetMaximum(), 5) << "a range before the first reading";
  for (const Case& c : cases) {
    form->ShowRealtimeReading(c.oxygen, c.carbonDioxide);
    form->Chart1->Layout();
    EXPECT_EQ(form->Chart1->LeftAxis->CalcMinimum(), 0) << c.oxygen;
    EXPECT_EQ(form->Chart1->LeftAxis->CalcMaximum(), c.oxygenTop) << c.oxygen;
    EXPECT_EQ(form->Chart1->RightAxis->CalcMinimum(), 0) << c.carbonDioxide;
    EXPECT_EQ(form->Chart1->RightAxis->CalcMaximum(), c.carbonDioxideTop) << c.carbonDioxide;
    EXPECT_FALSE(form->Chart1->LeftAxis->GetAutomatic());
  }
}

bool IsRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool IsBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
bool IsDark(QRgb p) { return qGray(p) < 96; }

// A cell drifting below its zero: the reading is drawn inside the plot, and the axis goes
// below 0 in the steps of its labels above 0.
TEST_F(LiveTest, AReadingBelowZeroIsChartedAndLabelled) {
  StartSim("live 20.9 0.5\nlive 20.9 -0.5\nlive 20.9 -0.5\n");
  Attach();
  g_step = kSecond;
  TChartAxis* axis = form->Chart1->RightAxis;
  form->device_read_realtimeExecute(nullptr);
  form->Chart1->Layout();
  const double step = axis->CalcIncrement();
  form->device_read_realtimeExecute(nullptr);
  form->device_read_realtimeExecute(nullptr);
  EXPECT_EQ(form->lCO2->GetCaption(), AnsiString("-0.5 %"));
  ASSERT_EQ(form->mCO2->Count(), 3);
  TBitmap bmp;
  PaintControlToBitmap(form->Chart1, &bmp);
  const QImage img = win32::BitmapImage(bmp.Handle())->copy();
  const TRect pr = form->Chart1->ChartRect();
  EXPECT_EQ(axis->CalcMaximum(), 5);
  EXPECT_EQ(axis->CalcIncrement(), step) << "the labels keep their step";
  EXPECT_EQ(axis->CalcMinimum(), -step) << "one step below 0 holds -0.5";
  // The level stretch between the second and the third reading, at -0.5 inside the plot.
  const double middle = (form->mCO2->XValues->Value[1] + form->mCO2->XValues->Value[2]) / 2;
  const int x = form->Chart1->BottomAxis->CalcPosValue(middle), y = axis->CalcPosValue(-0.5);
  EXPECT_GE(y, pr.Top);
  EXPECT_LT(y + 1, pr.Bottom - 1) << "-0.5 lies above the plot's bottom edge";
  bool blue = false;
  for (int dy = -2; dy <= 2; ++dy) blue |= IsBlue(img.pixel(x, y + dy));
  EXPECT_TRUE(blue) << "the line at -0.5";
  // Labels from the bottom up, each one step above the one before, a negative one first.
  const auto& labels = axis->CalcLabels();
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels.front().Value, -step);
  EXPECT_EQ(labels.front().Text, FormatFloat("#,##0.###", -step));
  for (size_t i = 1; i < labels.size(); ++i) EXPECT_NEAR(labels[i].Value - labels[i - 1].Value, step, 1e-9) << i;
  // The oxygen axis is not moved.
  EXPECT_EQ(form->Chart1->LeftAxis->CalcMinimum(), 0);
  EXPECT_EQ(form->Chart1->LeftAxis->CalcMaximum(), 25);
  // A deeper drift lengthens the range and with it the step: the bottom follows that step.
  form->ShowRealtimeReading(20.9, -7);
  form->Chart1->Layout();
  const double longer = axis->CalcIncrement();
  EXPECT_GT(longer, step);
  EXPECT_LE(axis->CalcMinimum(), -7);
  EXPECT_GT(axis->CalcMinimum(), -7 - longer);
  EXPECT_NEAR(std::remainder(axis->CalcMinimum(), longer), 0, 1e-9);
  ASSERT_FALSE(axis->CalcLabels().empty());
  EXPECT_EQ(axis->CalcLabels().front().Value, axis->CalcMinimum());
}

// The first and last row with dark pixels in the columns [x0, x1), rows above Bottom.
std::pair<int, int> DarkRows(const QImage& img, int x0, int x1, int Bottom) {
  int top = img.height(), bottom = -1;
  for (int y = 0; y < std::min(Bottom, img.height()); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (IsDark(img.pixel(x, y))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {top, bottom};
}

TEST_F(LiveTest, TheChartShowsARedAndABlueLineAndBothAxisTitles) {
  form = new TMainForm(nullptr);
  g_step = kSecond;
  for (int i = 0; i < 120; ++i) form->ShowRealtimeReading(20.9 - i * 0.01, 0.5 + i * 0.02);
  TBitmap bmp;
  PaintControlToBitmap(form->Chart1, &bmp);
  const QImage img = win32::BitmapImage(bmp.Handle())->copy();
  const TRect pr = form->Chart1->ChartRect();
  int red = 0, blue = 0, silver = 0, background = 0;
  const QRgb face = win32::ColorrefToRgb(ColorToRGB(clBtnFace));
  for (int y = pr.Top; y < pr.Bottom; ++y)
    for (int x = pr.Left; x < pr.Right; ++x) {
      const QRgb p = img.pixel(x, y);
      red += IsRed(p);
      blue += IsBlue(p);
      silver += p == qRgb(192, 192, 192);
      background += p == face;
    }
  EXPECT_GT(red, 2 * (pr.Width() - 4)) << "a red line two pixels wide across the plot";
  EXPECT_GT(blue, 2 * (pr.Width() - 4)) << "a blue line two pixels wide across the plot";
  EXPECT_GT(silver, pr.Width()) << "silver solid grid lines";
  EXPECT_GT(background, pr.Width() * pr.Height() / 2) << "the back wall lets the page colour through";
  // The red line near 20.8 % on the oxygen axis, the blue one near 1.7 % on the other.
  const int x = form->Chart1->BottomAxis->CalcPosValue(form->mOxy->XValues->Value[60]);
  bool redThere = false, blueThere = false;
  for (int dy = -2; dy <= 2; ++dy) {
    redThere |= IsRed(img.pixel(x, form->Chart1->LeftAxis->CalcPosValue(form->mOxy->YValues->Value[60]) + dy));
    blueThere |= IsBlue(img.pixel(x, form->Chart1->RightAxis->CalcPosValue(form->mCO2->YValues->Value[60]) + dy));
  }
  EXPECT_TRUE(redThere);
  EXPECT_TRUE(blueThere);
  // The axis titles stand upright at the outer edges, centred on the plot, as tall as their
  // text is wide; the labels lie further in. Only the rows beside the plot are looked at:
  // the time labels below it may reach out as far.
  TBitmap probe;
  probe.Canvas->Font->Assign(form->Chart1->LeftAxis->Title->Font);
  for (auto [title, outer] : {std::pair<const char*, bool>{"Oxygen %", true}, {"Carbon Dioxide %", false}}) {
    const int length = probe.Canvas->TextWidth(title);
    int edge = -1;
    if (outer) {
      for (int xx = 0; xx < pr.Left && edge < 0; ++xx)
        if (DarkRows(img, xx, xx + 1, pr.Bottom).second >= 0) edge = xx;
    } else {
      for (int xx = img.width() - 1; xx >= pr.Right && edge < 0; --xx)
        if (DarkRows(img, xx, xx + 1, pr.Bottom).second >= 0) edge = xx;
    }
    ASSERT_GE(edge, 0) << title;
    auto [top, bottom] = outer ? DarkRows(img, edge, edge + 8, pr.Bottom) : DarkRows(img, edge - 7, edge + 1, pr.Bottom);
    EXPECT_NEAR(bottom - top + 1, length, 4) << title;
    EXPECT_NEAR((top + bottom) / 2, (pr.Top + pr.Bottom) / 2, 3) << title;
  }
}

// ---- Live log file -----------------------------------------------------------------------------

TEST_F(LiveTest, TheLogFileByteForByte) {
  StartSim("live 20.9 0.5\nlive 103 0.5\nlive 100 100\nlive 0.04 101\nlive 99.9999 99.99\n");
  Search();
  const std::string path = dir.root + "/readings.csv";
  StartLog(path);
  EXPECT_EQ(form->LiveLogFileName, AnsiString(path));
  EXPECT_EQ(form->bLogFile->GetCaption(), AnsiString("Stop Logging..."));
  EXPECT_EQ(form->fLogFile->GetCaption(), AnsiString(path));
  for (int i = 0; i < 5; ++i) {
    g_now += kSecond;
    form->device_read_realtimeExecute(nullptr);
  }
  EXPECT_EQ(form->lOxy->GetCaption(), AnsiString("100.0 %")) << "the last one is shown rounded";
  EXPECT_EQ(ReadAll(path),
            "Brelmoor Controls Logfile for: Kelo Device SN#:1234\r\n"
            "Time,Oxygen,Carbon Dioxide\r\n"
            "2/01/2004 0:00:02,20.900,0.5,\r\n"
            "2/01/2004 0:00:03,,0.5,\r\n"
            "2/01/2004 0:00:04,,,\r\n"
            "2/01/2004 0:00:05,0.040,,\r\n"
            "2/01/2004 0:00:06,100.000,100.0,\r\n");
  auto log = win32::scripted::Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().caption, "Log to File");
  EXPECT_EQ(log.back().text, "") << "the name starts empty";
}

TEST_F(LiveTest, NumbersKeepTheirPointWhateverTheLocale) {
  form = new TMainForm(nullptr);
  ASSERT_TRUE(SetLocaleFormats("de_DE"));
  const std::string path = dir.root + "/de.csv";
  StartLog(path);
  form->ShowRealtimeReading(20.9f, 0.5f);
  const std::string text = ReadAll(path);
  const std::string expected = DateTimeToStr(TDateTime(g_now)).str() + ",20.900,0.5,\r\n";
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  EXPECT_EQ(form->lOxy->GetCaption(), AnsiString("20,9 %"));
}

TEST_F(LiveTest, StartingAppendsAfterOldContentAndStoppingEndsTheLines) {
  form = new TMainForm(nullptr);
  const std::string path = dir.root + "/old.csv";
  std::ofstream(path, std::ios::binary) << "old content\r\n";
  const std::string header = "Brelmoor Controls Logfile for: \r\nTime,Oxygen,Carbon Dioxide\r\n";
  const std::string line = "2/01/2004 0:00:01,20.900,0.5,\r\n";
  EXPECT_EQ(form->fLogFile->GetCaption(), AnsiString("-"));

  StartLog(path);  // no device selected: the header names none
  form->ShowRealtimeReading(20.9f, 0.5f);
  form->bLogFileClick(nullptr);  // stop
  EXPECT_EQ(form->LiveLogFileName, AnsiString(""));
  EXPECT_EQ(form->bLogFile->GetCaption(), AnsiString("Log to File"));
  EXPECT_EQ(form->fLogFile->GetCaption(), AnsiString(""));
  form->ShowRealtimeReading(20.9f, 0.5f);  // not logged
  EXPECT_EQ(ReadAll(path), "old content\r\n" + header + line);

  StartLog(path);  // the same file again: a second pair of header lines
  form->ShowRealtimeReading(20.9f, 0.5f);
  EXPECT_EQ(ReadAll(path), "old content\r\n" + header + line + header + line);

  // Stopping, then a cancelled dialog: nothing starts, the label stays empty.
  form->bLogFileClick(nullptr);
  win32::scripted::Push(win32::scripted::Cancel(Kind::SaveFile));
  form->bLogFileClick(nullptr);
  EXPECT_EQ(form->LiveLogFileName, AnsiString(""));
  EXPECT_EQ(form->bLogFile->GetCaption(), AnsiString("Log to File"));
  EXPECT_EQ(form->fLogFile->GetCaption(), AnsiString(""));
}

TEST_F(LiveTest, AFileNameWithoutExtensionGetsCsv) {
  form = new TMainForm(nullptr);
  StartLog(dir.root + "/plain");
  EXPECT_EQ(form->LiveLogFileName, AnsiString(dir.root + "/plain.csv"));
  EXPECT_TRUE(std::filesystem::exists(dir.root + "/plain.csv"));
}

// While the file cannot be written the label says that readings are being lost; logging
// stays on and writes again once the file can be opened.
TEST_F(LiveTest, ALogFileThatCannotBeWrittenIsShownAndLoggingResumes) {
  form = new TMainForm(nullptr);
  const std::string path = dir.root + "/away.csv";
  StartLog(path);
  const AnsiString normal = form->fLogFile->GetCaption();
  EXPECT_EQ(normal, AnsiString(path));

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // now it cannot be opened as a file
  form->ShowRealtimeReading(20.9f, 0.5f);
  EXPECT_EQ(form->LiveLogFileName, AnsiString(path)) << "logging stays on";
  EXPECT_EQ(form->bLogFile->GetCaption(), AnsiString("Stop Logging..."));
  const std::string warned = form->fLogFile->GetCaption().str();
  EXPECT_EQ(warned.rfind(path, 0), 0u) << warned;
  EXPECT_NE(warned.find("cannot be written"), std::string::npos) << warned;

  std::filesystem::remove(path);
  g_now += kSecond;
  form->ShowRealtimeReading(20.9f, 0.5f);
  EXPECT_EQ(ReadAll(path), "2/01/2004 0:00:02,20.900,0.5,\r\n");
  EXPECT_EQ(form->fLogFile->GetCaption(), normal);

  form->bLogFileClick(nullptr);
  EXPECT_EQ(form->fLogFile->GetCaption(), AnsiString(""));
}

TEST_F(LiveTest, ALogFileOnAFullDiskIsShownFromTheStart) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  form = new TMainForm(nullptr);
  const std::string path = dir.root + "/full.csv";  // a device that takes no data
  std::filesystem::create_symlink("/dev/full", path);
  StartLog(path);
  EXPECT_EQ(form->LiveLogFileName, AnsiString(path));
  EXPECT_NE(form->fLogFile->GetCaption().str().find("cannot be written"), std::string::npos)
      << "the header could not be written";
  form->ShowRealtimeReading(20.9f, 0.5f);
  EXPECT_NE(form->fLogFile->GetCaption().str().find("cannot be written"), std::string::npos);
}

// ---- Analyser clock -------------------------------------------------------------------------------

// The frame that sets the clock to Seconds, as the simulator logs it.
std::string ClockFrame(uint32_t Seconds) {
  uint8_t payload[5] = {0x24, uint8_t(Seconds), uint8_t(Seconds >> 8), uint8_t(Seconds >> 16), uint8_t(Seconds >> 24)};
  const uint16_t crc = Crc16(payload, 5);
  char text[40];
  std::snprintf(text, sizeof text, "02 24 %02X %02X %02X %02X %02X %02X 03", payload[1], payload[2], payload[3], payload[4],
                crc & 0xFF, crc >> 8);
  return text;
}

TEST_F(LiveTest, TheClockValueIsTheLocalTimeSinceTheBase) {
  StartSim("");
  Attach();
  ASSERT_EQ(ClockFrame(86401), "02 24 81 51 01 00 3B 8C 03");
  struct Case {
    const char* name;
    TDateTime now;
    uint32_t seconds;
  };
  const Case cases[] = {
      {"00:00:01 on 2 January 2004", EncodeDate(2004, 1, 2) + EncodeTime(0, 0, 1, 0), 86401},
      {"milliseconds are cut off", EncodeDate(2004, 1, 2) + EncodeTime(0, 0, 1, 999), 86401},
      {"the base itself", EncodeDate(2004, 1, 1), 0},
      // The link's conversion sends 0 before the base, not the low bits of a negative count.
      {"a second before the base", EncodeDate(2003, 12, 31) + EncodeTime(23, 59, 59, 0), 0},
  };
  for (const Case& c : cases) {
    sim->ClearRequests();
    g_now = c.now;
    win32::scripted::Push(win32::scripted::Button(Kind::MessageBox, IDOK, "Clock Synchronisation Successful"));
    form->device_sync_rtcExecute(nullptr);
    EXPECT_EQ(sim->Requests(), std::vector<std::string>{ClockFrame(c.seconds)}) << c.name;
    auto log = win32::scripted::Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().caption, "Confirm") << c.name;
  }
}

TEST_F(LiveTest, ARetryTakesTheTimeAfresh) {
  StartSim("", {"--silent"});
  Attach();
  g_step = kSecond;  // every reading of the clock is a second later
  win32::scripted::Push(win32::scripted::Button(Kind::MessageBox, IDRETRY, "Clock Synchronisation Failed"));
  win32::scripted::Push(win32::scripted::Button(Kind::MessageBox, IDCANCEL, "Clock Synchronisation Failed"));
  form->device_sync_rtcExecute(nullptr);
  auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 4u) << "two silent attempts per try";
  EXPECT_EQ(requests[0], requests[1]) << "the link's attempts send one value";
  EXPECT_EQ(requests[2], requests[3]);
  EXPECT_EQ(requests[0], ClockFrame(86401));
  EXPECT_EQ(requests[2], ClockFrame(86402));
  auto log = win32::scripted::Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, "Error");
}

}  // namespace
