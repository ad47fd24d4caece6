#include "handles.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace win32 {

HandleObject::~HandleObject() = default;

namespace {
// Handle values are counted up and never reused, so a stale handle stays invalid instead of
// naming a newer object. Multiples of 4 like Windows kernel handles.
struct Registry {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::unique_ptr<HandleObject>> objects;
  uintptr_t next = 0x100;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

HANDLE NewHandle(std::unique_ptr<HandleObject> object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  uintptr_t value = r.next;
  r.next += 4;
  r.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

HandleObject* LookupHandle(HANDLE h) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == r.objects.end() ? nullptr : it->second.get();
}

size_t OpenHandleCount() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.objects.size();
}

}  // namespace win32

// Windows: the object lives until its last handle closes. Here each object has one handle,
// so closing it destroys the object (which releases its file descriptor or lock).
BOOL CloseHandle(HANDLE h) {
  std::unique_ptr<win32::HandleObject> doomed;
  {
    win32::Registry& r = win32::registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == r.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    doomed = std::move(it->second);
    r.objects.erase(it);
  }
  return TRUE;  // the object is destroyed here, outside the lock
}
