// Analyser replies written out byte by byte from the documented record layouts, CRC included.
// The program and the simulator share the record code, so a fault in it would pass every
// round trip between them: these fixed bytes are what both are checked against.
#pragma once
#include <cstdint>
#include <vector>

#include "Records.h"

namespace wire {

// CMD_REALTIME: oxygen 20.9 %, carbon dioxide 0.04 % (floats, little-endian).
inline const std::vector<uint8_t> kRealtime = {0x02, 0x30, 0x33, 0x33, 0xA7, 0x41, 0x0A,
                                               0xD7, 0x23, 0x3D, 0x25, 0x35, 0x03};

// CMD_READ_SAMPLE, index 1: time 0x12345678 s, oxygen 20.85 %, carbon dioxide 101 (an error
// code), product slot 5, sample number 2, both flags 0.
inline const std::vector<uint8_t> kSample = {0x02, 0x21, 0x01, 0x00, 0x78, 0x56, 0x34, 0x12,
                                             0xCD, 0xCC, 0xA6, 0x41, 0x00, 0x00, 0xCA, 0x42,
                                             0x05, 0x02, 0x00, 0x00, 0x67, 0xC8, 0x03};

// CMD_READ_PRODUCT, slot 7: enabled, 3 tests, "Cheddar", oxygen 20.90 to 21.00 % (2090, 2100),
// carbon dioxide 2.5 to 30.0 % (25, 300).
inline const std::vector<uint8_t> kProduct = {
    0x02, 0x22, 0x07, 0x00, 0x00, 0x03, 0x43, 0x68, 0x65, 0x64, 0x64, 0x61, 0x72,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x2A, 0x08, 0x34, 0x08, 0x19, 0x00, 0x2C, 0x01, 0x2F, 0x9F, 0x03};

// The records of kSample and kProduct, as a program or simulator holds them.
inline TLogSample SampleRecord() { return TLogSample{0x12345678u, 20.85f, 101.0f, 5, 2, 0, 0}; }
inline TProductRecord ProductRecord() {
  TProductRecord p{};
  p.TestCount = 3;
  SetProductDescription(p, "Cheddar");
  p.O2Low = 2090;
  p.O2High = 2100;
  p.CO2Low = 25;
  p.CO2High = 300;
  return p;
}

// CMD_DEVICE_INFO: serial number 0x1234, software 2.5, model 7 (Kelo).
inline const std::vector<uint8_t> kInfo = {0x02, 0x26, 0x34, 0x12, 0x02, 0x05, 0x07, 0x00, 0x00, 0xCD, 0xD0, 0x03};

// CMD_LOG_COUNT: 0xFEDC samples.
inline const std::vector<uint8_t> kLogCount = {0x02, 0x20, 0xDC, 0xFE, 0x62, 0xD2, 0x03};

}  // namespace wire
