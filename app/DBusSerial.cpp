#include "DBusSerial.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <utility>

#include "Screen.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kBufferSize = 900;

// The time Length bytes take on the line at the port's speed, 10 bits a byte.
Clock::duration WireTime(HANDLE Port, unsigned Length) {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  const unsigned baud = GetCommState(Port, &dcb) && dcb.BaudRate ? dcb.BaudRate : 9600;
  return std::chrono::microseconds(Length * 10ull * 1000000ull / baud);
}

// Whether the byte just added at Bytes[Count - 1] ends a whole reply of RxLength bytes: the ACK
// when that is the reply, else an ETX closing a window whose middle bytes check to 0.
bool EndsReply(const unsigned char* Bytes, unsigned Count, unsigned short RxLength) {
  const unsigned char last = Bytes[Count - 1];
  if (RxLength == 1) return last == ACK;
  return RxLength > 2 && last == ETX && Count >= RxLength &&
         Crc16(Bytes + Count - RxLength + 1, static_cast<uint16_t>(RxLength - 2)) == 0;
}

// What the bytes one attempt received, from Start up to End, say of the replies to the frame's
// copies: an ACK is a reply when that is the reply; otherwise a run as long as a reply short of
// one byte is one, whole or spoilt (a dropped byte, a wrong CRC), whatever noise stands around
// it, judged by its length alone. Fewer bytes are noise or the head of a reply whose end comes
// later, and prove nothing.
unsigned RepliesAmong(const unsigned char* Bytes, unsigned Start, unsigned End, unsigned short RxLength) {
  if (End <= Start) return 0;
  if (RxLength == 1) return static_cast<unsigned>(std::count(Bytes + Start, Bytes + End, ACK));
  return End - Start + 1u >= RxLength ? 1u : 0u;
}

}  // namespace

DBusSerial::DBusSerial() : Port(nullptr), FExchangeCount(0), FLastAttempts(0) {
  std::memset(RxBuffer, 0, sizeof RxBuffer);
  std::memset(TxBuffer, 0, sizeof TxBuffer);
}

bool DBusSerial::Attach(HANDLE APort) {
  Port = APort;
  ++FExchangeCount;
  std::memset(RxBuffer, 0, sizeof RxBuffer);
  std::memset(TxBuffer, 0, sizeof TxBuffer);
  // Every read asks for one byte: a byte that does not come within 10 x 1 + 300 ms ends it.
  COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = 150;
  timeouts.ReadTotalTimeoutMultiplier = 10;
  timeouts.ReadTotalTimeoutConstant = 300;
  timeouts.WriteTotalTimeoutMultiplier = 20;
  timeouts.WriteTotalTimeoutConstant = 150;
  if (!SetCommTimeouts(Port, &timeouts)) return false;
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(Port, &dcb)) return false;
  BuildCommDCBA("9600,N,8,1", &dcb);  // its result does not matter: the state is applied anyway
  dcb.fOutX = 0;
  dcb.fInX = 0;
  return SetCommState(Port, &dcb) != 0;
}

void DBusSerial::Detach() {
  Port = nullptr;
  ++FExchangeCount;
}

bool DBusSerial::Request(const unsigned char* Payload, unsigned short Length, unsigned short RxLength) {
  if (Length > kBufferSize - 4) return false;
  TxBuffer[0] = STX;
  std::memcpy(TxBuffer + 1, Payload, Length);
  const uint16_t crc = Crc16(Payload, Length);
  TxBuffer[Length + 1] = static_cast<unsigned char>(crc & 0xFF);
  TxBuffer[Length + 2] = static_cast<unsigned char>(crc >> 8);
  TxBuffer[Length + 3] = ETX;
  return Exchange(static_cast<unsigned short>(Length + 4), RxLength);
}

bool DBusSerial::SendByte(unsigned char Byte, unsigned short RxLength) {
  TxBuffer[0] = Byte;
  return Exchange(1, RxLength);
}

bool DBusSerial::SendNextRecordAck(unsigned short RxLength) {
  TxBuffer[0] = ACK;
  return Run(1, RxLength, true);
}

bool DBusSerial::Exchange(unsigned short TxLength, unsigned short RxLength) {
  return Run(TxLength, RxLength, false);
}

unsigned DBusSerial::OwedReplies() const {
  for (const TOwed& o : FOwed)
    if (o.Port == Port) return o.Count;
  return 0;
}

