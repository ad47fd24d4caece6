#include "files.h"

#include <cerrno>
#include <string>

#include "codepage.h"

namespace win32 {

// Windows' C library opens the name in the ANSI code page; the file system here takes
// UTF-8, so the name is converted first. "b" keeps the bytes as written, "e" keeps the file
// out of programs the desktop starts (close-on-exec).
std::FILE* OpenAnsiFile(const char* ansiName, FileMode mode) {
  if (!ansiName || !*ansiName) {
    errno = ENOENT;
    return nullptr;
  }
  const char* how = mode == FileMode::Read ? "rbe" : mode == FileMode::Write ? "wbe" : "abe";
  return std::fopen(AnsiToUtf8(ansiName).c_str(), how);
}

}  // namespace win32
