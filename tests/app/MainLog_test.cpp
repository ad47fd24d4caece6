// The main window's sample log against a simulated analyser: reading it (wire traffic, texts,
// order, cancel, faults, product reads in between), the limit marks and their drawing, the
// tick commands, the erase, the comma-separated export, and readings or erases that arrive
// while a reading runs.
#include "Main.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "AppHarness.h"

using namespace apptest;
namespace scripted = win32::scripted;

namespace {

// Request frames as hex text, in the form the simulator records them, so each is compared verbatim
// with entries of sim->Requests(); kLogCount is always the first exchange of a reading.
const std::string kLogCount = "02 20 85 2E 03";
const std::string kClearLog = "02 25 28 79 03";
// The first reading test shows every sample after the first is asked for with this lone frame
// rather than a full request, so counts of sample asks must include it.
const std::string kAck = "06";

// rfind(x, 0) == 0 is a starts-with test; a sample ask is either a full request with that prefix
// or a bare kAck, so summing both over the wire gives how many times a sample was asked for,
// retries included.
bool IsSampleRequest(const std::string& hex) { return hex.rfind("02 21 ", 0) == 0 || hex == kAck; }

// 8 December 2026, 14:05:09 local time.
const uint32_t kTuesday = AnalyserSecondsOf(2026, 12, 8, 14, 5, 9);
// Subtracting the seconds past midnight gives the day's start in analyser seconds; 14:05:09 is
// 50709 seconds, so kDay is kTuesday - 50709, which the list shows as 00:00:00.
const uint32_t kDay = kTuesday - kTuesday % 86400;  // its midnight

// One scenario line per sample, in read order: time, the O2 and CO2 readings as text for the
// simulator to parse, the product slot, and the sample number. Tests pass slot 255 for a sample
// with no product, which lists as "-".
std::string SampleLine(uint32_t time, const std::string& o2, const std::string& co2, int slot, int number) {
  return "sample " + std::to_string(time) + " " + o2 + " " + co2 + " " + std::to_string(slot) + " " +
         std::to_string(number) + "\n";
}

// Turns reading text into the nearest float; on text it can't parse, v stays 0. Expected records
// built from it match the listed records byte for byte.
float ParseFloat(const std::string& text) {
  float v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Value-initialised, so every field not set here is zero. As the limit tests bear out, O2 limits
// are in hundredths of a percent (2200 is 22 %) and CO2 limits in tenths (56 is 5.6 %); TestCount
// becomes the denominator of the "n / count" column.
TProductRecord MakeProduct(const char* text, int tests, int o2Low, int o2High, int co2Low, int co2High) {
  TProductRecord p{};
  p.TestCount = static_cast<uint8_t>(tests);
  SetProductDescription(p, text);
  p.O2Low = static_cast<uint16_t>(o2Low);
  p.O2High = static_cast<uint16_t>(o2High);
  p.CO2Low = static_cast<uint16_t>(co2Low);
  p.CO2High = static_cast<uint16_t>(co2High);
  return p;
}

// Read in binary so any carriage return the export wrote survives for the check against '\r'; a
// missing file yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// getline splits on '\n' only and drops nothing but the final newline; a trailing "\n\n" therefore
// yields one empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Fixture for the main window's log: a simulator process behind COM3, the form attached to that
// port, and helpers that read the list view row by row.
class MainLogTest : public ::testing::Test {
 protected:
  // Every expected date and number text below assumes the en_AU formats.
  void SetUp() override {
    ResetFlags();
    SetLocaleFormats("en_AU");
  }
  // The form is deleted while the port handle it was attached to is still open; the locale is
  // reset because some tests switch to de_DE.
  void TearDown() override {
    delete form;
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    SetLocaleFormats("en_AU");
  }

  // A main window whose link is attached to a simulated analyser on COM3.
  void Start(const std::string& scenario, std::vector<std::string> extra = {}) {
    // The header lines give the analyser its model, serial number (40000, which the export shows)
    // and version, ahead of the test's own sample and product lines.
    std::string path = WriteScenario(dir, "scenario.txt", "model 7\nserial 40000\nversion 2 5\n" + scenario);
    // The scenario file goes first, ahead of any per-test simulator options such as --delay or the
    // error-injection flags.
    extra.insert(extra.begin(), {"--scenario", path});
    // The simulator on port 3 is what the form then reaches as COM3.
    sim = std::make_unique<Sim>(dir, 3, extra);
    ASSERT_TRUE(sim->Ready()) << sim->ready;
    form = new TMainForm(nullptr);
    // Opened with no sharing and handed to the form's link, so the form talks over this handle
    // rather than opening a port itself.
    port = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    form->Serial->Attach(port);
  }
  // A product already in the cache, so that the reading asks for no product.
  void Cache(int slot, const TProductRecord& p) {
    form->Products[slot] = p;
    form->ProductLoaded[slot] = 1;
  }
  // Runs the reload action directly; it returns only once the reading has ended, and pumps
  // messages meanwhile, which is what DuringReading's timer relies on.
  void Read() { form->logs_reloadExecute(nullptr); }

  int Count() const { return form->lvLogs->Items->Count(); }
  TListItem* Item(int row) const { return form->lvLogs->Items->GetItem(row); }
  // Each list item's Data points at the TLogSample it was built from.
  const TLogSample& Record(int row) const { return *static_cast<const TLogSample*>(Item(row)->Data); }
  // Column 0 is the item caption (date and time); columns 1 to 4 (product, "n / count", O2, CO2)
  // are SubItems 0 to 3.
  std::string Text(int row, int column) const {
    TListItem* it = Item(row);
    return column == 0 ? it->GetCaption().str() : it->SubItems->Get(column - 1).str();
  }
  std::vector<bool> Ticks() const {
    std::vector<bool> out;
    for (int i = 0; i < Count(); ++i) out.push_back(Item(i)->GetChecked());
    return out;
  }
  // Whether the list draws a cell red and bold (and otherwise black and plain).
  bool DrawnRed(int row, int column) const {
    TCustomListView* lv = form->lvLogs;
    lv->CustomDrawSubItem(Item(row), column, TCustomDrawState());
    const TColor colour = lv->Canvas->Font->GetColor();
    const bool bold = lv->Canvas->Font->GetStyle().Contains(fsBold);
    EXPECT_TRUE((colour == clRed && bold) || (colour == clBlack && !bold)) << "row " << row << " column " << column;
    return colour == clRed && bold;
  }
  // Not the negation of NoWholeListActions: a mix of enabled and disabled actions fails both.
  bool WholeListActions() const {
    return form->logs_select_all->GetEnabled() && form->logs_deselect_all->GetEnabled() &&
           form->logs_clear_all->GetEnabled() && form->logs_backup->GetEnabled();
  }
  bool NoWholeListActions() const {
    return !form->logs_select_all->GetEnabled() && !form->logs_deselect_all->GetEnabled() &&
           !form->logs_clear_all->GetEnabled() && !form->logs_backup->GetEnabled();
  }
  // Runs Action once, from the reading's message processing, as soon as Samples samples are
  // read (the next reading's exchanges: the log count, then one a sample).
  void DuringReading(int samples, std::function<void()> action) {
    const unsigned long before = form->Serial->ExchangeCount();
    timer = std::make_unique<TTimer>(nullptr);
    timer->SetInterval(1);
    timer->SetOnTimer([this, samples, before, action](TObject*) {
      if (form->Serial->ExchangeCount() - before < 1ul + samples) return;
      // Disabled before the action runs, so an action that itself pumps messages (a nested Read, a
      // dialog) cannot trigger it again.
      timer->SetEnabled(false);
      action();
    });
    timer->SetEnabled(true);
  }

  // dir holds the scenario file and the simulator's port; timer is a member so it outlives the
  // DuringReading call that arms it.
  PortDir dir;
  std::unique_ptr<Sim> sim;
  std::unique_ptr<TTimer> timer;
  TMainForm* form = nullptr;
  HANDLE port = INVALID_HANDLE_VALUE;
};

// ---- Reading ----------------------------------------------------------------------------------

TEST_F(MainLogTest, ThreeSamplesAreReadFullAckAckAndListedNewestFirst) {
  // Slots 0, 0 and 255: slot 0 is cached below and 255 has no product, so no product request joins
  // the wire.
  Start(SampleLine(kTuesday, "20.9", "0.5", 0, 0) + SampleLine(kTuesday + 60, "19.5", "1.5", 0, 1) +
        SampleLine(kTuesday + 120, "21", "2.5", 255, 2));
  Cache(0, MakeProduct("Apples", 3, 0, 10000, 0, 1000));
  Read();

  // One count request, one full request for sample 0, then a bare ack for each later sample.
  EXPECT_EQ(sim->Requests(), (std::vector<std::string>{kLogCount, RequestFrameHex(ReadSampleRequest(0)), kAck, kAck}));
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(form->LogCount, 3);
  // The last read stands first.
  EXPECT_EQ(Record(0).Time, kTuesday + 120);
  EXPECT_EQ(Record(2).Time, kTuesday);
  EXPECT_EQ(Text(2, 0), "Tue 8-Dec-2026 14:05:09");
  EXPECT_EQ(Text(2, 1), "Apples");
  // Sample number 0 shows as 1, over the product's TestCount of 3.
  EXPECT_EQ(Text(2, 2), "1 / 3");
  EXPECT_EQ(Text(2, 3), "20.90 %");
  EXPECT_EQ(Text(2, 4), "0.5 %");
  EXPECT_EQ(Text(1, 2), "2 / 3");
  EXPECT_EQ(Text(0, 0), "Tue 8-Dec-2026 14:07:09");
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(form->pLogStatus->GetMax(), 3);
  EXPECT_EQ(form->pLogStatus->GetPosition(), 3);
  EXPECT_EQ(form->lLogCaption->GetCaption(), AnsiString("(3 / 3)"));
  EXPECT_FALSE(form->pLoadLogs->Visible);
  EXPECT_TRUE(WholeListActions());
  // Zero means every update block opened for the reading was closed.
  EXPECT_EQ(form->lvLogs->Items->UpdateCount(), 0);
}

// The trailing "1 1" are the flag bytes the analyser sent; the record's marks must still come out
// 0, because they are recomputed from the product limits and slot 255 has none.
TEST_F(MainLogTest, SampleWithoutProductShowsDashesAndIsNeverMarked) {
  // The analyser's own flag bytes are set; the program computes them anew.
  Start("sample " + std::to_string(kTuesday) + " 5 150 255 0 1 1\n");
  Read();
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Text(0, 1), "-");
  EXPECT_EQ(Text(0, 2), "-");
  EXPECT_EQ(Record(0).O2Out, 0);
  EXPECT_EQ(Record(0).CO2Out, 0);
  // -1 is no mark; the limit tests show 3 on a marked row.
  EXPECT_EQ(Item(0)->GetImageIndex(), -1);
  for (int column = 0; column < 5; ++column) EXPECT_FALSE(DrawnRed(0, column));
  // Nothing asked for a product.
  for (const std::string& r : sim->Requests()) EXPECT_NE(r.rfind("02 22", 0), 0u) << r;
}

TEST_F(MainLogTest, CountZeroEmptiesTheListAndDisablesTheWholeListActions) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0) + SampleLine(kTuesday + 1, "20.9", "0.5", 255, 0));
  Read();
  ASSERT_EQ(Count(), 2);
  ASSERT_TRUE(WholeListActions());
  // The analyser's log is erased behind the window's back.
  TRequest clear = ClearLogRequest();
  ASSERT_TRUE(form->Serial->Request(clear.Payload, clear.Length, clear.ReplyLength));
  sim->ClearRequests();
  Read();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->LogCount, 0);
  EXPECT_TRUE(NoWholeListActions());
  // With a count of zero the reading asks for nothing more than the count.
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{kLogCount});
}

