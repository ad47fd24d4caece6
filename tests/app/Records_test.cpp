// Checksum, record helpers, request templates and the analyser time base.
#include "Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wire_bytes.h"

namespace {

// Crc16 of the check string "123456789" must give 0x6F91, and an empty block gives 0xFFFF. Each
// block is then copied, since the loop takes it by value, and the CRC is appended low byte first.
// Running Crc16 again over data plus CRC must give 0, which is how a receiver checks a whole frame
// in one pass.
TEST(Crc16, CheckValueEmptyBlockAndResidue) {
  EXPECT_EQ(Crc16("123456789", 9), 0x6F91);
  EXPECT_EQ(Crc16("", 0), 0xFFFF);
  const std::vector<std::vector<uint8_t>> blocks = {{0x26}, {0x22, 0x05, 0x00}, {0x00}, {0xFF, 0xFF, 0xFF}, {0x03, 0x02, 0x06}};
  for (auto block : blocks) {
    const uint16_t crc = Crc16(block.data(), static_cast<uint16_t>(block.size()));
    block.push_back(static_cast<uint8_t>(crc));
    block.push_back(static_cast<uint8_t>(crc >> 8));
    EXPECT_EQ(Crc16(block.data(), static_cast<uint16_t>(block.size())), 0);
  }
}

// Replies written out by hand: each checks to the CRC residue 0 and its fields decode
// little-endian at their documented offsets.
TEST(WireLayouts, HandWrittenRepliesDecode) {
  // The checksum skips each frame's first and last byte. It runs from byte 1 over size-2 bytes, so
  // the two CRC bytes are included and the result must be 0.
  for (const auto* frame : {&wire::kRealtime, &wire::kSample, &wire::kProduct, &wire::kInfo, &wire::kLogCount})
    EXPECT_EQ(Crc16(frame->data() + 1, static_cast<uint16_t>(frame->size() - 2)), 0) << frame->size();

  // Exact float comparison holds because the reply bytes must be the very bit pattern of these
  // literals.
  EXPECT_EQ(GetFloat(wire::kRealtime.data() + OFS_REALTIME_O2), 20.9f);
  EXPECT_EQ(GetFloat(wire::kRealtime.data() + OFS_REALTIME_CO2), 0.04f);

  EXPECT_EQ(GetU32(wire::kSample.data() + OFS_RECORD), 0x12345678u);
  TLogSample smp;
  // Copying raw bytes into the struct works only if TLogSample has no padding and matches the wire
  // order. Time comes first, matching the GetU32 read at OFS_RECORD above.
  std::memcpy(&smp, wire::kSample.data() + OFS_RECORD, sizeof smp);
  EXPECT_EQ(smp.Time, 0x12345678u);
  EXPECT_EQ(smp.O2, 20.85f);
  EXPECT_EQ(smp.CO2, 101.0f);
  EXPECT_EQ(smp.Product, 5);
  EXPECT_EQ(smp.SampleNo, 2);
  // Both out flags must be zero, and OR-ing them checks both at once.
  EXPECT_EQ(smp.O2Out | smp.CO2Out, 0);

  TProductRecord p;
  std::memcpy(&p, wire::kProduct.data() + OFS_RECORD, sizeof p);
  EXPECT_EQ(p.Skipped, 0);
  EXPECT_EQ(p.TestCount, 3);
  EXPECT_EQ(ProductDescription(p), "Cheddar");
  EXPECT_EQ(p.O2Low, 2090);
  EXPECT_EQ(p.O2High, 2100);
  EXPECT_EQ(p.CO2Low, 25);
  EXPECT_EQ(p.CO2High, 300);

  EXPECT_EQ(GetU16(wire::kInfo.data() + OFS_SERIAL_NUMBER), 0x1234);
  EXPECT_EQ(wire::kInfo[OFS_VERSION_MAJOR], 2);
  EXPECT_EQ(wire::kInfo[OFS_VERSION_MINOR], 5);
  EXPECT_EQ(wire::kInfo[OFS_MODEL], MODEL_KELO);
  EXPECT_EQ(GetU16(wire::kLogCount.data() + OFS_LOG_COUNT), 0xFEDC);
}

// The records and fields built in memory are those same bytes, and so is their CRC.
TEST(WireLayouts, RecordsAndFieldsEncodeToTheHandWrittenBytes) {
  // Takes the n bytes of frame starting at from, so struct bytes can be compared with a slice of a
  // reply.
  auto bytes = [](const std::vector<uint8_t>& frame, size_t from, size_t n) {
    return std::vector<uint8_t>(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(from + n));
  };
  uint8_t live[8];
  PutFloat(live, 20.9f);
  PutFloat(live + 4, 0.04f);
  EXPECT_EQ(std::vector<uint8_t>(live, live + 8), bytes(wire::kRealtime, OFS_REALTIME_O2, 8));

  const TLogSample smp = wire::SampleRecord();
  // The struct's memory must equal the little-endian wire bytes, so this also assumes a
  // little-endian host and a padding-free layout.
  const auto* raw = reinterpret_cast<const uint8_t*>(&smp);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof smp), bytes(wire::kSample, OFS_RECORD, sizeof smp));
  uint8_t time[4];
  PutU32(time, 0x12345678u);
  EXPECT_EQ(std::vector<uint8_t>(time, time + 4), bytes(wire::kSample, OFS_RECORD, 4));

  const TProductRecord p = wire::ProductRecord();
  raw = reinterpret_cast<const uint8_t*>(&p);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof p), bytes(wire::kProduct, OFS_RECORD, sizeof p));

  for (const auto* frame : {&wire::kRealtime, &wire::kSample, &wire::kProduct, &wire::kInfo, &wire::kLogCount}) {
    const size_t n = frame->size();
    // Here the CRC is computed without its own two bytes, over n-4 bytes from byte 1. It must sit
    // low byte at n-3 and high byte at n-2, just before the final byte.
    const uint16_t crc = Crc16(frame->data() + 1, static_cast<uint16_t>(n - 4));
    EXPECT_EQ(crc & 0xFF, (*frame)[n - 3]) << n;
    EXPECT_EQ(crc >> 8, (*frame)[n - 2]) << n;
  }
}

