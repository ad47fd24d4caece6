// Checksum, record helpers, request templates and the analyser time base.
#include "Records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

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
  TRequest w = WriteProductRequest(7, p);
  EXPECT_EQ(w.Length, 35);
  EXPECT_EQ(w.ReplyLength, 1);
  EXPECT_EQ(w.Payload[1], 7);
  EXPECT_EQ(w.Payload[2], 0);
  EXPECT_EQ(w.Payload[4], 9);  // the record from byte 3
  EXPECT_EQ(RequestPayloadLength(0x29), 0);
}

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
  std::memset(&p, 'x', sizeof p);
  SetProductDescription(p, "123456789012345678901");  // 21 characters: byte 23 is the zero
  EXPECT_EQ(ProductDescription(p), "123456789012345678901");
  EXPECT_EQ(p.Description[21], 0);
  EXPECT_EQ(p.O2Low, 0x7878);  // untouched beyond the field
  SetProductDescription(p, "a much longer text than fits here");
  EXPECT_EQ(ProductDescription(p).size(), 21u);
  std::memset(p.Description, 'A', sizeof p.Description);  // no zero byte: exactly 22 bytes
  EXPECT_EQ(ProductDescription(p), std::string(22, 'A'));
}

TEST(TimeBase, SecondsAndDaysFromFirstJanuary2004) {
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(0), 37987.0);
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(86400), 37988.0);
  EXPECT_DOUBLE_EQ(AnalyserSecondsToDays(43200), 37987.5);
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
  for (const auto& c : cases) EXPECT_EQ(DaysToAnalyserSeconds(c.days), c.seconds) << c.days;
  for (uint32_t s : {0u, 1u, 59u, 86399u, 86401u, 123456789u, 631152000u})
    EXPECT_EQ(DaysToAnalyserSeconds(AnalyserSecondsToDays(s)), s) << s;
  EXPECT_EQ(AnalyserSecondsOf(2004, 1, 2, 0, 0, 1), 86401u);
  EXPECT_EQ(AnalyserSecondsOf(2004, 3, 1, 0, 0, 0), 60u * 86400u);  // 2004 is a leap year
  EXPECT_EQ(AnalyserSecondsOf(2003, 12, 31, 23, 59, 59), 0u);
}

}  // namespace
