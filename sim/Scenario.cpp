/*
 * Reads and writes the text scenario that fills a TAnalyserState, and makes random ones. tokenize
 * splits each line into words and quoted strings, and toInt and toFloat check the values.
 * ParseScenario builds a fresh state that replaces the caller's only when every line is valid.
 * WriteScenario emits the same keywords, using quote and number so the bytes and floats read back
 * unchanged. LoadScenario and SaveScenario move the text to and from a file, and GenerateState
 * draws a whole state from one seeded mt19937.
 */
#include "Scenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

namespace sim {

namespace {

// A quoted token is kept apart from a bare word with the same text, so numbers and keywords must
// be bare and descriptions quoted.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and double-quoted strings (escapes \" \\ \xHH); '#' outside quotes
// starts a comment.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          // A backslash at the very end of the line leaves the string unclosed, which is then
          // reported as unterminated.
          if (i >= line.size()) break;
          char e = line[i++];
          if (e == 'x') {
            // \x takes exactly two hex digits: \x41 gives one byte, while \x4 followed by a quote
            // or the line's end fails.
            if (i + 2 > line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
              error = "bad \\x escape in string";
              return false;
            }
            t.text += static_cast<char>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
          } else if (e == '"' || e == '\\') {
            t.text += e;
          } else {
            error = std::string("unknown escape \\") + e + " in string";
            return false;
          }
        } else {
          t.text += d;
        }
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      out.push_back(t);
    } else {
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') t.text += line[i++];
      out.push_back(t);
    }
  }
  return true;
}

// Accepts only a bare base-10 integer in [lo, hi], both ends included. Trailing characters, as in
// 12abc, and overflow reported through errno are rejected before the range test.
bool toInt(const Token& t, const char* what, long long lo, long long hi, long long& v, std::string& error) {
  if (t.quoted || t.text.empty()) {
    error = std::string(what) + " must be a number";
    return false;
  }
  errno = 0;
  char* end = nullptr;
  v = std::strtoll(t.text.c_str(), &end, 10);
  if (*end || errno) {
    error = std::string(what) + " '" + t.text + "' is not a whole number";
    return false;
  }
  if (v < lo || v > hi) {
    error = std::string(what) + " " + t.text + " out of range (" + std::to_string(lo) + "-" + std::to_string(hi) + ")";
    return false;
  }
  return true;
}

bool toFloat(const Token& t, const char* what, float& v, std::string& error) {
  if (t.quoted || t.text.empty()) {
    error = std::string(what) + " must be a number";
    return false;
  }
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(t.text.c_str(), &end);
  if (*end || errno || !std::isfinite(d)) {
    error = std::string(what) + " '" + t.text + "' is not a number";
    return false;
  }
  // The analyser sends single-precision floats: a reading beyond their range would become
  // infinity, which no scenario written back could hold.
  if (!std::isfinite(static_cast<float>(d))) {
    error = std::string(what) + " '" + t.text + "' is too large for a single-precision number";
    return false;
  }
  v = static_cast<float>(d);
  return true;
}