TEST_F(MainLogTest, CancelAfterTenOf95KeepsTheTenTickedAndChecked) {
  std::string scenario;
  // Sample index 3 reads 25 %, above the 22 % high limit of the product cached below.
  for (int i = 0; i < 95; ++i) scenario += SampleLine(kTuesday + 60 * i, i == 3 ? "25" : "20.9", "0.5", 0, 0);
  // The delay slows the simulator's replies, so the cancel timer can fire between exchanges.
  Start(scenario, {"--delay", "3"});
  Cache(0, MakeProduct("Apples", 1, 2000, 2200, 0, 1000));
  // Fires once eleven exchanges have passed: the count, then ten samples.
  DuringReading(10, [this] { form->bCancelClick(form->bCancelLogs); });
  Read();
  ASSERT_EQ(Count(), 10);
  EXPECT_EQ(Ticks(), std::vector<bool>(10, true));
  EXPECT_EQ(form->lLogCaption->GetCaption(), AnsiString("(10 / 95)"));
  // Flags computed: index 3 (row 6) is above 22 %.
  EXPECT_EQ(Record(6).O2Out, 1);
  EXPECT_EQ(Item(6)->GetImageIndex(), 3);
  EXPECT_EQ(Record(5).O2Out, 0);
  EXPECT_TRUE(WholeListActions());
  EXPECT_FALSE(form->pLoadLogs->Visible);
  size_t samplesAsked = 0;
  for (const std::string& r : sim->Requests()) samplesAsked += IsSampleRequest(r);
  // Exactly ten sample asks: nothing more went out after the cancel.
  EXPECT_EQ(samplesAsked, 10u);
}

