// The simulated analyser: its state and its answers to the request protocol, apart from the
// line (pseudo-terminal, pacing, faults), which Simulator handles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Records.h"

namespace sim {

struct TLiveReading {
  float O2;
  float CO2;
};

// Everything the analyser knows. A slot is skipped when its record's Skipped byte is not 0:
// the skip map is made from the records, so the two never disagree.
struct TAnalyserState {
  uint8_t Model = MODEL_KELO;
  uint16_t SerialNumber = 1000;
  uint8_t VersionMajor = 2;
  uint8_t VersionMinor = 5;
  uint16_t CalibrationDay = 0;
  bool ClockGiven = false;        // false: the clock starts at the PC's local time
  uint32_t Clock = 0;             // seconds since the time base when the simulator starts
  TProductRecord Products[PRODUCT_SLOTS] = {};
  std::vector<TLogSample> Log;
  std::vector<TLiveReading> Live;  // answers of CMD_REALTIME, in turn, over and over
};

// A complete request taken from the line, and the reply it got (empty: no answer).
struct TExchangeRecord {
  std::vector<uint8_t> Request;
  std::vector<uint8_t> Reply;
};

class TAnalyser {
 public:
  explicit TAnalyser(TAnalyserState State);

  // Takes bytes from the line at time Now (seconds, any monotonic origin). Each complete
  // request is answered; the answers are appended to Replies, one vector per answered request,
  // in order. Bytes that form no request are dropped; any byte sequence is safe.
  void Receive(const uint8_t* Data, size_t Count, double Now, std::vector<std::vector<uint8_t>>& Replies,
               std::vector<TExchangeRecord>* Log = nullptr);

  const TAnalyserState& State() const { return FState; }
  TAnalyserState& State() { return FState; }
  // The clock at time Now (it runs from the moment the simulator started).
  uint32_t ClockAt(double Now) const;
  // Starts the clock at the state's Clock value at time Now.
  void StartClock(double Now);

  // A partial frame older than this is dropped when the next byte comes.
  static constexpr double kFrameGap = 0.25;
  // A line fault: every K-th complete request (a frame that checks, or the bare ACK) is lost
  // before the analyser takes it, so it goes unanswered and changes nothing (0: none is lost).
  // It is logged all the same, with no reply.
  int LoseEvery = 0;

 private:
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& Request, double Now);
  // Counts a complete request; true when the line lost it.
  bool Lost();
  std::vector<uint8_t> ProductReply(int Slot);
  std::vector<uint8_t> SampleReply(int Index);

  TAnalyserState FState;
  std::vector<uint8_t> FFrame;     // the request being received
  double FLastByte = 0;
  // What the bare ACK continues: the last record sent, if the last request read one.
  enum { lastNone, lastProduct, lastSample } FLastKind = lastNone;
  int FLastIndex = 0;
  size_t FLiveNext = 0;
  long FComplete = 0;              // complete requests taken from the line
  double FClockSetAt = 0;
  uint32_t FClockValue = 0;
  bool FClockStarted = false;
};

// Frames a reply: STX, Code, the fields, CRC-16 of code and fields (low byte first), ETX.
std::vector<uint8_t> MakeReply(uint8_t Code, const uint8_t* Fields, size_t Count);

}  // namespace sim
