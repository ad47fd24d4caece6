/*
 * Exercises the routines that format and parse numbers, dates and times under a set of locale
 * formats that can be switched at run time. The fixture loads the "C" formats before and after
 * each test, so a DecimalSeparator, date pattern or month name set by one test never reaches the
 * next. Table-driven tests pass patterns and values through FormatFloat, FloatToStrF, StrToFloat,
 * StrToInt, EncodeDate/DecodeDate and FormatDateTime, and compare each AnsiString result as a
 * std::string through S. The locale tests switch formats by name or from environment variables,
 * and check that parsing reads back what formatting wrote.
 */
#include "SysUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Every test starts from the "C" settings; a test that needs another locale loads it.
class SysUtilsTest : public ::testing::Test {
 protected:
  // ASSERT stops the test when the "C" formats cannot be loaded, because every expected string
  // below assumes them.
  void SetUp() override { ASSERT_TRUE(SetLocaleFormats("C")); }
  // Also runs after a failed assertion, so a test that loaded another locale or set
  // DecimalSeparator by hand still leaves "C" behind. The result is not checked here because SetUp
  // already checks it.
  void TearDown() override { SetLocaleFormats("C"); }
};

// Converts to std::string so a mismatch prints as readable text in gtest output.
std::string S(const AnsiString& a) { return a.str(); }

// ---- FormatFloat ----

