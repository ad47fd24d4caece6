// SysUtils: exceptions, number and date formatting with the user's locale.
#pragma once
#include <stdexcept>
#include "System.hpp"

class Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& Msg) : Message(Msg) {}
  const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};
class EConvertError : public Exception { public: using Exception::Exception; };

AnsiString FloatToStr(double v);
int StrToInt(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int Default);
AnsiString IntToStr(int v);