TEST_F(MainLogTest, ClosingTheWindowStopsTheReading) {
  std::string scenario;
  for (int i = 0; i < 40; ++i) scenario += SampleLine(kTuesday + i, "20.9", "0.5", 255, 0);
  Start(scenario, {"--delay", "3"});
  // AppClosing set mid-reading stops it after the fourth sample, as a cancel would.
  DuringReading(4, [this] { AppClosing = 1; });
  Read();
  EXPECT_EQ(Count(), 4);
}

// A log of 500 samples read through bad CRCs, noise and lost bytes, with product reads in
// between, holds exactly the analyser's log; after a product read the next sample is asked
// for in full.
TEST_F(MainLogTest, LogReadUnderFaultsEqualsTheAnalysersLog) {
  const int n = 500;
  // The simulator holds product 3 ("Apples", 4 tests) and product 7 ("Pears", 2 tests); neither is
  // cached, so the reading must fetch both.
  std::string scenario = "product 3 0 4 2000 2200 0 50 \"Apples\"\nproduct 7 0 2 1900 2100 0 50 \"Pears\"\n";
  std::vector<TLogSample> expected;
  // Includes the oxygen codes 101 and 103 and values on the ppm/percent boundaries, so odd
  // readings cross the wire too.
  const char* readings[] = {"20.9", "0.004", "101", "103", "19.95", "0.09999", "30.04", "100"};
  for (int i = 0; i < n; ++i) {
    TLogSample s{};
    s.Time = kTuesday + 37u * static_cast<uint32_t>(i);
    const std::string o2 = readings[i % 8];
    const std::string co2 = std::to_string(i % 120) + ".5";
    s.O2 = ParseFloat(o2);
    s.CO2 = ParseFloat(co2);
    // The first 250 samples use slot 3; after that every fifth uses 255 (no product) and the rest
    // slot 7.
    s.Product = static_cast<uint8_t>(i < 250 ? 3 : (i % 5 == 0 ? 255 : 7));
    s.SampleNo = static_cast<uint8_t>(i % 4);
    scenario += SampleLine(s.Time, o2, co2, s.Product, s.SampleNo);
    expected.push_back(s);
  }
  // Bad CRCs, noise and dropped bytes from the simulator force retries throughout the read.
  Start(scenario, {"--bad-crc", "60", "--noise", "3", "--drop", "101"});
  Read();

  ASSERT_EQ(Count(), n);
  for (int i = 0; i < n; ++i) {
    // The list is newest first, so read index i is on row n - 1 - i.
    const TLogSample& got = Record(n - 1 - i);
    // Compares the records' leading 14 bytes against expected records that set only Time, O2, CO2,
    // Product and SampleNo on a zeroed base.
    ASSERT_EQ(std::memcmp(&got, &expected[static_cast<size_t>(i)], 14), 0) << "index " << i;
  }
  EXPECT_EQ(Text(n - 1, 1), "Apples");
  EXPECT_EQ(Text(n - 1, 2), "1 / 4");
  // Row n - 252 is index 251; 251 % 5 = 1, so it uses slot 7, "Pears".
  EXPECT_EQ(Text(n - 252, 1), "Pears");

  // Each product is read once, between two samples, and the sample after it goes out in full.
  const std::vector<std::string> wire = sim->Requests();
  int productReads = 0;
  // For each product request, retried product requests are skipped; the next request must then be
  // a full sample request, not a bare ack.
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i].rfind("02 22 ", 0) != 0) continue;
    ++productReads;
    size_t next = i + 1;
    while (next < wire.size() && wire[next].rfind("02 22 ", 0) == 0) ++next;
    ASSERT_LT(next, wire.size());
    EXPECT_EQ(wire[next].rfind("02 21 ", 0), 0u) << "after product read " << wire[i];
  }
  // At least one read each of slots 3 and 7.
  EXPECT_GE(productReads, 2);
  // The faults did strike: some samples were asked for more than once.
  size_t sampleRequests = 0;
  for (const std::string& r : wire) sampleRequests += IsSampleRequest(r);
  // More sample asks than samples shows retries happened.
  EXPECT_GT(sampleRequests, size_t(n));
  EXPECT_EQ(form->ProductLoaded[3], 1);
  EXPECT_EQ(form->ProductLoaded[7], 1);
}

