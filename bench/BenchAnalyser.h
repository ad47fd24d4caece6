// A simulated analyser for the benchmarks: kelo-sim's analyser on its own thread, linked as
// COM1 of a private port directory, with that port opened.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <windows.h>

#include "Simulator.h"

struct TBenchAnalyser {
  std::string root;
  std::unique_ptr<sim::TSimulator> simulator;
  HANDLE port = INVALID_HANDLE_VALUE;

  // Baud 0: unpaced; Faults: the simulator's fault switches. Ends the process with a message
  // when the simulator or port won't open.
  TBenchAnalyser(const sim::TAnalyserState& State, int Baud, sim::TSimOptions Faults = {}) {
    char tmpl[] = "/tmp/kelo_bench.XXXXXX";
    root = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    sim::TSimOptions o = Faults;
    o.PortDirectory = root + "/kelo-interface/ports";
    o.ComNumber = 1;
    o.Baud = Baud;
    simulator = std::make_unique<sim::TSimulator>(State, o);
    std::string error;
    if (!simulator->Open(error)) {
      std::fprintf(stderr, "simulator: %s\n", error.c_str());
      std::exit(1);
    }
    simulator->Start();
    port = CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot open COM1 (error %u)\n", unsigned(GetLastError()));
      std::exit(1);
    }
  }
  ~TBenchAnalyser() {
    CloseHandle(port);
    simulator->Stop();
    simulator.reset();
    std::filesystem::remove_all(root);
  }
  TBenchAnalyser(const TBenchAnalyser&) = delete;
  TBenchAnalyser& operator=(const TBenchAnalyser&) = delete;
};