// Escapes the quote and the backslash, and writes every byte below 0x20 or from 0x7F up as \xHH.
// These are the three escapes tokenize accepts, so any description reads back byte for byte.
std::string quote(const char* data, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

// Nine significant digits are enough for any float to read back as the same float, so written
// readings survive a round trip.
std::string number(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

}  // namespace

// Parses into a local state and assigns State only at the end, so a failure leaves the caller's
// state unchanged; Error then names the file and the 1-based line.
bool ParseScenario(const std::string& Text, const std::string& Name, TAnalyserState& State, std::string& Error) {
  TAnalyserState s;
  for (auto& p : s.Products) p.Skipped = 1;  // slots the file does not list are empty, skipped
  bool seen[PRODUCT_SLOTS] = {};
  std::istringstream in(Text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& problem) {
    Error = Name + ":" + std::to_string(lineNo) + ": " + problem;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<Token> t;
    std::string problem;
    if (!tokenize(line, t, problem)) return fail(problem);
    if (t.empty()) continue;
    // A quoted first token is reported as the keyword ", which matches nothing and fails as
    // unknown.
    const std::string key = t[0].quoted ? "\"" : t[0].text;
    // Checks the exact number of values after the keyword and leaves the usage message in problem
    // for fail.
    auto need = [&](size_t n, const char* usage) {
      if (t.size() == n + 1) return true;
      problem = "'" + key + "' takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s") + ": " + usage;
      return false;
    };
    long long a = 0, b = 0;
    if (key == "model") {
      if (!need(1, "model <code>") || !toInt(t[1], "model", 0, 255, a, problem)) return fail(problem);
      s.Model = static_cast<uint8_t>(a);
    } else if (key == "serial") {
      if (!need(1, "serial <number>") || !toInt(t[1], "serial number", 0, 65535, a, problem)) return fail(problem);
      s.SerialNumber = static_cast<uint16_t>(a);
    } else if (key == "version") {
      if (!need(2, "version <major> <minor>") || !toInt(t[1], "major version", 0, 255, a, problem) ||
          !toInt(t[2], "minor version", 0, 255, b, problem))
        return fail(problem);
      s.VersionMajor = static_cast<uint8_t>(a);
      s.VersionMinor = static_cast<uint8_t>(b);
    } else if (key == "calibration-day") {
      if (!need(1, "calibration-day <days>") || !toInt(t[1], "calibration day", 0, 65535, a, problem))
        return fail(problem);
      s.CalibrationDay = static_cast<uint16_t>(a);
    } else if (key == "clock") {
      // The clock accepts the full uint32 range. Only this line sets ClockGiven, so WriteScenario
      // writes a clock back only when a file gave one.
      if (!need(1, "clock <seconds>") || !toInt(t[1], "clock", 0, 4294967295LL, a, problem)) return fail(problem);
      s.Clock = static_cast<uint32_t>(a);
      s.ClockGiven = true;
    } else if (key == "product") {
      if (!need(8, "product <slot> <skipped> <tests> <o2-low> <o2-high> <co2-low> <co2-high> \"<description>\""))
        return fail(problem);
      long long v[7];
      static const char* kWhat[7] = {"slot", "skipped flag", "test count", "low oxygen limit",
                                     "high oxygen limit", "low carbon dioxide limit", "high carbon dioxide limit"};
      // The slot is capped at the last slot index, so v[0] is always a valid index into seen and
      // Products.
      static const long long kHi[7] = {PRODUCT_SLOTS - 1, 255, 255, 65535, 65535, 65535, 65535};
      for (int k = 0; k < 7; ++k)
        if (!toInt(t[size_t(k) + 1], kWhat[k], 0, kHi[k], v[k], problem)) return fail(problem);
      if (!t[8].quoted) return fail("the description must be a double-quoted string");
      // The 21-byte limit counts bytes after unescaping, so \x41 counts as one.
      if (t[8].text.size() > 21) return fail("description longer than 21 characters");
      if (t[8].text.find('\0') != std::string::npos) return fail("description contains a zero byte");
      if (seen[v[0]]) return fail("slot " + std::to_string(v[0]) + " given twice");
      seen[v[0]] = true;
      TProductRecord& p = s.Products[v[0]];
      p.Skipped = static_cast<uint8_t>(v[1]);
      p.TestCount = static_cast<uint8_t>(v[2]);
      SetProductDescription(p, t[8].text);
      p.O2Low = static_cast<uint16_t>(v[3]);
      p.O2High = static_cast<uint16_t>(v[4]);
      p.CO2Low = static_cast<uint16_t>(v[5]);
      p.CO2High = static_cast<uint16_t>(v[6]);
    } else if (key == "sample") {
      if (t.size() != 6 && t.size() != 8)
        return fail("'sample' takes 5 or 7 values: sample <seconds> <o2> <co2> <slot> <number> [<o2-flag> <co2-flag>]");
      if (s.Log.size() >= size_t(MAX_LOG_SAMPLES)) return fail("more than 65535 samples");
      // With five values, the two flags stay 0 from this value-initialisation; the token count
      // includes the keyword, hence 6 or 8.
      TLogSample smp{};
      long long v = 0;
      if (!toInt(t[1], "sample time", 0, 4294967295LL, v, problem)) return fail(problem);
      smp.Time = static_cast<uint32_t>(v);
      if (!toFloat(t[2], "oxygen reading", smp.O2, problem) || !toFloat(t[3], "carbon dioxide reading", smp.CO2, problem))
        return fail(problem);
      // Any slot from 0 to 255 is accepted, whether or not a product line lists it.
      if (!toInt(t[4], "product slot", 0, 255, v, problem)) return fail(problem);
      smp.Product = static_cast<uint8_t>(v);
      if (!toInt(t[5], "sample number", 0, 255, v, problem)) return fail(problem);
      smp.SampleNo = static_cast<uint8_t>(v);
      if (t.size() == 8) {
        if (!toInt(t[6], "oxygen flag", 0, 255, v, problem)) return fail(problem);
        smp.O2Out = static_cast<uint8_t>(v);
        if (!toInt(t[7], "carbon dioxide flag", 0, 255, v, problem)) return fail(problem);
        smp.CO2Out = static_cast<uint8_t>(v);
      }
      s.Log.push_back(smp);
    } else if (key == "live") {
      TLiveReading r{};
      if (!need(2, "live <o2> <co2>") || !toFloat(t[1], "oxygen reading", r.O2, problem) ||
          !toFloat(t[2], "carbon dioxide reading", r.CO2, problem))
        return fail(problem);
      // Live lines may repeat without limit, and Answer cycles through them in file order.
      s.Live.push_back(r);
    } else {
      return fail("unknown keyword '" + key + "'");
    }
  }
  State = std::move(s);
  return true;
}