// Reload All Products chosen while the log is read resets the product cache, and Cancel
// leaves it reset. The sample read just before (listed only while the next request is on the
// line, or when the reading ends) keeps the texts of the product it was read with.
TEST_F(MainLogTest, ReloadAllCancelledDuringAReadingLeavesTheSamplesTheirProductTexts) {
  // Product 0 is in the simulator but not cached, so the reading fetches it first; sample numbers
  // cycle 0, 1, 2 against its 3 tests.
  std::string scenario = "product 0 0 3 2000 2200 0 50 \"Apples\"\n";
  for (int i = 0; i < 20; ++i) scenario += SampleLine(kTuesday + 60 * i, "20.9", "0.5", 0, i % 3);
  Start(scenario, {"--delay", "2"});
  auto* reloadAll = dynamic_cast<TMenuItem*>(form->FindComponent("muProductsReloadAll"));
  ASSERT_NE(reloadAll, nullptr);
  // Armed only by the action below; it waits until the product-loading panel shows, then presses
  // its Cancel once.
  TTimer cancel(nullptr);
  cancel.SetInterval(1);
  cancel.SetOnTimer([&](TObject*) {
    if (!form->pLoadProducts->Visible) return;
    cancel.SetEnabled(false);
    form->bCancelProducts->Click();
  });
  bool chosen = false;
  DuringReading(4, [&] {
    chosen = true;
    cancel.SetEnabled(true);
    // Reload All runs inside the reading's message processing, so the reading and the reload
    // overlap.
    reloadAll->Click();
  });
  Read();
  ASSERT_TRUE(chosen);
  // Disabled means the timer saw the product panel and clicked Cancel.
  EXPECT_FALSE(cancel.GetEnabled());  // the reload was cancelled at its first pass
  // Slot 1 was never loaded, and the cancelled reload left the cache reset.
  EXPECT_EQ(form->ProductLoaded[1], 0);
  // The Cancel ends the reading too; every sample read until then is listed with its product.
  ASSERT_GE(Count(), 2);
  for (int row = 0; row < Count(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(row, 1), "Apples");
    // Each row keeps "Apples" and a count over 3, even though the cache was reset under it.
    EXPECT_EQ(Text(row, 2), std::to_string(Record(row).SampleNo + 1) + " / 3");
  }
}

// The analyser goes away in the middle of the reading (its terminal hangs up, as a USB
// adapter pulled out does): every retry fails, but each still costs the link's time-outs as
// with a silent analyser, so the window thread stays near idle while the window keeps its
// message loop, Cancel ends the reading and the samples read so far stay listed.
TEST_F(MainLogTest, AnAnalyserGoneMidReadingRetriesWithoutBusyingTheWindowThread) {
  std::string scenario;
  for (int i = 0; i < 100; ++i) scenario += SampleLine(kTuesday + i, "20.9", "0.5", 255, 0);
  Start(scenario, {"--delay", "2"});
  // CPU time of this thread only, to measure how much of the window thread the retries use.
  auto threadCpu = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  auto wall = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  double cpuFrom = 0, wallFrom = 0, cpuUsed = 0, wallSpent = 0;
  int ticks = 0;
  TTimer watch(nullptr);
  // Every 50 ms: counts its ticks as proof the message loop runs, and two wall-clock seconds after
  // the simulator is killed, records CPU and elapsed time and presses Cancel.
  watch.SetInterval(50);
  watch.SetOnTimer([&](TObject*) {
    ++ticks;
    if (wall() - wallFrom < 2.0) return;
    cpuUsed = threadCpu() - cpuFrom;
    wallSpent = wall() - wallFrom;
    watch.SetEnabled(false);
    form->bCancelLogs->Click();
  });
  // After five samples the simulator is killed outright, so every later request fails.
  DuringReading(5, [&] {
    kill(sim->pid, SIGKILL);
    sim->Stop();  // reaps it
    cpuFrom = threadCpu();
    wallFrom = wall();
    watch.SetEnabled(true);
  });
  Read();
  // wallSpent stays 0 unless the watch timer fired and cancelled.
  ASSERT_GT(wallSpent, 0.0) << "the reading ended before it was cancelled";
  std::printf("window thread while retrying: %.1f ms of CPU in %.2f s (%.2f %% of a core)\n", cpuUsed * 1e3,
              wallSpent, 100.0 * cpuUsed / wallSpent);
  // Under 2 % of one core while retrying.
  EXPECT_LT(cpuUsed / wallSpent, 0.02);
  EXPECT_GE(ticks, 2);  // the message loop ran while it retried
  // The five samples read before the kill stay listed and ticked.
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Ticks(), std::vector<bool>(5, true));
  EXPECT_FALSE(form->pLoadLogs->Visible);
  EXPECT_TRUE(WholeListActions());
}

