// Scenario files: the simulated analyser's state as text (format in sim/README.md), and state
// generated from a seed.
#pragma once
#include <cstdint>
#include <string>

#include "Analyser.h"

namespace sim {

// Parses a scenario text. On error returns false and sets Error to "<Name>:<line>: <problem>".
bool ParseScenario(const std::string& Text, const std::string& Name, TAnalyserState& State, std::string& Error);
// Reads and parses a scenario file; anything but a readable regular file is refused with
// Error "<Path>: <why>".
bool LoadScenario(const std::string& Path, TAnalyserState& State, std::string& Error);
// Writes a state as a scenario file; on failure Error says why, in the system's words.
bool SaveScenario(const std::string& Path, const TAnalyserState& State, std::string& Error);
// Writes a state as a scenario text that parses back to the same state.
std::string WriteScenario(const TAnalyserState& State);

// A plausible analyser: EnabledSlots products spread over the 200 slots (the rest skipped),
// a log of Samples samples in test series, and live readings that now and then carry the
// error codes. The same seed gives the same state.
TAnalyserState GenerateState(uint32_t Seed, int EnabledSlots, int Samples);

}  // namespace sim
