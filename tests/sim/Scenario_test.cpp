// Scenario files: parsing, clear errors for bad files, round trip, generated state.
#include "Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Scenario, ParsesEveryKeyword) {
  const char* text =
      "# a Zapt\n"
      "model 103\nserial 4321\nversion 2 4\ncalibration-day 7000\nclock 86401\n"
      "product 3 0 5 2090 2100 25 30 \"Caf\\xE9 \\\"Beans\\\"\"  # comment\n"
      "sample 100 20.5 1.25 3 0\nsample 200 101 0.5 250 1 1 0\n"
      "live 20.9 0.04\n";
  sim::TAnalyserState s;
  std::string error;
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
  EXPECT_EQ(s.Products[4].Skipped, 1);  // not listed: skipped
  ASSERT_EQ(s.Log.size(), 2u);
  EXPECT_FLOAT_EQ(s.Log[1].O2, 101.0f);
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
      {"live 1 2 3\n", "f:1: 'live' takes 2 values: live <o2> <co2>"},
  };
  for (const auto& c : cases) {
    sim::TAnalyserState s;
    std::string error;
    EXPECT_FALSE(sim::ParseScenario(c.text, "f", s, error)) << c.text;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
  sim::TAnalyserState s;
  std::string error;
  EXPECT_FALSE(sim::LoadScenario("/nonexistent/file", s, error));
  EXPECT_NE(error.find("/nonexistent/file: cannot open"), std::string::npos);
}

TEST(Scenario, GeneratedStateIsRepeatableAndRoundTrips) {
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
  EXPECT_TRUE(errorCode);

  sim::TAnalyserState back;
  std::string error;
  ASSERT_TRUE(sim::ParseScenario(sim::WriteScenario(a), "w", back, error)) << error;
  for (int i = 0; i < PRODUCT_SLOTS; ++i)
    EXPECT_EQ(std::memcmp(&a.Products[i], &back.Products[i], sizeof(TProductRecord)), 0) << i;
  ASSERT_EQ(back.Log.size(), a.Log.size());
  EXPECT_EQ(std::memcmp(a.Log.data(), back.Log.data(), a.Log.size() * sizeof(TLogSample)), 0);
  EXPECT_EQ(back.Live.size(), a.Live.size());
}

}  // namespace
