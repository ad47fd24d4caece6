// The simulator on its pseudo-terminal: port link, fault switches, pacing, request log and
// going away.
#include "Simulator.h"

#include "Scenario.h"

#include <gtest/gtest.h>

#include "sim_binary.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// A fixed five-byte request; across these tests its reply is 12 bytes, and the request log records
// it with exactly these bytes.
const Bytes kInfo{0x02, 0x26, 0xB3, 0x4B, 0x03};

// Reads what comes within `ms` of quiet.
Bytes readFor(int fd, int ms) {
  // Collects bytes until ms pass with nothing to read, or until a read fails or hits end of file;
  // each arrival restarts the wait, so the total time can exceed ms.
  Bytes got;
  uint8_t buf[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

// dir is declared before simulator because the simulator's initializer calls prepare, which writes
// dir; members are built in declaration order.
struct SimRun {
  std::string dir;
  sim::TSimulator simulator;
  int fd = -1;
  // A failed Open is recorded as a test failure but construction goes on, leaving fd at -1, which
  // tests check with ASSERT_GE.
  SimRun(sim::TSimOptions options, const std::string& root) : simulator(sim::GenerateState(1, 10, 10), prepare(options, root)) {
    std::string error;
    if (!simulator.Open(error)) ADD_FAILURE() << error;
    // Opens the COM5 link the simulator made. Non-blocking so readFor never stalls in read;
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    fd = open((dir + "/com5").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    simulator.Start();
  }
  // The simulator stops before the test closes its end of the port.
  ~SimRun() {
    simulator.Stop();
    if (fd >= 0) close(fd);
  }
  sim::TSimOptions prepare(sim::TSimOptions o, const std::string& root) {
    dir = root + "/ports";
    o.PortDirectory = dir;
    o.ComNumber = 5;
    return o;
  }
  // The write result is ignored; the reply is whatever arrives before quietMs of silence, 60 ms by
  // default.
  Bytes ask(const Bytes& request, int quietMs = 60) {
    (void)!write(fd, request.data(), request.size());
    return readFor(fd, quietMs);
  }
};

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sim_test.XXXXXX";
    root = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

// Gives an empty string when the entry is missing or is not a link, instead of throwing.
std::string linkTarget(const std::string& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// A second simulator asked for a COM number that a running one serves refuses, and leaves the
// link and the first simulator as they were.
TEST_F(SimulatorTest, ASecondSimulatorLeavesARunningOnesLinkAlone) {
  SimRun first({}, root);
  const std::string link = first.dir + "/com5";
  ASSERT_EQ(linkTarget(link), first.simulator.DevicePath());
  {
    sim::TSimOptions o;
    o.PortDirectory = first.dir;
    o.ComNumber = 5;
    sim::TSimulator second(sim::GenerateState(2, 1, 1), o);
    std::string error;
    EXPECT_FALSE(second.Open(error));
    EXPECT_EQ(error, "COM5 is already served by another kelo-sim (" + link + "); not taking it over");
    // An empty link path shows that the second simulator never took over a link.
    EXPECT_TRUE(second.LinkPath().empty());
  }
  EXPECT_EQ(linkTarget(link), first.simulator.DevicePath());
  // The first simulator still answers on its port.
  EXPECT_EQ(first.ask(kInfo).size(), 12u);
}

// An entry the simulator did not make (a user's link to a device, a plain file) is refused
// and left as it is; nothing of the simulator's stays behind.
TEST_F(SimulatorTest, AnEntryItDidNotMakeIsNotReplaced) {
  const std::string dir = root + "/ports";
  fs::create_directories(dir);
  const struct {
    const char* name;
    bool symlink;
    std::string message;
  } cases[] = {{"link to a device", true, dir + "/com5 exists (a link to /dev/ttyS4); kelo-sim replaces only a link that a simulator left behind"},
               {"plain file", false, dir + "/com5 exists and is not a link; kelo-sim replaces only a link that a simulator left behind"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case left at com5.
    fs::remove(dir + "/com5");
    if (c.symlink) fs::create_symlink("/dev/ttyS4", dir + "/com5");
    else std::ofstream(dir + "/com5") << "mine";
    sim::TSimOptions o;
    o.PortDirectory = dir;
    o.ComNumber = 5;
    sim::TSimulator simulator(sim::GenerateState(2, 1, 1), o);
    std::string error;
    EXPECT_FALSE(simulator.Open(error));
    EXPECT_EQ(error, c.message);
    if (c.symlink) EXPECT_EQ(linkTarget(dir + "/com5"), "/dev/ttyS4");
    else EXPECT_TRUE(fs::is_regular_file(dir + "/com5"));
    // Only the user's entry remains in the directory, so the refused simulator created nothing
    // there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

// The link of a simulator that was killed (and so could not remove it) is taken over.
TEST_F(SimulatorTest, TheLinkOfAKilledSimulatorIsTakenOver) {
  // Runs the real simulator binary in a child whose stdout goes to a pipe, and waits for its ready
  // line so that the link exists before the kill.
  const std::string sim = KeloSimBinary();
  ASSERT_TRUE(fs::exists(sim)) << sim;
  const char* binary = sim.c_str();
  const std::string dir = root + "/ports";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(binary, binary, "--ports", dir.c_str(), "--com", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string ready;
  // Reads one character at a time up to the first newline, so nothing after the ready line is
  // consumed.
  for (char c; read(out[0], &c, 1) == 1 && c != '\n';) ready += c;
  close(out[0]);
  ASSERT_EQ(ready.rfind("kelo-sim ready: ", 0), 0u) << ready;
  const std::string killedDevice = linkTarget(dir + "/com5");
  // SIGKILL gives the simulator no chance to clean up, so its link stays, pointing at a device
  // that is gone.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_EQ(linkTarget(dir + "/com5"), killedDevice);  // left behind

  SimRun next({}, root);
  // The new simulator on the same directory and COM number repoints the link at its own device.
  EXPECT_EQ(linkTarget(dir + "/com5"), next.simulator.DevicePath());
  EXPECT_EQ(next.ask(kInfo).size(), 12u);
}

TEST_F(SimulatorTest, FaultSwitchesShapeTheReply) {
  struct Case {
    const char* name;
    sim::TSimOptions options;
    std::function<void(const Bytes&)> check;
  };
  // A good reply to kInfo is 12 bytes, with STX and ETX at the ends and a CRC remainder of zero
  // over the 10 bytes between them.
  auto good = [](const Bytes& r) {
    return r.size() == 12 && r[0] == STX && r[11] == ETX && Crc16(r.data() + 1, 10) == 0;
  };
  // One option set per switch, each with all other options at their defaults.
  sim::TSimOptions silent, echo, noise, badCrc, drop;
  silent.SilentAfter = 0;
  echo.Echo = true;
  noise.Noise = 5;
  badCrc.BadCrcEvery = 1;
  drop.DropEvery = 1;
  const Case cases[] = {
      {"plain", {}, [&](const Bytes& r) { EXPECT_TRUE(good(r)); }},
      {"silent", silent, [](const Bytes& r) { EXPECT_TRUE(r.empty()); }},
      {"echo", echo, [](const Bytes& r) { EXPECT_EQ(r, kInfo); }},
      {"noise", noise, [&](const Bytes& r) {
         ASSERT_EQ(r.size(), 17u);
         EXPECT_TRUE(good(Bytes(r.begin() + 5, r.end())));
         // Noise puts 5 bytes before an intact reply (5 + 12 = 17), and none of them is ACK.
         for (int i = 0; i < 5; ++i) EXPECT_NE(r[size_t(i)], ACK);
       }},
      {"bad crc", badCrc, [](const Bytes& r) {
         ASSERT_EQ(r.size(), 12u);
         EXPECT_NE(Crc16(r.data() + 1, 10), 0);
       }},
      {"drop", drop, [](const Bytes& r) { EXPECT_EQ(r.size(), 11u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimRun run(c.options, root);
    ASSERT_GE(run.fd, 0);
    c.check(run.ask(kInfo));
    // Of these cases, only Echo leaves the request count at 0, since the request comes back
    // instead of being taken.
    EXPECT_EQ(run.simulator.RequestsTaken(), c.options.Echo ? 0 : 1);
  }
}

TEST_F(SimulatorTest, SilentAfterRepliesAnswersThenTakesRequestsOnly) {
  sim::TSimOptions o;
  // One reply is sent; after that, requests are still taken but get no answer.
  o.SilentAfter = 1;
  SimRun run(o, root);
  ASSERT_GE(run.fd, 0);
  EXPECT_EQ(run.ask(kInfo).size(), 12u);
  EXPECT_TRUE(run.ask(kInfo).empty());
  EXPECT_EQ(run.simulator.RequestsTaken(), 2);
  EXPECT_EQ(run.simulator.RepliesSent(), 1);
}

TEST_F(SimulatorTest, DelayAndPacingTakeTheirTime) {
  struct Case {
    const char* name;
    int delay, baud;
    long atLeastMs;
  } cases[] = {
      {"delay", 120, 0, 120},
      {"9600 baud", 0, 9600, 17},  // (5 + 12 bytes) x 10 bits at 9600 baud = 17.7 ms
      {"1200 baud", 0, 1200, 140},
  };
  for (const auto& c : cases) {
    sim::TSimOptions o;
    o.DelayMs = c.delay;
    o.Baud = c.baud;
    SimRun run(o, root);
    const auto start = Clock::now();
    (void)!write(run.fd, kInfo.data(), kInfo.size());
    Bytes got;
    // Reads in 5 ms slices until all 12 bytes are in or 2 seconds have passed.
    while (got.size() < 12 && Clock::now() - start < std::chrono::seconds(2)) {
      Bytes part = readFor(run.fd, 5);
      got.insert(got.end(), part.begin(), part.end());
    }
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    EXPECT_EQ(got.size(), 12u) << c.name;
    EXPECT_GE(ms, c.atLeastMs) << c.name;
    // The elapsed time must fall within 300 ms above the expected minimum.
    EXPECT_LT(ms, c.atLeastMs + 300) << c.name;
  }
}

// A lost request is not answered and leaves the analyser as it was: the bare ACK after it
// still continues the run of records from before it.
TEST_F(SimulatorTest, EveryKthRequestIsLostOnTheLine) {
  sim::TSimOptions o;
  // Every second request is lost: here the 2nd and the 4th.
  o.LoseEvery = 2;
  SimRun run(o, root);
  ASSERT_GE(run.fd, 0);
  const Bytes product3{0x02, 0x22, 0x03, 0x00, 0xD8, 0xA5, 0x03};
  const Bytes product7{0x02, 0x22, 0x07, 0x00, 0xB8, 0xC2, 0x03};
  EXPECT_EQ(run.ask(product3).size(), 39u);  // 1st
  EXPECT_TRUE(run.ask(product7).empty());    // 2nd: lost
  const Bytes next = run.ask({ACK});         // 3rd
  ASSERT_EQ(next.size(), 39u);
  EXPECT_EQ(next[2], 4) << "the record after slot 3, not after slot 7";
  EXPECT_TRUE(run.ask(kInfo).empty());       // 4th: lost
  // Lost requests still count as taken; only the 1st and 3rd got replies.
  EXPECT_EQ(run.simulator.RequestsTaken(), 4);
  EXPECT_EQ(run.simulator.RepliesSent(), 2);
}

// SIGUSR1 turns the reply delay off and on again, so a test can make a slow link quick.
TEST_F(SimulatorTest, TheReplyDelayCanBeTurnedOffAndOnAgain) {
  sim::TSimOptions o;
  o.DelayMs = 250;
  SimRun run(o, root);
  ASSERT_GE(run.fd, 0);
  // ask always waits 400 ms of silence after the last byte, so subtracting 400 leaves roughly the
  // wait until the reply: at least 240 with the 250 ms delay, under 150 without it.
  auto timed = [&] {
    const auto start = Clock::now();
    const Bytes r = run.ask(kInfo, 400);
    EXPECT_EQ(r.size(), 12u);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() - 400;
  };
  EXPECT_GE(timed(), 240);
  run.simulator.ToggleDelay();
  EXPECT_LT(timed(), 150);
  run.simulator.ToggleDelay();
  EXPECT_GE(timed(), 240);
}

TEST_F(SimulatorTest, LogsRequestsAndGoesAwayAfterItsLastReply) {
  sim::TSimOptions o;
  // StopAfter counts replies, not requests: three requests go out, but the bare ACK gets no
  // answer, so the product record is the second reply and the last.
  o.StopAfter = 2;
  o.RequestLog = root + "/requests.log";
  SimRun run(o, root);
  EXPECT_EQ(run.ask(kInfo).size(), 12u);
  EXPECT_EQ(run.ask({ACK}).size(), 0u);  // no record read yet: no answer
  EXPECT_EQ(run.ask({0x02, 0x22, 0x05, 0x00, 0x08, 0xF1, 0x03}).size(), 39u);
  // Gone: the terminal hangs up and the port link is removed.
  pollfd p{run.fd, POLLIN, 0};
  // The hang-up shows as POLLHUP once the simulator closes its side of the terminal.
  EXPECT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  // symlink_status is used so that a dangling link would still count as present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(run.dir + "/com5")));
  std::ifstream log(o.RequestLog);
  std::vector<std::string> lines;
  // The part of each line before the first space is dropped, leaving the request bytes in hex; the
  // bare ACK is logged too, as "06".
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(lines, (std::vector<std::string>{"02 26 B3 4B 03", "06", "02 22 05 00 08 F1 03"}));
}

}  // namespace
