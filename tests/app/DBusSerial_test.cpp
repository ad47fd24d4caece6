// The serial link against a scripted peer on a pseudo-terminal (exact bytes, faults, timing)
// and against kelo-sim (the next-record shortcut over whole catalogues and logs).
#include "DBusSerial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Main.h"
#include "Menus.hpp"
#include "Screen.hpp"
#include "sim_process.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// CPU time of the calling thread, in milliseconds.
double threadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

long msSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

Bytes frameOf(uint8_t code, Bytes fields) {
  Bytes r(fields.size() + 2, STX);
  r[1] = code;
  std::copy(fields.begin(), fields.end(), r.begin() + 2);
  const uint16_t crc = Crc16(r.data() + 1, static_cast<uint16_t>(r.size() - 1));
  r.push_back(static_cast<uint8_t>(crc));
  r.push_back(static_cast<uint8_t>(crc >> 8));
  r.push_back(ETX);
  return r;
}

// A temporary port directory for one test.
struct PortDir {
  std::string root;
  PortDir() {
    char tmpl[] = "/tmp/dbus_test.XXXXXX";
    root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  ~PortDir() { fs::remove_all(root); }
  std::string ports() const { return root + "/kelo-interface/ports"; }
};

// A device on a pseudo-terminal that answers each frame it receives through a script:
// Respond(frame number from 0, bytes received) gives the bytes to send back.
class ScriptedPeer {
 public:
  std::function<Bytes(int, const Bytes&)> Respond = [](int, const Bytes&) { return Bytes{}; };
  Bytes Later;  // sent 30 ms after the reply to the first frame

  explicit ScriptedPeer(const PortDir& dir) {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
    fs::create_directories(dir.ports());
    fs::create_symlink(name, dir.ports() + "/com9");
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    thread = std::thread([this] { loop(); });
  }
  ~ScriptedPeer() {
    stop = true;
    thread.join();
    close(master);
    close(slave);
  }
  std::vector<Bytes> Frames() {
    std::lock_guard<std::mutex> g(lock);
    return frames;
  }

 private:
  void loop() {
    uint8_t buf[1024];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) continue;
      Bytes chunk(buf, buf + n);
      int index;
      {
        std::lock_guard<std::mutex> g(lock);
        index = static_cast<int>(frames.size());
        frames.push_back(chunk);
      }
      Bytes reply = Respond(index, chunk);
      if (!reply.empty()) (void)!write(master, reply.data(), reply.size());
      if (index == 0 && !Later.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        (void)!write(master, Later.data(), Later.size());
      }
    }
  }
  int master = -1, slave = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<Bytes> frames;
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = CreateFileA("\\\\.\\COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    link.Attach(port);
    cursors.clear();
    SetScreenCursorHook([this](TCursor c) { cursors.push_back(c); });
  }
  void TearDown() override {
    SetScreenCursorHook(nullptr);
    CloseHandle(port);
  }
  bool request(const TRequest& r, uint16_t replyLength) { return link.Request(r.Payload, r.Length, replyLength); }

  PortDir dir;
  ScriptedPeer peer{dir};
  HANDLE port = INVALID_HANDLE_VALUE;
  DBusSerial link;
  std::vector<TCursor> cursors;
};

TEST_F(LinkTest, AttachSetsTimeOutsAndA9600N81LineWithoutFlowControl) {
  COMMTIMEOUTS t{};
  ASSERT_TRUE(GetCommTimeouts(port, &t));
  EXPECT_EQ(t.ReadIntervalTimeout, 150u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 300u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 20u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 150u);
  DCB d;
  ASSERT_TRUE(GetCommState(port, &d));
  EXPECT_EQ(d.BaudRate, 9600u);
  EXPECT_EQ(d.ByteSize, 8);
  EXPECT_EQ(d.Parity, NOPARITY);
  EXPECT_EQ(d.StopBits, ONESTOPBIT);
  EXPECT_EQ(d.fOutX | d.fInX | d.fOutxCtsFlow, 0u);

  DBusSerial other;
  EXPECT_FALSE(other.Attach(INVALID_HANDLE_VALUE));  // fails, and keeps the handle all the same
  EXPECT_EQ(other.Port, INVALID_HANDLE_VALUE);
  other.Detach();
  EXPECT_EQ(other.Port, nullptr);

  // Attaching again (the same port or another) starts from empty buffers.
  std::memset(link.RxBuffer, 0xAA, sizeof link.RxBuffer);
  std::memset(link.TxBuffer, 0xAA, sizeof link.TxBuffer);
  EXPECT_TRUE(link.Attach(port));
  EXPECT_EQ(std::count(link.RxBuffer, link.RxBuffer + 900, 0), 900);
  EXPECT_EQ(std::count(link.TxBuffer, link.TxBuffer + 900, 0), 900);
}

TEST_F(LinkTest, RequestsGoOutFramedExactly) {
  peer.Respond = [](int, const Bytes&) { return Bytes{ACK}; };
  TProductRecord product{};
  struct Case {
    const char* name;
    TRequest request;
    Bytes wire;
  } cases[] = {
      {"device info", DeviceInfoRequest(), {0x02, 0x26, 0xB3, 0x4B, 0x03}},
      {"log count", LogCountRequest(), {0x02, 0x20, 0x85, 0x2E, 0x03}},
      {"clear log", ClearLogRequest(), {0x02, 0x25, 0x28, 0x79, 0x03}},
      {"skip map", SkipMapRequest(), {0x02, 0x27, 0x3A, 0x5A, 0x03}},
      {"calibration day", CalDateRequest(), {0x02, 0x28, 0xCD, 0xA2, 0x03}},
      {"real time", RealtimeRequest(), {0x02, 0x30, 0x04, 0x3E, 0x03}},
      {"product 5", ReadProductRequest(5), {0x02, 0x22, 0x05, 0x00, 0x08, 0xF1, 0x03}},
      {"sample 258", ReadSampleRequest(258), {0x02, 0x21, 0x02, 0x01, 0xED, 0x42, 0x03}},
      {"clock 86401", SetClockRequest(86401), {0x02, 0x24, 0x81, 0x51, 0x01, 0x00, 0x3B, 0x8C, 0x03}},
      {"write product", WriteProductRequest(3, product), {}},
  };
  int frame = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(request(c.request, 1)) << c.name;
    const auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), size_t(frame + 1)) << c.name;
    if (!c.wire.empty()) EXPECT_EQ(frames[size_t(frame)], c.wire) << c.name;
    else EXPECT_EQ(frames[size_t(frame)].size(), 39u) << c.name;
    ++frame;
  }
  // The bare byte goes out alone; an ACK answering an ACK looks like an echo and fails.
  EXPECT_FALSE(link.SendByte(ACK, 1));
  EXPECT_EQ(peer.Frames().back(), Bytes{ACK});
}

