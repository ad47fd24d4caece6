#include "sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "handles.h"
#include "rundir.h"

namespace {
// A mutex handle. The one that created the name keeps the lock file open and locked; a
// handle to a name that already existed holds nothing. The lock file stays behind when the
// lock goes: removing it could let two processes lock two different files of one name.
struct MutexObject : win32::HandleObject {
  int fd = -1;
  ~MutexObject() override {
    if (fd >= 0) close(fd);  // releases the flock
  }
};

HANDLE Fail(int err) {
  SetLastError(ErrnoToWinError(err));
  return nullptr;
}
}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto mutex = std::make_unique<MutexObject>();
  DWORD status = ERROR_SUCCESS;
  if (name && *name) {
    // Windows limits object names to MAX_PATH characters.
    if (std::string(name).size() > MAX_PATH) return Fail(ENAMETOOLONG);
    std::string dir = win32::detail::RuntimeDir();
    if (dir.empty()) return Fail(errno ? errno : EACCES);
    std::string path = dir + "/kelo-mutex-" + win32::detail::FileNameFor(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Fail(errno);
    // Every open() is its own lock owner, so a second create in this process sees the
    // name held just as another process would.
    int r;
    do r = flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
      mutex->fd = fd;
    } else {
      int err = errno;
      close(fd);
      if (err != EWOULDBLOCK) return Fail(err);
      status = ERROR_ALREADY_EXISTS;
    }
  }
  HANDLE h = win32::NewHandle(std::move(mutex));
  SetLastError(status);
  return h;
}
