#include "files.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "codepage.h"

namespace win32 {

// Windows' C library opens the name in the ANSI code page; the file system here takes
// UTF-8, so the name is converted first. "b" keeps the bytes as written, "e" keeps the file
// out of programs the desktop starts (close-on-exec).
//
// Windows opens no folder as a file, in any mode. POSIX refuses a folder for writing
// (EISDIR) but opens it for reading, and only the first read fails, after a reader may
// already have acted on a file it took for opened: a folder is refused here as well.
std::FILE* OpenAnsiFile(const char* ansiName, FileMode mode) {
  if (!ansiName || !*ansiName) {
    errno = ENOENT;
    return nullptr;
  }
  const char* how = mode == FileMode::Read ? "rbe" : mode == FileMode::Write ? "wbe" : "abe";
  std::FILE* f = std::fopen(AnsiToUtf8(ansiName).c_str(), how);
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// fclose flushes what the stream still holds and reports the error of that last write.
bool WriteAnsiFile(const char* ansiName, FileMode mode, const void* Data, std::size_t Size) {
  std::FILE* f = OpenAnsiFile(ansiName, mode);
  if (!f) return false;
  const bool written = std::fwrite(Data, 1, Size, f) == Size;
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

}  // namespace win32