// Replies that the frame search must find, each on the first attempt.
TEST_F(LinkTest, ReplyIsFoundBehindNoiseAndPastAnEtxInsideIt) {
  // Serial 0x0302 puts an ETX at reply byte 3; behind 9 noise bytes that ETX sits at position
  // 12, where a 12-byte window could end, and its window fails the CRC.
  const Bytes info = frameOf(CMD_DEVICE_INFO, {0x02, 0x03, 2, 5, 7, 0, 0});
  struct Case {
    const char* name;
    Bytes before;
  } cases[] = {
      {"clean", {}},
      {"noise", {0x55, 0x03, 0x02, 0xFF}},
      {"etx in payload", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"partial earlier frame", {0x02, 0x26, 0x10, 0x03, 0x03}},
  };
  for (const auto& c : cases) {
    Bytes out = c.before;
    out.insert(out.end(), info.begin(), info.end());
    peer.Respond = [out](int, const Bytes&) { return out; };
    const size_t framesBefore = peer.Frames().size();
    ASSERT_TRUE(request(DeviceInfoRequest(), REPLY_DEVICE_INFO)) << c.name;
    EXPECT_EQ(peer.Frames().size(), framesBefore + 1) << c.name;
    EXPECT_EQ(Bytes(link.RxBuffer, link.RxBuffer + 12), info) << c.name;
    EXPECT_EQ(GetU16(link.RxBuffer + OFS_SERIAL_NUMBER), 0x0302) << c.name;
  }
}

TEST_F(LinkTest, WrongCrcIsRetriedWithTheSameFrame) {
  const Bytes good = frameOf(CMD_LOG_COUNT, {0x34, 0x12});
  peer.Respond = [good](int n, const Bytes&) {
    Bytes r = good;
    if (n == 0) r[4] ^= 0xFF;
    return r;
  };
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  const auto frames = peer.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), 0x1234);
  EXPECT_EQ(link.LastAttempts(), 2);
}

TEST_F(LinkTest, ReplySplitAcrossAttemptsIsJoined) {
  const Bytes good = frameOf(CMD_CAL_DATE, {0x10, 0x20});
  peer.Respond = [good](int n, const Bytes&) {
    return n == 0 ? Bytes(good.begin(), good.begin() + 3) : Bytes(good.begin() + 3, good.end());
  };
  ASSERT_TRUE(request(CalDateRequest(), REPLY_CAL_DATE));
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_CAL_DAY), 0x2010);
}

// The peer answers frame n with script[n] (the last entry over and over); empty = silence.
// Short read time-outs keep these runs quick; the counting does not depend on them.
TEST_F(LinkTest, AttemptsEndAsTheSilenceAndTryCountersSay) {
  COMMTIMEOUTS quick{20, 0, 100, 20, 150};
  ASSERT_TRUE(SetCommTimeouts(port, &quick));
  const Bytes noise{0x55, 0x10};
  const Bytes good = frameOf(CMD_LOG_COUNT, {9, 0});
  struct Case {
    const char* name;
    std::vector<Bytes> script;
    size_t frames;
    bool result;
    uint16_t replyLength = REPLY_LOG_COUNT;
  } cases[] = {
      {"silent twice", {{}}, 2, false},
      {"silent, first-byte ACK, then noise: six attempts", {{}, {ACK}, noise}, 6, false},
      {"first-byte ACK, then noise", {{ACK}, noise}, 5, false},
      {"silent, then noise", {{}, noise}, 5, false},
      {"noise, then silence counts as tries", {noise, {}}, 4, false},
      {"silent, ACK, then the reply", {{}, {ACK}, good}, 3, true},
      // Only the exchange's first byte can be the ACK: one that opens a later attempt, behind
      // bytes of an earlier one, is an ordinary byte.
      {"ACK expected: noise, then ACKs", {noise, {ACK}}, 4, false, 1},
      {"ACK expected: silent, then ACK", {{}, {ACK}}, 2, true, 1},
  };
  for (const auto& c : cases) {
    const size_t before = peer.Frames().size();
    const auto script = c.script;
    peer.Respond = [script, before](int n, const Bytes&) {
      return script[std::min(size_t(n) - before, script.size() - 1)];
    };
    EXPECT_EQ(request(LogCountRequest(), c.replyLength), c.result) << c.name;
    EXPECT_EQ(peer.Frames().size() - before, c.frames) << c.name;
    EXPECT_EQ(link.LastAttempts(), c.frames) << c.name;
  }
}

// A reply is taken only as a window of exactly the expected length that ends in ETX and whose
// middle bytes check to 0; its first byte need not be STX.
TEST_F(LinkTest, ReplyIsTakenOnlyAtItsExpectedLength) {
  COMMTIMEOUTS quick{20, 0, 100, 20, 150};
  ASSERT_TRUE(SetCommTimeouts(port, &quick));
  const Bytes info = frameOf(CMD_DEVICE_INFO, {0x34, 0x12, 2, 5, 7, 0, 0});
  Bytes noEtx = info;
  noEtx.back() = 0x04;
  Bytes noStx = info;
  noStx.front() = 0x7F;
  struct Case {
    const char* name;
    Bytes reply;
    bool result;
  } cases[] = {
      {"twelve bytes", info, true},
      {"first byte not STX", noStx, true},
      {"one byte short", frameOf(CMD_DEVICE_INFO, {0x34, 0x12, 2, 5, 7, 0}), false},
      {"one byte long", frameOf(CMD_DEVICE_INFO, {0x34, 0x12, 2, 5, 7, 0, 0, 0}), false},
      {"no ETX at the end", noEtx, false},
  };
  for (const auto& c : cases) {
    const Bytes reply = c.reply;
    peer.Respond = [reply](int, const Bytes&) { return reply; };
    EXPECT_EQ(request(DeviceInfoRequest(), REPLY_DEVICE_INFO), c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(Bytes(link.RxBuffer, link.RxBuffer + 12), reply) << c.name;
    }
  }
}

