// Serial ports on POSIX terminals. A port is a non-blocking descriptor in raw mode; every
// Windows time-out is enforced with poll against one monotonic deadline, and a time-out is a
// short count, not an error. A port whose device has gone fails its reads and writes, but
// not at once: a read when its deadline has passed, a write when its bytes would have crossed
// the line.
#include "comm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct CommPort : win32::HandleObject {
  int fd = -1;
  COMMTIMEOUTS timeouts{};
  DWORD baud = 9600;  // the line speed last set (a terminal that has hung up no longer tells)
  ~CommPort() override {
    // Lift the exclusive mode first: it belongs to the terminal, and another holder of the
    // terminal (a simulator keeping its end open) would otherwise keep it locked.
    ioctl(fd, TIOCNXCL);
    close(fd);
  }
};

CommPort* portOf(HANDLE h) { return win32::LookupHandleAs<CommPort>(h); }

BOOL fail(int err) {
  SetLastError(ErrnoToWinError(err));
  return FALSE;
}

struct BaudEntry {
  DWORD baud;
  speed_t speed;
};
constexpr BaudEntry kBauds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

bool toSpeed(DWORD baud, speed_t* speed) {
  for (const auto& e : kBauds)
    if (e.baud == baud) {
      *speed = e.speed;
      return true;
    }
  return false;
}

DWORD fromSpeed(speed_t speed) {
  for (const auto& e : kBauds)
    if (e.speed == speed) return e.baud;
  return 0;
}

// Milliseconds left until the deadline, rounded up, at least 0.
int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>((left + 999) / 1000);
}

// Waits for the descriptor to become ready; false on time-out. Without a deadline it waits
// as long as it takes.
bool waitFor(int fd, short events, bool hasDeadline, Clock::time_point deadline) {
  for (;;) {
    int timeout = -1;
    if (hasDeadline) {
      timeout = msUntil(deadline);
      if (timeout == 0 && Clock::now() >= deadline) return false;
    }
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, timeout);
    if (r > 0) return true;  // ready, or an error / hang-up the next call will report
    if (r < 0 && errno != EINTR) return true;
    if (r == 0 && hasDeadline && Clock::now() >= deadline) return false;
  }
}

// Parses "COMn" after an optional "\\.\" prefix, case-insensitive; 0 when not a COM name.
unsigned comNumber(const char* name) {
  std::string s(name);
  if (s.rfind("\\\\.\\", 0) == 0) s.erase(0, 4);
  if (s.size() < 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != "COM"[i]) return 0;
  unsigned n = 0;
  for (size_t i = 3; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
    n = n * 10 + static_cast<unsigned>(s[i] - '0');
    if (n > 255) return 0;
  }
  return (s[3] == '0') ? 0 : n;
}

// Raw terminal: no input mapping, no output processing, no echo or line editing, receiver on,
// modem lines ignored. VMIN 1 with VTIME 0 makes an empty non-blocking read fail with EAGAIN,
// so that a read of 0 bytes means only one thing: the far end has hung up.
void makeRaw(termios* t) {
  t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                       IXON | IXOFF | IXANY | INPCK | IGNPAR);
  t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t->c_cflag |= CREAD | CLOCAL;
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

}  // namespace

namespace win32 {

std::string PortDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/kelo-interface/ports";
}

std::string ComPortDevice(unsigned n) {
  if (n < 1 || n > 255) return {};
  std::string entry = PortDirectory() + "/com" + std::to_string(n);
  struct stat st;
  if (lstat(entry.c_str(), &st) == 0) return entry;  // the entry alone decides, dangling or not
  struct Range {
    unsigned first;
    const char* prefix;
  };
  static constexpr Range kDefault[] = {
      {1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}, {97, "/dev/rfcomm"}};
  for (const auto& r : kDefault)
    if (n >= r.first && n < r.first + 32) return std::string(r.prefix) + std::to_string(n - r.first);
  return {};
}

}  // namespace win32

