/*
 * Tests AnsiString. Indexing is 1-based and range-checked, and substring, delete and insert clamp
 * out-of-range arguments. Further tests cover trimming and case, char operands, number conversion,
 * byte-wise ordering, printf-style formatting that keeps a point whatever the C locale says, and
 * conversion between its single-byte code page and UTF-8. One test switches the process's
 * LC_NUMERIC to a comma locale, compiling one into a temporary directory if needed, and restores
 * it afterwards.
 */
#include "System.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SysUtils.hpp"

namespace {

TEST(AnsiString, SubStringPosAndLastDelimiter) {
  const AnsiString s = "Kelo 7.csv";
  struct Case {
    int index, count;
    const char* expected;
  } const subs[] = {
      {1, 4, "Kelo"}, {6, 1, "7"}, {6, 100, "7.csv"}, {0, 2, "Ke"},
      {11, 1, ""},    {3, 0, ""},  {3, -1, ""},       {10, 1, "v"},
  };
  // Index 0 acts like 1, and a count past the end stops at the end. An index past the length, or a
  // count of zero or less, gives "".
  for (const auto& c : subs) EXPECT_EQ(s.SubString(c.index, c.count), c.expected) << c.index << "," << c.count;
  EXPECT_EQ(s.Pos("7"), 6);
  EXPECT_EQ(s.Pos("Kelo"), 1);
  EXPECT_EQ(s.Pos("x"), 0);
  // An empty needle reports 0, the same as no match.
  EXPECT_EQ(s.Pos(""), 0);
  // LastDelimiter gives the 1-based position of the last character from the set, here the '.' at
  // 7.
  EXPECT_EQ(s.LastDelimiter(".\\"), 7);
  EXPECT_EQ(s.LastDelimiter("/"), 0);
}

TEST(AnsiString, DeleteInsertAndSetLength) {
  struct Case {
    int index, count;
    const char* expected;
  } const deletes[] = {{1, 1, "bcdef"}, {3, 2, "abef"}, {5, 10, "abcd"}, {0, 2, "abcdef"},
                       {7, 1, "abcdef"}, {2, 0, "abcdef"}};
  // Index 0, an index past the end and a zero count leave the string unchanged, and a count past
  // the end deletes to the end.
  for (const auto& c : deletes) {
    AnsiString s = "abcdef";
    EXPECT_EQ(s.Delete(c.index, c.count), c.expected) << c.index << "," << c.count;
  }
  struct Ins {
    int index;
    const char* expected;
  } const inserts[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {-3, "XYabc"}};
  // The insert position is clamped, so 99 appends and -3 prepends.
  for (const auto& c : inserts) {
    AnsiString s = "abc";
    EXPECT_EQ(s.Insert("XY", c.index), c.expected) << c.index;
  }
  AnsiString s = "abc";
  s.SetLength(1);
  EXPECT_EQ(s, "a");
  // A negative length empties the string.
  s.SetLength(-5);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(AnsiString, TrimAndCase) {
  const AnsiString s = " \t ab C\r\n";
  EXPECT_EQ(s.Trim(), "ab C");
  EXPECT_EQ(s.TrimLeft(), "ab C\r\n");
  EXPECT_EQ(s.TrimRight(), " \t ab C");
  EXPECT_EQ(AnsiString("   ").Trim(), "");
  // Only ASCII letters change case, and a byte above 127 stays as it is.
  EXPECT_EQ(AnsiString("Kelo-7 \xE9").UpperCase(), "KELO-7 \xE9");
  EXPECT_EQ(AnsiString("Kelo-7").LowerCase(), "kelo-7");
}

TEST(AnsiString, CharactersAreText) {
  AnsiString s = "ab";
  // A char operand joins as text rather than being promoted to a number.
  EXPECT_EQ(s + 'c', "abc");
  EXPECT_EQ('c' + s, "cab");
  EXPECT_EQ(AnsiString('x'), "x");
  AnsiString one = '-';
  EXPECT_EQ(one, "-");
  EXPECT_TRUE(AnsiString("x") == 'x');
  s += 'd';
  EXPECT_EQ(s, "abd");
}

TEST(AnsiString, IndexIsOneBasedAndChecked) {
  AnsiString s = "abc";
  EXPECT_EQ(s[1], 'a');
  EXPECT_EQ(s[3], 'c');
  s[2] = 'X';
  EXPECT_EQ(s, "aXc");
  // Zero, negative and past-the-end indexes throw ERangeError, and an empty string has no valid
  // index.
  for (int i : {0, 4, -1}) EXPECT_THROW(s[i], ERangeError) << i;
  const AnsiString empty;
  EXPECT_THROW(empty[1], ERangeError);
}

TEST(AnsiString, NumbersAndComparison) {
  EXPECT_EQ(AnsiString(40000), "40000");
  EXPECT_EQ(AnsiString(-5), "-5");
  // The unsigned maximum prints without wrapping to a negative number.
  EXPECT_EQ(AnsiString(4294967295u), "4294967295");
  EXPECT_EQ(AnsiString("42").ToInt(), 42);
  EXPECT_THROW(AnsiString("4x").ToInt(), EConvertError);
  EXPECT_EQ(AnsiString("").ToIntDef(9), 9);
  // Byte order, unsigned: 0xE9 sorts after 'z'.
  EXPECT_LT(AnsiString("abc"), AnsiString("abd"));
  EXPECT_LT(AnsiString("ab"), AnsiString("abc"));
  EXPECT_LT(AnsiString("z"), AnsiString("\xE9"));
  EXPECT_NE(AnsiString("a"), AnsiString("A"));
}

TEST(AnsiString, FormatLikePrintf) {
  EXPECT_EQ(AnsiString::Format("%u.%.2u", 2u, 5u), "2.05");
  EXPECT_EQ(AnsiString::Format("%g", 0.00001), "1e-05");
  AnsiString s;
  s.sprintf("%s=%d", "n", 7);
  EXPECT_EQ(s, "n=7");
  EXPECT_EQ(AnsiString::Format("%s", ""), "");
  // Output of 300 characters comes back whole, not cut to a fixed buffer.
  EXPECT_EQ(AnsiString::Format("%0300d", 1).Length(), 300);
}

// Sets LC_NUMERIC to a locale with a decimal comma: an installed one, or one compiled
// into a temporary directory when only the locale sources are present.
bool SetCommaNumericLocale(std::string& tempDir) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  // mkdtemp replaces the X characters in place, which is why dir is a writable array.
  char dir[] = "/tmp/kelo-locale-XXXXXX";
  if (!mkdtemp(dir)) return false;
  tempDir = dir;
  std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  // LOCPATH makes the next setlocale search the compiled directory.
  setenv("LOCPATH", dir, 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(AnsiString, FormatWritesAPointWhateverTheProcessLocale) {
  // Copied because the pointer setlocale returns can be overwritten by a later call.
  std::string old = std::setlocale(LC_NUMERIC, nullptr);
  std::string tempDir;
  const bool comma = SetCommaNumericLocale(tempDir);
  if (!tempDir.empty()) std::filesystem::remove_all(tempDir);  // a loaded locale stays usable
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma available";
  char probe[16];
  // The probe shows that the C library now writes a comma, so the point results below must come
  // from AnsiString's own conversion.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");  // the process locale is in effect
  EXPECT_EQ(AnsiString::Format("%g", 20.9), "20.9");
  EXPECT_EQ(AnsiString::Format("%.1f", 0.5), "0.5");
  EXPECT_EQ(FloatToStr(20.9), "20.9");  // the class library's own conversions neither
  std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(AnsiString, CodePageAtTheDesktopBoundary) {
  const AnsiString degree = "21.5\xBA" "C";
  EXPECT_EQ(degree.ToUtf8(), "21.5\xC2\xBA" "C");
  EXPECT_EQ(AnsiString::FromUtf8("21.5\xC2\xBA" "C"), degree);
  EXPECT_EQ(AnsiString::FromUtf8("\xE2\x82\xAC"), "\x80");  // euro sign
  // A character outside the code page becomes '?'.
  EXPECT_EQ(AnsiString::FromUtf8("\xE4\xB8\xAD"), "?");     // not in the code page
}

}  // namespace
