/*
 * Implements the exception helpers, locale-dependent format settings, integer and floating-point
 * conversions, number pictures, and date and time encoding and formatting. At static
 * initialization FormatSettings is built from the environment's locale variables through QLocale,
 * and the global references below it alias its fields, so assigning the whole struct (as
 * SetLocaleFormats does) updates them all. Floating-point text goes through TDecimal: ToDecimal
 * takes 15 significant digits, RoundAt and RoundToDecimals round them, and the text builders read
 * positions with DigitAt. A date is a day count from 30 December 1899 with the time of day as its
 * fraction; PartsOf splits it into fields, and FormatInto walks a pattern, recursing for the named
 * formats.
 */
#include "SysUtils.hpp"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "codepage.h"

// ===== Exceptions =========================================================================

void Abort() { throw EAbort("Operation aborted"); }

// A function, not a macro: no build setting can leave the check out.
void Assert(bool Condition, const AnsiString& Message, const AnsiString& FileName, int LineNumber) {
  if (Condition) return;
  const AnsiString what = Message.IsEmpty() ? AnsiString("Assertion failed") : Message;
  throw EAssertionFailed(what + " (" + FileName + ", line " + AnsiString(LineNumber) + ")");
}

// ===== Locale settings ====================================================================

namespace {

// Index 0 is January for months and Sunday for days, which matches FormatInto's DayOfWeek - 1 and
// Month - 1 lookups.
const char* const kEnglishShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kEnglishLongMonths[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
const char* const kEnglishShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kEnglishLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

// Used for the C locale and as the fallback when a locale name cannot be loaded.
void SetDefaultNumbers(TFormatSettings& f) {
  f.DecimalSeparator = '.';
  f.ThousandSeparator = ',';
}

// The settings of the "C" locale: English names, day/month/four-digit year, 24-hour time.
void SetDefaultDates(TFormatSettings& f) {
  f.DateSeparator = '/';
  f.TimeSeparator = ':';
  // In the library's pattern language: day without a leading zero, two-digit month, four-digit
  // year.
  f.ShortDateFormat = "d/MM/yyyy";
  f.LongDateFormat = "dddd, d mmmm yyyy";
  f.ShortTimeFormat = "h:nn";
  f.LongTimeFormat = "h:nn:ss";
  f.TimeAMString = "AM";
  f.TimePMString = "PM";
  for (int i = 0; i < 12; ++i) {
    f.ShortMonthNames[i] = kEnglishShortMonths[i];
    f.LongMonthNames[i] = kEnglishLongMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    f.ShortDayNames[i] = kEnglishShortDays[i];
    f.LongDayNames[i] = kEnglishLongDays[i];
  }
}

// Qt text becomes the library's string by way of UTF-8.
AnsiString FromQt(const QString& s) { return AnsiString::FromUtf8(s.toUtf8().toStdString()); }

// One character of the code page for a locale symbol, or the fallback when the symbol
// is longer or has no Windows-1252 form.
char SymbolChar(const QString& s, char fallback) {
  AnsiString a = FromQt(s);
  // A '?' that comes from a source other than '?' is taken as a symbol the conversion could not
  // represent, so the fallback is used.
  if (a.Length() != 1 || (a[1] == '?' && s != QStringLiteral("?"))) return fallback;
  return a[1];
}

// Qt's date and time patterns to the class library's pattern language: months "M" ->
// "m", minutes "m" -> "n", 24-hour "H" -> "h" (the 12-hour clock follows from an
// am/pm marker), the marker -> "ampm", the time zone "t" dropped, quoted text kept.
AnsiString ConvertQtPattern(const QString& qtPattern, bool fourDigitYear) {
  // Each step handles a run of n equal characters as one token, so "MMMM" or "dd" is converted in
  // one go.
  std::string in = FromQt(qtPattern).str();
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    size_t n = 1;
    while (i + n < in.size() && in[i + n] == c) ++n;
    if (c == '\'') {
      // Quoted text; '' inside or alone is one quote.
      if (n >= 2 && n % 2 == 0) {
        out += std::string(n / 2, '\'');
        i += n;
        continue;
      }
      // Collects the quoted text up to its closing quote, with '' inside giving one quote, and
      // emits it in double quotes. Setting i to j + 1 skips the closing quote; without one, j is
      // the end and the loop stops.
      std::string lit;
      size_t j = i + 1;
      while (j < in.size()) {
        if (in[j] == '\'') {
          if (j + 1 < in.size() && in[j + 1] == '\'') { lit += '\''; j += 2; continue; }
          break;
        }
        lit += in[j++];
      }
      out += '"' + lit + '"';
      i = j + 1;
      continue;
    }
    switch (c) {
      case 'd': out += std::string(n, 'd'); break;
      case 'M': out += std::string(n, 'm'); break;
      // "yy" is produced only for runs of one or two when fourDigitYear is false; LoadDates passes
      // true for the short date, so it always gets "yyyy".
      case 'y': out += (n <= 2 && !fourDigitYear) ? std::string("yy") : std::string("yyyy"); break;
      case 'h': case 'H': out += n >= 2 ? "hh" : "h"; break;
      case 'm': out += n >= 2 ? "nn" : "n"; break;
      case 's': out += n >= 2 ? "ss" : "s"; break;
      case 'z': out += n >= 3 ? "zzz" : "z"; break;
      // An a/A marker, with a directly following P/p absorbed into the run, becomes "ampm": "h:mm
      // AP" gives "h:nn ampm".
      case 'A': case 'a':
        out += "ampm";
        if (i + n < in.size() && (in[i + n] == 'P' || in[i + n] == 'p')) ++n;
        break;
      // The time zone is dropped together with the blanks before it: "HH:mm:ss t" gives
      // "hh:nn:ss".
      case 't':
        while (!out.empty() && out.back() == ' ') out.pop_back();
        break;
      default:
        // Other letters are quoted so that FormatInto prints them as text instead of reading them
        // as tokens; non-letters such as '.' pass through, so "dd.MM.yyyy" gives "dd.mm.yyyy".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += '"' + std::string(n, c) + '"';
        else out += std::string(n, c);
    }
    i += n;
  }
  // Trims any blanks left at either end.
  return AnsiString(out).Trim();
}

// The first separator character of a pattern: not a letter, a blank or quoted text.
char FirstSeparator(const AnsiString& pattern, char fallback) {
  // Letters, blanks, commas and double-quoted text are skipped: "dd.mm.yyyy" gives '.', "h:nn:ss"
  // gives ':'; a pattern with nothing else returns the fallback.
  bool quoted = false;
  for (char c : pattern.str()) {
    if (c == '"') { quoted = !quoted; continue; }
    if (quoted) continue;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == ',') continue;
    return c;
  }
  return fallback;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C locale.
std::string BaseLocaleName(const char* name) {
  // A null name counts as empty. "C" and "POSIX" map to the empty name, which the loaders treat as
  // the default settings.
  std::string s = name ? name : "";
  size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  if (s == "C" || s == "POSIX") return std::string();
  return s;
}

// Loads the number settings from a locale name; false when the name is unknown.
bool LoadNumbers(TFormatSettings& f, const std::string& base) {
  // The defaults go in first, so an empty name (the C locale) succeeds with them and an unknown
  // name leaves them in place.
  SetDefaultNumbers(f);
  if (base.empty()) return true;
  QLocale loc(QString::fromStdString(base));
  // QLocale falls back to the C locale for a name it cannot use, so that result is reported as an
  // unknown name.
  if (loc.language() == QLocale::C) return false;
  f.DecimalSeparator = SymbolChar(loc.decimalPoint(), '.');
  // When the group separator has no one-character form, a blank is used.
  f.ThousandSeparator = SymbolChar(loc.groupSeparator(), ' ');
  return true;
}

// Works like LoadNumbers for the date and time fields. Only the short date is forced to a
// four-digit year. The date separator is taken from the converted short date and the time
// separator from the converted long time.
bool LoadDates(TFormatSettings& f, const std::string& base) {
  SetDefaultDates(f);
  if (base.empty()) return true;
  QLocale loc(QString::fromStdString(base));
  if (loc.language() == QLocale::C) return false;
  f.ShortDateFormat = ConvertQtPattern(loc.dateFormat(QLocale::ShortFormat), true);
  f.LongDateFormat = ConvertQtPattern(loc.dateFormat(QLocale::LongFormat), false);
  f.ShortTimeFormat = ConvertQtPattern(loc.timeFormat(QLocale::ShortFormat), false);
  f.LongTimeFormat = ConvertQtPattern(loc.timeFormat(QLocale::LongFormat), false);
  f.DateSeparator = FirstSeparator(f.ShortDateFormat, '/');
  f.TimeSeparator = FirstSeparator(f.LongTimeFormat, ':');
  f.TimeAMString = FromQt(loc.amText());
  f.TimePMString = FromQt(loc.pmText());
  for (int i = 0; i < 12; ++i) {
    f.ShortMonthNames[i] = FromQt(loc.monthName(i + 1, QLocale::ShortFormat));
    f.LongMonthNames[i] = FromQt(loc.monthName(i + 1, QLocale::LongFormat));
  }
  for (int i = 0; i < 7; ++i) {
    // The library's index 0 is Sunday, which is Qt's 7; indexes 1 to 6 are the same in both.
    int qtDay = i == 0 ? 7 : i;  // Qt counts Monday = 1 ... Sunday = 7
    f.ShortDayNames[i] = FromQt(loc.dayName(qtDay, QLocale::ShortFormat));
    f.LongDayNames[i] = FromQt(loc.dayName(qtDay, QLocale::LongFormat));
  }
  return true;
}

// The locale of one category: LC_ALL, then the category's own variable, then LANG.
const char* EnvLocale(const char* category) {
  // The first of the three variables that is set and non-empty wins; null when none is, which
  // BaseLocaleName turns into the C defaults.
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return nullptr;
}

// Numbers and dates load and fall back separately, so with LC_ALL unset, LC_NUMERIC=C and
// LC_TIME=de_DE give '.' as the decimal point with German dates.
TFormatSettings FromEnvironment() {
  TFormatSettings f;
  if (!LoadNumbers(f, BaseLocaleName(EnvLocale("LC_NUMERIC")))) SetDefaultNumbers(f);
  if (!LoadDates(f, BaseLocaleName(EnvLocale("LC_TIME")))) SetDefaultDates(f);
  return f;
}

}  // namespace