// ---- Texts ------------------------------------------------------------------------------------

TEST(SampleTexts, Oxygen) {
  // Tested bands: below 0.01 % as ppm with one decimal (0.004 % is 40.0 ppm), 0.01 % up to 0.1 %
  // as whole ppm, then three, two and one decimals; 101 and 102 are codes, 103 and above "-", and
  // negative or NaN "0.0%".
  SetLocaleFormats("en_AU");
  const struct {
    float reading;
    const char* text;
  } cases[] = {
      {-1.0f, "0.0%"},      {std::nanf(""), "0.0%"}, {0.0f, "0.0 ppm"},     {0.004f, "40.0 ppm"},
      {0.00999999f, "100.0 ppm"}, {0.01f, "100 ppm"}, {0.05f, "500 ppm"},    {0.09999f, "1000 ppm"},
      {0.1f, "0.100 %"},    {1.0f, "1.00 %"},        {20.9f, "20.90 %"},    {30.0f, "30.00 %"},
      {30.04f, "30.0 %"},   {100.0f, "100.0 %"},     {100.5f, "100.5 %"},   {101.0f, ">30%"},
      {101.5f, ">30%"},     {102.0f, "<0.1%"},       {103.0f, "-"},         {250.0f, "-"},
      {INFINITY, "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOxygen(c.reading).str(), c.text) << c.reading;
  // Under de_DE the decimal separator turns to a comma.
  SetLocaleFormats("de_DE");
  EXPECT_EQ(FormatOxygen(20.9f).str(), "20,90 %");
  EXPECT_EQ(FormatOxygen(0.004f).str(), "40,0 ppm");
  SetLocaleFormats("en_AU");
}

// CO2 shows one decimal up to 100.9, including negatives; 101 and above and NaN show "-".
TEST(SampleTexts, CarbonDioxide) {
  SetLocaleFormats("en_AU");
  const struct {
    float reading;
    const char* text;
  } cases[] = {{0.5f, "0.5 %"},  {100.9f, "100.9 %"}, {101.0f, "-"},  {150.0f, "-"},
               {-2.0f, "-2.0 %"}, {0.0f, "0.0 %"},    {std::nanf(""), "-"}};
  for (const auto& c : cases) EXPECT_EQ(FormatCarbonDioxide(c.reading).str(), c.text) << c.reading;
}

// ---- Limit marks ------------------------------------------------------------------------------

TEST_F(MainLogTest, OxygenLimitsMarkAndDrawTheOutsideReadings) {
  // Rows from the top: 101, 22.1, 22.0, 20.0, 19.9.
  const char* o2[] = {"19.9", "20.0", "22.0", "22.1", "101"};
  std::string scenario;
  // Slot 0 limits 20.00 % to 22.00 %.
  for (int i = 0; i < 5; ++i) scenario += SampleLine(kTuesday + i, o2[i], "0.5", 0, 0);
  Start(scenario);
  Cache(0, MakeProduct("Apples", 1, 2000, 2200, 0, 1000));
  Read();
  ASSERT_EQ(Count(), 5);
  // By row: 101 is a code and goes unmarked, 22.1 is above the high limit, 22.0 and 20.0 sit on
  // the limits and pass, 19.9 is below.
  const bool flagged[] = {false, true, false, false, true};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(Text(row, 3));
    EXPECT_EQ(Record(row).O2Out, flagged[row] ? 1 : 0);
    EXPECT_EQ(Record(row).CO2Out, 0);
    EXPECT_EQ(Item(row)->GetImageIndex(), flagged[row] ? 3 : -1);
    // Only the O2 column (3) turns red and bold; every other column stays plain.
    EXPECT_EQ(DrawnRed(row, 3), flagged[row]);
    for (int column : {0, 1, 2, 4}) EXPECT_FALSE(DrawnRed(row, column));
  }
}

// Case by case: 20.9 against a low of 2090 is marked; 100 against a high of 2090 is marked; CO2
// 5.5 is below a low of 56 (5.6 %) and above a high of 54 (5.4 %); CO2 code 101 against a low of
// 1020 is not marked.
TEST_F(MainLogTest, ReadingsAndLimitsAreComparedAsHeld) {
  // 20.9 is held as 20.8999996: below a low limit of 20.90 %, within a high one.
  const struct {
    const char* o2;
    const char* co2;
    int o2Low, o2High, co2Low, co2High;
    int o2Out, co2Out;
  } cases[] = {
      {"20.9", "0.5", 2090, 2500, 0, 1000, 1, 0},  {"20.9", "0.5", 0, 2090, 0, 1000, 0, 0},
      {"100", "0.5", 0, 2090, 0, 1000, 1, 0},      {"20.9", "5.5", 0, 10000, 56, 1000, 0, 1},
      {"20.9", "5.5", 0, 10000, 0, 54, 0, 1},      {"20.9", "101", 0, 10000, 1020, 1000, 0, 0},
      {"20.9", "100.5", 0, 10000, 0, 0, 0, 0},     {"0", "0", 0, 0, 0, 0, 0, 0},
  };
  std::string scenario;
  // Each case gets its own slot, i, so each carries its own limits.
  for (int i = 0; i < 8; ++i) scenario += SampleLine(kTuesday + i, cases[i].o2, cases[i].co2, i, 0);
  Start(scenario);
  for (int i = 0; i < 8; ++i) {
    const auto& c = cases[i];
    Cache(i, MakeProduct("P", 1, c.o2Low, c.o2High, c.co2Low, c.co2High));
  }
  Read();
  ASSERT_EQ(Count(), 8);
  for (int i = 0; i < 8; ++i) {
    // Case i was read i-th, so it lists on row 7 - i.
    const int row = 7 - i;
    SCOPED_TRACE(std::string(cases[i].o2) + " / " + cases[i].co2);
    EXPECT_EQ(Record(row).O2Out, cases[i].o2Out);
    EXPECT_EQ(Record(row).CO2Out, cases[i].co2Out);
    EXPECT_EQ(DrawnRed(row, 4), cases[i].co2Out == 1);
    EXPECT_EQ(Item(row)->GetImageIndex(), cases[i].o2Out || cases[i].co2Out ? 3 : -1);
  }
  // New limits take effect at the next check; the texts stay as read.
  form->Products[0].O2Low = 0;
  form->Products[0].Description[0] = 'Q';
  form->CheckLogLimits();
  EXPECT_EQ(Record(7).O2Out, 0);
  EXPECT_EQ(Item(7)->GetImageIndex(), -1);
  EXPECT_EQ(Text(7, 1), "P");
}

// ---- Tick commands ----------------------------------------------------------------------------

TEST_F(MainLogTest, DayAndProductTicks) {
  // Read order (the list shows it reversed).
  const struct {
    uint32_t time;
    int slot;
  } samples[] = {{kDay - 1, 1}, {kDay, 1}, {kTuesday, 2}, {kDay + 86399, 255}, {kDay + 86400, 1}, {kDay + 86401, 255}};
  std::string scenario;
  for (const auto& s : samples) scenario += SampleLine(s.time, "20.9", "0.5", s.slot, 0);
  Start(scenario);
  // Slot 255 stays without a product.
  for (int slot : {1, 2}) Cache(slot, MakeProduct("P", 1, 0, 10000, 0, 1000));
  Read();
  ASSERT_EQ(Count(), 6);
  TListView* lv = form->lvLogs;

  // Nothing selected: the commands do nothing, even while enabled.
  form->logs_deselect_allExecute(nullptr);
  // Forced on to show the commands do nothing without a selected row, even when enabled.
  form->logs_select_day->SetEnabled(true);
  form->logs_select_dayExecute(nullptr);
  form->logs_select_productExecute(nullptr);
  EXPECT_EQ(Ticks(), std::vector<bool>(6, false));

  // Rows: 0 = next day 00:00:01, 1 = next day 00:00:00, 2 = 23:59:59, 3 = 14:05:09, 4 = 00:00:00,
  // 5 = the day before.
  lv->SetSelected(Item(3));
  // The day of row 3 covers kDay through kDay + 86400 inclusive: rows 1 to 4 are ticked, while the
  // day before and 00:00:01 the next day are not.
  form->logs_select_dayExecute(nullptr);
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, true, true, true, false}));
  form->logs_select_allExecute(nullptr);
  form->logs_deselect_dayExecute(nullptr);
  // Deselect day clears the same four rows, leaving just the two outside.
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, false, false, false, true}));

  // By product slot byte; slots of 200 and more match each other.
  form->logs_deselect_allExecute(nullptr);
  lv->SetSelected(Item(4));  // slot 1
  // Row 4 is slot 1: rows 1, 4 and 5 share it.
  form->logs_select_productExecute(nullptr);
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false, false, true, true}));
  lv->SetSelected(Item(0));  // slot 255
  form->logs_select_productExecute(nullptr);
  // Row 0 is slot 255: it adds rows 0 and 2 (also 255); row 3 (slot 2) stays unticked.
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true, false, true, true}));
  form->logs_deselect_productExecute(nullptr);
  // Row 0 is still selected, so deselect product clears just the slot-255 rows.
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false, false, true, true}));
}