// Windows: opens the COM device with exclusive access. Here: the device the COM number maps
// to, opened non-blocking, close-on-exec and without becoming the controlling terminal, then
// locked (TIOCEXCL for other openers, flock for every opener including this process and root),
// then set raw at its current speed.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  unsigned n = comNumber(lpFileName);
  if (n == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (dwCreationDisposition != OPEN_EXISTING || (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = win32::ComPortDevice(n);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int mode = O_RDWR;
  if ((dwDesiredAccess & GENERIC_READ) && !(dwDesiredAccess & GENERIC_WRITE)) mode = O_RDONLY;
  if (!(dwDesiredAccess & GENERIC_READ) && (dwDesiredAccess & GENERIC_WRITE)) mode = O_WRONLY;
  int fd = open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return INVALID_HANDLE_VALUE;
  }
  auto port = std::make_unique<CommPort>();
  port->fd = fd;
  if (!isatty(fd)) {
    close(fd);
    port->fd = -1;
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  // Communication devices are never shared: the share mode is ignored as on Windows.
  (void)dwShareMode;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    port->fd = -1;
    fail(err == EWOULDBLOCK ? EBUSY : err);
    return INVALID_HANDLE_VALUE;
  }
  ioctl(fd, TIOCEXCL);
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    makeRaw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (const DWORD baud = fromSpeed(cfgetospeed(&t))) port->baud = baud;
  }
  SetLastError(ERROR_SUCCESS);
  return win32::NewHandle(std::move(port));
}

// A port whose device has gone (the far end of a pseudo-terminal closed, a USB adapter pulled
// out) fails every read and write at once. A caller that retries a failed exchange, as a
// silent device is retried, would then spin on the window thread; so a call that fails this
// way still lasts, asleep, until a moment it could have lasted on a working port, and reports
// the failure only then: a read until its time-out, a write (below) until its bytes would
// have crossed the line. A read without a time-out has nothing to wait for: it fails at once.
static BOOL failAtDeadline(DWORD error, bool hasDeadline, Clock::time_point deadline) {
  if (hasDeadline) std::this_thread::sleep_until(deadline);
  SetLastError(error);
  return FALSE;
}