// The references below alias fields of this object, so they follow every later assignment to
// FormatSettings.
TFormatSettings FormatSettings = FromEnvironment();
char& DecimalSeparator = FormatSettings.DecimalSeparator;
char& ThousandSeparator = FormatSettings.ThousandSeparator;
char& DateSeparator = FormatSettings.DateSeparator;
char& TimeSeparator = FormatSettings.TimeSeparator;
AnsiString& ShortDateFormat = FormatSettings.ShortDateFormat;
AnsiString& LongDateFormat = FormatSettings.LongDateFormat;
AnsiString& ShortTimeFormat = FormatSettings.ShortTimeFormat;
AnsiString& LongTimeFormat = FormatSettings.LongTimeFormat;
AnsiString& TimeAMString = FormatSettings.TimeAMString;
AnsiString& TimePMString = FormatSettings.TimePMString;

// A null or empty name re-reads the environment and returns true. Otherwise numbers and dates must
// both load; on failure the C defaults are installed all the same and false is returned.
bool SetLocaleFormats(const char* localeName) {
  if (!localeName || !*localeName) {
    FormatSettings = FromEnvironment();
    return true;
  }
  std::string base = BaseLocaleName(localeName);
  TFormatSettings f;
  bool ok = LoadNumbers(f, base) && LoadDates(f, base);
  if (!ok) {
    SetDefaultNumbers(f);
    SetDefaultDates(f);
  }
  FormatSettings = f;
  return ok;
}

