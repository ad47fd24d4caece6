// The about box: picture, program name, the program file's own version, a short
// description and the maker's web address.
#pragma once
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"

class TdlgAbout : public TForm {
  CLASS_INFO(TdlgAbout, TForm)

 public:
  TPanel* Panel1 = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TMemo* Memo1 = nullptr;
  TLabel* Label1 = nullptr;
  TButton* Button1 = nullptr;

  explicit TdlgAbout(TComponent* AOwner);
  // Opens the maker's web address in the desktop's browser.
  void Label1Click(TObject* Sender);
};

// The maker's web address shown and opened by the about box.
extern const char* const MakerWebAddress;

// The value stored under Key in the running program file's own version resource, or the
// empty text.
AnsiString GetVersionString(const AnsiString& Key);
// The same for any program file.
AnsiString GetVersionStringOf(const AnsiString& FileName, const AnsiString& Key);
// The version text shown: FileVersion cut just before its third "." (the dots are looked
// for from the second character on); a text with fewer dots is shown whole.
AnsiString AboutVersionText(const AnsiString& FileVersion);