TEST_F(LinkTest, SilentPortFailsAfterTwoAttemptsOfAbout310Ms) {
  const auto start = Clock::now();
  EXPECT_FALSE(request(DeviceInfoRequest(), REPLY_DEVICE_INFO));
  const long ms = msSince(start);
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_GE(ms, 2 * 305);
  EXPECT_LT(ms, 2 * 310 + 250);
  EXPECT_EQ(cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
}

// A port that takes none of the bytes written to it: each attempt is a counted try, so the
// exchange makes four attempts, not the two of a silent port.
TEST(LinkWrite, APortThatTakesNoByteCostsFourCountedTries) {
  const struct {
    const char* name;
    DWORD access;
    bool hangUp;
  } cases[] = {{"hung up", GENERIC_READ | GENERIC_WRITE, true}, {"opened for reading only", GENERIC_READ, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortDir dir;
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fs::create_directories(dir.ports());
    fs::create_symlink(name, dir.ports() + "/com9");
    HANDLE port = CreateFileA("\\\\.\\COM9", c.access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DBusSerial link;
    link.Attach(port);
    if (c.hangUp) {
      close(master);
      master = -1;
    }
    const TRequest r = DeviceInfoRequest();
    EXPECT_FALSE(link.Request(r.Payload, r.Length, REPLY_DEVICE_INFO));
    EXPECT_EQ(link.LastAttempts(), 4);
    CloseHandle(port);
    if (master >= 0) close(master);
    close(slave);
  }
}

TEST_F(LinkTest, EchoingPortIsNoAnalyser) {
  peer.Respond = [](int, const Bytes& in) { return in; };
  // The echoed frame passes the CRC when the expected length is the frame's own: the echo rule
  // rejects it after one attempt.
  EXPECT_FALSE(request(DeviceInfoRequest(), 5));
  EXPECT_EQ(peer.Frames().size(), 1u);
}

TEST_F(LinkTest, EchoingPortFailsALongerReplyToo) {
  peer.Respond = [](int, const Bytes& in) { return in; };
  EXPECT_FALSE(request(DeviceInfoRequest(), REPLY_DEVICE_INFO));
  EXPECT_EQ(peer.Frames().size(), 4u);  // four counted tries
}

TEST_F(LinkTest, AckExpectedAndFirst) {
  peer.Respond = [](int, const Bytes&) { return Bytes{ACK}; };
  EXPECT_TRUE(request(ClearLogRequest(), 1));
  EXPECT_EQ(peer.Frames().size(), 1u);
}

TEST_F(LinkTest, AckExpectedButNotFirstFailsAfterFourTries) {
  peer.Respond = [](int, const Bytes&) { return Bytes{0x15, ACK}; };
  EXPECT_FALSE(request(SetClockRequest(1), 1));
  EXPECT_EQ(peer.Frames().size(), 4u);
}

TEST_F(LinkTest, FirstByteAckWhenAFrameIsExpectedCostsAnUncountedAttempt) {
  const Bytes good = frameOf(CMD_LOG_COUNT, {7, 0});
  peer.Respond = [good](int n, const Bytes&) { return n == 0 ? Bytes{ACK} : good; };
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  EXPECT_EQ(peer.Frames().size(), 2u);
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), 7);
}

TEST_F(LinkTest, NoPortFailsAtOnceAndLeavesTheCursor) {
  DBusSerial detached;
  Screen->Cursor = crCross;
  cursors.clear();
  const auto start = Clock::now();
  EXPECT_FALSE(detached.Request(DeviceInfoRequest().Payload, 1, REPLY_DEVICE_INFO));
  EXPECT_FALSE(detached.SendByte(ACK, 39));
  EXPECT_LT(msSince(start), 20);
  EXPECT_TRUE(cursors.empty());
  EXPECT_EQ(TCursor(Screen->Cursor), crCross);
  Screen->Cursor = crDefault;
}

// Work handed to the link runs once, in the first attempt that sent its frame, before the
// reply is read; an exchange that sends nothing keeps it for the next one.
TEST_F(LinkTest, WorkWhileReplyingRunsOnceAfterTheFrameWentOut) {
  const Bytes good = frameOf(CMD_LOG_COUNT, {0x34, 0x12});
  peer.Respond = [good](int n, const Bytes&) {
    Bytes r = good;
    if (n == 0) r[4] ^= 0xFF;
    return r;
  };
  std::vector<size_t> ranWithRepliesRead;
  link.WhileReplying = [&] { ranWithRepliesRead.push_back(std::count(link.RxBuffer, link.RxBuffer + 900, ETX)); };
  std::memset(link.RxBuffer, 0, sizeof link.RxBuffer);
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  EXPECT_EQ(link.LastAttempts(), 2);
  EXPECT_EQ(ranWithRepliesRead, std::vector<size_t>{0});
  EXPECT_FALSE(link.WhileReplying);

  DBusSerial detached;
  int ran = 0;
  detached.WhileReplying = [&] { ++ran; };
  EXPECT_FALSE(detached.SendByte(ACK, 1));
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(detached.WhileReplying);
}

TEST_F(LinkTest, AFullReceiveBufferEndsTheExchange) {
  peer.Respond = [](int, const Bytes&) { return Bytes(1000, 0x55); };
  EXPECT_FALSE(request(ReadProductRequest(0), REPLY_READ_PRODUCT));
  EXPECT_EQ(peer.Frames().size(), 1u);  // no further attempt
}

// A good reply behind noise: taken when its last byte is the 900th received, lost when it
// would be the 901st (the buffer is full first, and no further attempt is made).
TEST_F(LinkTest, ReplyEndingExactlyAtTheBufferEndIsTaken) {
  const Bytes good = frameOf(CMD_LOG_COUNT, {1, 0});
  const struct {
    size_t lastByte;
    bool result;
  } cases[] = {{900, true}, {901, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastByte);
    Bytes out(c.lastByte - good.size(), 0x55);
    out.insert(out.end(), good.begin(), good.end());
    peer.Respond = [out](int, const Bytes&) { return out; };
    const size_t before = peer.Frames().size();
    EXPECT_EQ(request(LogCountRequest(), REPLY_LOG_COUNT), c.result);
    EXPECT_EQ(peer.Frames().size() - before, 1u);
    if (c.result) {
      EXPECT_EQ(Bytes(link.RxBuffer, link.RxBuffer + good.size()), good);
    }
  }
}

// Whatever cursor showed before, an exchange leaves the default one, succeeded or failed.
TEST_F(LinkTest, AnExchangeEndsOnTheDefaultCursor) {
  COMMTIMEOUTS quick{20, 0, 50, 20, 150};
  ASSERT_TRUE(SetCommTimeouts(port, &quick));
  const struct {
    TCursor before;
    Bytes reply;
    bool result;
  } cases[] = {{crCross, {ACK}, true}, {crHourGlass, {ACK}, true}, {crCross, {0x15}, false}, {crDefault, {ACK}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.before));
    const Bytes reply = c.reply;
    peer.Respond = [reply](int, const Bytes&) { return reply; };
    Screen->Cursor = c.before;
    cursors.clear();
    EXPECT_EQ(request(ClearLogRequest(), 1), c.result);
    EXPECT_EQ(TCursor(Screen->Cursor), crDefault);
    EXPECT_EQ(cursors, (std::vector<TCursor>{crHourGlass, crDefault}));
  }
}