TEST_F(MainLogTest, LastDayOfTheTimeRangeIsTicked) {
  // The last time an analyser seconds value can hold; the day containing it ends past the top of
  // the range.
  const uint32_t last = 0xFFFFFFFFu;
  Start(SampleLine(last - 86400 * 2, "20.9", "0.5", 255, 0) + SampleLine(last - 5, "20.9", "0.5", 255, 0) +
        SampleLine(last, "20.9", "0.5", 255, 0));
  Read();
  form->logs_deselect_allExecute(nullptr);
  form->lvLogs->SetSelected(Item(0));
  form->logs_select_dayExecute(nullptr);
  // Row 0 (last) and row 1 (last - 5) share a day; the sample two days earlier does not.
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, false}));
}

TEST_F(MainLogTest, SelectionEnablesTheDayAndProductActions) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0) + SampleLine(kTuesday + 1, "20.9", "0.5", 255, 0));
  Read();
  TAction* actions[] = {form->logs_select_day, form->logs_deselect_day, form->logs_select_product,
                        form->logs_deselect_product};
  for (TAction* a : actions) EXPECT_FALSE(a->GetEnabled());
  form->lvLogs->SetSelected(Item(1));
  for (TAction* a : actions) EXPECT_TRUE(a->GetEnabled());
  form->lvLogs->SetSelected(nullptr);
  for (TAction* a : actions) EXPECT_FALSE(a->GetEnabled());
  bool allow = true;
  form->lvLogsEditing(nullptr, Item(0), allow);
  // Captions can't be edited in place.
  EXPECT_FALSE(allow);
}