// Only a regular file is a scenario: a directory, a device or a pipe is refused before it is
// read (opened without blocking, so a pipe with no writer does not hang the simulator).
bool LoadScenario(const std::string& Path, TAnalyserState& State, std::string& Error) {
  // O_NONBLOCK has no effect on reads of a regular file, the only kind read below.
  const int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Error = Path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st;
  std::string problem;
  if (fstat(fd, &st) != 0) problem = std::string("cannot open: ") + std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) problem = "is a directory, not a scenario file";
  else if (!S_ISREG(st.st_mode)) problem = "is not a regular file, not a scenario file";
  std::string text;
  char buf[65536];
  // Reads to end of file and retries a read interrupted by a signal; the loop does not run at all
  // when the type check has failed.
  while (problem.empty()) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, static_cast<size_t>(n));
    else if (n == 0) break;
    else if (errno != EINTR) problem = std::string("cannot read: ") + std::strerror(errno);
  }
  close(fd);
  if (!problem.empty()) {
    Error = Path + ": " + problem;
    return false;
  }
  return ParseScenario(text, Path, State, Error);
}

bool SaveScenario(const std::string& Path, const TAnalyserState& State, std::string& Error) {
  const std::string text = WriteScenario(State);
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) {
    Error = Path + ": cannot write the scenario: " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  // errno is saved before fclose, which may change it. A failed write or flush reports its own
  // error, and a failed close reports the close's error.
  const int err = errno;
  if (std::fclose(f) != 0 || !written) {
    Error = Path + ": cannot write the scenario: " + std::strerror(written ? errno : err);
    return false;
  }
  return true;
}

// Writes every slot, skipped ones included, and every sample with both flags, so parsing the text
// gives back the same products, log and live readings.
std::string WriteScenario(const TAnalyserState& State) {
  std::ostringstream o;
  o << "# kelo-sim scenario\n";
  o << "model " << int(State.Model) << "\n";
  o << "serial " << State.SerialNumber << "\n";
  o << "version " << int(State.VersionMajor) << " " << int(State.VersionMinor) << "\n";
  o << "calibration-day " << State.CalibrationDay << "\n";
  if (State.ClockGiven) o << "clock " << State.Clock << "\n";
  for (int i = 0; i < PRODUCT_SLOTS; ++i) {
    const TProductRecord& p = State.Products[i];
    o << "product " << i << " " << int(p.Skipped) << " " << int(p.TestCount) << " " << p.O2Low << " " << p.O2High
      << " " << p.CO2Low << " " << p.CO2High << " ";
    const std::string d = ProductDescription(p);
    o << quote(d.data(), d.size()) << "\n";
  }
  for (const TLogSample& s : State.Log)
    o << "sample " << s.Time << " " << number(s.O2) << " " << number(s.CO2) << " " << int(s.Product) << " "
      << int(s.SampleNo) << " " << int(s.O2Out) << " " << int(s.CO2Out) << "\n";
  for (const TLiveReading& r : State.Live) o << "live " << number(r.O2) << " " << number(r.CO2) << "\n";
  return o.str();
}