// ===== Integers ===========================================================================

AnsiString IntToStr(int v) { return AnsiString(std::to_string(v)); }
// Every overload writes plain decimal digits through std::to_string.
AnsiString IntToStr(unsigned v) { return AnsiString(std::to_string(v)); }
AnsiString IntToStr(long v) { return AnsiString(std::to_string(v)); }
AnsiString IntToStr(unsigned long v) { return AnsiString(std::to_string(v)); }
AnsiString IntToStr(long long v) { return AnsiString(std::to_string(v)); }
AnsiString IntToStr(unsigned long long v) { return AnsiString(std::to_string(v)); }

// Accepts leading blanks (not trailing ones), an optional sign, an optional '$' or 0x/0X hex
// prefix, then at least one digit; any other character fails.
bool TryStrToInt(const AnsiString& s, int& Value) {
  const std::string& t = s.str();
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') { base = 16; ++i; }
  else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
  // Fails when nothing follows the sign or prefix: "", "-", "$".
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Stops accumulation just above 32 bits so v cannot overflow; "4294967296" passes here and is
    // rejected by the range check below.
    if (v > 0x100000000LL) return false;
  }
  if (neg) v = -v;
  // Hexadecimal texts may give the 32-bit pattern of a negative number ($FFFFFFFF = -1).
  if (base == 16 && !neg && v > INT_MAX && v <= 0xFFFFFFFFLL) v -= 0x100000000LL;
  // "-2147483648" is accepted; "2147483648" is rejected.
  if (v < INT_MIN || v > INT_MAX) return false;
  Value = static_cast<int>(v);
  return true;
}

int StrToInt(const AnsiString& s) {
  int v = 0;
  // The rejected text appears in the message, quoted.
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int StrToIntDef(const AnsiString& s, int Default) {
  int v = 0;
  return TryStrToInt(s, v) ? v : Default;
}

// ===== Floating point =====================================================================

namespace {

// A decimal number 0.d1d2d3... x 10^Exp; Digits holds no trailing zeros; "" is zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  // Position of the decimal point relative to Digits: 20.955 is "20955" with Exp 2, and 0.05 is
  // "5" with Exp -1.
  int Exp = 0;
};

// The value to 15 significant digits, correctly rounded from its binary form; this is the
// precision a double holds, so 20.955 is taken as written, not as 20.954999...
TDecimal ToDecimal(double v) {
  TDecimal d;
  // signbit keeps the sign of -0.0; zero returns with no digits, and callers print a minus only
  // when digits remain.
  d.Negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) return d;
  char buf[40];
  // Scientific form with 14 decimals holds 15 significant digits, e.g. "2.09550000000000e+01"; the
  // point is removed and Exp is the exponent plus one because TDecimal uses the 0.ddd form, so
  // 20.955 gives "20955" with Exp 2.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string s(buf, res.ptr);
  size_t e = s.find('e');
  d.Digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.Exp = std::atoi(s.c_str() + e + 1) + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// Keeps the first n digits, rounding the rest half away from zero.
void RoundAt(TDecimal& d, int n) {
  // Nothing is dropped when n reaches past the digits. A negative n means the first digit lies at
  // least two places beyond the kept position, so the value rounds to zero.
  if (n >= static_cast<int>(d.Digits.size())) return;
  if (n < 0) { d.Digits.clear(); return; }
  bool up = d.Digits[static_cast<size_t>(n)] >= '5';
  d.Digits.resize(static_cast<size_t>(n));
  if (up) {
    int i = n - 1;
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') d.Digits[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      d.Digits.insert(d.Digits.begin(), '1');
      d.Exp += 1;
    } else {
      ++d.Digits[static_cast<size_t>(i)];
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

// Counts decimals from the point: 0.006 to two decimals rounds at position 0 (Exp -2 + 2), which
// carries to "1" with Exp -1, i.e. 0.01.
void RoundToDecimals(TDecimal& d, int decimals) { RoundAt(d, d.Exp + decimals); }

// The k-th digit (0-based from the first significant one), '0' past the end.
char DigitAt(const TDecimal& d, int k) {
  // Positions outside Digits read as '0', which gives leading zeros for negative positions and
  // trailing zeros past the end.
  return k >= 0 && k < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(k)] : '0';
}

std::string IntegerDigits(const TDecimal& d) {
  std::string s;
  // Empty when Exp <= 0 (values below 1); callers substitute "0".
  for (int k = 0; k < d.Exp; ++k) s += DigitAt(d, k);
  return s;
}

std::string FractionDigits(const TDecimal& d, int decimals) {
  std::string s;
  // Reads from position Exp on: 0.05 (Exp -1) with two decimals gives DigitAt(-1) and DigitAt(0),
  // i.e. "05".
  for (int k = 0; k < decimals; ++k) s += DigitAt(d, d.Exp + k);
  return s;
}

std::string Grouped(const std::string& digits, char sep) {
  std::string r;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each group of three counted from the right: "1234567" gives
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) r += sep;
    r += digits[i];
  }
  return r;
}

