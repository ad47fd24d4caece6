// Serial ports on pseudo-terminals: COM names, the port directory, exclusive open, line state,
// time-outs and hang-up.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A temporary port directory (through XDG_CONFIG_HOME) and a pseudo-terminal linked as COM7.
class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/comm_test.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    root = tmpl;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    ports = root + "/kelo-interface/ports";
    fs::create_directories(ports);
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    device = name;
    fs::create_symlink(device, ports + "/com7");
  }
  void TearDown() override {
    if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    fs::remove_all(root);
  }
  HANDLE open(const char* name = "\\\\.\\COM7") {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  void setTimeouts(HANDLE port, DWORD interval, DWORD mult, DWORD constant) {
    COMMTIMEOUTS t{interval, mult, constant, 20, 150};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }

  std::string root, ports, device;
  int master = -1, slave = -1;
  HANDLE h = INVALID_HANDLE_VALUE;
};

TEST_F(CommTest, ComNumbersResolveThroughThePortDirectoryThenTheDefaultMap) {
  fs::create_symlink("/nonexistent/device", ports + "/com40");
  struct Case {
    unsigned n;
    std::string want;
  } cases[] = {
      {7, ports + "/com7"},      {40, ports + "/com40"},     {1, "/dev/ttyS0"},       {32, "/dev/ttyS31"},
      {33, "/dev/ttyUSB0"},      {64, "/dev/ttyUSB31"},      {65, "/dev/ttyACM0"},    {97, "/dev/rfcomm0"},
      {128, "/dev/rfcomm31"},    {129, ""},                  {0, ""},                 {256, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::ComPortDevice(c.n), c.want) << "COM" << c.n;
}

TEST_F(CommTest, OpenFailuresGiveInvalidHandleAndAReason) {
  fs::create_symlink("/nonexistent/device", ports + "/com40");  // an entry decides even when dangling
  { std::FILE* f = std::fopen((root + "/plain").c_str(), "w"); std::fclose(f); }
  fs::create_symlink(root + "/plain", ports + "/com41");
  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {
      {"\\\\.\\COM40", ERROR_FILE_NOT_FOUND}, {"\\\\.\\COM200", ERROR_FILE_NOT_FOUND},
      {"\\\\.\\COM41", ERROR_NOT_SUPPORTED},  {"\\\\.\\COM0", ERROR_INVALID_NAME},
      {"\\\\.\\COM256", ERROR_INVALID_NAME},  {"\\\\.\\LPT1", ERROR_INVALID_NAME},
      {"\\\\.\\COM7x", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(open(c.name), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(CommTest, APortHeldOpenCannotBeOpenedAgainUntilClosed) {
  h = open("com7");  // the short form names the same port
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));

  // Held by another process.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_TRUE(CloseHandle(h));
  h = INVALID_HANDLE_VALUE;
  pid_t child = fork();
  if (child == 0) {
    HANDLE held = open();
    char c = held == INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  h = open();  // free again once the holder is gone
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
}

TEST_F(CommTest, BuildCommDcbParsesModeTexts) {
  struct Case {
    const char* text;
    DWORD baud;
    int parity, size, stop, outX, inX, cts;
  } good[] = {
      {"9600,N,8,1", 9600, NOPARITY, 8, ONESTOPBIT, 0, 0, 0},
      {"COM3: 19200,e,7,2", 19200, EVENPARITY, 7, TWOSTOPBITS, 0, 0, 0},
      {"4800,o,8,1,x", 4800, ODDPARITY, 8, ONESTOPBIT, 1, 1, 0},
      {"115200,n,8,1,p", 115200, NOPARITY, 8, ONESTOPBIT, 0, 0, 1},
  };
  for (const auto& c : good) {
    DCB d;
    std::memset(&d, 0xFF, sizeof d);  // every flow-control bit set: the text must clear them
    ASSERT_TRUE(BuildCommDCBA(c.text, &d)) << c.text;
    EXPECT_EQ(d.BaudRate, c.baud) << c.text;
    EXPECT_EQ(d.Parity, c.parity) << c.text;
    EXPECT_EQ(d.ByteSize, c.size) << c.text;
    EXPECT_EQ(d.StopBits, c.stop) << c.text;
    EXPECT_EQ(int(d.fOutX), c.outX) << c.text;
    EXPECT_EQ(int(d.fInX), c.inX) << c.text;
    EXPECT_EQ(int(d.fOutxCtsFlow), c.cts) << c.text;
  }
  for (const char* bad : {"", "9600", "9600,N,8", "9600,Q,8,1", "9600,N,9,1", "9600,N,8,3", "x,N,8,1", "9600,N,8,1,z"}) {
    DCB d;
    std::memset(&d, 0, sizeof d);
    d.BaudRate = 1234;
    EXPECT_FALSE(BuildCommDCBA(bad, &d)) << bad;
    EXPECT_EQ(d.BaudRate, 1234u) << bad;
  }
}

TEST_F(CommTest, CommStateIsAppliedAsARawLineAndReadBack) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB d;
  ASSERT_TRUE(GetCommState(h, &d));
  // A pseudo-terminal always keeps 8 data bits without parity; speed, stop bits and flow
  // control are kept as set.
  ASSERT_TRUE(BuildCommDCBA("19200,N,8,2,x", &d));
  ASSERT_TRUE(SetCommState(h, &d));
  DCB back;
  ASSERT_TRUE(GetCommState(h, &back));
  EXPECT_EQ(back.BaudRate, 19200u);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.fOutX, 1u);

  ASSERT_TRUE(BuildCommDCBA("9600,N,8,1", &d));
  d.fOutX = d.fInX = 0;
  ASSERT_TRUE(SetCommState(h, &d));
  ASSERT_TRUE(GetCommState(h, &back));
  EXPECT_EQ(back.BaudRate, 9600u);
  EXPECT_EQ(back.Parity, NOPARITY);
  EXPECT_EQ(back.ByteSize, 8);
  EXPECT_EQ(back.StopBits, ONESTOPBIT);
  EXPECT_EQ(back.fOutX | back.fInX | back.fOutxCtsFlow, 0u);
  termios t;
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  d.BaudRate = 12345;  // no such speed: refused, nothing changed
  EXPECT_FALSE(SetCommState(h, &d));
  ASSERT_TRUE(GetCommState(h, &back));
  EXPECT_EQ(back.BaudRate, 9600u);
}

TEST_F(CommTest, BytesPassBothWaysUnchanged) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  setTimeouts(h, 150, 10, 300);
  const unsigned char out[] = {0x02, 0x0D, 0x0A, 0x11, 0x13, 0x00, 0xFF, 0x03};
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, out, sizeof out, &n, nullptr));
  EXPECT_EQ(n, sizeof out);
  unsigned char got[16];
  ASSERT_EQ(read(master, got, sizeof got), ssize_t(sizeof out));
  EXPECT_EQ(std::memcmp(got, out, sizeof out), 0);
  ASSERT_EQ(write(master, out, sizeof out), ssize_t(sizeof out));
  std::memset(got, 0, sizeof got);
  ASSERT_TRUE(ReadFile(h, got, sizeof out, &n, nullptr));
  EXPECT_EQ(n, sizeof out);
  EXPECT_EQ(std::memcmp(got, out, sizeof out), 0);
  COMSTAT st;
  DWORD errors = 1;
  EXPECT_TRUE(ClearCommError(h, &errors, &st));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(st.cbInQue, 0u);
}

