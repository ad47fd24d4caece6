#include "Simulator.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

double monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// How long before the last byte of a paced reply the simulator stops sleeping and waits awake.
constexpr double kLastByteSpin = 300e-6;

void sleepUntil(double t) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(t);
  ts.tv_nsec = static_cast<long>((t - static_cast<double>(ts.tv_sec)) * 1e9);
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

bool makeDirs(const std::string& path) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

}  // namespace

uint32_t LocalClockNow() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return AnalyserSecondsOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec);
}

TSimulator::TSimulator(TAnalyserState State, TSimOptions Options)
    : FAnalyser(std::move(State)), FOptions(std::move(Options)), FRandom(FOptions.Seed * 2654435761u + 1) {
  FAnalyser.LoseEvery = FOptions.LoseEvery;
}

TSimulator::~TSimulator() {
  Stop();
  Close();
}

double TSimulator::Now() const { return monotonic(); }

bool TSimulator::Open(std::string& Error) {
  if (!FAnalyser.State().ClockGiven) FAnalyser.State().Clock = LocalClockNow();
  FAnalyser.StartClock(Now());
  char name[256] = {};
  if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) {
    Error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  FDevicePath = name;
  fcntl(FMaster, F_SETFD, FD_CLOEXEC);
  fcntl(FSlave, F_SETFD, FD_CLOEXEC);
  fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  // Raw on both sides from the start: nothing may be echoed or mapped before the program has
  // set the line up. Holding the program's end open keeps the master from hanging up while no
  // program has the port open.
  termios t;
  if (tcgetattr(FSlave, &t) == 0) {
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(FSlave, TCSANOW, &t);
  }
  if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    Error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  if (!FOptions.RequestLog.empty()) {
    FLog = FOptions.RequestLog == "-" ? stdout : std::fopen(FOptions.RequestLog.c_str(), "w");
    if (!FLog) {
      Error = FOptions.RequestLog + ": cannot open the request log: " + std::strerror(errno);
      return false;
    }
  }
  if (!FOptions.PortDirectory.empty()) {
    if (FOptions.ComNumber < 1 || FOptions.ComNumber > 255) {
      Error = "the COM number must lie between 1 and 255";
      return false;
    }
    if (!makeDirs(FOptions.PortDirectory)) {
      Error = FOptions.PortDirectory + ": cannot create the port directory: " + std::strerror(errno);
      return false;
    }
    if (!Link(Error)) return false;
  }
  return true;
}

// The entry comN is this simulator's while it runs: it holds an flock on a lock file beside
// it, ".comN.kelo-sim", which also names the terminal the link was made for. Another
// simulator asked for the same number finds the lock held and refuses. A link is replaced only
// when it is exactly what a simulator that is gone left behind (the lock is free and names the
// link's terminal); any other entry (a user's link to a device, a file) is left alone.
bool TSimulator::Link(std::string& Error) {
  const std::string number = std::to_string(FOptions.ComNumber);
  const std::string link = FOptions.PortDirectory + "/com" + number;
  const std::string lockPath = FOptions.PortDirectory + "/.com" + number + ".kelo-sim";
  int lock = -1;
  for (int attempt = 0; lock < 0; ++attempt) {
    lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) {
      Error = lockPath + ": cannot create the lock file: " + std::strerror(errno);
      return false;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      close(lock);
      if (err == EWOULDBLOCK) Error = "COM" + number + " is already served by another kelo-sim (" + link + "); not taking it over";
      else Error = lockPath + ": cannot lock: " + std::strerror(err);
      return false;
    }
    // A simulator that ended removed the file it held: lock the file now at the path.
    struct stat held, now;
    if (fstat(lock, &held) != 0 || stat(lockPath.c_str(), &now) != 0 || held.st_ino != now.st_ino ||
        held.st_dev != now.st_dev) {
      close(lock);
      lock = -1;
      if (attempt >= 10) {
        Error = lockPath + ": the lock file keeps changing";
        return false;
      }
    }
  }
  // Giving up leaves nothing of this simulator's behind.
  auto giveUp = [&](const std::string& why) {
    Error = why;
    unlink(lockPath.c_str());
    close(lock);
    return false;
  };
  char recorded[512] = {};
  const ssize_t n = pread(lock, recorded, sizeof recorded - 1, 0);
  const std::string left = n > 0 ? std::string(recorded, size_t(n)) : std::string();
  struct stat st;
  if (lstat(link.c_str(), &st) == 0) {
    std::string target;
    if (S_ISLNK(st.st_mode)) {
      char buf[512] = {};
      const ssize_t m = readlink(link.c_str(), buf, sizeof buf - 1);
      if (m > 0) target.assign(buf, size_t(m));
    }
    if (!S_ISLNK(st.st_mode) || left.empty() || target != left)
      return giveUp(link + (S_ISLNK(st.st_mode) ? " exists (a link to " + target + ")" : std::string(" exists and is not a link")) +
                    "; kelo-sim replaces only a link that a simulator left behind");
    unlink(link.c_str());  // left by a simulator that is gone
  }
  if (symlink(FDevicePath.c_str(), link.c_str()) != 0)
    return giveUp(link + ": cannot create the link: " + std::strerror(errno));
  if (ftruncate(lock, 0) != 0 || pwrite(lock, FDevicePath.data(), FDevicePath.size(), 0) != ssize_t(FDevicePath.size())) {
    const std::string why = lockPath + ": cannot write the lock file: " + std::strerror(errno);
    unlink(link.c_str());
    return giveUp(why);
  }
  FLinkPath = link;
  FLockPath = lockPath;
  FLinkLock = lock;
  return true;
}