std::string ExponentText(int e, bool plus, int minDigits) {
  std::string digits = std::to_string(std::abs(e));
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  return (e < 0 ? "-" : (plus ? "+" : "")) + digits;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// Rounds to precision significant digits, then uses scientific form when the integer part would
// need more than precision digits or the value is below 0.0001 (Exp < -3): 1e20 gives "1E20",
// 0.00001 gives "1E-5", and 0.0001 (Exp -3) stays fixed as "0.0001".
std::string GeneralText(double v, int precision, int digits) {
  if (!std::isfinite(v)) return NonFinite(v);
  TDecimal d = ToDecimal(v);
  RoundAt(d, precision);
  // A zero, or a value rounded down to nothing, prints as "0" with no sign.
  if (d.Digits.empty()) return "0";
  std::string r = d.Negative ? "-" : "";
  if (d.Exp > precision || d.Exp < -3) {
    r += d.Digits.substr(0, 1);
    if (d.Digits.size() > 1) r += FormatSettings.DecimalSeparator + d.Digits.substr(1);
    r += "E" + ExponentText(d.Exp - 1, false, digits);
    return r;
  }
  std::string ip = IntegerDigits(d);
  r += ip.empty() ? "0" : ip;
  // Digits beyond the integer positions become the fraction: "20955" with Exp 2 leaves 3, so
  // "20.955".
  int fracCount = static_cast<int>(d.Digits.size()) - d.Exp;
  if (fracCount > 0) r += FormatSettings.DecimalSeparator + FractionDigits(d, fracCount);
  return r;
}

}  // namespace

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  // Precision is clamped to 1..15 because ToDecimal holds only 15 digits; exponent digits are
  // capped at 4 below.
  if (Precision < 1) Precision = 1;
  if (Precision > 15) Precision = 15;
  if (Digits < 0) Digits = 0;
  if (!std::isfinite(Value)) return AnsiString(NonFinite(Value));
  switch (Format) {
    case ffGeneral:
      return AnsiString(GeneralText(Value, Precision, std::min(Digits, 4)));
    case ffExponent: {
      TDecimal d = ToDecimal(Value);
      RoundAt(d, Precision);
      // For zero the exponent is 0 and the mantissa digits are '0' with no sign. 1234.5 with
      // Precision 3 and Digits 2 rounds to "123" (Exp 4) and prints "1.23E+03".
      int e = d.Digits.empty() ? 0 : d.Exp - 1;
      std::string r = d.Negative && !d.Digits.empty() ? "-" : "";
      r += DigitAt(d, 0);
      if (Precision > 1) r += FormatSettings.DecimalSeparator;
      for (int k = 1; k < Precision; ++k) r += DigitAt(d, k);
      r += "E" + ExponentText(e, true, std::min(Digits, 4));
      return AnsiString(r);
    }
    case ffFixed:
    case ffNumber: {
      // Decimals are capped at 18; a number whose integer part needs more than Precision digits,
      // even after a carry in the rounding, falls back to general form.
      if (Digits > 18) Digits = 18;
      TDecimal d = ToDecimal(Value);
      RoundAt(d, Precision);
      if (d.Exp > Precision) return AnsiString(GeneralText(Value, Precision, 0));
      // The second rounding, to Digits decimals, works on the already precision-rounded digits:
      // 1234.5678 with Precision 6 and Digits 2 becomes "123457" and then 1234.57, or "1,234.57"
      // as ffNumber.
      RoundToDecimals(d, Digits);
      std::string ip = IntegerDigits(d);
      if (ip.empty()) ip = "0";
      // A minus appears only if a digit survives, so -0.001 with two decimals prints "0.00".
      std::string r = d.Negative && !d.Digits.empty() ? "-" : "";
      r += Format == ffNumber ? Grouped(ip, FormatSettings.ThousandSeparator) : ip;
      if (Digits > 0) r += FormatSettings.DecimalSeparator + FractionDigits(d, Digits);
      return AnsiString(r);
    }
  }
  // Reached only for a Format value outside the listed cases.
  return AnsiString(GeneralText(Value, Precision, 0));
}

// General form with all 15 significant digits and no exponent padding.
AnsiString FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

