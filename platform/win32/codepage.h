// The Windows ANSI code page (Windows-1252) that every 8-bit text of the program uses.
// Conversion happens only where text meets the desktop (Qt) or the file system.
#pragma once
#include <string>
#include <string_view>

namespace win32 {

// Windows-1252 bytes to UTF-8. The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control with the same number, as MultiByteToWideChar does.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to Windows-1252. Characters the code page lacks become '?', as
// WideCharToMultiByte does with its default character; malformed UTF-8 bytes too.
std::string Utf8ToAnsi(std::string_view utf8);

// One Windows-1252 byte to its Unicode code point.
char32_t AnsiToCodePoint(unsigned char c);

}  // namespace win32