struct FloatCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST_F(SysUtilsTest, FormatFloatPatternsAndRounding) {
  // Sections split by ';' choose the positive, negative and zero forms. The negative section
  // writes no minus of its own, so -2.25 rounds half away to 2.3 and becomes "(2.3)". A value that
  // rounds to zero under the first section, such as 0.01 under "0.0", takes the zero section even
  // when the negative section is empty. A '#' digit drops leading and trailing zeros, so "#" of 0
  // is empty.
  const FloatCase cases[] = {
      // halves away from zero, on the value as written
      {"0.0", 0.05, "0.1"},
      {"0.0", 0.25, "0.3"},
      {"0.0", -0.25, "-0.3"},
      {"0.00", 20.955, "20.96"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 1.005, "1.01"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 0.4999999, "0"},
      {"0.0", 9.96, "10.0"},
      {"0.", 99.5, "100"},
      // a negative value that rounds to zero has no minus
      {"0.0", -0.01, "0.0"},
      {"0.0 %", -0.04, "0.0 %"},
      {"0.0", -0.0, "0.0"},
      // the patterns of the program
      {"0.0 %", 100.0, "100.0 %"},
      {"0.0 %", 20.9, "20.9 %"},
      {"0.0 %", 0.04, "0.0 %"},
      {"0.0 %", -3.26, "-3.3 %"},
      {"0.00 %", 1.0, "1.00 %"},
      {"0.000 %", 0.5, "0.500 %"},
      {"0 ppm", 400.0f, "400 ppm"},
      {"0.0 ppm", 99.95, "100.0 ppm"},
      {"00", 5, "05"},
      {"00", 123, "123"},
      {"0.", 7, "7"},
      {"0.00", 20.5, "20.50"},
      {"0.0", 0, "0.0"},
      {"0.0\xBA" "C", 21.5, "21.5\xBA" "C"},
      {"0.0\xBA" "F", 21.5 * 1.8 + 32, "70.7\xBA" "F"},
      // optional digits, thousands, quoted text, sections, exponent
      {"#.##", 0.5, ".5"},
      {"#", 0, ""},
      {"0.##", 3.10, "3.1"},
      {"0.0#", 3.456, "3.46"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", 999, "999"},
      {"'x'0\"y\"", 4, "x4y"},
      {"0.0;(0.0)", -2.25, "(2.3)"},
      {"0.0;(0.0);'zero'", 0, "zero"},
      {"0.0;;'zero'", 0.01, "zero"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      // empty pattern: general form
      {"", 1.5, "1.5"},
  };
  // The pattern and value are streamed so that a failing row names itself.
  for (const auto& c : cases)
    EXPECT_EQ(S(FormatFloat(c.pattern, c.value)), c.expected) << c.pattern << " of " << c.value;
}

TEST_F(SysUtilsTest, FormatFloatUsesTheLocaleSeparator) {
  // ASSERT skips the locale checks when this locale cannot be loaded on the machine.
  ASSERT_TRUE(SetLocaleFormats("de_DE.UTF-8"));
  ASSERT_EQ(DecimalSeparator, ',');
  // 20.95 rounds up to 21.0, written with the comma.
  EXPECT_EQ(S(FormatFloat("0.0 %", 20.95)), "21,0 %");
  EXPECT_EQ(S(FormatFloat("0.00", -1.5)), "-1,50");
  // "0." writes no separator at all, so the locale has nothing to change here.
  EXPECT_EQ(S(FormatFloat("0.", 7)), "7");
  EXPECT_EQ(S(FloatToStrF(655.35, ffFixed, 15, 2)), "655,35");
  // DecimalSeparator is read on each call, so the next FormatFloat uses the new value without
  // reloading. 1.25 rounds half away to 1.3 and is written "1#3".
  DecimalSeparator = '#';  // set directly, as the fields allow
  EXPECT_EQ(S(FormatFloat("0.0", 1.25)), "1#3");
}

TEST_F(SysUtilsTest, FormatFloatOfNonFiniteAndHugeValues) {
  EXPECT_EQ(S(FormatFloat("0.0", std::numeric_limits<double>::quiet_NaN())), "NAN");
  EXPECT_EQ(S(FormatFloat("0.0", std::numeric_limits<double>::infinity())), "INF");
  EXPECT_EQ(S(FormatFloat("0.0", -std::numeric_limits<double>::infinity())), "-INF");
  // Past some magnitude the pattern gives way to the general exponent form. 1e20 prints "1E20",
  // while 1e17 still fills "0" with all eighteen digits.
  EXPECT_EQ(S(FormatFloat("0.0", 1e20)), "1E20");
  EXPECT_EQ(S(FormatFloat("0", 1e17)), "100000000000000000");
}

// ---- FloatToStrF / FloatToStr ----

TEST_F(SysUtilsTest, FloatToStrFFormats) {
  // Precision counts significant digits. Digits counts decimals, or the minimum number of exponent
  // digits under ffExponent.
  struct Case {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
  } const cases[] = {
      {20.90, ffFixed, 15, 2, "20.90"},
      {5.5, ffFixed, 15, 1, "5.5"},
      {6553.5, ffFixed, 15, 1, "6553.5"},
      {0.125, ffFixed, 15, 2, "0.13"},
      {-0.125, ffFixed, 15, 2, "-0.13"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {7, ffFixed, 15, 0, "7"},
      {123456, ffFixed, 4, 1, "1.235E5"},
      {1234567.5, ffNumber, 15, 1, "1,234,567.5"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {-0.00012, ffExponent, 2, 0, "-1.2E-4"},
      {20.9, ffGeneral, 15, 0, "20.9"},
      {0.1f, ffGeneral, 7, 0, "0.1"},
      {1.0 / 3, ffGeneral, 4, 0, "0.3333"},
  };
  // 123456 under ffFixed has more integer digits than the precision of 4, so it falls back to
  // exponent form "1.235E5". -0.001 rounds to 0.00 and, as in FormatFloat, loses its minus. 0.1f
  // widened to double is slightly above 0.1, and precision 7 hides the difference.
  for (const auto& c : cases)
    EXPECT_EQ(S(FloatToStrF(c.value, c.format, c.precision, c.digits)), c.expected) << c.value;
}

TEST_F(SysUtilsTest, FloatToStrGeneralForm) {
  // FloatToStr keeps 15 significant digits. 0.1 + 0.2 (0.30000000000000004) therefore prints
  // "0.3", and 1/3 prints fifteen threes. Values below 0.0001 switch to exponent form. So does
  // 1e15, which has sixteen digits, while the fifteen-digit 123456789012345 stays plain.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {20.9, "20.9"},       {-0.5, "-0.5"},
      {100, "100"},       {0.0001, "0.0001"},   {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"}, {1e15, "1E15"},       {123456789012345.0, "123456789012345"},
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& [v, expected] : cases) EXPECT_EQ(S(FloatToStr(v)), expected) << v;
  // The AnsiString constructor from double gives the same general form.
  EXPECT_EQ(S(AnsiString(2.5)), "2.5");
}

// ---- StrToFloat ----

TEST_F(SysUtilsTest, StrToFloatAcceptsNumbersWithTheLocaleSeparator) {
  ASSERT_TRUE(SetLocaleFormats("de_DE"));
  // Accepted forms include surrounding spaces, a leading sign, digits on only one side of the
  // comma, and an exponent with E or e. "1e-400" underflows to 0, while "1e400" in the next test
  // is rejected.
  const std::pair<const char*, double> good[] = {
      {"1,5", 1.5},   {"  -2,25  ", -2.25}, {"+3", 3},      {"7,", 7},
      {",5", 0.5},    {"1,5E3", 1500},      {"2e-2", 0.02}, {"0", 0},
      {"1e-400", 0},  {"20,955", 20.955},
  };
  for (const auto& [text, expected] : good) EXPECT_DOUBLE_EQ(StrToFloat(text), expected) << text;
}

TEST_F(SysUtilsTest, StrToFloatRejectsWhatIsNotANumber) {
  ASSERT_TRUE(SetLocaleFormats("de_DE"));
  // Rejected forms include the point when the locale's separator is a comma, an exponent without
  // digits, repeated signs or separators, inner spaces, the inf and nan words, overflow and hex.
  const char* const bad[] = {"", " ", "-", "+", ",", "1.5", "abc", "1,5x", "1 5",
                             "1e", "1e+", "--1", "1,2,3", "inf", "nan", "1e400", "0x10"};
  for (const char* text : bad) {
    EXPECT_THROW(StrToFloat(text), EConvertError) << "'" << text << "'";
    // v starts at 42 so the next checks show that TryStrToFloat leaves its output untouched on
    // failure.
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(text, v)) << text;
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToFloatDef(text, -1), -1);
  }
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const std::exception& e) {  // the family is catchable as std::exception
    // what() carries the full message, with the input quoted in single quotes.
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}

TEST_F(SysUtilsTest, StrToFloatReadsWhatFormatFloatWrote) {
  for (const char* loc : {"C", "de_DE", "fr_FR"}) {
    ASSERT_TRUE(SetLocaleFormats(loc));
    // "0.000" keeps enough decimals for every value in the list. If either side ignored the
    // locale's separator, the value read back would differ.
    for (double v : {0.0, 20.95, -3.5, 1234.125})
      EXPECT_DOUBLE_EQ(StrToFloat(FormatFloat("0.000", v)), v) << loc << " " << v;
  }
}

// ---- Integers ----

TEST_F(SysUtilsTest, StrToIntCases) {
  // "$" and "0x" read hexadecimal. "$FFFFFFFF" fits 32 bits and reads as -1, while decimal
  // 2147483648 is out of int range and rejected. Leading spaces are skipped, but a trailing space
  // fails.
  const std::pair<const char*, int> good[] = {
      {"0", 0}, {"42", 42}, {"-17", -17}, {"+5", 5}, {"  12", 12},
      {"2147483647", 2147483647}, {"-2147483648", INT_MIN}, {"$FF", 255}, {"0x10", 16},
      {"$FFFFFFFF", -1},
  };
  for (const auto& [text, expected] : good) EXPECT_EQ(StrToInt(text), expected) << text;
  for (const char* text : {"", "-", "12 ", "1.5", "abc", "2147483648", "-2147483649", "$", "$G", "99999999999999999999"}) {
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
    EXPECT_EQ(StrToIntDef(text, 7), 7) << text;
  }
  // IntToStr overloads cover unsigned 32-bit, unsigned short and 64-bit values without narrowing
  // them to int.
  EXPECT_EQ(S(IntToStr(-40000)), "-40000");
  EXPECT_EQ(S(IntToStr(4294967295u)), "4294967295");
  EXPECT_EQ(S(IntToStr(static_cast<unsigned short>(40000))), "40000");
  EXPECT_EQ(S(IntToStr(-9000000000LL)), "-9000000000");
}

TEST_F(SysUtilsTest, ExceptionFamily) {
  EXPECT_THROW(Abort(), EAbort);
  try {
    throw EConvertError("bad");
  } catch (const Exception& e) {
    // Message holds the text given to the constructor, and is reachable through the base
    // Exception.
    EXPECT_EQ(S(e.Message), "bad");
  }
}

// The assertion holds in every build type and names its message, file and line.
TEST_F(SysUtilsTest, AssertionNamesMessageFileAndLine) {
  // With a true condition nothing is thrown, whatever the message.
  EXPECT_NO_THROW(Assert(true, "never", "Unit", 1));
  try {
    // The message takes the form "<text> (<unit>, line <n>)", with the unit's backslash kept
    // verbatim.
    Assert(false, "iTaskNo>=0 && iTaskNo<=1", "Custom Components\\DXAlpha", 42);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(S(e.Message), "iTaskNo>=0 && iTaskNo<=1 (Custom Components\\DXAlpha, line 42)");
  }
  try {
    // An empty text is replaced by "Assertion failed".
    Assert(false, "", "Unit", 7);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(S(e.Message), "Assertion failed (Unit, line 7)");
  }
}

// ---- TDateTime ----

TEST_F(SysUtilsTest, EncodeDecodeRoundTrips) {
  // Serials count whole days, with 1899-12-30 as 0. 1900 is not a leap year, so 1 Mar 1900 is 2 (1
  // Jan) + 31 + 28 = 61. Earlier dates are negative, down to -693593 for 1 Jan of year 1.
  struct Case {
    unsigned short y, m, d;
    double serial;
  } const cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},      {1899, 12, 29, -1},
      {1900, 1, 1, 2},         {1900, 3, 1, 61},       {2004, 1, 1, 37987},
      {2004, 1, 2, 37988},     {2000, 2, 29, 36585},   {1800, 1, 1, -36522},
      {1, 1, 1, -693593},      {9999, 12, 31, 2958465}, {2026, 12, 8, 46364},
  };
  for (const auto& c : cases) {
    TDateTime t = EncodeDate(c.y, c.m, c.d);
    // Exact equality holds because a date alone always encodes to a whole number.
    EXPECT_EQ(t.Val, c.serial) << c.y << "-" << c.m << "-" << c.d;
    unsigned short y, m, d;
    DecodeDate(t, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST_F(SysUtilsTest, EncodeRejectsOutOfRangeParts) {
  struct Case {
    unsigned short y, m, d;
  } const badDates[] = {{0, 1, 1}, {10000, 1, 1}, {2004, 0, 1}, {2004, 13, 1},
                        {2004, 1, 0}, {2004, 4, 31}, {1900, 2, 29}, {2001, 2, 29}};
  // Years run from 1 to 9999 and months from 1 to 12, and days must exist in their month. 29 Feb
  // exists in 2000, which is divisible by 400, but not in 1900 or 2001.
  for (const auto& c : badDates) EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  // The hour must be below 24, minutes and seconds below 60, and milliseconds below 1000.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
}

TEST_F(SysUtilsTest, TimesDecodeToTheMillisecond) {
  unsigned short h, n, s, ms;
  // The seconds the analyser counts: base + seconds / 86400 days.
  TDateTime base = EncodeDate(2004, 1, 1);
  struct Case {
    double seconds;
    unsigned short h, n, s;
    int dayOffset;
  } const cases[] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {86399, 23, 59, 59, 0}, {86400, 0, 0, 0, 1},
      {86401, 0, 0, 1, 1}, {50709, 14, 5, 9, 0}, {4294967295.0, 6, 28, 15, 49710},
  };
  for (const auto& c : cases) {
    // Dividing by 86400 turns seconds into a fraction of a day. 4294967295 s is 49710 days plus
    // 23295 s, which is 6:28:15.
    TDateTime t = base + c.seconds / 86400.0;
    DecodeTime(t, h, n, s, ms);
    EXPECT_EQ(h, c.h) << c.seconds;
    EXPECT_EQ(n, c.n) << c.seconds;
    EXPECT_EQ(s, c.s) << c.seconds;
    // seconds / 86400 is not exact in binary, so a millisecond of 0 requires decoding to round
    // rather than truncate.
    EXPECT_EQ(ms, 0) << c.seconds;
    // trunc gives the whole day, so subtracting base leaves the offset in days.
    EXPECT_EQ(std::trunc(t) - base, c.dayOffset);
  }
  // A time a hair below midnight rounds to the next day, not to 24:00.
  TDateTime late = EncodeDate(2004, 1, 1) + 0.99999999999;
  // 0.99999999999 days falls less than a microsecond short of midnight, so it rounds to 00:00 on 2
  // Jan.
  DecodeTime(late, h, n, s, ms);
  EXPECT_EQ(h, 0);
  unsigned short y, m, d;
  DecodeDate(late, y, m, d);
  EXPECT_EQ(d, 2);
  // Before 1899 the whole days count back and the fraction still counts forward.
  DecodeTime(TDateTime(-1.25), h, n, s, ms);
  EXPECT_EQ(h, 6);
  DecodeDate(TDateTime(-1.25), y, m, d);
  EXPECT_EQ(d, 29);
  // Encoding time then date agrees with the TDateTime constructors.
  EXPECT_DOUBLE_EQ(TDateTime(14, 5, 9, 0), EncodeTime(14, 5, 9, 0));
  EXPECT_DOUBLE_EQ(TDateTime(2004, 1, 1), 37987.0);
  // Noon is exactly half a day.
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST_F(SysUtilsTest, DayOfWeekCountsFromSunday) {
  // 1 is Sunday and 7 is Saturday, and serial 0 falls on a Saturday.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2004, 1, 1)), 5);    // Thursday
  // A time fraction does not change the weekday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 8) + 0.6), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4);    // Wednesday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 6)), 1);   // Sunday
}

TEST_F(SysUtilsTest, NowAndDateAgreeWithTheClock) {
  TDateTime before = Now();
  TDateTime today = Date();
  TDateTime after = Now();
  EXPECT_LE(before, after);
  // Date carries no time fraction.
  EXPECT_EQ(today.Val, std::trunc(today.Val));
  EXPECT_LE(today.Val, after.Val);
  EXPECT_GT(before.Val, EncodeDate(2020, 1, 1));
  // Two consecutive Now calls lie well under a second apart.
  EXPECT_LT(after.Val - before.Val, 1.0 / 86400);
}

// ---- FormatDateTime ----

TDateTime Sample() { return EncodeDate(2026, 12, 8) + EncodeTime(14, 5, 9, 7); }

TEST_F(SysUtilsTest, FormatDateTimePatterns) {
  struct Case {
    const char* pattern;
    const char* expected;
  } const cases[] = {
      {"ddd d-mmm-yyyy hh:nn:ss", "Tue 8-Dec-2026 14:05:09"},
      {"ddmmyy", "081226"},
      {"h:nn:ss", "14:05:09"},
      {"dddd dd mmmm yy", "Tuesday 08 December 26"},
      {"d/m/yyyy", "8/12/2026"},
      {"hh:mm", "14:05"},           // m right after h is minutes
      {"hh\"h\" mm", "14h 05"},     // quoted text does not break that rule
      {"mm", "12"},
      {"h:nn am/pm", "2:05 pm"},
      {"h:nn AM/PM", "2:05 PM"},
      {"h a/p", "2 p"},
      {"h ampm", "2 PM"},
      {"zzz z", "007 7"},
      {"'d' \"m\" x", "d m x"},
      {"DDD D-MMM-YYYY", "Tue 8-Dec-2026"},
      {"c", "8/12/2026 14:05:09"},
      {"ddddd", "8/12/2026"},
      {"tt", "14:05:09"},
      {"t", "14:05"},
      {"", "8/12/2026 14:05:09"},
  };
  // Each pattern formats 8 Dec 2026 14:05:09.007. Upper-case tokens act like lower-case ones. "c"
  // and the empty pattern give the short date plus the long time, and "t" and "tt" give the short
  // and long time.
  for (const auto& c : cases) EXPECT_EQ(S(FormatDateTime(c.pattern, Sample())), c.expected) << c.pattern;
  // twelve o'clock and midnight on the 12-hour clock
  EXPECT_EQ(S(FormatDateTime("h:nn am/pm", EncodeDate(2026, 1, 1))), "12:00 am");
  EXPECT_EQ(S(FormatDateTime("h:nn am/pm", EncodeDate(2026, 1, 1) + 0.5)), "12:00 pm");
}

TEST_F(SysUtilsTest, DateTimeToStrLeavesOutMidnight) {
  TDateTime day = EncodeDate(2004, 1, 1);
  // At exactly midnight only the date is printed. One second later the long time "0:00:01" is
  // added.
  EXPECT_EQ(S(DateTimeToStr(day)), "1/01/2004");
  EXPECT_EQ(S(DateTimeToStr(day + 1.0 / 86400)), "1/01/2004 0:00:01");
  EXPECT_EQ(S(DateTimeToStr(day + 0.75)), "1/01/2004 18:00:00");
  EXPECT_EQ(S(DateToStr(day + 0.75)), "1/01/2004");
  EXPECT_EQ(S(TimeToStr(day + 0.75)), "18:00:00");
  // DateTimeString follows the same midnight rule.
  EXPECT_EQ(S(day.DateTimeString()), "1/01/2004");
  // the whole analyser range, a sample at midnight 49710 days on
  EXPECT_EQ(S(DateTimeToStr(day + 49710.0)), "7/02/2140");
}

TEST_F(SysUtilsTest, DateFormatsFollowTheLocale) {
  ASSERT_TRUE(SetLocaleFormats("de_DE.UTF-8"));
  // de_DE brings a dotted, zero-padded date and a 24-hour time.
  EXPECT_EQ(S(DateTimeToStr(Sample())), "08.12.2026 14:05:09");
  EXPECT_EQ(S(FormatDateTime("dddd d. mmmm", Sample())), "Dienstag 8. Dezember");
  // A '/' in the pattern becomes the locale's date separator.
  EXPECT_EQ(S(FormatDateTime("d/m", Sample())), "8.12");
  ASSERT_TRUE(SetLocaleFormats("fr_FR"));
  EXPECT_EQ(S(FormatDateTime("mmmm", Sample())), "d\xE9" "cembre");  // Windows-1252 bytes
  ASSERT_TRUE(SetLocaleFormats("en_GB.UTF-8"));
  EXPECT_EQ(S(FormatDateTime("ddd d-mmm-yyyy hh:nn:ss", Sample())), "Tue 8-Dec-2026 14:05:09");
  EXPECT_EQ(S(DateTimeToStr(Sample())), "08/12/2026 14:05:09");
  ASSERT_TRUE(SetLocaleFormats("en_US"));
  // en_US puts the month first and uses a 12-hour long time.
  EXPECT_EQ(S(DateTimeToStr(Sample())), "12/8/2026 2:05:09 PM");
  // A failed load returns false and leaves the "C" formats in place, not the en_US ones loaded
  // before.
  EXPECT_FALSE(SetLocaleFormats("xx_YY"));
  EXPECT_EQ(S(DateTimeToStr(Sample())), "8/12/2026 14:05:09");
  EXPECT_EQ(DecimalSeparator, '.');
}

// A null value unsets the variable. decimal and date give the expected separator and short date.
TEST_F(SysUtilsTest, EnvironmentChoosesTheLocale) {
  struct Case {
    const char* all;
    const char* numeric;
    const char* time;
    const char* lang;
    char decimal;
    const char* date;
  } const cases[] = {
      {"de_DE.UTF-8", "C", "C", "C", ',', "08.12.2026"},
      {nullptr, "de_DE", "en_GB", "C", ',', "08/12/2026"},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", ',', "08.12.2026"},
      {nullptr, nullptr, nullptr, nullptr, '.', "8/12/2026"},
      {"POSIX", nullptr, nullptr, "de_DE", '.', "8/12/2026"},
  };
  const char* vars[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
  // The values are copied because setenv may invalidate the pointer getenv returned.
  std::string saved[4];
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* v = getenv(vars[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  for (const auto& c : cases) {
    const char* values[] = {c.all, c.numeric, c.time, c.lang};
    for (int i = 0; i < 4; ++i) {
      if (values[i]) setenv(vars[i], values[i], 1);
      else unsetenv(vars[i]);
    }
    // With nullptr, the formats come from the environment. LC_ALL overrides everything, so "POSIX"
    // beats de_DE in LANG. Otherwise LC_NUMERIC chooses the separator and LC_TIME the date, each
    // on its own, with LANG as the fallback.
    SetLocaleFormats(nullptr);
    EXPECT_EQ(DecimalSeparator, c.decimal) << (c.all ? c.all : "-") << (c.lang ? c.lang : "-");
    EXPECT_EQ(S(DateToStr(Sample())), c.date);
  }
  // Restores or unsets each variable so later tests and child processes see the original
  // environment.
  for (int i = 0; i < 4; ++i) {
    if (had[i]) setenv(vars[i], saved[i].c_str(), 1);
    else unsetenv(vars[i]);
  }
}

}  // namespace
