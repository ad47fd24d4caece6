// Record layouts, request set and checksum shared by the program and the analyser simulator.
// Free of the GUI libraries: the simulator links this alone.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the records are laid out little-endian, as they travel on the link");

// Frame bytes of the serial protocol.
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr uint8_t ACK = 0x06;

// CRC-16/MCRF4XX (reflected polynomial 0x8408, initial 0xFFFF, no final XOR), table-driven.
// A block followed by its own CRC, low byte first, gives 0.
uint16_t Crc16(const void* Data, uint16_t Count);

// A product of the analyser's catalogue: the same 32 bytes on the link, in the cache of 200
// slots, in the product dialog and in the backup file.
#pragma pack(push, 1)
struct TProductRecord {
  uint8_t Skipped;          // 0 enabled, anything else skipped (the program writes 0 or 1)
  uint8_t TestCount;        // samples per test series
  char Description[22];     // at most 21 characters, ended by a zero byte
  uint16_t O2Low;           // hundredths of a percent
  uint16_t O2High;
  uint16_t CO2Low;          // tenths of a percent
  uint16_t CO2High;
};

// A sample of the analyser's log.
struct TLogSample {
  uint32_t Time;            // seconds since the analyser time base
  float O2;                 // percent; above 100 an error code
  float CO2;                // percent; 101 and above an error code
  uint8_t Product;          // slot 0-199; above 199 no product
  uint8_t SampleNo;         // place in its test series, from 0
  uint8_t O2Out;            // out-of-limit flags, computed on the PC
  uint8_t CO2Out;
};
#pragma pack(pop)

static_assert(sizeof(TProductRecord) == 32);
static_assert(offsetof(TProductRecord, Skipped) == 0);
static_assert(offsetof(TProductRecord, TestCount) == 1);
static_assert(offsetof(TProductRecord, Description) == 2);
static_assert(offsetof(TProductRecord, O2Low) == 24);
static_assert(offsetof(TProductRecord, O2High) == 26);
static_assert(offsetof(TProductRecord, CO2Low) == 28);
static_assert(offsetof(TProductRecord, CO2High) == 30);
static_assert(sizeof(TLogSample) == 16);
static_assert(offsetof(TLogSample, Time) == 0);
static_assert(offsetof(TLogSample, O2) == 4);
static_assert(offsetof(TLogSample, CO2) == 8);
static_assert(offsetof(TLogSample, Product) == 12);
static_assert(offsetof(TLogSample, SampleNo) == 13);
static_assert(offsetof(TLogSample, O2Out) == 14);
static_assert(offsetof(TLogSample, CO2Out) == 15);

constexpr int PRODUCT_SLOTS = 200;
constexpr int MAX_LOG_SAMPLES = 65535;

// The description's text: up to its zero byte, never beyond the 22 bytes.
std::string ProductDescription(const TProductRecord& Product);
// Stores up to 21 characters and the zero byte; the rest of the field is zeroed.
void SetProductDescription(TProductRecord& Product, const std::string& Text);

// Request codes: the first payload byte.
constexpr uint8_t CMD_LOG_COUNT = 0x20;
constexpr uint8_t CMD_READ_SAMPLE = 0x21;
constexpr uint8_t CMD_READ_PRODUCT = 0x22;
constexpr uint8_t CMD_WRITE_PRODUCT = 0x23;
constexpr uint8_t CMD_SET_CLOCK = 0x24;
constexpr uint8_t CMD_CLEAR_LOG = 0x25;
constexpr uint8_t CMD_DEVICE_INFO = 0x26;
constexpr uint8_t CMD_SKIP_MAP = 0x27;
constexpr uint8_t CMD_CAL_DATE = 0x28;
constexpr uint8_t CMD_REALTIME = 0x30;

// Reply lengths (whole frames; 1 = the bare ACK).
constexpr uint16_t REPLY_LOG_COUNT = 7;
constexpr uint16_t REPLY_READ_SAMPLE = 23;
constexpr uint16_t REPLY_READ_PRODUCT = 39;
constexpr uint16_t REPLY_WRITE_PRODUCT = 1;
constexpr uint16_t REPLY_SET_CLOCK = 1;
constexpr uint16_t REPLY_CLEAR_LOG = 1;
constexpr uint16_t REPLY_DEVICE_INFO = 12;
constexpr uint16_t REPLY_SKIP_MAP = 30;
constexpr uint16_t REPLY_CAL_DATE = 7;
constexpr uint16_t REPLY_REALTIME = 13;

// Field offsets in replies, counted from the frame's first byte.
constexpr int OFS_LOG_COUNT = 2;          // u16
constexpr int OFS_RECORD = 4;             // TLogSample or TProductRecord
constexpr int OFS_SERIAL_NUMBER = 2;      // u16
constexpr int OFS_VERSION_MAJOR = 4;
constexpr int OFS_VERSION_MINOR = 5;
constexpr int OFS_MODEL = 6;
constexpr int OFS_SKIP_MAP = 2;           // 25 bytes, slots 192-199 first
constexpr int SKIP_MAP_BYTES = 25;
constexpr int OFS_CAL_DAY = 2;            // u16
constexpr int OFS_REALTIME_O2 = 2;        // float
constexpr int OFS_REALTIME_CO2 = 6;       // float

// Model codes of the device information.
constexpr uint8_t MODEL_KELO = 7;
constexpr uint8_t MODEL_ZAPT_MK2 = 103;

// A request payload built from its template (code byte, then zeros with the arguments
// written in), with the reply length it expects.
struct TRequest {
  uint8_t Payload[35];
  uint16_t Length;
  uint16_t ReplyLength;
};

// Payload length of a request code (1, 3, 5 or 35), 0 for a code the analyser does not know.
uint16_t RequestPayloadLength(uint8_t Code);
// Reply length of a request code, 0 for an unknown code.
uint16_t RequestReplyLength(uint8_t Code);

TRequest LogCountRequest();
TRequest ReadSampleRequest(uint16_t Index);
TRequest ReadProductRequest(uint8_t Slot);
TRequest WriteProductRequest(uint8_t Slot, const TProductRecord& Product);
TRequest SetClockRequest(uint32_t Seconds);
TRequest ClearLogRequest();
TRequest DeviceInfoRequest();
TRequest SkipMapRequest();
TRequest CalDateRequest();
TRequest RealtimeRequest();

// Little-endian field access in a frame.
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
float GetFloat(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
void PutFloat(uint8_t* p, float v);

// Skip map in a CMD_SKIP_MAP reply frame: slot s is bit (s mod 8) of frame byte 26 - s div 8.
bool SlotSkipped(const uint8_t* Reply, int Slot);
void SetSlotSkipped(uint8_t* Reply, int Slot, bool Skipped);

// Analyser time base: 1 January 2004 00:00 local time. Date-times here are the class
// library's day counts (days since 30 December 1899 in local time, fraction = time of day).
constexpr double ANALYSER_TIME_BASE = 37987.0;
// Seconds since the base as a local date-time.
double AnalyserSecondsToDays(uint32_t Seconds);
// A calibration day count as a local date.
double AnalyserDayToDays(uint16_t Day);
// A local date-time as seconds since the base, truncated toward zero; times before the base
// give 0 and times past the 32-bit range give 0xFFFFFFFF.
uint32_t DaysToAnalyserSeconds(double DateTime);
// Seconds since the base of a local civil date and time (for tools without a date-time type).
uint32_t AnalyserSecondsOf(int Year, int Month, int Day, int Hour, int Minute, int Second);