// Windows: a non-overlapped read ends when n bytes came, when the gap after a byte exceeds the
// interval time-out, or when the total time-out (multiplier x n + constant) has passed;
// interval MAXDWORD with zero totals returns at once with what is queued. Here: non-blocking
// reads between polls against those deadlines.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD n, LPDWORD lpRead, LPOVERLAPPED lpOverlapped) {
  if (lpRead) *lpRead = 0;
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (lpOverlapped || (!lpBuffer && n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const COMMTIMEOUTS& to = port->timeouts;
  auto* out = static_cast<unsigned char*>(lpBuffer);
  const auto start = Clock::now();
  const bool immediate = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                         to.ReadTotalTimeoutConstant == 0;
  const bool waitFirstOnly = to.ReadIntervalTimeout == MAXDWORD &&
                             to.ReadTotalTimeoutMultiplier == MAXDWORD &&
                             to.ReadTotalTimeoutConstant != 0 && to.ReadTotalTimeoutConstant != MAXDWORD;
  bool hasTotal = false;
  Clock::time_point totalDeadline{};
  if (waitFirstOnly) {
    hasTotal = true;
    totalDeadline = start + std::chrono::milliseconds(to.ReadTotalTimeoutConstant);
  } else if (!immediate && (to.ReadTotalTimeoutMultiplier || to.ReadTotalTimeoutConstant)) {
    hasTotal = true;
    totalDeadline = start + std::chrono::milliseconds(
                                static_cast<uint64_t>(to.ReadTotalTimeoutMultiplier) * n +
                                to.ReadTotalTimeoutConstant);
  }
  const bool useInterval = !immediate && !waitFirstOnly && to.ReadIntervalTimeout != 0 &&
                           to.ReadIntervalTimeout != MAXDWORD;
  DWORD got = 0;
  Clock::time_point lastByte{};
  // The time the read may still wait for its next byte: the total deadline, or the interval
  // after the last byte when that comes first.
  bool hasDeadline = false;
  Clock::time_point deadline{};
  auto nextDeadline = [&] {
    hasDeadline = hasTotal;
    deadline = totalDeadline;
    if (useInterval && got > 0) {
      auto gap = lastByte + std::chrono::milliseconds(to.ReadIntervalTimeout);
      if (!hasDeadline || gap < deadline) deadline = gap;
      hasDeadline = true;
    }
  };
  while (got < n) {
    ssize_t r = read(port->fd, out + got, n - got);
    if (r > 0) {
      got += static_cast<DWORD>(r);
      lastByte = Clock::now();
      if (waitFirstOnly) break;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      // A read of 0 bytes: the far end hung up, the device is gone.
      const DWORD error = r == 0 ? ERROR_DEVICE_NOT_CONNECTED : ErrnoToWinError(errno);
      if (lpRead) *lpRead = got;
      nextDeadline();
      return failAtDeadline(error, hasDeadline, deadline);
    }
    if (immediate) break;
    nextDeadline();
    if (!waitFor(port->fd, POLLIN, hasDeadline, deadline)) break;
  }
  if (lpRead) *lpRead = got;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Windows: a non-overlapped write ends when every byte went out or the write total time-out
// (multiplier x n + constant, none when both are 0) has passed. Here: non-blocking writes
// between polls against that deadline. A write to a device that has gone fails once its n
// bytes would have taken their time on the line at the port's speed (10 bits a byte), or at
// its deadline when that comes first: as long as a write that the line takes lasts, so an
// exchange with a vanished device costs no more than one with a silent device, and the caller
// that retries it still does not spin.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD n, LPDWORD lpWritten, LPOVERLAPPED lpOverlapped) {
  if (lpWritten) *lpWritten = 0;
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (lpOverlapped || (!lpBuffer && n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const COMMTIMEOUTS& to = port->timeouts;
  const auto start = Clock::now();
  const bool hasDeadline = to.WriteTotalTimeoutMultiplier || to.WriteTotalTimeoutConstant;
  const auto deadline = start + std::chrono::milliseconds(static_cast<uint64_t>(to.WriteTotalTimeoutMultiplier) * n +
                                                          to.WriteTotalTimeoutConstant);
  const auto* in = static_cast<const unsigned char*>(lpBuffer);
  DWORD done = 0;
  while (done < n) {
    ssize_t r = write(port->fd, in + done, n - done);
    if (r > 0) {
      done += static_cast<DWORD>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      const DWORD error = ErrnoToWinError(errno);
      if (lpWritten) *lpWritten = done;
      const auto onTheLine = start + std::chrono::microseconds(static_cast<uint64_t>(n) * 10 * 1000000 / port->baud);
      return failAtDeadline(error, true, hasDeadline ? std::min(onTheLine, deadline) : onTheLine);
    }
    if (!waitFor(port->fd, POLLOUT, hasDeadline, deadline)) break;
  }
  if (lpWritten) *lpWritten = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Windows: stores the time-outs that later reads and writes keep. Here: kept with the handle.
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (!lpCommTimeouts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  port->timeouts = *lpCommTimeouts;
  return TRUE;
}

// Windows: returns the time-outs last set (all 0 after opening).
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (!lpCommTimeouts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpCommTimeouts = port->timeouts;
  return TRUE;
}

// Windows: reports the line state. Here: read back from the terminal settings.
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (!lpDCB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios t;
  if (tcgetattr(port->fd, &t) != 0) return fail(errno);
  DCB d;
  std::memset(&d, 0, sizeof d);
  d.DCBlength = sizeof(DCB);
  d.BaudRate = fromSpeed(cfgetospeed(&t));
  d.fBinary = 1;
  switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB)) {
    d.Parity = NOPARITY;
  } else if (t.c_cflag & CMSPAR) {
    d.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    d.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  d.fParity = (t.c_iflag & INPCK) ? 1 : 0;
  d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
  d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  const bool rtscts = (t.c_cflag & CRTSCTS) != 0;
  d.fOutxCtsFlow = rtscts ? 1 : 0;
  d.fRtsControl = rtscts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  d.fDtrControl = DTR_CONTROL_ENABLE;
  d.fTXContinueOnXoff = 1;
  d.XonChar = static_cast<char>(t.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  d.XonLim = 2048;
  d.XoffLim = 512;
  *lpDCB = d;
  return TRUE;
}

// Windows: applies baud, framing and flow control. Here: a raw terminal with those settings;
// a speed, size, parity or stop setting the terminal cannot take gives ERROR_INVALID_PARAMETER
// and changes nothing.
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (!lpDCB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DCB& d = *lpDCB;
  speed_t speed;
  if (!toSpeed(d.BaudRate, &speed) || d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY ||
      (d.StopBits != ONESTOPBIT && d.StopBits != TWOSTOPBITS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios t;
  if (tcgetattr(port->fd, &t) != 0) return fail(errno);
  makeRaw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[d.ByteSize - 5];
  switch (d.Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (d.Parity != NOPARITY && d.fParity) t.c_iflag |= INPCK;
  if (d.StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  if (d.fOutX) t.c_iflag |= IXON;
  if (d.fInX) t.c_iflag |= IXOFF;
  if (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_cc[VSTART] = static_cast<cc_t>(d.XonChar ? d.XonChar : 0x11);
  t.c_cc[VSTOP] = static_cast<cc_t>(d.XoffChar ? d.XoffChar : 0x13);
  if (tcsetattr(port->fd, TCSANOW, &t) != 0) return fail(errno);
  port->baud = d.BaudRate;
  return TRUE;
}

// Windows: fills a DCB from a mode text "baud,parity,data,stop" with an optional fifth field
// "x" (XON/XOFF) or "p" (hardware handshake); without it both flow controls are off and DTR and
// RTS are simply raised. An optional "COMn:" prefix is skipped. Bad text: FALSE, DCB unchanged.
BOOL BuildCommDCBA(LPCSTR lpDef, LPDCB lpDCB) {
  if (!lpDef || !lpDCB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text(lpDef);
  if (auto colon = text.find(':'); colon != std::string::npos) text.erase(0, colon + 1);
  std::string fields[5];
  int count = 0;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',') {
      if (count >= 4) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
      fields[count++] = current;
      current.clear();
    } else {
      current += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  fields[count++] = current;
  auto bad = [] {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  };
  if (count < 4) return bad();
  DCB d = *lpDCB;
  char* end = nullptr;
  unsigned long baud = std::strtoul(fields[0].c_str(), &end, 10);
  if (fields[0].empty() || *end || baud == 0) return bad();
  static const std::string kParities = "noems";
  if (fields[1].size() != 1 || kParities.find(fields[1][0]) == std::string::npos) return bad();
  if (fields[2].size() != 1 || fields[2][0] < '5' || fields[2][0] > '8') return bad();
  BYTE stop;
  if (fields[3] == "1") stop = ONESTOPBIT;
  else if (fields[3] == "1.5") stop = ONE5STOPBITS;
  else if (fields[3] == "2") stop = TWOSTOPBITS;
  else return bad();
  if (count == 5 && fields[4] != "x" && fields[4] != "p") return bad();
  d.DCBlength = sizeof(DCB);
  d.BaudRate = static_cast<DWORD>(baud);
  d.Parity = static_cast<BYTE>(kParities.find(fields[1][0]));
  d.fParity = d.Parity != NOPARITY;
  d.ByteSize = static_cast<BYTE>(fields[2][0] - '0');
  d.StopBits = stop;
  d.fBinary = 1;
  const bool xon = count == 5 && fields[4] == "x";
  const bool hw = count == 5 && fields[4] == "p";
  d.fOutX = xon;
  d.fInX = xon;
  d.fOutxCtsFlow = hw;
  d.fOutxDsrFlow = hw;
  d.fDtrControl = hw ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
  d.fRtsControl = hw ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  *lpDCB = d;
  return TRUE;
}

// Windows: returns and clears the line error flags and reports the queue sizes. Here: the
// terminal keeps no sticky error state, so the flags are 0; the queues come from FIONREAD
// and TIOCOUTQ.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  if (lpErrors) *lpErrors = 0;
  if (lpStat) {
    std::memset(lpStat, 0, sizeof *lpStat);
    int in = 0, out = 0;
    if (ioctl(port->fd, FIONREAD, &in) == 0 && in > 0) lpStat->cbInQue = static_cast<DWORD>(in);
    if (ioctl(port->fd, TIOCOUTQ, &out) == 0 && out > 0) lpStat->cbOutQue = static_cast<DWORD>(out);
  }
  return TRUE;
}

// Windows: discards the driver's queued input and / or output. Here: tcflush.
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
  CommPort* port = portOf(hFile);
  if (!port) return FALSE;
  const bool rx = dwFlags & (PURGE_RXCLEAR | PURGE_RXABORT);
  const bool tx = dwFlags & (PURGE_TXCLEAR | PURGE_TXABORT);
  if (!rx && !tx) return TRUE;
  if (tcflush(port->fd, rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) != 0) return fail(errno);
  return TRUE;
}