namespace {

// One section of a picture: its text and what its placeholders ask for.
struct TPicture {
  std::string Text;
  int IntPlaces = 0;      // "0"/"#" before the decimal point
  int IntMin = 0;         // digits always shown before the point
  int FracPlaces = 0;     // "0"/"#" after the point
  int FracMin = 0;        // decimals always shown
  bool Thousands = false;
  bool Scientific = false;
  bool ExpPlus = false;
  // ExpDigits is the number of '0's after the exponent sign in the picture, capped at 4.
  int ExpDigits = 0;
};

// Splits at ';' outside single or double quotes; the quotes stay in the section text. There is
// always at least one section, and empty sections stay as empty strings: "#,##0;(#,##0);Zero"
// gives three.
std::vector<std::string> SplitSections(const std::string& f) {
  std::vector<std::string> r(1);
  char quote = 0;
  for (char c : f) {
    if (quote) { if (c == quote) quote = 0; }
    else if (c == '"' || c == '\'') quote = c;
    else if (c == ';') { r.emplace_back(); continue; }
    r.back() += c;
  }
  return r;
}

// Counts placeholders before and after the first '.', notes a ',' anywhere, and stops counting
// once an E+ or E- is seen, since the '0's after it are exponent digits. "#,#00.0#" gives
// IntPlaces 4, IntMin 2, FracPlaces 2, FracMin 1.
TPicture Analyse(const std::string& text) {
  TPicture p;
  p.Text = text;
  bool point = false;
  int firstIntZero = -1, lastFracZero = -1;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) { if (c == quote) quote = 0; continue; }
    if (c == '"' || c == '\'') { quote = c; continue; }
    if (p.Scientific) continue;
    if (c == '0' || c == '#') {
      if (point) {
        if (c == '0') lastFracZero = p.FracPlaces;
        ++p.FracPlaces;
      } else {
        if (c == '0' && firstIntZero < 0) firstIntZero = p.IntPlaces;
        ++p.IntPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      p.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
      p.Scientific = true;
      p.ExpPlus = text[i + 1] == '+';
      size_t j = i + 2;
      while (j < text.size() && text[j] == '0') ++j;
      p.ExpDigits = std::min(4, static_cast<int>(j - i - 2));
    }
  }
  // IntMin runs from the first integer '0' to the point; FracMin runs up to the last fractional
  // '0'.
  p.IntMin = firstIntZero < 0 ? 0 : p.IntPlaces - firstIntZero;
  p.FracMin = lastFracZero + 1;
  return p;
}

// Writes the rounded digits into the picture. Integer digits are aligned to the right
// of the integer placeholders; digits beyond them all go at the first one.
std::string ApplyPicture(const TPicture& p, const TDecimal& d, int exponent) {
  std::string ip = IntegerDigits(d);
  while (static_cast<int>(ip.size()) < p.IntMin) ip.insert(ip.begin(), '0');
  std::string fp = FractionDigits(d, p.FracPlaces);
  int fracShown = p.FracPlaces;
  while (fracShown > p.FracMin && fp[static_cast<size_t>(fracShown - 1)] == '0') --fracShown;
  const int len = static_cast<int>(ip.size());
  const std::string& t = p.Text;
  std::string out;
  int intSeen = 0, fracSeen = 0;
  bool point = false;
  char quote = 0;
  // Prints the digit at pos, counted from the right, skipping positions beyond the number (a '#'
  // then shows nothing), and puts a separator after each third position from the right. 1234567
  // with "#,##0" writes 1, ',', 2, 3 at the first placeholder, then 4, ',', 5, 6, 7.
  auto putInt = [&](int pos) {  // pos = digit position from the right
    if (pos >= len) return;
    out += ip[static_cast<size_t>(len - 1 - pos)];
    if (p.Thousands && pos > 0 && pos % 3 == 0) out += FormatSettings.ThousandSeparator;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quote) { if (c == quote) quote = 0; else out += c; continue; }
    if (c == '"' || c == '\'') { quote = c; continue; }
    if ((c == '0' || c == '#') && !point) {
      int pos = p.IntPlaces - 1 - intSeen;
      // The first integer placeholder also writes every higher digit that has no placeholder of
      // its own.
      if (intSeen == 0)
        for (int k = len - 1; k > pos; --k) putInt(k);
      putInt(pos);
      ++intSeen;
    } else if ((c == '0' || c == '#') && point) {
      if (fracSeen < fracShown) out += fp[static_cast<size_t>(fracSeen)];
      ++fracSeen;
    } else if (c == '.' && !point) {
      point = true;
      // With no integer placeholders the integer digits go at the point: 12.5 with ".00" gives
      // "12.50".
      if (p.IntPlaces == 0) out += ip;
      // The separator appears only when a fractional digit is shown, so 3 with "0.##" gives "3".
      if (fracShown > 0) out += FormatSettings.DecimalSeparator;
    } else if (c == '.' || c == ',') {
      // further points and the thousands marks are placeholders, not text
    } else if (p.Scientific && (c == 'E' || c == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
      out += c;
      out += ExponentText(exponent, p.ExpPlus, p.ExpDigits);
      i += 1;
      while (i + 1 < t.size() && t[i + 1] == '0') ++i;
    } else {
      // Any other character is copied as text, including signs, parentheses and letters.
      out += c;
    }
  }
  return out;
}

}  // namespace

