// Kernel object handles: one registry for every kind of object a HANDLE can name
// (serial ports, mutexes), and CloseHandle over all of them.
#pragma once
#include "wintypes.h"

#include <memory>

namespace win32 {

// Base of every object a HANDLE names; the registry owns it until CloseHandle.
struct HandleObject {
  virtual ~HandleObject();
};

// Registers the object and returns its new handle (never 0, never INVALID_HANDLE_VALUE).
HANDLE NewHandle(std::unique_ptr<HandleObject> object);

// The object a handle names, or null when the handle is not open.
HandleObject* LookupHandle(HANDLE h);

// The object a handle names when it is of kind T, else null (ERROR_INVALID_HANDLE set).
template <class T>
T* LookupHandleAs(HANDLE h) {
  T* object = dynamic_cast<T*>(LookupHandle(h));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Number of open handles of every kind (for leak checks in tests).
size_t OpenHandleCount();

}  // namespace win32

// Closes an open handle of any kind and frees its object; FALSE (ERROR_INVALID_HANDLE)
// for a handle that is not open.
BOOL CloseHandle(HANDLE h);
