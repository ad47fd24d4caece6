// The serial link to the analyser: frames requests, sends them on the attached COM port, reads
// the reply byte by byte, finds and checks the reply frame and retries a bounded number of times.
#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <vector>

#include "Records.h"
#include "SysUtils.hpp"

class DBusSerial {
 public:
  HANDLE Port;                      // the attached port; 0 when none
  unsigned char RxBuffer[900];      // the reply, from its first byte, after a successful exchange
  unsigned char TxBuffer[900];      // the frame being sent (or the one bare byte)

  DBusSerial();

  // Stores the handle, zeroes both buffers and sets the port's time-outs and the line to
  // "9600,N,8,1" without flow control; false when a step fails (the handle stays stored).
  bool Attach(HANDLE APort);
  // Forgets the port; closes nothing.
  void Detach();
  // Sends STX, payload, Crc16 of the payload (low byte first), ETX and reads a reply of
  // RxLength bytes (1 = the bare ACK).
  bool Request(const unsigned char* Payload, unsigned short Length, unsigned short RxLength);
  // Sends one bare byte and reads a reply of RxLength bytes, with the usual retries.
  bool SendByte(unsigned char Byte, unsigned short RxLength);
  // Sends the first TxLength bytes of TxBuffer and reads the reply (up to six attempts). The
  // replies still owed on the port to copies of earlier frames are read and thrown away before
  // the frame goes out, so that no exchange takes another's reply for its own.
  bool Exchange(unsigned short TxLength, unsigned short RxLength);

  // Sends the bare ACK that asks for the record after the one just read, in one attempt only
  // (a resent ACK would be taken as a request for the record after that), which waits two read
  // time-outs for the first byte of its reply.
  bool SendNextRecordAck(unsigned short RxLength);
  // Counts every exchange made and every Attach and Detach: a reader of consecutive records
  // compares it to know that nothing else has talked to the analyser in between.
  unsigned long ExchangeCount() const { return FExchangeCount; }
  // The number of times the last exchange sent its frame.
  unsigned short LastAttempts() const { return FLastAttempts; }
  // The replies the attached port still owes to copies sent by earlier exchanges.
  unsigned OwedReplies() const;

  // The latest a reply may begin after the analyser could start on it (its copy had crossed
  // the line, or the reply before it had ended). A reply owed for longer is taken as never to
  // come; one that comes later still could be taken by another exchange.
  static constexpr std::chrono::milliseconds LatestReply{2000};

  // Work to do while a reply crosses the line: the next exchange runs it once, as soon as its
  // frame has gone out, and clears it. The work must neither exchange nor let the message loop
  // run. An exchange that sends nothing leaves it waiting for the next one.
  std::function<void()> WhileReplying;

 private:
  bool Run(unsigned short TxLength, unsigned short RxLength, bool SingleAttempt);
  // Replies a port owes to copies of one exchange's frame that drew none.
  struct TOwed {
    HANDLE Port;
    unsigned Count;
    unsigned short RxLength;
    std::chrono::steady_clock::duration Quiet;           // after which no owed reply can begin
    std::chrono::steady_clock::time_point LastActivity;  // the last copy sent or byte received
  };
  // Reads and throws away what the attached port owes, until it has all come or can no longer
  // come; the port then owes nothing.
  void SettleOwedReplies();
  std::vector<TOwed> FOwed;
  unsigned long FExchangeCount;
  unsigned short FLastAttempts;
};

// What a run of consecutive record reads asks for.
enum TRecordKind { rkProduct, rkSample };

// Reads numbered records (product slots or log samples) one after another and asks for the
// record that follows the last one read with the bare ACK only when that is safe: the last
// exchange on the link was this reader's successful read, in one attempt, of the record just
// before. Otherwise (first record, a gap, any other exchange in between, a failed or retried
// read) it sends the full request, which keeps the link's normal retries. One reader per run.
class TRecordReader {
 public:
  TRecordReader(DBusSerial& Link, TRecordKind Kind);
  // Reads record Index; on success the record lies at Link.RxBuffer + OFS_RECORD.
  bool Read(unsigned short Index);
  // Whether Read(Index) would send the bare ACK now.
  bool WillSendAck(unsigned short Index) const;
  unsigned short ReplyLength() const;

 private:
  DBusSerial& FLink;
  TRecordKind FKind;
  bool FHaveLast = false;
  unsigned short FLast = 0;
  unsigned long FStamp = 0;
};

// The analyser time base, 1 January 2004 00:00 in the PC's local time, as date-times.
// A sample time or the clock (seconds since the base) as a local date-time.
TDateTime AnalyserTimeToDateTime(unsigned long Seconds);
// A calibration day (days since the base) as a local date.
TDateTime AnalyserDayToDate(unsigned short Day);
// The clock value to send for a local date-time: seconds since the base, truncated.
unsigned long DateTimeToAnalyserTime(const TDateTime& DateTime);
