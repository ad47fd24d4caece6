/*
 * Implements the out-of-line parts of the 8-bit AnsiString: number constructors, 1-based
 * substring, search and edit operations, ASCII-only case mapping, trimming, printf-style
 * formatting pinned to the "C" numeric locale, and the Windows-1252/UTF-8 conversions at the
 * desktop boundary. Format and sprintf both go through VFormat, which measures the output first
 * and then writes it into a buffer of exactly that size.
 */
#include "System.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

#include "SysUtils.hpp"
#include "codepage.h"

AnsiString::AnsiString(int v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(unsigned long long v) : s_(std::to_string(v)) {}
AnsiString::AnsiString(double v) : s_(FloatToStr(v).str()) {}

// An Index below 1 is moved to 1 without shortening Count, and substr clips a Count past the end:
// on "abcdef", SubString(5, 10) gives "ef".
AnsiString AnsiString::SubString(int Index, int Count) const {
  if (Index < 1) Index = 1;
  if (Count <= 0 || Index > Length()) return AnsiString();
  return AnsiString(s_.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

int AnsiString::Pos(const AnsiString& Sub) const {
  if (Sub.IsEmpty()) return 0;
  size_t p = s_.find(Sub.s_);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int AnsiString::LastDelimiter(const AnsiString& Delimiters) const {
  size_t p = s_.find_last_of(Delimiters.s_);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

AnsiString& AnsiString::Delete(int Index, int Count) {
  // An out-of-range Index leaves the text unchanged, and erase clips Count at the end of the text.
  if (Index >= 1 && Index <= Length() && Count > 0) s_.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
  return *this;
}

AnsiString& AnsiString::Insert(const AnsiString& Str, int Index) {
  if (Index < 1) Index = 1;
  // Index is clamped to 1..Length()+1, so any too-large Index appends Str.
  if (Index > Length() + 1) Index = Length() + 1;
  s_.insert(static_cast<size_t>(Index - 1), Str.s_);
  return *this;
}

void AnsiString::SetLength(int NewLength) { s_.resize(static_cast<size_t>(std::max(0, NewLength))); }

// Space and every control byte count as blank; Windows-1252 bytes at 128 and above do not, because
// of the unsigned cast.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

AnsiString AnsiString::TrimLeft() const {
  size_t i = 0;
  while (i < s_.size() && IsBlank(s_[i])) ++i;
  return AnsiString(s_.substr(i));
}
AnsiString AnsiString::TrimRight() const {
  size_t n = s_.size();
  while (n > 0 && IsBlank(s_[n - 1])) --n;
  return AnsiString(s_.substr(0, n));
}
AnsiString AnsiString::Trim() const { return TrimLeft().TrimRight(); }

AnsiString AnsiString::UpperCase() const {
  std::string r = s_;
  // Only ASCII letters change; Windows-1252 letters above 127 keep their case.
  for (char& c : r) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return AnsiString(std::move(r));
}
AnsiString AnsiString::LowerCase() const {
  std::string r = s_;
  for (char& c : r) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return AnsiString(std::move(r));
}

int AnsiString::ToInt() const { return StrToInt(*this); }
int AnsiString::ToIntDef(int Default) const { return StrToIntDef(*this, Default); }

[[noreturn]] void AnsiString::ThrowIndexError(int i) {
  throw ERangeError(AnsiString::Format("Index %d out of bounds", i));
}

// The C library formats with the process locale, which the desktop toolkit sets from the
// environment; this keeps "%g" and "%f" writing "." as they do in the "C" locale.
namespace {
struct CNumericScope {
  // uselocale changes only the calling thread's locale. If newlocale fails, c_ stays null and
  // formatting uses whatever locale is current.
  CNumericScope() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0))) {
    if (c_) old_ = uselocale(c_);
  }
  ~CNumericScope() {
    if (c_) {
      // Restores the thread's previous locale before freeing the "C" one, since that one is still
      // in use until then.
      uselocale(old_);
      freelocale(c_);
    }
  }
  locale_t c_;
  locale_t old_ = static_cast<locale_t>(0);
};
}  // namespace

static std::string VFormat(const char* fmt, va_list ap) {
  CNumericScope cLocale;
  va_list copy;
  // The sizing pass consumes its va_list, so it works on a copy and leaves ap intact for the
  // second pass.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A formatting error (negative) and an empty result both give an empty string.
  if (n <= 0) return std::string();
  // One extra byte for the terminator that vsnprintf always writes; the returned string leaves it
  // out.
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  return std::string(buf.data(), static_cast<size_t>(n));
}

AnsiString AnsiString::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string r = VFormat(fmt, ap);
  va_end(ap);
  return AnsiString(std::move(r));
}

AnsiString& AnsiString::sprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  s_ = VFormat(fmt, ap);
  va_end(ap);
  return *this;
}

std::string AnsiString::ToUtf8() const { return win32::AnsiToUtf8(s_); }
AnsiString AnsiString::FromUtf8(std::string_view utf8) { return AnsiString(win32::Utf8ToAnsi(utf8)); }