AnsiString FormatFloat(const AnsiString& Format, double Value) {
  std::vector<std::string> sections = SplitSections(Format.str());
  // Non-finite values, magnitudes of 1e18 or more, and an empty first section fall back to general
  // form with 15 digits.
  if (!std::isfinite(Value) || std::fabs(Value) >= 1e18 || sections[0].empty())
    return AnsiString(GeneralText(Value, 15, 0));

  auto section = [&](size_t i) -> const std::string* {
    return i < sections.size() && !sections[i].empty() ? &sections[i] : nullptr;
  };
  // In scientific pictures IntPlaces + FracPlaces significant digits are kept and the point is
  // moved so IntPlaces digits stand before it, with the exponent making up the difference: 12345
  // with "0.00E+00" rounds to "123" (Exp 5), exponent 4, and prints "1.23E+04".
  auto round = [](const TPicture& p, double v, int& exponent) {
    TDecimal d = ToDecimal(v);
    exponent = 0;
    if (p.Scientific) {
      if (!d.Digits.empty()) {
        RoundAt(d, p.IntPlaces + p.FracPlaces);
        exponent = d.Exp - p.IntPlaces;
        d.Exp = p.IntPlaces;
      }
    } else {
      RoundToDecimals(d, p.FracPlaces);
    }
    return d;
  };

  const bool negative = Value < 0;
  // A negative value uses the second section if there is one; zero uses the third if there is one.
  const std::string* chosen = negative && section(1) ? section(1) : &sections[0];
  if (Value == 0 && section(2)) chosen = section(2);
  TPicture pic = Analyse(*chosen);
  int exponent = 0;
  TDecimal d = round(pic, Value, exponent);
  // For example, 0.001 with "0.00;;Zero" rounds to no digits and prints "Zero".
  if (d.Digits.empty() && Value != 0 && section(2)) {
    // Rounds to zero: the zero section, if there is one, shows it.
    pic = Analyse(*section(2));
    d = round(pic, Value, exponent);
  }
  std::string out = ApplyPicture(pic, d, exponent);
  // A minus only when the value keeps a digit after rounding and no negative section
  // stands for the sign.
  if (negative && !d.Digits.empty() && chosen == &sections[0]) out.insert(out.begin(), '-');
  return AnsiString(out);
}

// Accepts blanks at both ends, an optional sign, digits with an optional FormatSettings decimal
// separator, and an optional exponent that needs digits; the whole text must be used. The sign is
// kept apart and applied at the end, and the text handed to from_chars always uses '.'. ".5" and
// "5." are accepted; "." and "1e" are not.
bool TryStrToFloat(const AnsiString& s, double& Value) {
  const std::string& t = s.str();
  const char sep = FormatSettings.DecimalSeparator;
  size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  while (n > i && t[n - 1] == ' ') --n;
  std::string norm;
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  int mantissaDigits = 0;
  while (i < n && t[i] >= '0' && t[i] <= '9') { norm += t[i++]; ++mantissaDigits; }
  if (i < n && t[i] == sep) {
    norm += '.';
    ++i;
    while (i < n && t[i] >= '0' && t[i] <= '9') { norm += t[i++]; ++mantissaDigits; }
  }
  if (mantissaDigits == 0) return false;
  bool expNegative = false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) { expNegative = t[i] == '-'; norm += t[i++]; }
    int expDigits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') { norm += t[i++]; ++expDigits; }
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  // ".5" is passed on as "0.5".
  if (norm[0] == '.') norm.insert(norm.begin(), '0');
  double v = 0;
  auto [end, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (end != norm.data() + norm.size()) return false;
  // Out of range with a negative exponent is an underflow and becomes zero ("1e-400"); otherwise
  // it is too large and fails ("1e400").
  if (ec == std::errc::result_out_of_range) {
    if (!expNegative) return false;  // too large
    v = 0;                           // too small: zero
  } else if (ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  Value = neg ? -v : v;
  return true;
}

double StrToFloat(const AnsiString& s) {
  double v = 0;
  // The rejected text appears in the message, quoted.
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const AnsiString& s, double Default) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : Default;
}

// ===== Date and time ======================================================================

namespace {

// Milliseconds in one day, the unit of Split's time part.
constexpr long long kMSecsPerDay = 86400000;
constexpr long long kMinDay = -693593;   // 1 January 0001
constexpr long long kMaxDay = 2958465;   // 31 December 9999

// Days from 30 December 1899 to a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March so that a leap day is the last day of its year; an era is 400 years of
  // 146097 days. The final offsets move the count from an epoch of 1 March of year 0 to 1 January
  // 1970 (719468) and then to 30 December 1899 (25569), so that date is day 0 and 1 January 1900
  // is day 2.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March; (153 * month + 2) / 5 gives each month's starting
  // offset.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468 + 25569;
}

// Inverse of DaysFromCivil: shifts to the March-based epoch, finds the era and the year within it
// allowing for the leap days, then the month and day; January and February belong to the following
// civil year.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468 - 25569;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

