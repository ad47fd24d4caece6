// The simulated analyser on a pseudo-terminal: the line side (pacing, reply delay, faults,
// request log) around a TAnalyser. Runs on the calling thread (Run) or its own (Start).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Analyser.h"

namespace sim {

struct TSimOptions {
  std::string PortDirectory;   // where to link the terminal as comN (empty: no link)
  int ComNumber = 0;           // N of comN (1-255)
  long SilentAfter = -1;       // after this many replies, take requests and answer nothing
                               // (0: silent from the start; -1: never)
  bool Echo = false;           // send every received byte straight back, answer nothing
  int Noise = 0;               // random bytes (never ACK) before each reply
  int BadCrcEvery = 0;         // every k-th framed reply carries a wrong CRC
  int DropEvery = 0;           // every k-th reply loses one byte
  int DelayMs = 0;             // wait before each reply (while the delay is on)
  int LoseEvery = 0;           // every k-th complete request is lost on the line
  int Baud = 0;                // pace both directions at 10 bits a byte (0: unpaced)
  long StopAfter = -1;         // go away (close the terminal) after this many replies
  std::string RequestLog;      // file that gets one line per request ("-": standard output)
  uint32_t Seed = 1;           // for noise and dropped-byte positions
};

class TSimulator {
 public:
  TSimulator(TAnalyserState State, TSimOptions Options);
  ~TSimulator();
  TSimulator(const TSimulator&) = delete;
  TSimulator& operator=(const TSimulator&) = delete;

  // Opens the pseudo-terminal (raw), links it into the port directory and starts the clock.
  bool Open(std::string& Error);
  // The terminal device the program opens, and the port-directory link (empty without one).
  const std::string& DevicePath() const { return FDevicePath; }
  const std::string& LinkPath() const { return FLinkPath; }

  // Serves the line until Stop() or until it goes away after StopAfter replies.
  void Run();
  // Run() on a thread of its own, and its end.
  void Start();
  void Stop();

  // A copy of the analyser's state now (safe while running).
  TAnalyserState Snapshot();
  long RepliesSent() const { return FReplies.load(); }
  long RequestsTaken() const { return FRequests.load(); }
  // Turns the reply delay off, or on again (safe from a signal handler).
  void ToggleDelay() { FDelayOn = !FDelayOn.load(); }

 private:
  // Puts bytes on the line; when paced, the first byte starts at Start (monotonic seconds) or
  // when the line is free, whichever is later.
  void Send(const std::vector<uint8_t>& Bytes, double Start);
  // Links the terminal into the port directory as comN, under the lock that keeps comN this
  // simulator's alone.
  bool Link(std::string& Error);
  void Close();
  double Now() const;

  TAnalyser FAnalyser;
  std::mutex FLock;            // guards FAnalyser
  TSimOptions FOptions;
  int FMaster = -1;
  int FSlave = -1;
  int FWake[2] = {-1, -1};
  std::string FDevicePath;
  std::string FLinkPath;
  std::string FLockPath;       // the lock file held while the link is this simulator's
  int FLinkLock = -1;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<long> FReplies{0};
  std::atomic<long> FRequests{0};
  std::atomic<bool> FDelayOn{true};
  long FFramed = 0;
  uint32_t FRandom;
  double FLineFree = 0;        // when the line towards the program is free again (paced)
  double FInputEnd = 0;        // when the last received byte has fully arrived (paced)
  FILE* FLog = nullptr;
};

// Local date-time now as seconds since the analyser time base.
uint32_t LocalClockNow();

}  // namespace sim
