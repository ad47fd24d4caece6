#include "SysUtils.hpp"
#include <cstdio>
#include <cstdlib>

AnsiString FloatToStr(double v) { char b[64]; std::snprintf(b, sizeof b, "%.15g", v); return AnsiString(b); }
int StrToInt(const AnsiString& s) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.IsEmpty() || *end) throw EConvertError("'" + s + "' is not a valid integer value");
  return static_cast<int>(v);
}
int StrToIntDef(const AnsiString& s, int Default) { try { return StrToInt(s); } catch (const EConvertError&) { return Default; } }
AnsiString IntToStr(int v) { return AnsiString(v); }
