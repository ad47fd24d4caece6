// SysUtils: the Exception family, number and date-and-time conversion with the user's
// locale, and TDateTime.
//
// Locale: the formats are read once at start-up from the environment (LC_ALL, then
// LC_NUMERIC for numbers and LC_TIME for dates and times, then LANG). A locale that is
// "C", "POSIX", unset or unknown gives English day and month names, "." as decimal
// separator, the short date "d/MM/yyyy" and the 24-hour long time "h:nn:ss". Named
// locales take their separators, names and formats from Qt's locale data; short dates
// always show the year in four digits, as desktop short date formats do.
// SetLocaleFormats reloads every setting from one named locale (tests pin it that way);
// the fields of FormatSettings may also be set directly.
#pragma once
#include <exception>
#include "System.hpp"

// ---- Exceptions -----------------------------------------------------------------------

// Base of the class library's exceptions; also catchable as std::exception.
class Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& Msg) : Message(Msg) {}
  const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};
// The silent exception: it unwinds without a message box.
class EAbort : public Exception { public: using Exception::Exception; };
// A text that does not convert, or a date or time out of range.
class EConvertError : public Exception { public: using Exception::Exception; };
// An index outside a string.
class ERangeError : public Exception { public: using Exception::Exception; };

// An internal invariant that does not hold.
class EAssertionFailed : public Exception { public: using Exception::Exception; };

// Throws EAbort ("Operation aborted").
[[noreturn]] void Abort();

// The class library's assertion: when Condition is false, throws EAssertionFailed with the
// text "Message (FileName, line LineNumber)" ("Assertion failed" stands in for an empty
// Message). Unlike assert() it is checked in every build type.
void Assert(bool Condition, const AnsiString& Message, const AnsiString& FileName, int LineNumber);

// ---- Locale settings ------------------------------------------------------------------

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  AnsiString ShortDateFormat;   // e.g. "d/MM/yyyy"
  AnsiString LongDateFormat;    // e.g. "dddd, d mmmm yyyy"
  AnsiString ShortTimeFormat;   // e.g. "h:nn"
  AnsiString LongTimeFormat;    // e.g. "h:nn:ss"
  AnsiString TimeAMString;      // "AM"
  AnsiString TimePMString;      // "PM"
  AnsiString ShortMonthNames[12];  // [0] = January
  AnsiString LongMonthNames[12];
  AnsiString ShortDayNames[7];     // [0] = Sunday
  AnsiString LongDayNames[7];
};

// The settings every conversion below uses.
extern TFormatSettings FormatSettings;
// The class library's global names for the same fields.
extern char& DecimalSeparator;
extern char& ThousandSeparator;
extern char& DateSeparator;
extern char& TimeSeparator;
extern AnsiString& ShortDateFormat;
extern AnsiString& LongDateFormat;
extern AnsiString& ShortTimeFormat;
extern AnsiString& LongTimeFormat;
extern AnsiString& TimeAMString;
extern AnsiString& TimePMString;

// Reloads all settings from a locale name ("en_AU.UTF-8", "de_DE", "C"); null or empty
// reloads them from the environment. Returns false (and uses the "C" settings) when the
// name is not a known locale.
bool SetLocaleFormats(const char* localeName);

// ---- Integers -------------------------------------------------------------------------

// Decimal text of any integer type.
AnsiString IntToStr(int v);
AnsiString IntToStr(unsigned v);
AnsiString IntToStr(long v);
AnsiString IntToStr(unsigned long v);
AnsiString IntToStr(long long v);
AnsiString IntToStr(unsigned long long v);
// Decimal (optionally signed, leading blanks allowed) or "$" hexadecimal; throws
// EConvertError ("'x' is not a valid integer value") otherwise or when out of range.
int StrToInt(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int Default);
bool TryStrToInt(const AnsiString& s, int& Value);

// ---- Floating point -------------------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// Shortest general form with up to 15 significant digits ("20.9", "1E-5").
AnsiString FloatToStr(double Value);
// ffGeneral: Precision significant digits, exponent form when needed;
// ffExponent: "d.dddE+xx" with Precision digits and at least Digits exponent digits;
// ffFixed: Digits decimals; ffNumber: like ffFixed with thousands separators.
// Rounds halves away from zero. NaN and infinities give "NAN", "INF", "-INF".
AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// Picture formatting: "0" digit, "#" optional digit, "." decimal separator, ","
// thousands separators, "E+"/"E-" exponent, '...' or "..." literal text, ";"
// separating the positive, negative and zero sections; every other character stands
// for itself. The value is rounded to the decimals shown, halves away from zero.
AnsiString FormatFloat(const AnsiString& Format, double Value);
// Text to number with the locale's decimal separator: blanks around it allowed, an
// optional sign, digits, an optional exponent. Throws EConvertError
// ("'x' is not a valid floating point value") otherwise.
double StrToFloat(const AnsiString& s);
double StrToFloatDef(const AnsiString& s, double Default);
bool TryStrToFloat(const AnsiString& s, double& Value);

// ---- Date and time --------------------------------------------------------------------

// Days since 30 December 1899 00:00; the fraction is the time of day. Converts to and
// from double, so arithmetic and comparisons work as on numbers.
class TDateTime {
 public:
  TDateTime() = default;
  TDateTime(double v) : Val(v) {}
  // Date and time from their parts (EConvertError when a part is out of range).
  TDateTime(unsigned short Year, unsigned short Month, unsigned short Day);
  TDateTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec);
  operator double() const { return Val; }
  TDateTime& operator+=(double d) { Val += d; return *this; }
  TDateTime& operator-=(double d) { Val -= d; return *this; }

  AnsiString DateString() const;   // DateToStr
  AnsiString TimeString() const;   // TimeToStr
  AnsiString DateTimeString() const;  // DateTimeToStr
  AnsiString FormatString(const AnsiString& Format) const;  // FormatDateTime
  static TDateTime CurrentDate();
  static TDateTime CurrentTime();
  static TDateTime CurrentDateTime();

  double Val = 0.0;
};

bool IsLeapYear(int Year);
// Year 1..9999, Month 1..12, Day valid for the month; else EConvertError.
TDateTime EncodeDate(unsigned short Year, unsigned short Month, unsigned short Day);
// Hour 0..23, Min 0..59, Sec 0..59, MSec 0..999; else EConvertError.
TDateTime EncodeTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec);
bool TryEncodeDate(unsigned short Year, unsigned short Month, unsigned short Day, TDateTime& Date);
bool TryEncodeTime(unsigned short Hour, unsigned short Min, unsigned short Sec, unsigned short MSec, TDateTime& Time);
// The calendar date of the value's whole days; times are rounded to the millisecond.
void DecodeDate(const TDateTime& DateTime, unsigned short& Year, unsigned short& Month, unsigned short& Day);
void DecodeTime(const TDateTime& DateTime, unsigned short& Hour, unsigned short& Min, unsigned short& Sec, unsigned short& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(const TDateTime& DateTime);

// Local date and time now (milliseconds included), today at 00:00, the time of day.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Pattern formatting: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after
// h or hh), yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, c, "/" date and
// ":" time separator, '...' or "..." literal text; other characters stand for
// themselves. Letters may be in either case. An empty pattern means "c".
AnsiString FormatDateTime(const AnsiString& Format, const TDateTime& DateTime);
// Short date, a blank and the long time; the time is left out at 00:00:00.
AnsiString DateTimeToStr(const TDateTime& DateTime);
AnsiString DateToStr(const TDateTime& DateTime);
AnsiString TimeToStr(const TDateTime& DateTime);
