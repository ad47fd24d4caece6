/*
 * Builds the fixed-size request frames sent to the analyser and decodes parts of its replies.
 * Every request starts from makeRequest, which zeroes the payload, puts the command code in byte 0
 * and looks up the payload and reply lengths in kShapes. The typed builders then write their
 * arguments after the code in little-endian order through PutU16 and PutU32. Crc16 checksums byte
 * runs with a table built at compile time. The remaining functions read and set skip-map bits and
 * convert between analyser second counts, day-based date-times and calendar dates.
 */
#include "Records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Entry i: i shifted right eight times, 0x8408 XORed in after each shift that drops a 1 bit.
constexpr std::array<uint16_t, 256> makeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

// Unused payload bytes stay 0, and a code missing from kShapes yields lengths of 0.
TRequest makeRequest(uint8_t code) {
  TRequest r;
  std::memset(r.Payload, 0, sizeof r.Payload);
  r.Payload[0] = code;
  r.Length = RequestPayloadLength(code);
  r.ReplyLength = RequestReplyLength(code);
  return r;
}

struct RequestShape {
  uint8_t code;
  uint16_t payload;
  uint16_t reply;
};
// Payload lengths count the code byte: 3 for a sample read is the code plus a 16-bit index, and 5
// for the clock is the code plus 32 bits.
constexpr RequestShape kShapes[] = {
    {CMD_LOG_COUNT, 1, REPLY_LOG_COUNT},         {CMD_READ_SAMPLE, 3, REPLY_READ_SAMPLE},
    {CMD_READ_PRODUCT, 3, REPLY_READ_PRODUCT},   {CMD_WRITE_PRODUCT, 35, REPLY_WRITE_PRODUCT},
    {CMD_SET_CLOCK, 5, REPLY_SET_CLOCK},         {CMD_CLEAR_LOG, 1, REPLY_CLEAR_LOG},
    {CMD_DEVICE_INFO, 1, REPLY_DEVICE_INFO},     {CMD_SKIP_MAP, 1, REPLY_SKIP_MAP},
    {CMD_CAL_DATE, 1, REPLY_CAL_DATE},           {CMD_REALTIME, 1, REPLY_REALTIME},
};

// Days from 1 January 1970 of a proleptic Gregorian date.
long daysFromCivil(int y, int m, int d) {
  // Counting the year from March puts the leap day at its end, and 146097 is the number of days in
  // 400 Gregorian years. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080,
  // so 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

uint16_t Crc16(const void* Data, uint16_t Count) {
  const auto* p = static_cast<const uint8_t*>(Data);
  // Starts at 0xFFFF with no final XOR, so running it over data followed by its own CRC, low byte
  // first, gives 0.
  uint16_t crc = 0xFFFF;
  for (uint16_t i = 0; i < Count; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::string ProductDescription(const TProductRecord& Product) {
  const char* d = Product.Description;
  size_t n = 0;
  while (n < sizeof Product.Description && d[n]) ++n;
  return std::string(d, n);
}

void SetProductDescription(TProductRecord& Product, const std::string& Text) {
  std::memset(Product.Description, 0, sizeof Product.Description);
  // At most size-1 bytes are copied, so the last byte always stays NUL.
  std::memcpy(Product.Description, Text.data(), std::min<size_t>(Text.size(), sizeof Product.Description - 1));
}

uint16_t RequestPayloadLength(uint8_t Code) {
  for (const auto& s : kShapes)
    if (s.code == Code) return s.payload;
  return 0;
}

uint16_t RequestReplyLength(uint8_t Code) {
  for (const auto& s : kShapes)
    if (s.code == Code) return s.reply;
  return 0;
}

TRequest LogCountRequest() { return makeRequest(CMD_LOG_COUNT); }
TRequest ClearLogRequest() { return makeRequest(CMD_CLEAR_LOG); }
TRequest DeviceInfoRequest() { return makeRequest(CMD_DEVICE_INFO); }
TRequest SkipMapRequest() { return makeRequest(CMD_SKIP_MAP); }
TRequest CalDateRequest() { return makeRequest(CMD_CAL_DATE); }
TRequest RealtimeRequest() { return makeRequest(CMD_REALTIME); }

TRequest ReadSampleRequest(uint16_t Index) {
  TRequest r = makeRequest(CMD_READ_SAMPLE);
  PutU16(r.Payload + 1, Index);
  return r;
}

TRequest ReadProductRequest(uint8_t Slot) {
  TRequest r = makeRequest(CMD_READ_PRODUCT);
  r.Payload[1] = Slot;
  return r;
}

TRequest WriteProductRequest(uint8_t Slot, const TProductRecord& Product) {
  TRequest r = makeRequest(CMD_WRITE_PRODUCT);
  r.Payload[1] = Slot;
  // The record starts at offset 3, and byte 2 keeps the 0 that makeRequest wrote.
  std::memcpy(r.Payload + 3, &Product, sizeof Product);
  return r;
}

TRequest SetClockRequest(uint32_t Seconds) {
  TRequest r = makeRequest(CMD_SET_CLOCK);
  PutU32(r.Payload + 1, Seconds);
  return r;
}

// Little-endian: p[0] is the low byte.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
float GetFloat(const uint8_t* p) { return std::bit_cast<float>(GetU32(p)); }
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutFloat(uint8_t* p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }

bool SlotSkipped(const uint8_t* Reply, int Slot) {
  // Slots are counted back from byte 26: slot 0 is bit 0 of byte 26 and slot 199 is bit 7 of byte
  // 2. A Slot above 215 would index before Reply.
  return (Reply[26 - Slot / 8] >> (Slot % 8)) & 1;
}

void SetSlotSkipped(uint8_t* Reply, int Slot, bool Skipped) {
  uint8_t& byte = Reply[26 - Slot / 8];
  const uint8_t bit = static_cast<uint8_t>(1u << (Slot % 8));
  byte = Skipped ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

double AnalyserSecondsToDays(uint32_t Seconds) { return ANALYSER_TIME_BASE + Seconds / 86400.0; }

double AnalyserDayToDays(uint16_t Day) { return ANALYSER_TIME_BASE + Day; }

// The date-time is rounded to whole milliseconds first: a day count holds a whole second only
// approximately, and truncating 86400.9999 would lose the second.
uint32_t DaysToAnalyserSeconds(double DateTime) {
  const double ms = std::round((DateTime - ANALYSER_TIME_BASE) * 86400000.0);
  // This test also catches NaN, and dates at or before the base give 0. Example: 1.5 days after
  // the base rounds to 129600000 ms, which is 129600 seconds.
  if (!(ms > 0)) return 0;
  const double seconds = std::floor(ms / 1000.0);
  // Saturates instead of wrapping.
  if (seconds >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(seconds);
}

uint32_t AnalyserSecondsOf(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  // Counts seconds from 2004-01-01 00:00:00, so 2004-01-02 00:00:01 gives 86400+1 = 86401. Earlier
  // times give 0, and times past the 32-bit range give the maximum.
  const long days = daysFromCivil(Year, Month, Day) - daysFromCivil(2004, 1, 1);
  const long long s = days * 86400LL + Hour * 3600LL + Minute * 60LL + Second;
  if (s <= 0) return 0;
  if (s >= 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(s);
}
