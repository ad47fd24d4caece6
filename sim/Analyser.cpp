/*
 * Answers the analyser protocol from a held TAnalyserState. Receive gathers line bytes into frames
 * and checks each frame's end byte and CRC. Lost then drops every LoseEvery-th complete request,
 * and Answer handles the rest, reading or changing the state and building replies with MakeReply.
 * FLastKind and FLastIndex remember the last record read, so a bare ACK fetches the next one. The
 * clock holds its stored value until StartClock or a set-clock request starts it.
 */
#include "Analyser.h"

#include <cstring>
#include <utility>

namespace sim {

// The CRC covers the code and fields, everything after STX, and is appended low byte first; the
// reserve leaves room for STX, the code, two CRC bytes and ETX.
std::vector<uint8_t> MakeReply(uint8_t Code, const uint8_t* Fields, size_t Count) {
  std::vector<uint8_t> r;
  r.reserve(Count + 5);
  r.push_back(STX);
  r.push_back(Code);
  r.insert(r.end(), Fields, Fields + Count);
  const uint16_t crc = Crc16(r.data() + 1, static_cast<uint16_t>(r.size() - 1));
  r.push_back(static_cast<uint8_t>(crc & 0xFF));
  r.push_back(static_cast<uint8_t>(crc >> 8));
  r.push_back(ETX);
  return r;
}

TAnalyser::TAnalyser(TAnalyserState State) : FState(std::move(State)) {
  FClockValue = FState.Clock;
}

void TAnalyser::StartClock(double Now) {
  FClockValue = FState.Clock;
  FClockSetAt = Now;
  FClockStarted = true;
}

uint32_t TAnalyser::ClockAt(double Now) const {
  if (!FClockStarted) return FClockValue;
  const double elapsed = Now - FClockSetAt;
  // Only whole seconds are added, and a Now before the start adds none: started at 1000 at Now
  // 5.0, the clock reads 1002 at Now 7.9.
  return FClockValue + static_cast<uint32_t>(elapsed > 0 ? elapsed : 0);
}

void TAnalyser::Receive(const uint8_t* Data, size_t Count, double Now,
                        std::vector<std::vector<uint8_t>>& Replies, std::vector<TExchangeRecord>* Log) {
  for (size_t i = 0; i < Count; ++i) {
    const uint8_t b = Data[i];
    // The gap is measured from the previous byte, before FLastByte moves, so a frame stalled past
    // kFrameGap is dropped and this byte is treated as the start of a new frame.
    if (!FFrame.empty() && Now - FLastByte > kFrameGap) FFrame.clear();  // a broken-off frame
    FLastByte = Now;
    if (FFrame.empty()) {
      if (b == STX) {
        FFrame.push_back(b);
      } else if (b == ACK) {
        std::vector<uint8_t> request{ACK};
        std::vector<uint8_t> reply;
        if (!Lost()) reply = Answer(request, Now);
        if (Log) Log->push_back({request, reply});
        if (!reply.empty()) Replies.push_back(std::move(reply));
      }
      continue;  // anything else between frames is line noise
    }
    FFrame.push_back(b);
    const uint16_t payload = RequestPayloadLength(FFrame[1]);
    if (payload == 0) {  // no such request: look for the next frame start
      FFrame.clear();
      if (b == STX) FFrame.push_back(b);
      continue;
    }
    if (FFrame.size() < size_t(payload) + 4) continue;
    std::vector<uint8_t> request;
    request.swap(FFrame);
    // A frame is STX, a payload beginning with the code, two CRC bytes and ETX, so it is complete
    // at payload + 4 bytes. It passes only if it ends in ETX and Crc16 over the payload and check
    // bytes gives 0. A failing frame is logged unanswered, and the && skips Lost, so it is not
    // counted.
    const bool framed = request.back() == ETX && Crc16(request.data() + 1, static_cast<uint16_t>(payload + 2)) == 0;
    std::vector<uint8_t> reply;
    if (framed && !Lost()) reply = Answer(request, Now);
    if (Log) Log->push_back({request, reply});
    if (!reply.empty()) Replies.push_back(std::move(reply));
  }
}

bool TAnalyser::Lost() {
  // The count grows even when LoseEvery is 0; with LoseEvery 3, the 3rd, 6th and 9th complete
  // requests are lost.
  ++FComplete;
  return LoseEvery > 0 && FComplete % LoseEvery == 0;
}

std::vector<uint8_t> TAnalyser::ProductReply(int Slot) {
  uint8_t fields[2 + sizeof(TProductRecord)];
  fields[0] = static_cast<uint8_t>(Slot);
  fields[1] = 0;
  std::memcpy(fields + 2, &FState.Products[Slot], sizeof(TProductRecord));
  FLastKind = lastProduct;
  FLastIndex = Slot;
  return MakeReply(CMD_READ_PRODUCT, fields, sizeof fields);
}

std::vector<uint8_t> TAnalyser::SampleReply(int Index) {
  uint8_t fields[2 + sizeof(TLogSample)];
  PutU16(fields, static_cast<uint16_t>(Index));
  std::memcpy(fields + 2, &FState.Log[size_t(Index)], sizeof(TLogSample));
  FLastKind = lastSample;
  FLastIndex = Index;
  return MakeReply(CMD_READ_SAMPLE, fields, sizeof fields);
}

// The bare ACK continues after the last record sent; any other request ends that run, so an
// ACK after it is not answered.
std::vector<uint8_t> TAnalyser::Answer(const std::vector<uint8_t>& Request, double Now) {
  // Lost requests never reach this point, so they leave the run intact. After reading product 3,
  // two bare ACKs return products 4 and 5, and each of those replies sets the run again.
  const auto lastKind = FLastKind;
  const int lastIndex = FLastIndex;
  FLastKind = lastNone;
  if (Request.size() == 1) {
    if (lastKind == lastProduct && lastIndex + 1 < PRODUCT_SLOTS) return ProductReply(lastIndex + 1);
    if (lastKind == lastSample && size_t(lastIndex) + 1 < FState.Log.size()) return SampleReply(lastIndex + 1);
    return {};
  }
  const uint8_t* p = Request.data() + 1;  // the payload
  uint8_t fields[32] = {};
  switch (p[0]) {
    case CMD_LOG_COUNT:
      PutU16(fields, static_cast<uint16_t>(FState.Log.size()));
      return MakeReply(CMD_LOG_COUNT, fields, 2);
    case CMD_READ_SAMPLE: {
      const int index = GetU16(p + 1);
      if (size_t(index) >= FState.Log.size()) return {};
      return SampleReply(index);
    }
    case CMD_READ_PRODUCT:
      if (p[1] >= PRODUCT_SLOTS) return {};
      return ProductReply(p[1]);
    case CMD_WRITE_PRODUCT:
      if (p[1] >= PRODUCT_SLOTS) return {};
      // The whole record is copied, its Skipped byte too, so the skip map reflects the write at
      // once.
      std::memcpy(&FState.Products[p[1]], p + 3, sizeof(TProductRecord));
      return {ACK};
    case CMD_SET_CLOCK:
      FClockValue = GetU32(p + 1);
      FClockSetAt = Now;
      FClockStarted = true;
      // The value is also stored in the state, so a saved scenario or a later StartClock keeps it.
      FState.Clock = FClockValue;
      return {ACK};
    case CMD_CLEAR_LOG:
      FState.Log.clear();
      return {ACK};
    case CMD_DEVICE_INFO:
      PutU16(fields, FState.SerialNumber);
      fields[2] = FState.VersionMajor;
      fields[3] = FState.VersionMinor;
      fields[4] = FState.Model;
      return MakeReply(CMD_DEVICE_INFO, fields, 7);
    case CMD_SKIP_MAP: {
      uint8_t frame[REPLY_SKIP_MAP] = {};
      for (int s = 0; s < PRODUCT_SLOTS; ++s) SetSlotSkipped(frame, s, FState.Products[s].Skipped != 0);
      // The map is built in a buffer the size of the full reply; only its SKIP_MAP_BYTES from
      // OFS_SKIP_MAP are sent as fields.
      return MakeReply(CMD_SKIP_MAP, frame + OFS_SKIP_MAP, SKIP_MAP_BYTES);
    }
    case CMD_CAL_DATE:
      PutU16(fields, FState.CalibrationDay);
      return MakeReply(CMD_CAL_DATE, fields, 2);
    case CMD_REALTIME: {
      TLiveReading r{20.9f, 0.04f};
      // Live readings are cycled in order: with three, successive requests get readings 0, 1, 2,
      // 0. With none, the reply is always 20.9 and 0.04.
      if (!FState.Live.empty()) r = FState.Live[FLiveNext++ % FState.Live.size()];
      PutFloat(fields, r.O2);
      PutFloat(fields + 4, r.CO2);
      return MakeReply(CMD_REALTIME, fields, 8);
    }
    default:
      return {};
  }
}

}  // namespace sim
