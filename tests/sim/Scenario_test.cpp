// Scenario files: parsing, clear errors for bad files, round trip, generated state.
#include "Scenario.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Covers every keyword once: two sample lines, one with 5 values and one with 7; a product
// description with a \x escape and escaped quotes; a trailing comment; and a comment line.
TEST(Scenario, ParsesEveryKeyword) {
  const char* text =
      "# a Zapt\n"
      "model 103\nserial 4321\nversion 2 4\ncalibration-day 7000\nclock 86401\n"
      "product 3 0 5 2090 2100 25 30 \"Caf\\xE9 \\\"Beans\\\"\"  # comment\n"
      "sample 100 20.5 1.25 3 0\nsample 200 101 0.5 250 1 1 0\n"
      "live 20.9 0.04\n";
  sim::TAnalyserState s;
  std::string error;
  // The name "t" only appears in error messages.
  ASSERT_TRUE(sim::ParseScenario(text, "t", s, error)) << error;
  EXPECT_EQ(s.Model, 103);
  EXPECT_EQ(s.SerialNumber, 4321);
  EXPECT_EQ(s.VersionMinor, 4);
  EXPECT_EQ(s.CalibrationDay, 7000);
  EXPECT_TRUE(s.ClockGiven);
  EXPECT_EQ(s.Clock, 86401u);
  EXPECT_EQ(ProductDescription(s.Products[3]), "Caf\xE9 \"Beans\"");
  EXPECT_EQ(s.Products[3].O2Low, 2090);
  EXPECT_EQ(s.Products[3].Skipped, 0);
  // Slots the file does not list are marked skipped, so slot 3 is enabled and slot 4 is not.
  EXPECT_EQ(s.Products[4].Skipped, 1);  // not listed: skipped
  ASSERT_EQ(s.Log.size(), 2u);
  EXPECT_FLOAT_EQ(s.Log[1].O2, 101.0f);
  // The seven-value form carries the product, 250, and the O2Out flag.
  EXPECT_EQ(s.Log[1].Product, 250);
  EXPECT_EQ(s.Log[1].O2Out, 1);
  ASSERT_EQ(s.Live.size(), 1u);
}

TEST(Scenario, BadFilesAreRejectedNamingLineAndProblem) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"serial 1\nbogus 3\n", "f:2: unknown keyword 'bogus'"},
      {"serial 70000\n", "f:1: serial number 70000 out of range (0-65535)"},
      {"serial x\n", "f:1: serial number 'x' is not a whole number"},
      {"version 2\n", "f:1: 'version' takes 2 values: version <major> <minor>"},
      {"product 200 0 1 0 0 0 0 \"x\"\n", "f:1: slot 200 out of range (0-199)"},
      {"product 1 0 1 0 0 0 0 x\n", "f:1: the description must be a double-quoted string"},
      {"product 1 0 1 0 0 0 0 \"1234567890123456789012\"\n", "f:1: description longer than 21 characters"},
      {"product 1 0 1 0 0 0 0 \"a\"\nproduct 1 0 1 0 0 0 0 \"b\"\n", "f:2: slot 1 given twice"},
      {"product 1 0 1 0 0 0 0 \"open\n", "f:1: unterminated string"},
      {"sample 1 2\n", "f:1: 'sample' takes 5 or 7 values"},
      {"sample 1 nan 2 3 4\n", "f:1: oxygen reading 'nan' is not a number"},
      {"sample 1 20 0.5 3 4\nsample 2 1e39 0.5 3 4\n",
       "f:2: oxygen reading '1e39' is too large for a single-precision number"},
      {"live 20.9 -3.5e38\n", "f:1: carbon dioxide reading '-3.5e38' is too large for a single-precision number"},
      {"live 1 2 3\n", "f:1: 'live' takes 2 values: live <o2> <co2>"},
  };
  for (const auto& c : cases) {
    sim::TAnalyserState s;
    std::string error;
    EXPECT_FALSE(sim::ParseScenario(c.text, "f", s, error)) << c.text;
    // Each message is matched as a prefix, so the parser may add detail after it. Every message
    // starts with the name and line number, as in "f:2:" for a fault on the second line. The cases
    // give the limits: serial 0 to 65535, slot 0 to 199, and at most 21 description characters
    // (the 22-digit one fails); readings beyond the float range, such as 1e39 or -3.5e38, are
    // refused.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
}

// Only a readable regular file is a scenario; anything else is refused with its reason, and a
// pipe with no writer does not hang the simulator.
TEST(Scenario, WhatIsNoScenarioFileIsRefusedSayingWhy) {
  char tmpl[] = "/tmp/scenario_test.XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {{"/nonexistent/file", "/nonexistent/file: cannot open: No such file or directory"},
               {dir, dir + ": is a directory, not a scenario file"},
               {fifo, fifo + ": is not a regular file, not a scenario file"},
               {"/dev/null", "/dev/null: is not a regular file, not a scenario file"}};
  // Here the whole message is compared: the path, a colon, then the reason; /dev/null is a
  // character device, so it fails as a file that is not regular.
  for (const auto& c : cases) {
    sim::TAnalyserState s;
    std::string error;
    EXPECT_FALSE(sim::LoadScenario(c.path, s, error)) << c.path;
    EXPECT_EQ(error, c.message);
  }
  std::filesystem::remove_all(dir);
}

