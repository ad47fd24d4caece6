// Fuzz target: any bytes on the line to the simulated analyser, and any text as its
// scenario file. Neither may crash; every reply is a well-formed frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Analyser.h"
#include "Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const sim::TAnalyserState base = sim::GenerateState(7, 20, 50);
  sim::TAnalyser analyser(base);
  std::vector<std::vector<uint8_t>> replies;
  // Half the input in one go, the rest a byte at a time with time passing.
  const size_t half = Size / 2;
  analyser.Receive(Data, half, 0.0, replies);
  for (size_t i = half; i < Size; ++i) analyser.Receive(Data + i, 1, 0.01 * static_cast<double>(i), replies);
  for (const auto& r : replies)
    if (!r.empty() && !(r.size() == 1 && r[0] == ACK) && (r.front() != STX || r.back() != ETX)) std::abort();

  sim::TAnalyserState state;
  std::string error;
  sim::ParseScenario(std::string(reinterpret_cast<const char*>(Data), Size), "fuzz", state, error);
  return 0;
}
