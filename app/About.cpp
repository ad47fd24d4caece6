// The about box.
#include "About.h"

#include <cstdio>
#include <vector>

#include "About.dfm.h"
#include "TypInfo.hpp"
#include "shell.h"
#include "version.h"

const char* const MakerWebAddress = "http://www.example.com/brelmoor";

PUBLISHED(TdlgAbout) {
  published.Field("Panel1", &TdlgAbout::Panel1)
      .Field("Image1", &TdlgAbout::Image1)
      .Field("Label2", &TdlgAbout::Label2)
      .Field("Label3", &TdlgAbout::Label3)
      .Field("Memo1", &TdlgAbout::Memo1)
      .Field("Label1", &TdlgAbout::Label1)
      .Field("Button1", &TdlgAbout::Button1)
      .Method("Label1Click", &TdlgAbout::Label1Click);
}

TdlgAbout::TdlgAbout(TComponent* AOwner) : TForm(AOwner) {
  InitInheritedComponent(kAboutDfm);
  // Label3 is filled in only once the form description has been loaded above; when the version key
  // is missing, the empty text passes through AboutVersionText unchanged.
  Label3->SetCaption(AboutVersionText(GetVersionString("FileVersion")));
}

void TdlgAbout::Label1Click(TObject*) { ShellExecuteA(nullptr, "open", MakerWebAddress, nullptr, nullptr, SW_SHOW); }

AnsiString GetVersionStringOf(const AnsiString& FileName, const AnsiString& Key) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
  if (size == 0) return AnsiString();
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(FileName.c_str(), handle, size, info.data())) return AnsiString();
  // The block name used when the resource has no translation entry of at least four bytes;
  // otherwise the first entry's language and code page replace it.
  char block[9] = "041904b0";
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
    const auto* words = static_cast<const unsigned char*>(value);
    // Each half of the first translation entry is read low byte first and written as four hex
    // digits.
    unsigned language = words[0] | (words[1] << 8);
    unsigned codePage = words[2] | (words[3] << 8);
    std::snprintf(block, sizeof block, "%04x%04x", language, codePage);
  }
  AnsiString path = AnsiString("\\StringFileInfo\\") + block + "\\" + Key;
  value = nullptr;
  length = 0;
  if (VerQueryValueA(info.data(), path.c_str(), &value, &length) && value && length > 0)
    return AnsiString(static_cast<const char*>(value));
  return AnsiString();
}

AnsiString GetVersionString(const AnsiString& Key) {
  char path[256];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result of 0 is a failure, and a result equal to the buffer size means the path was cut
  // short, so neither is looked up.
  if (n == 0 || n >= sizeof path) return AnsiString();
  return GetVersionStringOf(AnsiString(path), Key);
}

AnsiString AboutVersionText(const AnsiString& FileVersion) {
  const std::string& s = FileVersion.str();
  size_t pos = 0;
  for (int dots = 0; dots < 3; ++dots) {
    pos = s.find('.', pos + 1);
    if (pos == std::string::npos) return FileVersion;
  }
  return AnsiString(s.substr(0, pos));
}
