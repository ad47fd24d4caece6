/*
 * Opens a C stream by a name in the ANSI code page, converted to UTF-8 before fopen.
 */
#include "file.h"

#include <cstring>
#include <string>

#include "codepage.h"

namespace win32 {

std::FILE* OpenAnsiFile(const char* FileName, const char* Mode) {
  // A null or empty name, or a null mode, gives null without setting errno.
  if (!FileName || !*FileName || !Mode) return nullptr;
  const std::string path = AnsiToUtf8(std::string_view(FileName, std::strlen(FileName)));
  return std::fopen(path.c_str(), Mode);
}

}  // namespace win32