// A record read that needed a second attempt may have a second answer under way: the next
// record is asked for in full, not with the bare ACK.
TEST_F(LinkTest, AfterARecordReadInTwoAttemptsTheNextIsAskedForInFull) {
  COMMTIMEOUTS quick{20, 0, 50, 20, 150};
  ASSERT_TRUE(SetCommTimeouts(port, &quick));
  auto productReply = [](uint8_t slot) {
    Bytes fields{slot, 0};
    fields.resize(2 + sizeof(TProductRecord), 0);
    fields[3] = slot;  // the test count
    return frameOf(CMD_READ_PRODUCT, fields);
  };
  // Answers: slot 5 spoilt, slot 5, slot 6, slot 7.
  peer.Respond = [productReply](int n, const Bytes&) {
    Bytes r = productReply(static_cast<uint8_t>(n <= 1 ? 5 : 4 + n));
    if (n == 0) r[r.size() - 3] ^= 0xFF;
    return r;
  };
  TRecordReader reader(link, rkProduct);
  ASSERT_TRUE(reader.Read(5));
  ASSERT_EQ(link.LastAttempts(), 2);
  EXPECT_FALSE(reader.WillSendAck(6));
  ASSERT_TRUE(reader.Read(6));
  EXPECT_EQ(link.RxBuffer[OFS_RECORD + 1], 6);
  // Read in one attempt, so the record after it is asked for with the ACK.
  EXPECT_TRUE(reader.WillSendAck(7));
  ASSERT_TRUE(reader.Read(7));
  const auto frames = peer.Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[2], (Bytes{0x02, 0x22, 0x06, 0x00, 0x60, 0xDB, 0x03}));
  EXPECT_EQ(frames[3], Bytes{ACK});
}

TEST_F(LinkTest, StaleBytesOfAnEarlierExchangeAreNotTakenAsTheReply) {
  // The first request gets its reply and, a little later, a second one (as when a device answers
  // a resent frame). That second reply must not answer the next request.
  const Bytes first = frameOf(CMD_LOG_COUNT, {0x01, 0});
  const Bytes stale = frameOf(CMD_LOG_COUNT, {0x99, 0});
  const Bytes second = frameOf(CMD_LOG_COUNT, {0x02, 0});
  peer.Later = stale;
  peer.Respond = [&](int n, const Bytes&) { return n == 0 ? first : second; };
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));  // the stale reply is queued now
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), 2);
}

// The bare ACK goes out once only, so it waits two read time-outs for its reply: a record
// that comes 400 ms late is taken by the ACK that asked for it, and the next record is asked
// for with the ACK again. Given up after one time-out, the late record would be taken by the
// full request sent in its place, whose own reply would then answer the next ACK.
TEST_F(LinkTest, ALateReplyToTheBareAckIsTakenByIt) {
  auto productReply = [](uint8_t slot) {
    Bytes fields{slot, 0};
    fields.resize(2 + sizeof(TProductRecord), 0);
    fields[3] = slot;  // the test count
    return frameOf(CMD_READ_PRODUCT, fields);
  };
  // A full request is answered at once, each ACK with the slot after the last one 400 ms late.
  uint8_t last = 0;
  peer.Respond = [&last, productReply](int, const Bytes& in) {
    if (in == Bytes{ACK}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      ++last;
    } else {
      last = in[2];
    }
    return productReply(last);
  };
  TRecordReader reader(link, rkProduct);
  for (uint8_t slot = 5; slot <= 7; ++slot) {
    SCOPED_TRACE(int(slot));
    bool ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) ok = reader.Read(slot);  // as the bulk loops retry
    ASSERT_TRUE(ok);
    EXPECT_EQ(link.RxBuffer[OFS_RECORD + 1], slot);
  }
  const auto frames = peer.Frames();
  EXPECT_EQ(frames, (std::vector<Bytes>{{0x02, 0x22, 0x05, 0x00, 0x08, 0xF1, 0x03}, {ACK}, {ACK}}));
}

TEST(AnalyserTime, ConvertsToAndFromDateTimes) {
  EXPECT_EQ(double(AnalyserTimeToDateTime(0)), double(EncodeDate(2004, 1, 1)));
  EXPECT_EQ(double(AnalyserTimeToDateTime(86400)), double(EncodeDate(2004, 1, 2)));
  EXPECT_EQ(double(AnalyserDayToDate(366)), double(EncodeDate(2005, 1, 1)));
  const TDateTime t = double(EncodeDate(2004, 1, 2)) + double(EncodeTime(0, 0, 1, 500));
  EXPECT_EQ(DateTimeToAnalyserTime(t), 86401u);
}

// ---- Against the simulator: the next-record shortcut over whole catalogues and logs ----

// kelo-sim as a separate process serving COM11 of a temporary port directory.
class SimProcess : public KeloSimProcess {
 public:
  SimProcess(const PortDir& dir, std::vector<std::string> args) : KeloSimProcess(dir.ports(), 11, std::move(args)) {}
};

struct SimState {
  TProductRecord products[PRODUCT_SLOTS];
  std::vector<TLogSample> log;
};

constexpr uint16_t kCalibrationDay = 4321;

// 200 enabled products and a log of 500 samples, with bytes of every value in the records.
SimState makeState(uint32_t seed) {
  std::mt19937 rng(seed);
  SimState s{};
  for (int i = 0; i < PRODUCT_SLOTS; ++i) {
    TProductRecord& p = s.products[i];
    p.Skipped = 0;
    p.TestCount = static_cast<uint8_t>(1 + rng() % 20);
    SetProductDescription(p, "Product " + std::to_string(i) + "\x03\x02\x06");
    p.O2Low = static_cast<uint16_t>(rng());
    p.O2High = static_cast<uint16_t>(rng());
    p.CO2Low = static_cast<uint16_t>(rng());
    p.CO2High = static_cast<uint16_t>(rng());
  }
  for (int i = 0; i < 500; ++i) {
    TLogSample smp{};
    smp.Time = rng();
    smp.O2 = static_cast<float>(rng() % 10000) / 100.0f;
    smp.CO2 = static_cast<float>(rng() % 1000) / 10.0f;
    smp.Product = static_cast<uint8_t>(rng());
    smp.SampleNo = static_cast<uint8_t>(i);
    s.log.push_back(smp);
  }
  return s;
}

std::string scenarioText(const SimState& s) {
  std::ostringstream o;
  for (int i = 0; i < PRODUCT_SLOTS; ++i) {
    const TProductRecord& p = s.products[i];
    o << "product " << i << " 0 " << int(p.TestCount) << " " << p.O2Low << " " << p.O2High << " " << p.CO2Low << " "
      << p.CO2High << " \"";
    for (char c : ProductDescription(p)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      o << buf;
    }
    o << "\"\n";
  }
  for (const TLogSample& smp : s.log) {
    char buf[32];
    o << "sample " << smp.Time;
    std::snprintf(buf, sizeof buf, " %.9g", double(smp.O2));
    o << buf;
    std::snprintf(buf, sizeof buf, " %.9g", double(smp.CO2));
    o << buf << " " << int(smp.Product) << " " << int(smp.SampleNo) << "\n";
  }
  o << "live 20.9 0.04\nlive 101 0.05\n";
  o << "calibration-day " << kCalibrationDay << "\n";
  return o.str();
}

class ShortcutTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> faults) {
    state = makeState(7);
    scenario = dir.root + "/scenario.txt";
    std::ofstream(scenario) << scenarioText(state);
    faults.insert(faults.end(), {"--scenario", scenario, "--log", dir.root + "/requests.log"});
    sim = std::make_unique<SimProcess>(dir, faults);
    ASSERT_NE(sim->ready.find("kelo-sim ready"), std::string::npos);
    port = CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    link.Attach(port);
    // The unpaced simulator answers at once: shorter time-outs keep the fault runs short.
    COMMTIMEOUTS quick{20, 0, 25, 20, 150};
    SetCommTimeouts(port, &quick);
  }
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }
  std::vector<std::string> requestLog() {
    std::ifstream f(dir.root + "/requests.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
  // Reads every record of a kind in a run, retrying a failed index as the bulk loops do, with a
  // live reading between records every `liveEvery` records.
  template <class Record>
  std::vector<Record> readAll(TRecordKind kind, int count, int liveEvery) {
    TRecordReader reader(link, kind);
    std::vector<Record> got;
    int failures = 0;
    int liveBefore = -1;
    for (int i = 0; i < count;) {
      if (liveEvery && i > 0 && i % liveEvery == 0 && liveBefore != i) {
        TRequest r = RealtimeRequest();
        EXPECT_TRUE(link.Request(r.Payload, r.Length, r.ReplyLength));
        liveBefore = i;
      }
      if (!reader.Read(static_cast<unsigned short>(i))) {
        if (++failures > 3 * count) {
          ADD_FAILURE() << "too many failures at " << i;
          break;
        }
        continue;
      }
      Record rec;
      std::memcpy(&rec, link.RxBuffer + OFS_RECORD, sizeof rec);
      got.push_back(rec);
      ++i;
    }
    return got;
  }

  PortDir dir;
  SimState state;
  std::string scenario;
  std::unique_ptr<SimProcess> sim;
  HANDLE port = INVALID_HANDLE_VALUE;
  DBusSerial link;
};

TEST_F(ShortcutTest, AckOnlyForTheRecordRightAfterTheLastOneRead) {
  start({});
  TRecordReader reader(link, rkProduct);
  for (int slot : {4, 5, 6, 9}) ASSERT_TRUE(reader.Read(static_cast<unsigned short>(slot)));
  TRequest live = RealtimeRequest();
  ASSERT_TRUE(link.Request(live.Payload, live.Length, live.ReplyLength));
  ASSERT_TRUE(reader.Read(10));  // another exchange came between: in full
  ASSERT_TRUE(reader.Read(11));
  TRecordReader samples(link, rkSample);
  ASSERT_TRUE(samples.Read(0));
  ASSERT_TRUE(reader.Read(12));  // the sample read moved the analyser: in full
  EXPECT_EQ(requestLog(), (std::vector<std::string>{"02 22 04 00 D0 E8 03", "06", "06", "02 22 09 00 A8 58 03",
                                                    "02 30 04 3E 03", "02 22 0A 00 C0 72 03", "06",
                                                    "02 21 00 00 D4 60 03", "02 22 0C 00 10 26 03"}));
}

TEST_F(ShortcutTest, AFailedAckIsFollowedByTheFullRequestNeverASecondAck) {
  start({"--bad-crc", "2"});
  TRecordReader reader(link, rkProduct);
  ASSERT_TRUE(reader.Read(0));   // reply 1: good
  EXPECT_FALSE(reader.Read(1));  // reply 2 (to the ACK): bad, one attempt only
  ASSERT_TRUE(reader.Read(1));   // full request, reply 3 good
  TProductRecord p;
  std::memcpy(&p, link.RxBuffer + OFS_RECORD, sizeof p);
  EXPECT_EQ(std::memcmp(&p, &state.products[1], sizeof p), 0);
  EXPECT_EQ(requestLog(), (std::vector<std::string>{"02 22 00 00 B0 8F 03", "06", "02 22 01 00 68 96 03"}));
}

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  int liveEvery;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ShortcutUnderFaults : public ShortcutTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ShortcutUnderFaults, CatalogueComesOutWholeEachRecordAtItsIndex) {
  start(GetParam().args);
  auto got = readAll<TProductRecord>(rkProduct, PRODUCT_SLOTS, GetParam().liveEvery);
  ASSERT_EQ(got.size(), size_t(PRODUCT_SLOTS));
  for (int i = 0; i < PRODUCT_SLOTS; ++i)
    EXPECT_EQ(std::memcmp(&got[size_t(i)], &state.products[i], sizeof(TProductRecord)), 0) << "slot " << i;
}

