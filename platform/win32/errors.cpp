/*
 * Keeps the calling thread's last error code and translates errno values into Windows error codes.
 * GetLastError and SetLastError read and write a thread-local value that starts at ERROR_SUCCESS.
 * ErrnoToWinError searches the table in order and returns ERROR_GEN_FAILURE for any errno the
 * table lacks.
 */
#include "wintypes.h"

#include <cerrno>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrnoMap { int err; DWORD code; };
// errno -> Windows error code: the one place where POSIX failures get their Windows names.
constexpr ErrnoMap kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENXIO, ERROR_FILE_NOT_FOUND},
    {ENODEV, ERROR_FILE_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {ENOTTY, ERROR_NOT_SUPPORTED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENAMETOOLONG, ERROR_INVALID_NAME},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EIO, ERROR_IO_DEVICE},
    {EHOSTDOWN, ERROR_DEVICE_NOT_CONNECTED},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {EINTR, ERROR_OPERATION_ABORTED},
};
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// Several errno values share one code, for example ENXIO, ENODEV and ENOENT all become
// ERROR_FILE_NOT_FOUND, so a code cannot be mapped back to a single errno.
DWORD ErrnoToWinError(int err) {
  for (const auto& m : kErrnoMap)
    if (m.err == err) return m.code;
  return ERROR_GEN_FAILURE;
}