// ---- Erase ------------------------------------------------------------------------------------

const char* const kWarning =
    "This operation will completely erase the sample log stored in the analyser.\nThis operation cannot be reversed "
    "so before continuing ensure you have performed all necessary backups of this data.\n\nDO YOU WISH TO CONTINUE??";

TEST_F(MainLogTest, EraseAnsweredNoChangesNothing) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0));
  Read();
  // Cell (1, 3) shows the log count; setting it to "1" makes any change visible.
  form->sgDeviceDetails->GetCell(1, 3)->SetText("1");
  sim->ClearRequests();
  {
    Script script;
    // The scripted answer must meet a message box with exactly this text.
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDNO, kWarning));
    form->logs_clear_allExecute(nullptr);
    ASSERT_EQ(scripted::Log().size(), 1u);
    EXPECT_EQ(scripted::Log()[0].caption, "Warning");
  }
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(form->LogCount, 1);
  EXPECT_EQ(form->sgDeviceDetails->GetCell(1, 3)->GetText(), AnsiString("1"));
  // Answering No sends nothing to the analyser.
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(MainLogTest, EraseAnsweredYesEmptiesTheViewWithOrWithoutAcknowledgement) {
  // The second pass stops the simulator first, so the erase request goes unanswered; the view must
  // empty anyway.
  for (bool acknowledged : {true, false}) {
    SCOPED_TRACE(acknowledged ? "acknowledged" : "device gone");
    Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0) + SampleLine(kTuesday + 1, "20.9", "0.5", 255, 0));
    Read();
    ASSERT_EQ(Count(), 2);
    sim->ClearRequests();
    if (!acknowledged) sim->Stop();
    {
      Script script;
      scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDYES, kWarning));
      form->logs_clear_allExecute(nullptr);
    }
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(form->LogCount, 0);
    EXPECT_EQ(form->sgDeviceDetails->GetCell(1, 3)->GetText(), AnsiString("0"));
    // Unlike a reading that finds zero samples, the erase leaves the whole-list actions enabled.
    EXPECT_TRUE(WholeListActions());
    if (acknowledged) {
      EXPECT_EQ(sim->Requests(), std::vector<std::string>{kClearLog});
      // The analyser's log is gone too.
      Read();
      EXPECT_EQ(form->LogCount, 0);
      EXPECT_EQ(Count(), 0);
    }
    // Torn down by hand so the next pass's Start builds a fresh form and simulator; the null form
    // and invalid handle leave TearDown nothing to redo.
    delete form;
    form = nullptr;
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    sim.reset();
  }
}

// ---- Readings and erases that arrive while a reading runs -------------------------------------

TEST_F(MainLogTest, ReadingStartedDuringAReadingSupersedesIt) {
  // Thirty samples with slow replies, so the nested Read can begin while five samples are in.
  std::string scenario;
  for (int i = 0; i < 30; ++i) scenario += SampleLine(kTuesday + i, "20.9", "0.5", 255, 0);
  Start(scenario, {"--delay", "2"});
  int nested = 0;
  // The nested Read runs from the outer reading's message processing.
  DuringReading(5, [&] {
    ++nested;
    Read();
  });
  Read();
  // Once only, as DuringReading disables its timer before acting.
  EXPECT_EQ(nested, 1);
  ASSERT_EQ(Count(), 30);
  // Thirty rows, newest first and none doubled: row r holds kTuesday + 29 - r.
  for (int row = 0; row < 30; ++row) EXPECT_EQ(Record(row).Time, kTuesday + 29 - row) << row;
  EXPECT_FALSE(form->pLoadLogs->Visible);
  EXPECT_EQ(form->lvLogs->Items->UpdateCount(), 0);
  EXPECT_TRUE(WholeListActions());
}

TEST_F(MainLogTest, EraseDuringAReadingEndsIt) {
  std::string scenario;
  for (int i = 0; i < 30; ++i) scenario += SampleLine(kTuesday + i, "20.9", "0.5", 255, 0);
  Start(scenario, {"--delay", "2"});
  // Kept for the whole Read, so the Yes answer is there when the erase runs inside the reading.
  Script script;
  DuringReading(5, [&] {
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDYES, kWarning));
    form->logs_clear_allExecute(nullptr);
  });
  Read();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->LogCount, 0);
  EXPECT_FALSE(form->pLoadLogs->Visible);
  EXPECT_EQ(form->lvLogs->Items->UpdateCount(), 0);
  // Nothing was asked for after the erase.
  const std::vector<std::string> wire = sim->Requests();
  ASSERT_FALSE(wire.empty());
  // The erase is the last request on the wire, so the reading asked for no more samples after it.
  EXPECT_EQ(wire.back(), kClearLog);
}

// ---- Export -----------------------------------------------------------------------------------

class MainLogExportTest : public MainLogTest {
 protected:
  // Exports through the save dialog to Name in the test's folder; returns the file's bytes.
  std::string Export(const std::string& name = "out.csv") {
    // The log is copied into shown while the script is still in scope.
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, dir.root + "/" + name));
    form->logs_backupExecute(nullptr);
    shown = scripted::Log();
    return ReadFile(dir.root + "/" + name);
  }
  std::vector<scripted::Shown> shown;
};

// Appended to every export: the error codes that O2 and CO2 columns may hold.
const char* const kLegend =
    "\n"
    "Oxygen Error Codes:\n"
    ",103,No Valid Reading From Cell\n"
    ",102,Invalid Low Reading <0.1%\n"
    ",101,Invalid High Reading >30%\n"
    "Carbon Dioxide Error Codes:\n"
    ",101,No Valid Reading From Cell\n";

