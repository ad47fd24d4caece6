// Files: the C runtime's streams, opened with a name in the program's code page.
#pragma once
#include <cstdio>

namespace win32 {

// Opens a file as fopen does on Windows, where a narrow name is text in the ANSI code page
// (Windows-1252, as every name the program handles). Null for a null or empty name, or when
// the file cannot be opened (errno tells why). Linux: the name converted to UTF-8, the file
// system's encoding, then fopen.
std::FILE* OpenAnsiFile(const char* FileName, const char* Mode);

}  // namespace win32
