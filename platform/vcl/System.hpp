// AnsiString: the 8-bit text string of the class library. Its bytes are Windows-1252
// text; files and the serial line get those bytes unchanged, and only the desktop
// boundary converts (ToUtf8 / FromUtf8). Indexes are 1-based as in the class library.
#pragma once
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* s) : s_(s ? s : "") {}
  AnsiString(const char* s, size_t n) : s_(s, n) {}
  AnsiString(const std::string& s) : s_(s) {}
  AnsiString(std::string&& s) : s_(std::move(s)) {}
  AnsiString(std::string_view s) : s_(s) {}
  // One character ("x", not its code): so s + 'x' and s == 'x' work on text.
  AnsiString(char c) : s_(1, c) {}
  // Number texts, as the class library's numeric constructors give them.
  AnsiString(int v);
  AnsiString(unsigned v);
  AnsiString(long v);
  AnsiString(unsigned long v);
  AnsiString(long long v);
  AnsiString(unsigned long long v);
  AnsiString(double v);

  const char* c_str() const { return s_.c_str(); }
  const char* data() const { return s_.data(); }
  int Length() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }
  operator std::string_view() const { return s_; }

  // 1-based character access; an index outside 1..Length() throws ERangeError.
  char operator[](int i) const { return s_[CheckedIndex(i)]; }
  char& operator[](int i) { return s_[CheckedIndex(i)]; }

  // Count characters from 1-based Index (clipped to the text).
  AnsiString SubString(int Index, int Count) const;
  // 1-based position of Sub, 0 when absent.
  int Pos(const AnsiString& Sub) const;
  int LastDelimiter(const AnsiString& Delimiters) const;
  AnsiString& Delete(int Index, int Count);
  AnsiString& Insert(const AnsiString& Str, int Index);
  void SetLength(int NewLength);
  AnsiString Trim() const;
  AnsiString TrimLeft() const;
  AnsiString TrimRight() const;
  AnsiString UpperCase() const;
  AnsiString LowerCase() const;
  // Throws EConvertError when the text is not a whole number.
  int ToInt() const;
  int ToIntDef(int Default) const;
  // printf-style formatting into a new string; numbers always with "." whatever the
  // process locale (the class library's own conversions carry the user's locale).
  static AnsiString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  AnsiString& sprintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // Desktop boundary: Windows-1252 <-> UTF-8.
  std::string ToUtf8() const;
  static AnsiString FromUtf8(std::string_view utf8);

  AnsiString& operator+=(const AnsiString& o) { s_ += o.s_; return *this; }
  AnsiString& operator+=(const char* o) { s_ += (o ? o : ""); return *this; }
  AnsiString& operator+=(char c) { s_ += c; return *this; }
  friend AnsiString operator+(const AnsiString& a, const AnsiString& b) { return AnsiString(a.s_ + b.s_); }
  friend AnsiString operator+(const AnsiString& a, const char* b) { return AnsiString(a.s_ + (b ? b : "")); }
  friend AnsiString operator+(const char* a, const AnsiString& b) { return AnsiString((a ? a : "") + b.s_); }
  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.s_ == b.s_; }
  friend bool operator==(const AnsiString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) { return a.s_ <=> b.s_; }

 private:
  size_t CheckedIndex(int i) const {
    if (i < 1 || i > Length()) ThrowIndexError(i);
    return static_cast<size_t>(i - 1);
  }
  [[noreturn]] static void ThrowIndexError(int i);
  std::string s_;
};

typedef AnsiString String;