// Each payload starts with the command byte, followed by any argument low byte first. For example,
// 258 = 0x0102 becomes 0x02, 0x01, and 0x01020304 becomes 4, 3, 2, 1. reply is the ReplyLength the
// template expects back.
TEST(Requests, TemplatesHoldTheArgumentsLittleEndian) {
  TProductRecord p{};
  p.TestCount = 9;
  struct Case {
    const char* name;
    TRequest request;
    std::vector<uint8_t> payload;
    uint16_t reply;
  } cases[] = {
      {"log count", LogCountRequest(), {0x20}, 7},
      {"sample 258", ReadSampleRequest(258), {0x21, 0x02, 0x01}, 23},
      {"product 199", ReadProductRequest(199), {0x22, 199, 0}, 39},
      {"clock", SetClockRequest(0x01020304), {0x24, 4, 3, 2, 1}, 1},
      {"clear", ClearLogRequest(), {0x25}, 1},
      {"info", DeviceInfoRequest(), {0x26}, 12},
      {"skip map", SkipMapRequest(), {0x27}, 30},
      {"calibration", CalDateRequest(), {0x28}, 7},
      {"real time", RealtimeRequest(), {0x30}, 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::vector<uint8_t>(c.request.Payload, c.request.Payload + c.request.Length), c.payload) << c.name;
    EXPECT_EQ(c.request.ReplyLength, c.reply) << c.name;
  }
  // Slot 7 fills bytes 1 and 2, and the record follows from byte 3, so Length 35 leaves 32 bytes
  // of record. TestCount 9 lands at byte 4, one byte into the record.
  TRequest w = WriteProductRequest(7, p);
  EXPECT_EQ(w.Length, 35);
  EXPECT_EQ(w.ReplyLength, 1);
  EXPECT_EQ(w.Payload[1], 7);
  EXPECT_EQ(w.Payload[2], 0);
  EXPECT_EQ(w.Payload[4], 9);  // the record from byte 3
  // 0x29 is not one of the codes above and yields payload length 0.
  EXPECT_EQ(RequestPayloadLength(0x29), 0);
}