void TSimulator::Close() {
  if (!FLinkPath.empty()) {
    char target[256] = {};
    ssize_t n = readlink(FLinkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && FDevicePath == std::string(target, size_t(n))) unlink(FLinkPath.c_str());
    FLinkPath.clear();
  }
  if (FLinkLock >= 0) {
    unlink(FLockPath.c_str());  // still held: nobody else can have taken it meanwhile
    close(FLinkLock);
    FLinkLock = -1;
  }
  for (int* fd : {&FMaster, &FSlave, &FWake[0], &FWake[1]})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  if (FLog && FLog != stdout) std::fclose(FLog);
  if (FLog == stdout) std::fflush(stdout);
  FLog = nullptr;
}

// Writes bytes to the line: at once when unpaced, else each byte at the moment its ten bits
// have gone out, on absolute deadlines counted from the line time the reply may start (not
// from when this thread woke up), so that neither error nor the simulator's own wake-up delay
// accumulates. Bytes the program's queue cannot take within a short while are lost, as on a
// real line.
void TSimulator::Send(const std::vector<uint8_t>& Bytes, double Start) {
  if (Bytes.empty()) return;
  if (FOptions.Baud <= 0) {
    size_t done = 0;
    const double giveUp = Now() + 0.5;
    while (done < Bytes.size() && !FStop) {
      ssize_t r = write(FMaster, Bytes.data() + done, Bytes.size() - done);
      if (r > 0) {
        done += size_t(r);
      } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        if (Now() > giveUp) return;
        pollfd p{FMaster, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
    return;
  }
  const double byteTime = 10.0 / FOptions.Baud;
  double t = std::max(FLineFree, Start);
  for (size_t i = 0; i < Bytes.size(); ++i) {
    t += byteTime;
    // A late byte within a reply costs the program nothing, but a late last byte delays the
    // whole exchange: the sleep may overshoot by a tenth of a millisecond and more, so the
    // last stretch before the last byte is waited out awake.
    if (i + 1 < Bytes.size()) {
      sleepUntil(t);
    } else {
      sleepUntil(t - kLastByteSpin);
      while (monotonic() < t) {
      }
    }
    if (write(FMaster, &Bytes[i], 1) != 1 && errno != EAGAIN) return;
  }
  FLineFree = t;
}

void TSimulator::Run() {
  // Paced bytes leave on deadlines a millisecond apart: wake as close to them as the kernel
  // allows instead of the default 50 us of timer slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::vector<uint8_t> in(4096);
  std::vector<std::vector<uint8_t>> replies;
  std::vector<TExchangeRecord> taken;
  while (!FStop) {
    pollfd p[2] = {{FMaster, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    int r = poll(p, 2, 200);
    if (r < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) {
      if (p[0].revents & (POLLHUP | POLLERR)) usleep(20000);  // no program end open; wait
      continue;
    }
    ssize_t n = read(FMaster, in.data(), in.size());
    if (n <= 0) continue;
    const double arrived = Now();
    double ready = arrived;
    if (FOptions.Baud > 0) {
      // The request is complete only when its last byte has crossed the line.
      FInputEnd = std::max(FInputEnd, arrived) + static_cast<double>(n) * 10.0 / FOptions.Baud;
      ready = FInputEnd;
    }
    if (FOptions.Echo) {
      if (FOptions.Baud > 0) sleepUntil(ready - static_cast<double>(n - 1) * 10.0 / FOptions.Baud);
      Send(std::vector<uint8_t>(in.begin(), in.begin() + n), Now());
      continue;
    }
    replies.clear();
    taken.clear();
    {
      std::lock_guard<std::mutex> guard(FLock);
      FAnalyser.Receive(in.data(), size_t(n), arrived, replies, &taken);
    }
    FRequests += static_cast<long>(taken.size());
    if (FLog) {
      for (const auto& e : taken) std::fprintf(FLog, "%.3f %s\n", arrived, hex(e.Request).c_str());
      std::fflush(FLog);
    }
    // A silent device (from the start, or fallen silent while it is listed) takes requests
    // but answers no more.
    if (FOptions.SilentAfter >= 0 && FReplies >= FOptions.SilentAfter) continue;
    for (auto& reply : replies) {
      // A reply starts once its request has crossed the line (and after the reply delay).
      const int delayMs = FDelayOn ? FOptions.DelayMs : 0;
      const double start = ready + delayMs / 1000.0;
      if (FOptions.Baud <= 0 && delayMs > 0) sleepUntil(start);
      const bool framed = reply.size() > 1;
      if (framed) ++FFramed;
      if (framed && FOptions.BadCrcEvery > 0 && FFramed % FOptions.BadCrcEvery == 0) reply[reply.size() - 3] ^= 0x5A;
      const long number = FReplies + 1;
      if (FOptions.DropEvery > 0 && number % FOptions.DropEvery == 0) {
        FRandom = FRandom * 1103515245u + 12345u;
        reply.erase(reply.begin() + static_cast<long>((FRandom >> 8) % reply.size()));
      }
      std::vector<uint8_t> out;
      for (int i = 0; i < FOptions.Noise; ++i) {
        FRandom = FRandom * 1103515245u + 12345u;
        uint8_t b = static_cast<uint8_t>(FRandom >> 16);
        out.push_back(b == ACK ? 0x55 : b);
      }
      out.insert(out.end(), reply.begin(), reply.end());
      Send(out, start);
      ++FReplies;
      if (FOptions.StopAfter >= 0 && FReplies >= FOptions.StopAfter) {
        FStop = true;  // the device goes away: the terminal closes when the run ends
        break;
      }
    }
  }
  if (FOptions.StopAfter >= 0 && FReplies >= FOptions.StopAfter) {
    // Hanging up discards what the program has not read yet: let the last reply be taken first
    // (the terminal passes written bytes on a moment later, so wait a little in any case).
    usleep(50000);
    for (int i = 0; i < 200; ++i) {
      int queued = 0;
      if (ioctl(FSlave, FIONREAD, &queued) != 0 || queued == 0) break;
      usleep(5000);
    }
    Close();
  }
}

void TSimulator::Start() {
  FStop = false;
  FThread = std::thread([this] { Run(); });
}

void TSimulator::Stop() {
  FStop = true;
  if (FWake[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(FWake[1], &c, 1);
    (void)ignored;
  }
  if (FThread.joinable()) FThread.join();
}

TAnalyserState TSimulator::Snapshot() {
  std::lock_guard<std::mutex> guard(FLock);
  return FAnalyser.State();
}

}  // namespace sim