TEST_P(ShortcutUnderFaults, LogComesOutWholeEachSampleAtItsIndex) {
  start(GetParam().args);
  auto got = readAll<TLogSample>(rkSample, 500, GetParam().liveEvery);
  ASSERT_EQ(got.size(), 500u);
  for (size_t i = 0; i < 500; ++i)
    EXPECT_EQ(std::memcmp(&got[i], &state.log[i], sizeof(TLogSample)), 0) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Faults, ShortcutUnderFaults,
                         ::testing::Values(FaultCase{"BadCrcEvery3rdReply", {"--bad-crc", "3"}, 0},
                                           FaultCase{"NoiseBeforeReplies", {"--noise", "7"}, 0},
                                           FaultCase{"ByteDroppedFromEvery4thReply", {"--drop", "4"}, 0},
                                           FaultCase{"LiveReadingEvery4Records", {}, 4},
                                           FaultCase{"AllAtOnce", {"--bad-crc", "5", "--noise", "3"}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Replies that come after the read time-out ----

// An analyser that answers each request 400 or 550 ms after it (later than one read time-out,
// within two) leaves the first attempt of every exchange silent: the frame goes out again, the
// reply to the first copy ends the exchange and the reply to the second copy is still on its
// way. Runs of requests of one reply length, as the program makes them, must each get their
// own answer. A step: 'P' reads product slot n, 'S' reads sample n (each through a record
// reader, retried as the bulk loops retry), 'W' writes a changed product n (answered by ACK),
// 'C' asks for the log count, 'D' for the calibration day.
struct LateStep {
  char what;
  int n;
};

struct LateRun {
  const char* name;
  std::vector<LateStep> steps;
};

const LateRun kLateRuns[] = {
    {"ConsecutiveProducts", {{'P', 4}, {'P', 5}, {'P', 6}}},
    {"ConsecutiveSamples", {{'S', 0}, {'S', 1}, {'S', 2}}},
    {"WriteThenReads", {{'W', 6}, {'P', 6}, {'P', 7}}},
    {"LogCountThenCalibrationDay", {{'C', 0}, {'D', 0}}},
};

void PrintTo(const LateRun& r, std::ostream* os) { *os << r.name; }

class LateReplies : public ShortcutTest, public ::testing::WithParamInterface<std::tuple<int, LateRun>> {};

TEST_P(LateReplies, EachRequestGetsItsOwnReply) {
  const auto& [delay, run] = GetParam();
  start({"--delay", std::to_string(delay)});
  link.Attach(port);  // the link's own time-outs, not the quick ones
  TRecordReader products(link, rkProduct);
  TRecordReader samples(link, rkSample);
  auto request = [this](const TRequest& r) { return link.Request(r.Payload, r.Length, r.ReplyLength); };
  auto readRecord = [](TRecordReader& reader, int n) {
    for (int attempt = 0; attempt < 3; ++attempt)
      if (reader.Read(static_cast<unsigned short>(n))) return true;
    return false;
  };
  for (const LateStep& step : run.steps) {
    SCOPED_TRACE(std::string(1, step.what) + std::to_string(step.n));
    switch (step.what) {
      case 'P':
        ASSERT_TRUE(readRecord(products, step.n));
        EXPECT_EQ(std::memcmp(link.RxBuffer + OFS_RECORD, &state.products[step.n], sizeof(TProductRecord)), 0);
        break;
      case 'S':
        ASSERT_TRUE(readRecord(samples, step.n));
        EXPECT_EQ(std::memcmp(link.RxBuffer + OFS_RECORD, &state.log[size_t(step.n)], sizeof(TLogSample)), 0);
        break;
      case 'W': {
        TProductRecord& p = state.products[step.n];
        p.O2Low = static_cast<uint16_t>(p.O2Low + 1);
        SetProductDescription(p, "Written late");
        ASSERT_TRUE(request(WriteProductRequest(static_cast<uint8_t>(step.n), p)));
        break;
      }
      case 'C':
        ASSERT_TRUE(request(LogCountRequest()));
        EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), state.log.size());
        break;
      case 'D':
        ASSERT_TRUE(request(CalDateRequest()));
        EXPECT_EQ(GetU16(link.RxBuffer + OFS_CAL_DAY), kCalibrationDay);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, LateReplies, ::testing::Combine(::testing::Values(400, 550), ::testing::ValuesIn(kLateRuns)),
                         [](const auto& info) {
                           return "Delay" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// ---- Replies later than two read time-outs, a line held up, noisy or lossy ----

// Holds the simulator up (SIGSTOP) for a while at given moments, and lets it go on (SIGCONT):
// it stops reading and answering, then answers, in order, every copy it was sent meanwhile.
class Holds {
 public:
  Holds(KeloSimProcess& Sim, std::vector<int> StartsMs, int HoldMs) : sim(Sim) {
    thread = std::thread([this, StartsMs, HoldMs] {
      const auto t0 = Clock::now();
      for (int at : StartsMs) {
        if (!waitUntil(t0 + std::chrono::milliseconds(at))) return;
        sim.Hold();
        const bool go = waitUntil(Clock::now() + std::chrono::milliseconds(HoldMs));
        sim.Continue();
        if (!go) return;
      }
    });
  }
  ~Holds() {
    {
      std::lock_guard<std::mutex> g(lock);
      stop = true;
    }
    wake.notify_all();
    thread.join();
  }

 private:
  bool waitUntil(Clock::time_point t) {
    std::unique_lock<std::mutex> g(lock);
    return !wake.wait_until(g, t, [this] { return stop; });
  }
  KeloSimProcess& sim;
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

// What the link does on each line: runs a sequence of requests of equal and of different reply
// lengths, twice (log count, calibration day, products 30 and 31, a write of product 30, a run
// over slots 31 to 33 with the bare ACK where the reader allows it, product 32), each request
// once, as a command would. Every request that succeeds must hold its own reply: the log count,
// the calibration day, the record of its own slot (slot 30 as it stood before or after a write
// of it). Then the line is made quick again (delay off, holds over) and the link must work at
// once: every record read again, product 30 as last written.
struct LineCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<int> holdsMs;  // moments at which the simulator is held up for 1 s
  bool someSucceed;          // the line lets some requests through
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LateOrHeldLine : public ShortcutTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LateOrHeldLine, EveryRequestThatSucceedsHoldsItsOwnReply) {
  const LineCase& c = GetParam();
  start(c.args);
  ASSERT_TRUE(sim && sim->Ready());
  link.Attach(port);  // the link's own time-outs, not the quick ones
  auto request = [this](const TRequest& r) { return link.Request(r.Payload, r.Length, r.ReplyLength); };
  std::vector<TProductRecord> versions30{state.products[30]};  // every version slot 30 has had
  auto isVersionOf30 = [&](const uint8_t* rec) {
    return std::any_of(versions30.begin(), versions30.end(),
                       [&](const TProductRecord& v) { return std::memcmp(rec, &v, sizeof v) == 0; });
  };
  int succeeded = 0, wrong = 0;
  auto check = [&](bool ok, bool own, const std::string& what) {
    if (!ok) return;
    ++succeeded;
    if (!own) {
      ++wrong;
      ADD_FAILURE() << what << " succeeded with another request's reply";
    }
  };
  // Whether the reply taken holds the record of this slot.
  auto product = [&](int slot) {
    const uint8_t* rec = link.RxBuffer + OFS_RECORD;
    return slot == 30 ? isVersionOf30(rec) : std::memcmp(rec, &state.products[slot], sizeof(TProductRecord)) == 0;
  };
  {
    std::unique_ptr<Holds> holds;
    if (!c.holdsMs.empty()) holds = std::make_unique<Holds>(*sim, c.holdsMs, 1000);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      bool ok = request(LogCountRequest());
      check(ok, GetU16(link.RxBuffer + OFS_LOG_COUNT) == state.log.size(), "log count");
      ok = request(CalDateRequest());
      check(ok, GetU16(link.RxBuffer + OFS_CAL_DAY) == kCalibrationDay, "calibration day");
      for (int slot : {30, 31}) {
        ok = request(ReadProductRequest(static_cast<uint8_t>(slot)));
        check(ok, product(slot), "product " + std::to_string(slot));
      }
      TProductRecord written = state.products[30];
      SetProductDescription(written, "Written " + std::to_string(round));
      written.O2Low = static_cast<uint16_t>(written.O2Low + round);
      versions30.push_back(written);
      ok = request(WriteProductRequest(30, written));
      if (ok) versions30.assign(1, written);  // taken: the older versions are gone for good
      TRecordReader run(link, rkProduct);
      for (int slot = 31; slot <= 33; ++slot) {
        const bool ack = run.WillSendAck(static_cast<unsigned short>(slot));
        ok = run.Read(static_cast<unsigned short>(slot));
        check(ok, product(slot), "record run, slot " + std::to_string(slot) + (ack ? " by ACK" : " in full"));
      }
      ok = request(ReadProductRequest(32));
      check(ok, product(32), "product 32");
    }
  }
  std::printf("%s: %d of 18 requests succeeded, %d with another's reply\n", c.name, succeeded, wrong);
  if (c.someSucceed) EXPECT_GT(succeeded, 0);

  // Quick again: the link works at once (a record read retried as the bulk loops retry it: a
  // lost bare ACK is not sent twice), and the analyser holds the last write.
  if (std::find(c.args.begin(), c.args.end(), "--delay") != c.args.end()) kill(sim->pid, SIGUSR1);
  ASSERT_TRUE(request(LogCountRequest()));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), state.log.size());
  ASSERT_TRUE(request(CalDateRequest()));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_CAL_DAY), kCalibrationDay);
  TRecordReader reader(link, rkProduct);
  for (int slot = 30; slot <= 33; ++slot) {
    SCOPED_TRACE(slot);
    bool ok = reader.Read(static_cast<unsigned short>(slot));
    if (!ok) ok = reader.Read(static_cast<unsigned short>(slot));
    ASSERT_TRUE(ok);
    if (slot == 30)
      EXPECT_EQ(std::memcmp(link.RxBuffer + OFS_RECORD, &versions30.back(), sizeof(TProductRecord)), 0);
    else
      EXPECT_TRUE(product(slot));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LateOrHeldLine,
    ::testing::Values(LineCase{"Delay650", {"--delay", "650"}, {}, false},
                      LineCase{"Delay900", {"--delay", "900"}, {}, false},
                      LineCase{"Delay1500", {"--delay", "1500"}, {}, false},
                      LineCase{"Noise2Delay350", {"--noise", "2", "--delay", "350"}, {}, true},
                      LineCase{"HeldUpFor1s", {"--baud", "9600"}, {150, 1500, 2900}, true},
                      LineCase{"HeldUpFor1sWithLateReplies", {"--delay", "400"}, {300, 3900}, true},
                      LineCase{"LostCopies", {"--lose", "3"}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy the analyser never took costs one quiet wait, at the next exchange, and no more: the
// exchange after that goes out at once.
TEST_F(ShortcutTest, ALostCopyCostsOneQuietWaitOnce) {
  start({"--lose", "4"});
  link.Attach(port);
  const TRequest r = LogCountRequest();
  struct Step {
    long ms;
    unsigned short attempts;
  };
  std::vector<Step> steps;
  for (int i = 0; i < 9; ++i) {
    const auto t0 = Clock::now();
    ASSERT_TRUE(link.Request(r.Payload, r.Length, r.ReplyLength)) << i;
    EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), state.log.size());
    steps.push_back({msSince(t0), link.LastAttempts()});
  }
  const long quiet = static_cast<long>(DBusSerial::LatestReply.count());
  int waits = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const bool afterALoss = steps[i - 1].attempts > 1;
    if (afterALoss) {
      // The copy lost, then its reply waited for in vain from when it was sent.
      EXPECT_GE(steps[i].ms, quiet - 400);
      EXPECT_LT(steps[i].ms, quiet + 400);
      ++waits;
    } else if (steps[i].attempts == 1) {
      EXPECT_LT(steps[i].ms, 100);
    }
  }
  EXPECT_GE(waits, 2);
}

// An attempt ended by an ACK where a frame was expected still owes its copy's reply: when that
// reply comes after the exchange has taken another, the next request of the same reply length
// must not take it.
TEST_F(LinkTest, AnUnexpectedFirstAckLeavesItsCopysReplyOwed) {
  const Bytes late = frameOf(CMD_LOG_COUNT, {0x01, 0});
  const Bytes second = frameOf(CMD_LOG_COUNT, {0x02, 0});
  const Bytes calibration = frameOf(CMD_CAL_DATE, {0xE1, 0x10});
  peer.Later = late;  // 30 ms after the ACK: the first copy's reply, taken by the second attempt
  peer.Respond = [&](int n, const Bytes&) {
    if (n == 0) return Bytes{ACK};
    if (n == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // after the exchange has ended
      return second;
    }
    return calibration;
  };
  ASSERT_TRUE(request(LogCountRequest(), REPLY_LOG_COUNT));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_LOG_COUNT), 1);
  EXPECT_EQ(link.OwedReplies(), 1u);
  ASSERT_TRUE(request(CalDateRequest(), REPLY_CAL_DATE));
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_CAL_DAY), 0x10E1);
  EXPECT_EQ(link.OwedReplies(), 0u);
}