// Slot = (26 - byte) * 8 + bit. Byte 26 bit 0 is slot 0, byte 25 bit 0 is slot 8, and byte 2 bit 7
// is (24 * 8) + 7 = 199. Every other slot must read as not skipped, and SetSlotSkipped must set
// exactly the same single bit.
TEST(SkipMap, SlotsAreCountedFromTheLastByteBackwards) {
  struct Case {
    int byte, bit, slot;
  } cases[] = {{26, 0, 0}, {26, 7, 7}, {25, 0, 8}, {2, 7, 199}, {2, 0, 192}};
  for (const auto& c : cases) {
    uint8_t reply[30] = {};
    reply[c.byte] = static_cast<uint8_t>(1 << c.bit);
    for (int s = 0; s < PRODUCT_SLOTS; ++s) EXPECT_EQ(SlotSkipped(reply, s), s == c.slot) << "slot " << s;
    uint8_t built[30] = {};
    SetSlotSkipped(built, c.slot, true);
    EXPECT_EQ(std::memcmp(built, reply, sizeof built), 0) << c.slot;
  }
}

TEST(ProductDescription, StopsAtTheZeroByteOrTheFieldEnd) {
  TProductRecord p;
  // Filling with 'x' makes any byte the setter leaves alone visible; 0x7878 is two 'x' bytes.
  std::memset(&p, 'x', sizeof p);
  SetProductDescription(p, "123456789012345678901");  // 21 characters: byte 23 is the zero
  EXPECT_EQ(ProductDescription(p), "123456789012345678901");
  EXPECT_EQ(p.Description[21], 0);
  EXPECT_EQ(p.O2Low, 0x7878);  // untouched beyond the field
  // Text longer than the field is cut to 21 characters, keeping the last byte for the zero.
  SetProductDescription(p, "a much longer text than fits here");
  EXPECT_EQ(ProductDescription(p).size(), 21u);
  std::memset(p.Description, 'A', sizeof p.Description);  // no zero byte: exactly 22 bytes
  // Without a zero byte the reader stops at the field's end, 22 bytes, and does not run into
  // O2Low.
  EXPECT_EQ(ProductDescription(p), std::string(22, 'A'));
}

TEST(TimeBase, SecondsAndDaysFromFirstJanuary2004) {
  // 37987.0 is the day value these conversions use for the base. Whole days of 86400 seconds add
  // 1.0, and 43200 seconds add half a day.
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(0), 37987.0);
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(86400), 37988.0);
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(43200), 37987.5);
  // Day 366 counted from the base lands on 38353 = 37987 + 366, since 2004 has 366 days.
  EXPECT_DOUBLE_EQ(AnalyserDayToDays(366), 38353.0);  // 1 January 2005
  struct Case {
    double days;
    uint32_t seconds;
  } cases[] = {
      {37987.0, 0},
      {37988.0 + 1.0 / 86400, 86401},          // not lost to rounding below the whole second
      {37988.0 + 1.999 / 86400, 86401},        // milliseconds are truncated
      {37986.5, 0},                            // before the base
      {37987.0 + 40000.0, 40000u * 86400u},
      {37987.0 + 60000.0, 0xFFFFFFFFu},       // past the 32-bit range
  };
  // Conversion back truncates to whole seconds, gives 0 for times before the base, and saturates
  // at 0xFFFFFFFF. 60000 days is 5 184 000 000 seconds, beyond the 32-bit range, while 40000 days
  // is 3 456 000 000 and fits.
  for (const auto& c : cases) EXPECT_EQ(DaysToAnalyserSeconds(c.days), c.seconds) << c.days;
  // Each of these seconds values must survive the round trip through days exactly.
  for (uint32_t s : {0u, 1u, 59u, 86399u, 86401u, 123456789u, 631152000u})
    EXPECT_EQ(DaysToAnalyserSeconds(AnalyserSecondsToDays(s)), s) << s;
  // Two January 00:00:01 is one day plus one second after the base, 86401.
  EXPECT_EQ(AnalyserSecondsOf(2004, 1, 2, 0, 0, 1), 86401u);
  EXPECT_EQ(AnalyserSecondsOf(2004, 3, 1, 0, 0, 0), 60u * 86400u);  // 2004 is a leap year
  // A date before the base gives 0 rather than wrapping.
  EXPECT_EQ(AnalyserSecondsOf(2003, 12, 31, 23, 59, 59), 0u);
}

}  // namespace