// EnabledSlots and Samples are clamped to the slot count and the log limit before use, and every
// random value is drawn from the one generator seeded with Seed.
TAnalyserState GenerateState(uint32_t Seed, int EnabledSlots, int Samples) {
  static const char* kNames[] = {"Ground Coffee", "Salad Mix", "Sliced Ham", "Cheddar", "Fresh Pasta",
                                 "Chicken Breast", "Bread Rolls", "Smoked Salmon", "Nuts Mix", "Baby Spinach",
                                 "Beef Mince", "Croissants"};
  std::mt19937 rng(Seed);
  // Both ends are included: uniform(1, 5) gives 1 to 5, from rng() % 5 + 1.
  auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  TAnalyserState s;
  s.Model = MODEL_KELO;
  s.SerialNumber = static_cast<uint16_t>(uniform(1000, 9999));
  s.VersionMajor = 2;
  s.VersionMinor = 5;
  s.CalibrationDay = static_cast<uint16_t>(uniform(5000, 7000));
  EnabledSlots = std::clamp(EnabledSlots, 0, PRODUCT_SLOTS);
  Samples = std::clamp(Samples, 0, MAX_LOG_SAMPLES);
  // Shuffling all slot numbers and keeping the first EnabledSlots picks a random subset with no
  // repeats; sorting puts it back in ascending order.
  std::vector<int> slots(PRODUCT_SLOTS);
  std::iota(slots.begin(), slots.end(), 0);
  std::shuffle(slots.begin(), slots.end(), rng);
  slots.resize(size_t(EnabledSlots));
  std::sort(slots.begin(), slots.end());
  for (auto& p : s.Products) p.Skipped = 1;
  for (int slot : slots) {
    TProductRecord& p = s.Products[slot];
    p.Skipped = 0;
    p.TestCount = static_cast<uint8_t>(uniform(1, 5));
    // Each name gets the 1-based slot number and is cut to 21 bytes, the description limit
    // ParseScenario also enforces.
    std::string name = std::string(kNames[rng() % std::size(kNames)]) + " " + std::to_string(slot + 1);
    SetProductDescription(p, name.substr(0, 21));
    p.O2Low = static_cast<uint16_t>(uniform(0, 300));
    // High limits always lie above the low ones: O2High exceeds O2Low by 100 to 2000, and CO2High
    // exceeds CO2Low by 50 to 500.
    p.O2High = static_cast<uint16_t>(p.O2Low + uniform(100, 2000));
    p.CO2Low = static_cast<uint16_t>(uniform(100, 300));
    p.CO2High = static_cast<uint16_t>(p.CO2Low + uniform(50, 500));
  }
  // Sample times start from a fixed base plus up to 30 days, and each sample adds 20 to 900
  // seconds.
  uint32_t time = AnalyserSecondsOf(2023, 3, 1, 8, 0, 0) + static_cast<uint32_t>(uniform(0, 86400 * 30));
  while (s.Log.size() < size_t(Samples)) {
    // When no slot is enabled, or 1 time in 20, a single sample with product 255 is written.
    // Otherwise a series of TestCount samples, numbered from 0, goes to one enabled slot, and the
    // inner count check may cut the last series short.
    const bool noProduct = slots.empty() || uniform(0, 19) == 0;
    const int slot = noProduct ? 255 : slots[rng() % slots.size()];
    const int series = noProduct ? 1 : s.Products[slot].TestCount;
    for (int n = 0; n < series && s.Log.size() < size_t(Samples); ++n) {
      TLogSample smp{};
      time += static_cast<uint32_t>(uniform(20, 900));
      smp.Time = time;
      const TProductRecord* p = noProduct ? nullptr : &s.Products[slot];
      const int o2Mid = p ? (p->O2Low + p->O2High) / 2 : 500;
      const int o2Span = p ? (p->O2High - p->O2Low) : 400;
      // The reading lies within two thirds of the span around the middle of the limits. For O2Low
      // 200 and O2High 1000, the middle is 600 and the span 800, so 600 ± up to 533, divided by
      // 100, gives 0.67 to 11.33. Carbon dioxide is divided by 10 instead.
      smp.O2 = static_cast<float>(o2Mid + uniform(-o2Span, o2Span) * 2 / 3) / 100.0f;
      const int co2Mid = p ? (p->CO2Low + p->CO2High) / 2 : 250;
      const int co2Span = p ? (p->CO2High - p->CO2Low) : 100;
      smp.CO2 = static_cast<float>(co2Mid + uniform(-co2Span, co2Span) * 2 / 3) / 10.0f;
      if (smp.O2 < 0) smp.O2 = 0;
      if (smp.CO2 < 0) smp.CO2 = 0;
      // With 1 chance in 40 each, the reading is replaced by one of the fixed values below, which
      // the log keeps unchanged.
      switch (uniform(0, 39)) {
        case 0: smp.O2 = 101; break;
        case 1: smp.O2 = 102; break;
        case 2: smp.O2 = 103; break;
        case 3: smp.CO2 = 101; break;
        default: break;
      }
      smp.Product = static_cast<uint8_t>(slot);
      smp.SampleNo = static_cast<uint8_t>(n);
      s.Log.push_back(smp);
    }
  }
  // Builds forty live readings with oxygen from 20.6 to 21.2 and carbon dioxide from 0.04 to 0.24,
  // some of them then replaced by fixed values.
  for (int i = 0; i < 40; ++i) {
    TLiveReading r{20.9f + static_cast<float>(uniform(-30, 30)) / 100.0f, 0.04f + static_cast<float>(uniform(0, 20)) / 100.0f};
    // For i = 39, (i / 10) % 3 is 0, so the fourth such reading is 101 again.
    if (i % 10 == 9) r.O2 = static_cast<float>(101 + (i / 10) % 3);  // 101, 102, 103 in turn
    if (i == 24) r.CO2 = 101;
    s.Live.push_back(r);
  }
  return s;
}

}  // namespace sim
