// Named mutexes: the single-instance rule of the program.
#pragma once
#include "wintypes.h"

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Creates or opens a named mutex; CloseHandle closes it. A name held by another handle (of
// this or another process of the user) gives a handle with GetLastError() ==
// ERROR_ALREADY_EXISTS, else ERROR_SUCCESS. Here a name is an flock on the file named after
// it in the per-user runtime folder ($XDG_RUNTIME_DIR, else /tmp/kelo-<uid>); the handle that
// created the name holds the lock until it is closed or the process ends. Security
// attributes are ignored; an unnamed mutex never exists already. Null on failure.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