// A scenario that cannot be written says why, in the system's words.
TEST(Scenario, SavingSaysWhyItFailed) {
  char tmpl[] = "/tmp/scenario_test.XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  // A good save followed by a load must give back the 5 log entries requested.
  const sim::TAnalyserState state = sim::GenerateState(3, 5, 5);
  std::string error;
  ASSERT_TRUE(sim::SaveScenario(dir + "/ok.txt", state, error)) << error;
  sim::TAnalyserState back;
  ASSERT_TRUE(sim::LoadScenario(dir + "/ok.txt", back, error)) << error;
  EXPECT_EQ(back.Log.size(), 5u);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{dir + "/no/such/dir/s.txt", "No such file or directory"},
               {dir, "Is a directory"},
               {"/dev/full", "No space left on device"}};
  for (const auto& c : cases) {
    // /dev/full opens but fails on write; the case is skipped where that device is absent.
    if (c.path == "/dev/full" && !std::filesystem::exists(c.path)) continue;
    error.clear();
    EXPECT_FALSE(sim::SaveScenario(c.path, state, error)) << c.path;
    // The reasons are the C library's texts for a missing directory, a directory path and a full
    // device.
    EXPECT_EQ(error, c.path + ": cannot write the scenario: " + c.reason);
  }
  std::filesystem::remove_all(dir);
}

// Readings at the ends of the single-precision range are written so that they read back.
TEST(Scenario, ExtremeReadingsRoundTrip) {
  sim::TAnalyserState s;
  // The largest float, its negative, the smallest normal, the smallest denormal, zero and 103;
  // each sample's CO2 is set to the negated value.
  const float values[] = {FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(), 0.0f, 103.0f};
  for (float v : values) {
    TLogSample smp{};
    smp.O2 = v;
    smp.CO2 = -v;
    s.Log.push_back(smp);
    s.Live.push_back({v, -v});
  }
  sim::TAnalyserState back;
  std::string error;
  ASSERT_TRUE(sim::ParseScenario(sim::WriteScenario(s), "w", back, error)) << error;
  ASSERT_EQ(back.Log.size(), s.Log.size());
  ASSERT_EQ(back.Live.size(), s.Live.size());
  for (size_t i = 0; i < s.Log.size(); ++i) {
    // An exact comparison rather than a float tolerance, so the written text must carry enough
    // digits for a bit-exact read; note that -0.0 and 0.0 compare equal here.
    EXPECT_EQ(back.Log[i].O2, s.Log[i].O2) << i;
    EXPECT_EQ(back.Log[i].CO2, s.Log[i].CO2) << i;
    EXPECT_EQ(back.Live[i].O2, s.Live[i].O2) << i;
  }
}

TEST(Scenario, GeneratedStateIsRepeatableAndRoundTrips) {
  // Two calls with the same arguments must give byte-identical slots; the 60 enabled slots and 300
  // log entries follow from the arguments.
  sim::TAnalyserState a = sim::GenerateState(5, 60, 300);
  sim::TAnalyserState b = sim::GenerateState(5, 60, 300);
  int enabled = 0;
  for (int i = 0; i < PRODUCT_SLOTS; ++i) {
    EXPECT_EQ(std::memcmp(&a.Products[i], &b.Products[i], sizeof(TProductRecord)), 0);
    enabled += a.Products[i].Skipped == 0;
  }
  EXPECT_EQ(enabled, 60);
  ASSERT_EQ(a.Log.size(), 300u);
  bool errorCode = false;
  for (const auto& r : a.Live) errorCode |= r.O2 > 100;
  // At least one generated live reading is an O2 value above 100.
  EXPECT_TRUE(errorCode);

  sim::TAnalyserState back;
  std::string error;
  ASSERT_TRUE(sim::ParseScenario(sim::WriteScenario(a), "w", back, error)) << error;
  for (int i = 0; i < PRODUCT_SLOTS; ++i)
    EXPECT_EQ(std::memcmp(&a.Products[i], &back.Products[i], sizeof(TProductRecord)), 0) << i;
  ASSERT_EQ(back.Log.size(), a.Log.size());
  // The whole log is compared as raw bytes, so every field of every sample must come back exactly.
  EXPECT_EQ(std::memcmp(a.Log.data(), back.Log.data(), a.Log.size() * sizeof(TLogSample)), 0);
  EXPECT_EQ(back.Live.size(), a.Live.size());
}

}  // namespace
