#include "DBusSerial.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "Screen.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kBufferSize = 900;

// The time a reply of Length bytes takes on the line at the port's speed, 10 bits a byte.
Clock::duration WireTime(HANDLE Port, unsigned Length) {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  const unsigned baud = GetCommState(Port, &dcb) && dcb.BaudRate ? dcb.BaudRate : 9600;
  return std::chrono::microseconds(Length * 10ull * 1000000ull / baud);
}

// An analyser answers every copy of a frame it takes, one after the other, so an exchange that
// sent its frame again after a copy went unanswered leaves that many replies on their way when
// it succeeds: each can begin up to two read time-outs after the analyser could start on it
// (when the last copy had gone out or the reply before it had come). Left on the line, the next
// exchange of the same reply length would take such a reply for its own, and every record
// after it would land one place late. They are read here and thrown away (into a buffer of
// their own: the reply taken stays at the start of RxBuffer) until they have all come, a reply
// being found as the exchange finds one (an ACK when that is the reply), or until the line has
// been quiet for two read time-outs plus a reply's wire time since the last copy or byte.
// Every wait sleeps in the port's read, which is asked to return as soon as a byte is there.
void DiscardLateReplies(HANDLE Port, unsigned Owed, unsigned short RxLength, Clock::time_point LastActivity) {
  COMMTIMEOUTS saved;
  if (Owed == 0 || RxLength == 0 || RxLength > kBufferSize || !GetCommTimeouts(Port, &saved)) return;
  const auto readTimeOut =
      std::chrono::milliseconds(uint64_t(saved.ReadTotalTimeoutMultiplier) + saved.ReadTotalTimeoutConstant);
  const Clock::duration quiet = 2 * readTimeOut + WireTime(Port, RxLength);
  // However the bytes trickle in, the waiting ends: one quiet spell for each reply owed and one
  // more.
  const auto end = LastActivity + (Owed + 1) * quiet;
  unsigned char held[kBufferSize];
  unsigned count = 0;
  unsigned char chunk[64];
  while (Owed > 0) {
    const auto deadline = std::min(LastActivity + quiet, end);
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // Wait up to `left` for the first byte, then return with what is queued.
    COMMTIMEOUTS wait{MAXDWORD, MAXDWORD, static_cast<DWORD>(std::max<long long>(left, 1)),
                      saved.WriteTotalTimeoutMultiplier, saved.WriteTotalTimeoutConstant};
    SetCommTimeouts(Port, &wait);
    DWORD got = 0;
    if (!ReadFile(Port, chunk, sizeof chunk, &got, nullptr)) break;  // the device has gone
    if (got > 0) LastActivity = Clock::now();
    for (DWORD i = 0; i < got && Owed > 0; ++i) {
      // Keep what could still be the start of a reply when the buffer is full.
      if (count == kBufferSize) {
        std::memmove(held, held + count - (RxLength - 1u), RxLength - 1u);
        count = RxLength - 1u;
      }
      held[count++] = chunk[i];
      const bool whole = RxLength == 1
                             ? chunk[i] == ACK
                             : chunk[i] == ETX && count >= RxLength &&
                                   Crc16(held + count - RxLength + 1, static_cast<uint16_t>(RxLength - 2)) == 0;
      if (whole) {
        --Owed;
        count = 0;
      }
    }
  }
  SetCommTimeouts(Port, &saved);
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

// One exchange: up to six attempts (at most four counted tries and two silent attempts, and
// one attempt ended by an unexpected first ACK). Bytes received are kept across attempts, so
// a reply that trails noise or an earlier partial reply is still found: each ETX at a position
// that can end a reply closes a window of RxLength bytes, taken backwards, accepted when the
// CRC over all but its first and last byte checks to 0. A copy whose attempt got no reply byte
// (none at all, or only an unexpected first ACK) is still to be answered: when the exchange
// succeeds after such copies, their replies are waited for and thrown away before it returns.
// The bare next-record ACK goes out once only; it waits the two silences of an exchange for the
// first byte of its reply instead, so a late reply is taken by the request it answers.
bool DBusSerial::Run(unsigned short TxLength, unsigned short RxLength, bool SingleAttempt) {
  FLastAttempts = 0;
  if (Port == nullptr || Port == INVALID_HANDLE_VALUE) return false;
  if (TxLength > kBufferSize) TxLength = kBufferSize;
  ++FExchangeCount;
  Screen->Cursor = crHourGlass;
  // Bytes still queued from an earlier exchange (a reply that came after its time-out, the
  // second answer to a resent request) would be taken for this exchange's reply.
  PurgeComm(Port, PURGE_RXCLEAR);

  unsigned short tries = 0;
  unsigned short silences = 0;
  unsigned received = 0;
  bool success = false;
  bool full = false;
  unsigned owed = 0;                 // copies sent whose replies have not been seen
  Clock::time_point lastActivity{};  // the last copy sent or byte received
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
          if (received == attemptStart) ++owed;
          break;
        }
        lastActivity = Clock::now();
        const unsigned char byte = RxBuffer[received];
        const unsigned position = received;
        ++received;
        if (position == 0 && byte == ACK) {
          success = RxLength == 1;
          if (!success) ++owed;  // not this copy's reply: that is still to come
          break;
        }
        if (RxLength > 1 && byte == ETX && position >= unsigned(RxLength) - 1u) {
          unsigned char* window = RxBuffer + position + 1 - RxLength;
          if (Crc16(window + 1, static_cast<uint16_t>(RxLength - 2)) == 0) {
            std::memmove(RxBuffer, window, RxLength);  // the two may overlap
            success = true;
            break;
          }
        }
        if (received >= kBufferSize) {
          full = true;
          break;
        }
      }
    }
  } while (!success && !full && !SingleAttempt && tries < 4 && silences < 2);

  // A port that echoes what it is sent must not pass for an analyser.
  if (std::memcmp(RxBuffer, TxBuffer, received) == 0) success = false;
  if (success) DiscardLateReplies(Port, owed, RxLength, lastActivity);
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
