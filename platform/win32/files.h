// Files: opening the program's own files (exports, logs, backups, cell files) by the
// Windows-1252 names that the file dialogs give.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>

namespace win32 {

// How a file is opened. Every mode is binary: the bytes written are the bytes stored, so a
// caller writes its own line ends (CR LF or LF).
enum class FileMode {
  Read,    // an existing file, from its start
  Write,   // created when missing, emptied when present
  Append,  // created when missing; every write goes to the end
};

// Opens the file named by ansiName (Windows-1252, as GetOpenFileNameA / GetSaveFileNameA
// return it; a relative name from the current folder). Null when the name is null or
// empty, names a folder (EISDIR, in every mode) or the file cannot be opened (errno tells
// why).
std::FILE* OpenAnsiFile(const char* ansiName, FileMode mode);

// Opens the file as OpenAnsiFile does, writes Size bytes of Data and closes it. False when
// the open, the write or the close fails (a full disk often shows only at the close).
bool WriteAnsiFile(const char* ansiName, FileMode mode, const void* Data, std::size_t Size);

// Closes a file opened by OpenAnsiFile at the end of its owner's scope. A writer that must
// know whether its data reached the disk releases it and checks fclose itself.
struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace win32