// An analyser answers every copy of a frame that it takes, in the order taken, each reply
// beginning at most LatestReply after it could start on it. A reply is owed for each copy that
// drew none; left on the line, it would be taken by the next exchange for its own whenever the
// lengths agree, and nothing in it says which request it answers. So before a frame goes out,
// what the port owes is read here and thrown away (into a buffer of its own) until it has all
// come, or until the line has been quiet so long since the last copy or byte that none of it
// can begin any more. Either way the port owes nothing afterwards: a copy the analyser never
// took costs this one wait. Another port's debt is its own; a port opened anew owes nothing.
// Every wait sleeps in the port's read, which returns as soon as a byte is there.
void DBusSerial::SettleOwedReplies() {
  const auto now = Clock::now();
  TOwed owed{};
  bool found = false;
  for (auto it = FOwed.begin(); it != FOwed.end();) {
    if (it->Port == Port) {
      owed = *it;
      found = true;
      it = FOwed.erase(it);
    } else if (now >= it->LastActivity + it->Quiet) {
      it = FOwed.erase(it);  // all of it has come by now, or never will: the purge takes it
    } else {
      ++it;
    }
  }
  COMMTIMEOUTS saved;
  if (!found || !GetCommTimeouts(Port, &saved)) return;
  // However the bytes trickle in, the waiting ends: one quiet spell for each reply owed and one
  // more.
  const auto end = owed.LastActivity + (owed.Count + 1) * owed.Quiet;
  unsigned char held[kBufferSize];
  unsigned count = 0;
  unsigned char chunk[64];
  while (owed.Count > 0) {
    const auto deadline = std::min(owed.LastActivity + owed.Quiet, end);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // Wait up to `left` for the first byte, then return with what is queued.
    COMMTIMEOUTS wait{MAXDWORD, MAXDWORD, static_cast<DWORD>(left), saved.WriteTotalTimeoutMultiplier,
                      saved.WriteTotalTimeoutConstant};
    SetCommTimeouts(Port, &wait);
    DWORD got = 0;
    if (!ReadFile(Port, chunk, sizeof chunk, &got, nullptr)) break;  // the device has gone
    if (got > 0) owed.LastActivity = Clock::now();
    for (DWORD i = 0; i < got && owed.Count > 0; ++i) {
      // Keep what could still be the start of a reply when the buffer is full.
      if (count == kBufferSize) {
        std::memmove(held, held + count - (owed.RxLength - 1u), owed.RxLength - 1u);
        count = owed.RxLength - 1u;
      }
      held[count++] = chunk[i];
      if (EndsReply(held, count, owed.RxLength)) {
        --owed.Count;
        count = 0;
      }
    }
  }
  SetCommTimeouts(Port, &saved);
}