// The program's own loading of the enabled products, from an analyser whose every reply
// comes 400 ms late: each product lands in its own slot.
// The main window with its link attached to a kelo-sim process on COM11 that serves Scenario
// with the options given.
struct ProgramOnSim {
  PortDir dir;
  std::unique_ptr<SimProcess> sim;
  HANDLE port = INVALID_HANDLE_VALUE;
  std::unique_ptr<TMainForm> form;

  ProgramOnSim(const std::string& Scenario, std::vector<std::string> Options) {
    const std::string file = dir.root + "/scenario.txt";
    std::ofstream(file) << Scenario;
    Options.insert(Options.begin(), {"--scenario", file});
    sim = std::make_unique<SimProcess>(dir, Options);
    EXPECT_TRUE(sim->Ready()) << sim->ready;
    port = CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    form.reset(new TMainForm(nullptr));
    form->Serial->Attach(port);
  }
  ~ProgramOnSim() {
    form.reset();
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }
  // A menu item of the window, chosen as the user chooses it.
  void Choose(const char* Name) {
    auto* item = dynamic_cast<TMenuItem*>(form->FindComponent(Name));
    ASSERT_NE(item, nullptr) << Name;
    item->Click();
  }
};

TEST(LateRepliesInTheProgram, ReloadAllProductsPutsEachInItsSlot) {
  ProgramOnSim program("product 3 0 3 2000 2100 0 50 \"Ground Coffee\"\n"
                       "product 4 0 2 1900 2000 10 60 \"Beans\"\n"
                       "product 5 0 1 1800 2090 20 70 \"Tea\"\n",
                       {"--delay", "400"});
  const auto& form = program.form;
  program.Choose("muProductsReloadAll");
  const struct {
    int slot, tests;
    uint16_t o2Low, o2High, co2Low, co2High;
    const char* text;
  } want[] = {{3, 3, 2000, 2100, 0, 50, "Ground Coffee"}, {4, 2, 1900, 2000, 10, 60, "Beans"}, {5, 1, 1800, 2090, 20, 70, "Tea"}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.slot);
    TProductRecord r{};
    r.TestCount = static_cast<uint8_t>(w.tests);
    SetProductDescription(r, w.text);
    r.O2Low = w.o2Low;
    r.O2High = w.o2High;
    r.CO2Low = w.co2Low;
    r.CO2High = w.co2High;
    EXPECT_TRUE(form->ProductLoaded[w.slot]);
    EXPECT_EQ(std::memcmp(&form->Products[w.slot], &r, sizeof r), 0);
  }
}