unsigned DaysInMonth(int y, unsigned m) {
  static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; February has 29 days in leap years.
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Whole days and the time of day in milliseconds. The integer part is the day (also for
// values before 1899, where -1.25 is 29 December 06:00) and the fraction's size the
// time; a time that rounds up to 24:00 moves to the next day. False when the value is
// not a date between the years 1 and 9999.
bool Split(double v, long long& day, long long& ms) {
  day = 0;
  ms = 0;
  // A rough range check with a day of slack before converting; the exact bounds are checked after
  // the carry below.
  if (!std::isfinite(v) || v < kMinDay - 1 || v > kMaxDay + 1) return false;
  double whole = std::trunc(v);
  day = static_cast<long long>(whole);
  // The time is the fraction's magnitude rounded to milliseconds; 0.99999999999 rounds to
  // 86400000, which becomes 00:00 of the next day.
  ms = std::llround(std::fabs(v - whole) * kMSecsPerDay);
  if (ms >= kMSecsPerDay) { ms -= kMSecsPerDay; day += 1; }
  if (day < kMinDay || day > kMaxDay) { day = 0; ms = 0; return false; }
  return true;
}

struct TParts {
  // Values Split rejects decode to all zeros; DayOfWeek 1 keeps the day-name lookups in range, and
  // FormatInto skips month names for Month 0.
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, DayOfWeek = 1;
};

TParts PartsOf(double v) {
  TParts p;
  long long day, ms;
  if (!Split(v, day, ms)) return p;
  unsigned m, d;
  CivilFromDays(day, p.Year, m, d);
  p.Month = static_cast<int>(m);
  p.Day = static_cast<int>(d);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Min = static_cast<int>(ms / 60000 % 60);
  p.Sec = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  // 30 December 1899 (day 0) was a Saturday.
  p.DayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
  return p;
}

}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(unsigned short Year, unsigned short Month, unsigned short Day, TDateTime& Date) {
  // Day is checked against the month's real length, so 29 February passes only in leap years.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  Date = TDateTime(static_cast<double>(DaysFromCivil(Year, Month, Day)));
  return true;
}

bool TryEncodeTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec, TDateTime& Time) {
  if (Hour > 23 || Min > 59 || Sec > 59 || MSec > 999) return false;
  // The time is a fraction of a day: 12:00 gives 0.5, 06:00 gives 0.25.
  Time = TDateTime((Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / kMSecsPerDay);
  return true;
}

TDateTime EncodeDate(unsigned short Year, unsigned short Month, unsigned short Day) {
  TDateTime r;
  // Throws on any field TryEncodeDate rejects; EncodeTime below does the same for times.
  if (!TryEncodeDate(Year, Month, Day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec) {
  TDateTime r;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Both constructors go through the encoders, so invalid fields throw EConvertError; three
// arguments make a date, four a time.
TDateTime::TDateTime(unsigned short Year, unsigned short Month, unsigned short Day)
    : Val(EncodeDate(Year, Month, Day).Val) {}
TDateTime::TDateTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec)
    : Val(EncodeTime(Hour, Min, Sec, MSec).Val) {}

// Values outside years 1 to 9999 decode to zeros; DecodeTime and DayOfWeek below behave the same
// way.
void DecodeDate(const TDateTime& DateTime, unsigned short& Year, unsigned short& Month, unsigned short& Day) {
  TParts p = PartsOf(DateTime.Val);
  Year = static_cast<unsigned short>(p.Year);
  Month = static_cast<unsigned short>(p.Month);
  Day = static_cast<unsigned short>(p.Day);
}

void DecodeTime(const TDateTime& DateTime, unsigned short& Hour, unsigned short& Min, unsigned short& Sec, unsigned short& MSec) {
  TParts p = PartsOf(DateTime.Val);
  Hour = static_cast<unsigned short>(p.Hour);
  Min = static_cast<unsigned short>(p.Min);
  Sec = static_cast<unsigned short>(p.Sec);
  MSec = static_cast<unsigned short>(p.MSec);
}

int DayOfWeek(const TDateTime& DateTime) { return PartsOf(DateTime.Val).DayOfWeek; }

// Builds the local wall-clock date with localtime_r and the time from the seconds plus whole
// milliseconds of tv_nsec.
TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt{};
  localtime_r(&ts.tv_sec, &lt);
  double date = static_cast<double>(DaysFromCivil(lt.tm_year + 1900LL, static_cast<unsigned>(lt.tm_mon + 1),
                                                  static_cast<unsigned>(lt.tm_mday)));
  // A leap second (tm_sec 60) counts as the last millisecond of its minute.
  long long ms = lt.tm_hour * 3600000LL + lt.tm_min * 60000LL + std::min(lt.tm_sec, 59) * 1000LL +
                 std::min(ts.tv_nsec / 1000000L, 999L);
  double time = static_cast<double>(ms) / kMSecsPerDay;
  // For day numbers below zero the time is subtracted, because Split reads the time as the
  // fraction's magnitude.
  return TDateTime(date >= 0 ? date + time : date - time);
}

// trunc drops the fraction toward zero, which is the day Split uses.
TDateTime Date() { return TDateTime(std::trunc(Now().Val)); }

TDateTime Time() {
  double v = Now().Val;
  // The time alone, as the fraction's magnitude.
  return TDateTime(std::fabs(v - std::trunc(v)));
}

TDateTime TDateTime::CurrentDate() { return ::Date(); }
TDateTime TDateTime::CurrentTime() { return ::Time(); }
TDateTime TDateTime::CurrentDateTime() { return ::Now(); }

namespace {

// ASCII only; other characters pass through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// word must be written in upper case; the text at i is compared case-insensitively and may not end
// early.
bool StartsWithNoCase(const std::string& s, size_t i, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (i + k >= s.size() || Upper(s[i + k]) != word[k]) return false;
  return true;
}

// True when an am/pm marker stands at or after position i (outside quoted text).
bool HasAmPmFrom(const std::string& f, size_t i) {
  char quote = 0;
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (quote) { if (c == quote) quote = 0; continue; }
    if (c == '"' || c == '\'') { quote = c; continue; }
    if (StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P") || StartsWithNoCase(f, i, "AMPM"))
      return true;
  }
  return false;
}

// Zero-pads to width; width 1 adds no padding.
void AppendNumber(std::string& out, int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  out += s;
}

// Letters form case-insensitive tokens whose count is the run length. An M run right after an H
// token means minutes even with separators between them, since last changes only on letters, so
// "hh:mm" gives minutes while "dd/mm" gives the month.
void FormatInto(std::string& out, const std::string& f, const TParts& p, int level) {
  if (level > 2) return;  // nested formats ("c", "ddddd", "t") go two levels deep at most
  char last = 0;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char token = Upper(c);
    size_t count = 1;
    if (token >= 'A' && token <= 'Z') {
      while (i + count < f.size() && Upper(f[i + count]) == token) ++count;
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    switch (token) {
      case 'Y':
        // "y" and "yy" give the last two digits of the year, longer runs four: year 345 gives "45"
        // or "0345".
        if (count <= 2) AppendNumber(out, p.Year % 100, 2);
        else AppendNumber(out, p.Year, 4);
        break;
      case 'M':
        // m and mm give the month number, mmm the short name and mmmm or longer the long name.
        if (count <= 2) AppendNumber(out, p.Month, static_cast<int>(count));
        else if (p.Month >= 1) out += (count == 3 ? FormatSettings.ShortMonthNames : FormatSettings.LongMonthNames)[p.Month - 1].str();
        break;
      case 'D':
        // d and dd give the day number, ddd and dddd the weekday names, ddddd the short date, and
        // six or more the long date, formatted one level deeper.
        if (count <= 2) AppendNumber(out, p.Day, static_cast<int>(count));
        else if (count == 3) out += FormatSettings.ShortDayNames[p.DayOfWeek - 1].str();
        else if (count == 4) out += FormatSettings.LongDayNames[p.DayOfWeek - 1].str();
        else FormatInto(out, (count == 5 ? FormatSettings.ShortDateFormat : FormatSettings.LongDateFormat).str(), p, level + 1);
        break;
      case 'H': {
        int h = p.Hour;
        // Converts to 12-hour form when a marker follows: 0 becomes 12, 13 becomes 1.
        if (HasAmPmFrom(f, i)) h = h % 12 == 0 ? 12 : h % 12;
        AppendNumber(out, h, count >= 2 ? 2 : 1);
        break;
      }
      case 'N': AppendNumber(out, p.Min, count >= 2 ? 2 : 1); break;
      case 'S': AppendNumber(out, p.Sec, count >= 2 ? 2 : 1); break;
      case 'Z': AppendNumber(out, p.MSec, count >= 3 ? 3 : 1); break;
      case 'T':
        // t gives the short time, tt or longer the long time.
        FormatInto(out, (count == 1 ? FormatSettings.ShortTimeFormat : FormatSettings.LongTimeFormat).str(), p, level + 1);
        break;
      case 'C':
        // The short date, then the long time only when the hours, minutes and seconds are not all
        // zero.
        FormatInto(out, FormatSettings.ShortDateFormat.str(), p, level + 1);
        if (p.Hour != 0 || p.Min != 0 || p.Sec != 0) {
          out += ' ';
          FormatInto(out, FormatSettings.LongTimeFormat.str(), p, level + 1);
        }
        break;
      case 'A':
        // "ampm" prints the locale's strings; "am/pm" and "a/p" copy their own letters from the
        // pattern, keeping their case, so "am/pm" prints "pm" at 15:00.
        if (StartsWithNoCase(f, i, "AMPM")) {
          out += (p.Hour >= 12 ? FormatSettings.TimePMString : FormatSettings.TimeAMString).str();
          count = 4;
        } else if (StartsWithNoCase(f, i, "AM/PM")) {
          out += f.substr(p.Hour >= 12 ? i + 3 : i, 2);
          count = 5;
        } else if (StartsWithNoCase(f, i, "A/P")) {
          out += f[p.Hour >= 12 ? i + 2 : i];
          count = 3;
        } else {
          // A lone 'a' is printed as text and count is reset to 1, so each later 'a' in the run is
          // checked again.
          out += c;
          count = 1;
        }
        break;
      // '/' and ':' in a pattern always print the locale's separators.
      case '/': out += FormatSettings.DateSeparator; break;
      case ':': out += FormatSettings.TimeSeparator; break;
      case '"':
      case '\'': {
        size_t j = i + 1;
        while (j < f.size() && f[j] != c) out += f[j++];
        count = j - i + 1;
        break;
      }
      default:
        // Everything else, including letter runs that are not tokens, is copied as it stands.
        out.append(f, i, count);
    }
    i += count;
  }
}

}  // namespace

AnsiString FormatDateTime(const AnsiString& Format, const TDateTime& DateTime) {
  std::string out;
  // An empty format means "c", the short date plus the long time when it is not midnight.
  FormatInto(out, Format.IsEmpty() ? std::string("c") : Format.str(), PartsOf(DateTime.Val), 0);
  return AnsiString(std::move(out));
}

// Named formats: "c" is the date and time, "ddddd" the short date, and "tt" the long time.
AnsiString DateTimeToStr(const TDateTime& DateTime) { return FormatDateTime("c", DateTime); }
AnsiString DateToStr(const TDateTime& DateTime) { return FormatDateTime("ddddd", DateTime); }
AnsiString TimeToStr(const TDateTime& DateTime) { return FormatDateTime("tt", DateTime); }

// These members only pass the value to the matching free functions.
AnsiString TDateTime::DateString() const { return DateToStr(*this); }
AnsiString TDateTime::TimeString() const { return TimeToStr(*this); }
AnsiString TDateTime::DateTimeString() const { return DateTimeToStr(*this); }
AnsiString TDateTime::FormatString(const AnsiString& Format) const { return FormatDateTime(Format, *this); }
