// The simulated analyser's answers: every request, the bare-ACK continuation, and safety on
// arbitrary input.
#include "Analyser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "wire_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a wire frame: STX, the payload, its CRC16 low byte first, then ETX. Only the first STX
// fill survives the copy, so a 3-byte payload gives 1 + 3 + 2 + 1 = 7 bytes.
Bytes frame(const TRequest& r) {
  Bytes f(size_t(r.Length) + 1, STX);
  std::memcpy(f.data() + 1, r.Payload, r.Length);
  const uint16_t crc = Crc16(r.Payload, r.Length);
  f.push_back(static_cast<uint8_t>(crc));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  f.push_back(ETX);
  return f;
}

// Slots whose index is divisible by 3 are skipped and each slot's test count is its index; the
// five log samples have times 1000 to 1004 and sample numbers 0 to 4. The checks below rely on
// these numbers.
sim::TAnalyserState smallState() {
  sim::TAnalyserState s;
  s.SerialNumber = 0x1234;
  s.VersionMajor = 3;
  s.VersionMinor = 7;
  s.Model = MODEL_ZAPT_MK2;
  s.CalibrationDay = 0x0BCD;
  for (int i = 0; i < PRODUCT_SLOTS; ++i) {
    s.Products[i].Skipped = i % 3 == 0;
    s.Products[i].TestCount = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < 5; ++i) {
    TLogSample smp{};
    smp.Time = 1000u + static_cast<uint32_t>(i);
    smp.SampleNo = static_cast<uint8_t>(i);
    s.Log.push_back(smp);
  }
  s.Live = {{20.5f, 0.5f}, {103.0f, 101.0f}};
  return s;
}

class AnalyserTest : public ::testing::Test {
 protected:
  // Sends bytes; returns all replies, joined.
  Bytes send(const Bytes& in) {
    std::vector<Bytes> replies;
    analyser.Receive(in.data(), in.size(), now, replies);
    Bytes all;
    for (auto& r : replies) all.insert(all.end(), r.begin(), r.end());
    return all;
  }
  Bytes ask(const TRequest& r) { return send(frame(r)); }
  // A reply counts as framed when it starts with STX, ends with ETX, and the CRC over everything
  // between them, payload and its own two CRC bytes, comes out zero; for a 12-byte reply that
  // covers 10 bytes.
  static bool framed(const Bytes& r) {
    return r.size() >= 4 && r.front() == STX && r.back() == ETX &&
           Crc16(r.data() + 1, static_cast<uint16_t>(r.size() - 2)) == 0;
  }

  // Each test gets a fresh analyser built from smallState, with the clock at 1.0.
  sim::TAnalyser analyser{smallState()};
  double now = 1.0;
};

TEST_F(AnalyserTest, EveryRequestGetsItsReplyLengthAndFields) {
  struct Case {
    const char* name;
    TRequest request;
  } cases[] = {
      {"log count", LogCountRequest()},   {"sample", ReadSampleRequest(2)}, {"product", ReadProductRequest(5)},
      {"info", DeviceInfoRequest()},      {"skip map", SkipMapRequest()},   {"calibration", CalDateRequest()},
      {"real time", RealtimeRequest()},   {"clock", SetClockRequest(9)},    {"write", WriteProductRequest(1, {})},
  };
  for (const auto& c : cases) {
    Bytes r = ask(c.request);
    // The expected length travels with each request as ReplyLength; a one-byte reply must be a
    // bare ACK.
    ASSERT_EQ(r.size(), c.request.ReplyLength) << c.name;
    if (r.size() > 1) EXPECT_TRUE(framed(r)) << c.name;
    else EXPECT_EQ(r[0], ACK) << c.name;
  }
  Bytes info = ask(DeviceInfoRequest());
  EXPECT_EQ(GetU16(&info[OFS_SERIAL_NUMBER]), 0x1234);
  EXPECT_EQ(info[OFS_VERSION_MAJOR], 3);
  EXPECT_EQ(info[OFS_VERSION_MINOR], 7);
  EXPECT_EQ(info[OFS_MODEL], MODEL_ZAPT_MK2);
  EXPECT_EQ(GetU16(&ask(CalDateRequest())[OFS_CAL_DAY]), 0x0BCD);
  EXPECT_EQ(GetU16(&ask(LogCountRequest())[OFS_LOG_COUNT]), 5);
  Bytes map = ask(SkipMapRequest());
  for (int s = 0; s < PRODUCT_SLOTS; ++s) EXPECT_EQ(SlotSkipped(map.data(), s), s % 3 == 0) << s;
  Bytes product = ask(ReadProductRequest(5));
  // Slot 5's test count, which smallState set to 5.
  EXPECT_EQ(product[OFS_RECORD + 1], 5);  // test count of slot 5
  Bytes sample = ask(ReadSampleRequest(3));
  // Sample 3 was given the time 1000 + 3.
  EXPECT_EQ(GetU32(&sample[OFS_RECORD]), 1003u);
  // Live readings in turn, error codes included.
  Bytes live = ask(RealtimeRequest());
  EXPECT_FLOAT_EQ(GetFloat(&live[OFS_REALTIME_O2]), 103.0f);  // the second of the list (first used above)
  EXPECT_FLOAT_EQ(GetFloat(&live[OFS_REALTIME_CO2]), 101.0f);
}