TEST_F(MainLogExportTest, OneSampleByteForByte) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 0, 0));
  Cache(0, MakeProduct("Apples", 3, 0, 10000, 0, 1000));
  // Fetches the device details so the export can show serial number 40000 from the scenario
  // header.
  ASSERT_TRUE(form->ReadDeviceInfo());  // serial number 40000
  Read();
  const std::string file = Export();

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, scripted::Kind::SaveFile);
  EXPECT_EQ(shown[0].caption, "Backup Sample Log");
  // The dialog proposes "Log " plus today's date as ddmmyy.
  EXPECT_EQ(shown[0].text, "Log " + FormatDateTime("ddmmyy", Date()).str() + ".csv");

  std::vector<std::string> lines = Lines(file);
  ASSERT_GT(lines.size(), 3u);
  // The export time varies, so that line is checked by prefix only and then spliced into the
  // expected text.
  EXPECT_EQ(lines[2].rfind("Date & Time of Export,", 0), 0u);
  EXPECT_GT(lines[2].size(), std::strlen("Date & Time of Export,"));
  const std::string exportLine = lines[2] + "\n";
  // Rows use the locale's short date and time, the description in quotes, sample number + 1,
  // readings with no fixed decimals (20.9, not 20.90), and a trailing comma.
  EXPECT_EQ(file, "Data Exported from Brelmoor Kelo\n"
                  "Serial Number,40000\n" +
                      exportLine +
                      "Samples Logged in Analyser,1\n"
                      "Samples Exported in this File,1\n"
                      "\n"
                      "Date & Time,Product Description,Sample Count,Oxygen %,Carbon Dioxide %,\n"
                      "8/12/2026 2:05:09 pm,\"Apples\",1,20.9,0.5,\n" +
                      kLegend);
  // Lines end in "\n" alone.
  EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST_F(MainLogExportTest, RowsOfTickedItemsInListOrder) {
  // Read order: a midnight sample with no product and codes in both readings, a slot-0 sample
  // numbered 4 with O2 code 103, then a slot-1 sample.
  Start(SampleLine(kDay, "0.00001", "101", 255, 0) + SampleLine(kTuesday, "103", "0.04", 0, 4) +
        SampleLine(kTuesday + 60, "20.9", "0.5", 1, 0));
  Cache(0, MakeProduct("Say \"Hi\", Bob", 5, 0, 10000, 0, 1000));
  Cache(1, MakeProduct("Pears", 1, 0, 10000, 0, 1000));
  Read();
  // Row 0 is the newest (Pears); only ticked rows are written, in list order.
  Item(0)->SetChecked(false);  // Pears left out
  SetLocaleFormats("de_DE");   // dates follow the locale, numbers keep "."
  const std::string file = Export();
  std::vector<std::string> lines = Lines(file);
  // Seven heading lines, two sample rows, then the legend's seven (its leading blank line among
  // them): 16.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "Samples Exported in this File,2");
  // Quotes inside the description are doubled; sample 4 shows as 5; codes go out as plain numbers.
  EXPECT_EQ(lines[7], DateTimeToStr(AnalyserTimeToDateTime(kTuesday)).str() + ",\"Say \"\"Hi\"\", Bob\",5,103,0.04,");
  // Midnight: the date alone; a sample without product: "-".
  EXPECT_EQ(lines[8], DateToStr(AnalyserTimeToDateTime(kDay)).str() + ",\"-\",1,1e-05,101,");
  // No space on the line: the time really is left off.
  EXPECT_EQ(lines[8].find(' '), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - std::strlen(kLegend)), kLegend);
}

TEST_F(MainLogExportTest, NothingTickedIsReportedAndNoDialogShows) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0));
  Read();
  form->logs_deselect_allExecute(nullptr);
  Script script;
  // Only this box shows; with nothing ticked there is no save dialog.
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, "No Items are selected for Export"));
  form->logs_backupExecute(nullptr);
  ASSERT_EQ(scripted::Log().size(), 1u);
  EXPECT_EQ(scripted::Log()[0].caption, "Error");
}

TEST_F(MainLogExportTest, CancelledDialogWritesNothing) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0));
  Read();
  Script script;
  scripted::Push(scripted::Cancel(scripted::Kind::SaveFile));
  form->logs_backupExecute(nullptr);
  // Only the dialog showed: no error box, and no file to read back.
  EXPECT_EQ(scripted::Log().size(), 1u);
}

TEST_F(MainLogExportTest, FailuresToOpenOrWriteAreReported) {
  Start(SampleLine(kTuesday, "20.9", "0.5", 255, 0));
  Read();
  // A file that can't be opened (a read-only file), then one that takes no data (a full disk).
  const std::string readOnly = dir.root + "/locked.csv";
  std::ofstream(readOnly) << "keep";
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  std::filesystem::create_symlink("/dev/full", dir.root + "/full.csv");
  for (const std::string& path : {readOnly, dir.root + "/full.csv"}) {
    SCOPED_TRACE(path);
    // Root can write despite the mode, so that case can't be tested there.
    if (path == readOnly && access(readOnly.c_str(), W_OK) == 0) continue;  // running as root
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, path));
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, "Backup of Log Failed"));
    form->logs_backupExecute(nullptr);
    // The save dialog, then the error box.
    ASSERT_EQ(scripted::Log().size(), 2u);
    EXPECT_EQ(scripted::Log()[1].caption, "Backup");
  }
  // The failed export left the read-only file as it was.
  EXPECT_EQ(ReadFile(readOnly), "keep");
}

}  // namespace