// With nothing arriving, a read of n bytes ends empty after multiplier x n + constant.
TEST_F(CommTest, OneByteReadEndsEmptyAfterTheTotalTimeOut) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const struct {
    DWORD interval, multiplier, constant, n;
    long ms;
  } cases[] = {{150, 10, 300, 1, 310}, {150, 10, 50, 30, 350}, {0, 25, 0, 8, 200}, {0, 0, 120, 40, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.multiplier) + " x " + std::to_string(c.n) + " + " + std::to_string(c.constant));
    setTimeouts(h, c.interval, c.multiplier, c.constant);
    unsigned char buf[64];
    DWORD n = 99;
    auto start = Clock::now();
    EXPECT_TRUE(ReadFile(h, buf, c.n, &n, nullptr));
    const long ms = msSince(start);
    EXPECT_EQ(n, 0u);
    EXPECT_GE(ms, c.ms - 5);
    EXPECT_LT(ms, c.ms + 140);
  }
}

// The interval time-out counts from the latest byte: bytes 60 ms apart keep a read with a
// 100 ms interval going until the gap after the last one.
TEST_F(CommTest, BytesWithShorterGapsKeepAReadGoing) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  setTimeouts(h, 100, 0, 3000);
  std::thread peer([this] {
    for (char c : std::string("abcde")) {
      (void)!write(master, &c, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  });
  char buf[10];
  DWORD n = 0;
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  const long ms = msSince(start);
  peer.join();
  EXPECT_EQ(std::string(buf, n), "abcde");
  EXPECT_GE(ms, 4 * 60 + 95);  // the last byte at about 240 ms, then the 100 ms gap
  EXPECT_LT(ms, 1500);
}

TEST_F(CommTest, IntervalTimeOutEndsAReadAfterAGap) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  setTimeouts(h, 100, 0, 2000);
  std::thread peer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(master, "abc", 3);
  });
  char buf[10];
  DWORD n = 0;
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  const long ms = msSince(start);
  peer.join();
  EXPECT_EQ(n, 3u);
  EXPECT_GE(ms, 140);   // 50 ms wait for the first byte, then the 100 ms gap
  EXPECT_LT(ms, 1000);  // well before the 2 s total

  setTimeouts(h, MAXDWORD, 0, 0);  // return at once with what is queued
  start = Clock::now();
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_LT(msSince(start), 50);
}