// The simulator's replies, byte for byte, against replies written out by hand from the
// documented layouts.
TEST(AnalyserWire, RepliesAreTheDocumentedBytes) {
  // Only sample 1, slot 7 and a single live reading are filled, to match the hand-written replies;
  // every request must produce exactly one reply.
  sim::TAnalyserState s;
  s.SerialNumber = 0x1234;
  s.VersionMajor = 2;
  s.VersionMinor = 5;
  s.Model = MODEL_KELO;
  s.Log.resize(2);
  s.Log[1] = wire::SampleRecord();
  s.Products[7] = wire::ProductRecord();
  s.Live = {{20.9f, 0.04f}};
  sim::TAnalyser analyser(s);
  const struct {
    const char* name;
    TRequest request;
    const Bytes& reply;
  } cases[] = {{"real time", RealtimeRequest(), wire::kRealtime},
               {"sample 1", ReadSampleRequest(1), wire::kSample},
               {"product 7", ReadProductRequest(7), wire::kProduct},
               {"device info", DeviceInfoRequest(), wire::kInfo}};
  for (const auto& c : cases) {
    const Bytes in = frame(c.request);
    std::vector<Bytes> replies;
    analyser.Receive(in.data(), in.size(), 1.0, replies);
    ASSERT_EQ(replies.size(), 1u) << c.name;
    EXPECT_EQ(replies[0], c.reply) << c.name;
  }
}

// Writing slot 42 replaces its whole record byte for byte. After the clock is set to 86401, ten
// seconds later it reads 86411. After the log is cleared, its count is 0 and reading sample 0 gets
// no reply.
TEST_F(AnalyserTest, WritesClockAndEraseChangeTheState) {
  TProductRecord p{};
  p.TestCount = 17;
  SetProductDescription(p, "Written");
  ASSERT_EQ(ask(WriteProductRequest(42, p)), Bytes{ACK});
  EXPECT_EQ(std::memcmp(&analyser.State().Products[42], &p, sizeof p), 0);
  ASSERT_EQ(ask(SetClockRequest(86401)), Bytes{ACK});
  now += 10;
  EXPECT_EQ(analyser.ClockAt(now), 86411u);
  ASSERT_EQ(ask(ClearLogRequest()), Bytes{ACK});
  EXPECT_EQ(GetU16(&ask(LogCountRequest())[OFS_LOG_COUNT]), 0);
  EXPECT_TRUE(ask(ReadSampleRequest(0)).empty());
}

// A bare ACK repeats the last record read with the next index: slot 198 then 199, then nothing
// past the last slot; sample 3 then 4, then nothing past the five-sample log. Products reply in 39
// bytes, samples in 23 and real time in 13.
TEST_F(AnalyserTest, BareAckContinuesOnlyARunOfRecords) {
  struct Step {
    Bytes in;
    int wantLength;  // 0: no answer
    int wantIndex;   // slot or sample index in the reply (bytes 2-3)
  };
  const Bytes ack{ACK};
  const Step steps[] = {
      {ack, 0, 0},                                 // nothing read yet
      {frame(ReadProductRequest(198)), 39, 198},
      {ack, 39, 199},
      {ack, 0, 0},                                 // past the last slot
      {frame(ReadSampleRequest(3)), 23, 3},
      {ack, 23, 4},
      {ack, 0, 0},                                 // past the end of the log
      {frame(ReadProductRequest(10)), 39, 10},
      {frame(RealtimeRequest()), 13, -1},
      {ack, 0, 0},                                 // another request ended the run
  };
  int n = 0;
  for (const auto& s : steps) {
    Bytes r = send(s.in);
    ASSERT_EQ(int(r.size()), s.wantLength) << "step " << n;
    // An index of -1 skips the index check for the real-time reply, which has no record index.
    if (s.wantIndex >= 0 && !r.empty()) {
      EXPECT_EQ(GetU16(&r[2]), s.wantIndex) << "step " << n;
    }
    ++n;
  }
}

TEST_F(AnalyserTest, ArbitraryBytesNeverBreakIt) {
  // The fixed seed makes the junk repeatable; about one byte in eight is STX, so broken frames
  // start often.
  std::mt19937 rng(3);
  for (int round = 0; round < 2000; ++round) {
    Bytes junk(rng() % 64);
    for (auto& b : junk) b = static_cast<uint8_t>(rng() % 8 == 0 ? STX : rng());
    send(junk);
    now += 0.3;  // a pause drops any broken-off frame
  }
  // After all the junk, a good request is still answered in full.
  EXPECT_EQ(ask(DeviceInfoRequest()).size(), 12u);
  // A frame with a wrong CRC or a wrong end byte is not answered.
  Bytes bad = frame(DeviceInfoRequest());
  // A single bit is flipped just after the STX.
  bad[2] ^= 1;
  EXPECT_TRUE(send(bad).empty());
  bad = frame(LogCountRequest());
  bad.back() = 0x04;
  EXPECT_TRUE(send(bad).empty());
}

}  // namespace