// One exchange: up to six attempts (at most four counted tries and two silent attempts, and
// one attempt ended by an unexpected first ACK). Bytes received are kept across attempts, so
// a reply that trails noise or an earlier partial reply is still found: each ETX at a position
// that can end a reply closes a window of RxLength bytes, taken backwards, accepted when the
// CRC over all but its first and last byte checks to 0. Every reply owed from earlier
// exchanges on the port has been settled before the first copy goes out, so whatever reply is
// found answers one of this exchange's copies. Each copy that drew no reply (no byte, only
// noise, an unexpected first ACK) leaves one owed, for the next exchange on the port to settle.
// The bare next-record ACK goes out once only; it waits the two silences of an exchange for the
// first byte of its reply instead, so a late reply is taken by the request it answers.
bool DBusSerial::Run(unsigned short TxLength, unsigned short RxLength, bool SingleAttempt) {
  FLastAttempts = 0;
  if (Port == nullptr || Port == INVALID_HANDLE_VALUE) return false;
  if (TxLength > kBufferSize) TxLength = kBufferSize;
  ++FExchangeCount;
  Screen->Cursor = crHourGlass;
  SettleOwedReplies();
  // Bytes still queued from an earlier exchange (noise, a reply that came after its time-out
  // and was no longer owed) would be taken for this exchange's reply.
  PurgeComm(Port, PURGE_RXCLEAR);

  unsigned short tries = 0;
  unsigned short silences = 0;
  unsigned received = 0;
  bool success = false;
  bool full = false;
  unsigned copies = 0;               // copies of the frame sent whole
  unsigned answered = 0;             // replies seen to them, whole or spoilt
  unsigned taken = 0;                // where the reply taken began among the bytes received
  Clock::time_point lastActivity{};  // the last copy sent or byte received
  // Where the bytes of each attempt that took no reply lie among the bytes received.
  struct TBurst {
    unsigned Start, End;
  } bursts[8];
  unsigned burstCount = 0;
  do {
    ++FLastAttempts;
    DWORD written = 0;
    WriteFile(Port, TxBuffer, TxLength, &written, nullptr);
    if (written < TxLength) {
      DWORD errors = 0;
      COMSTAT status;
      ClearCommError(Port, &errors, &status);
      ++tries;
    } else {
      ++copies;
      lastActivity = Clock::now();
      const unsigned attemptStart = received;
      if (WhileReplying) std::exchange(WhileReplying, nullptr)();
      for (;;) {
        DWORD got = 0;
        ReadFile(Port, RxBuffer + received, 1, &got, nullptr);
        if (got == 0) {
          if (received == 0) {
            ++silences;
            if (SingleAttempt && silences < 2) continue;  // the same copy, a second time-out
          } else {
            ++tries;
          }
          break;
        }
        lastActivity = Clock::now();
        const unsigned char byte = RxBuffer[received];
        const unsigned position = received;
        ++received;
        if (position == 0 && byte == ACK) {
          success = RxLength == 1;
          break;  // when a frame is expected, not this copy's reply: that is still to come
        }
        if (RxLength > 1 && EndsReply(RxBuffer, received, RxLength)) {
          taken = received - RxLength;
          std::memmove(RxBuffer, RxBuffer + taken, RxLength);  // the two may overlap
          success = true;
          break;
        }
        if (received >= kBufferSize) {
          full = true;
          break;
        }
      }
      if (!success && burstCount < std::size(bursts))
        bursts[burstCount++] = {attemptStart, received};
    }
  } while (!success && !full && !SingleAttempt && tries < 4 && silences < 2);

  // Bytes that became the head of the reply taken belong to that reply. A reply taken only
  // ever moved a framed reply over the bytes before it, which count by their length alone; an
  // ACK taken is the exchange's first byte, with no bytes before it.
  if (success) ++answered;
  for (unsigned i = 0; i < burstCount; ++i) {
    const unsigned end = success ? std::min(bursts[i].End, taken) : bursts[i].End;
    answered += RepliesAmong(RxBuffer, bursts[i].Start, end, RxLength);
  }
  if (copies > answered) {
    const auto quiet = std::chrono::duration_cast<Clock::duration>(LatestReply) +
                       WireTime(Port, unsigned(TxLength) + RxLength) + std::chrono::milliseconds(50);
    FOwed.push_back({Port, copies - answered, RxLength, quiet, lastActivity});
  }

  // A port that echoes what it is sent must not pass for an analyser.
  if (std::memcmp(RxBuffer, TxBuffer, received) == 0) success = false;
  Screen->Cursor = crDefault;
  return success;
}

TRecordReader::TRecordReader(DBusSerial& Link, TRecordKind Kind) : FLink(Link), FKind(Kind) {}

unsigned short TRecordReader::ReplyLength() const {
  return FKind == rkProduct ? REPLY_READ_PRODUCT : REPLY_READ_SAMPLE;
}

bool TRecordReader::WillSendAck(unsigned short Index) const {
  return FHaveLast && Index > 0 && FLast == Index - 1 && FLink.ExchangeCount() == FStamp;
}

bool TRecordReader::Read(unsigned short Index) {
  bool ok;
  if (WillSendAck(Index)) {
    ok = FLink.SendNextRecordAck(ReplyLength());
  } else {
    TRequest r = FKind == rkProduct ? ReadProductRequest(static_cast<uint8_t>(Index)) : ReadSampleRequest(Index);
    ok = FLink.Request(r.Payload, r.Length, r.ReplyLength);
  }
  // Only a read answered to its first frame leaves the analyser with no second answer under
  // way, so only then may the next record be asked for with the bare ACK.
  FHaveLast = ok && FLink.LastAttempts() == 1;
  FLast = Index;
  FStamp = FLink.ExchangeCount();
  return ok;
}

TDateTime AnalyserTimeToDateTime(unsigned long Seconds) {
  return TDateTime(AnalyserSecondsToDays(static_cast<uint32_t>(Seconds)));
}

TDateTime AnalyserDayToDate(unsigned short Day) { return TDateTime(AnalyserDayToDays(Day)); }

unsigned long DateTimeToAnalyserTime(const TDateTime& DateTime) { return DaysToAnalyserSeconds(DateTime.Val); }
