// Internal: the per-user folder for lock files and sockets of the single-instance calls.
#pragma once
#include <string>

namespace win32::detail {

// $XDG_RUNTIME_DIR when it names a folder; otherwise /tmp/kelo-<uid>, created with mode
// 0700 and accepted only when it is a real folder of this user that no one else may enter.
// Looked up anew on every call (tests point it at a folder of their own). Empty on failure,
// with errno set.
std::string RuntimeDir();

// A name made safe as one file-name component: [A-Za-z0-9._-] kept, every other byte %XX.
std::string FileNameFor(const std::string& name);

}  // namespace win32::detail