// The program's Reload All Products and Reload Log Items at 9600 baud, the analyser held up for
// 1 s in the middle of each (it then answers every copy it was sent meanwhile): both end
// complete, every record in its place.
TEST(HeldUpInTheProgram, ReloadsEndCompleteWithEveryRecordInItsPlace) {
  SimState state = makeState(11);
  state.log.resize(240);
  ProgramOnSim program(scenarioText(state), {"--baud", "9600"});
  const auto& form = program.form;
  {
    Holds hold(*program.sim, {2500}, 1000);  // 200 products take about 8.5 s
    program.Choose("muProductsReloadAll");
  }
  int misplaced = 0;
  for (int slot = 0; slot < PRODUCT_SLOTS; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(form->ProductLoaded[slot]);
    if (std::memcmp(&form->Products[slot], &state.products[slot], sizeof(TProductRecord)) != 0) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0) << "products in another slot";
  {
    Holds hold(*program.sim, {2000}, 1000);  // 240 samples take about 6 s
    program.Choose("muLogsReload");
  }
  TListItems* items = form->lvLogs->Items;
  ASSERT_EQ(items->Count(), 240);
  misplaced = 0;
  for (int i = 0; i < 240; ++i) {
    // The newest item stands first; the flags are the program's own.
    const auto* got = static_cast<const TLogSample*>(items->GetItem(239 - i)->Data);
    if (std::memcmp(got, &state.log[size_t(i)], offsetof(TLogSample, O2Out)) != 0) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0) << "samples at another index";
}

// What a port owes is its own: an exchange on a port opened anew (as the device search opens
// them) or on another analyser's port waits for nothing, and the port that owes settles its
// debt at its own next exchange.
TEST(OwedReplies, BelongToTheirPort) {
  PortDir dir;
  std::ofstream(dir.root + "/a.txt") << "serial 111\n";
  std::ofstream(dir.root + "/b.txt") << "serial 222\n";
  SimProcess owing(dir, {"--scenario", dir.root + "/a.txt", "--delay", "700"});
  KeloSimProcess other(dir.ports(), 12, {"--scenario", dir.root + "/b.txt"});
  ASSERT_TRUE(owing.Ready() && other.Ready());
  HANDLE a = CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  DBusSerial link;
  link.Attach(a);
  const TRequest info = DeviceInfoRequest();
  const auto firstCopy = Clock::now();
  EXPECT_FALSE(link.Request(info.Payload, info.Length, info.ReplyLength));  // two copies, replies late
  EXPECT_EQ(link.OwedReplies(), 2u);
  kill(owing.pid, SIGUSR1);  // the reply under way still comes late, the next at once

  HANDLE b = CreateFileA("\\\\.\\COM12", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  link.Attach(b);
  EXPECT_EQ(link.OwedReplies(), 0u);
  const auto t0 = Clock::now();
  ASSERT_TRUE(link.Request(info.Payload, info.Length, info.ReplyLength));
  EXPECT_LT(msSince(t0), 100);
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_SERIAL_NUMBER), 222);

  link.Attach(a);
  EXPECT_EQ(link.OwedReplies(), 2u);
  ASSERT_TRUE(link.Request(info.Payload, info.Length, info.ReplyLength));
  EXPECT_GE(msSince(firstCopy), 690) << "sent before the late replies had come";
  EXPECT_EQ(GetU16(link.RxBuffer + OFS_SERIAL_NUMBER), 111);
  EXPECT_EQ(link.LastAttempts(), 1);
  EXPECT_EQ(link.OwedReplies(), 0u);
  CloseHandle(a);
  CloseHandle(b);
}

// An analyser that falls silent: the first failed exchange after a good one costs its two read
// time-outs and no more; every later one, which first waits out the replies its predecessor
// left owed, fails within 3 s; and the window thread sleeps through all of it.
TEST(SilentAnalyser, LaterExchangesFailWithin3sAsleep) {
  PortDir dir;
  SimProcess sim(dir, {"--silent-after", "1"});
  ASSERT_TRUE(sim.Ready()) << sim.ready;
  HANDLE port = CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DBusSerial link;
  link.Attach(port);
  const TRequest r = ReadProductRequest(7);
  ASSERT_TRUE(link.Request(r.Payload, r.Length, r.ReplyLength));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const double cpu0 = threadCpuMs();
    const auto t0 = Clock::now();
    EXPECT_FALSE(link.Request(r.Payload, r.Length, r.ReplyLength));
    const long ms = msSince(t0);
    std::printf("failed exchange %d: %ld ms, %.2f ms of CPU\n", i, ms, threadCpuMs() - cpu0);
    EXPECT_LT(ms, i == 0 ? 2 * 310 + 150 : 3000);
    EXPECT_LT(threadCpuMs() - cpu0, 2.0 + 0.02 * ms) << "the wait is spent asleep";
  }
  CloseHandle(port);
}

// An analyser whose device has gone (its terminal hung up) fails every write: the exchange
// makes its four tries, each failing once the frame would have crossed the line. It must cost
// no more than an analyser that is there but silent (two read time-outs), for the shortest and
// the longest frame the program sends, and the window thread must sleep through it.
TEST(GoneAnalyser, CostsNoMoreThanASilentOneAndTheThreadSleeps) {
  struct Measured {
    long ms;
    double cpuMs;
    unsigned short attempts;
  };
  auto exchange = [&](bool gone, const TRequest& r) {
    PortDir dir;
    SimProcess sim(dir, gone ? std::vector<std::string>{} : std::vector<std::string>{"--silent"});
    EXPECT_TRUE(sim.Ready()) << sim.ready;
    HANDLE port = CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    DBusSerial link;
    link.Attach(port);
    if (gone) sim.Stop();
    const double cpu0 = threadCpuMs();
    const auto start = Clock::now();
    EXPECT_FALSE(link.Request(r.Payload, r.Length, r.ReplyLength));
    Measured m{msSince(start), threadCpuMs() - cpu0, link.LastAttempts()};
    CloseHandle(port);
    return m;
  };
  const struct {
    const char* name;
    TRequest request;
  } frames[] = {{"device information, 5 bytes", DeviceInfoRequest()},
                {"write product, 39 bytes", WriteProductRequest(199, TProductRecord{})}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    const Measured silent = exchange(false, f.request);
    const Measured gone = exchange(true, f.request);
    std::printf("%s: silent %ld ms in %u attempts, gone %ld ms in %u attempts with %.2f ms of CPU\n", f.name,
                silent.ms, silent.attempts, gone.ms, gone.attempts, gone.cpuMs);
    EXPECT_EQ(silent.attempts, 2);
    EXPECT_EQ(gone.attempts, 4);
    EXPECT_LE(gone.ms, silent.ms);
    EXPECT_LT(gone.cpuMs, 2.0 + 0.02 * gone.ms) << "the wait is spent asleep";
  }
}

}  // namespace