// Once the device has gone (the far end closed), reads and writes fail, but not at once: a
// read when its time-out has passed, a write when its bytes would have crossed the line at the
// port's speed (10 bits a byte), or at its write time-out when that comes first, asleep. A
// caller that retries, as it retries a silent device, must not spin. A read with no time-out
// to wait for fails at once.
TEST_F(CommTest, AVanishedDeviceFailsCallsOnlyAtTheirTimeOut) {
  const struct {
    const char* what;
    bool write;
    DWORD baud;
    DWORD interval, multiplier, constant;  // read time-outs
    DWORD writeMultiplier, writeConstant;
    DWORD n;
    long ms;
    DWORD error;
  } cases[] = {
      {"one-byte read", false, 9600, 150, 10, 300, 20, 150, 1, 310, ERROR_DEVICE_NOT_CONNECTED},
      {"read by multiplier", false, 9600, 0, 25, 0, 20, 150, 8, 200, ERROR_DEVICE_NOT_CONNECTED},
      {"read returning at once", false, 9600, MAXDWORD, 0, 0, 20, 150, 4, 0, ERROR_DEVICE_NOT_CONNECTED},
      {"read without time-outs", false, 9600, 0, 0, 0, 20, 150, 4, 0, ERROR_DEVICE_NOT_CONNECTED},
      // 64 bytes x 10 bits at 9600 baud: 66.7 ms, long enough to tell from a write failing at once.
      {"64-byte write at 9600 baud", true, 9600, 150, 10, 300, 20, 150, 64, 66, 0},
      {"39-byte write at 1200 baud", true, 1200, 150, 10, 300, 20, 150, 39, 325, 0},
      {"write without time-outs", true, 1200, 150, 10, 300, 0, 0, 39, 325, 0},
      {"write whose time-out comes first", true, 1200, 150, 10, 300, 0, 100, 39, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each call on a port of its own, set to its speed while the device is there (the port
    // keeps the speed once the device has gone), then hung up.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    close(slave);
    fs::remove(ports + "/com7");
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fs::create_symlink(name, ports + "/com7");
    h = open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB d;
    ASSERT_TRUE(GetCommState(h, &d));
    d.BaudRate = c.baud;
    ASSERT_TRUE(SetCommState(h, &d));
    close(master);
    master = -1;
    COMMTIMEOUTS t{c.interval, c.multiplier, c.constant, c.writeMultiplier, c.writeConstant};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    unsigned char buf[64] = {0x02, 0x26, 0xB3, 0x4B, 0x03};
    DWORD n = 99;
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto start = Clock::now();
    SetLastError(0);
    const BOOL ok = c.write ? WriteFile(h, buf, c.n, &n, nullptr) : ReadFile(h, buf, c.n, &n, nullptr);
    const long ms = msSince(start);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(n, 0u);  // a short count
    if (c.error) EXPECT_EQ(GetLastError(), c.error);
    else EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_GE(ms, c.ms - 5);
    EXPECT_LT(ms, c.ms + 100);
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-6;
    EXPECT_LT(cpuMs, 5.0 + c.ms * 0.02) << "the wait is spent asleep";
  }
}

TEST_F(CommTest, ClosedAndForeignHandlesAreRejected) {
  h = open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const size_t before = win32::OpenHandleCount();
  HANDLE stale = h;
  ASSERT_TRUE(CloseHandle(h));
  h = INVALID_HANDLE_VALUE;
  EXPECT_EQ(win32::OpenHandleCount(), before - 1);
  unsigned char b = 0;
  DWORD n = 7;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(stale, &b, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(stale));
  EXPECT_FALSE(CloseHandle(nullptr));
  COMMTIMEOUTS t{};
  EXPECT_FALSE(SetCommTimeouts(INVALID_HANDLE_VALUE, &t));
}

}  // namespace
