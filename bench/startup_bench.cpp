// The main window's start-up and device search.
//  1. Construction from the form description and the first paint of the whole window
//     (offscreen), before any exchange.
//  2. A search over a port directory of 255 entries of which one answers: what it costs
//     beyond the exchanges (the exchange count is printed with the time).
// Usage: QT_QPA_PLATFORM=offscreen bench_startup_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Main.h"
#include "Scenario.h"
#include "Simulator.h"

namespace fs = std::filesystem;

namespace {

void BM_ConstructAndFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    auto* form = new TMainForm(nullptr);
    TBitmap picture;
    PaintControlToBitmap(form, &picture);
    benchmark::DoNotOptimize(picture.GetWidth());
    delete form;
  }
}
BENCHMARK(BM_ConstructAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SearchOver255Ports(benchmark::State& state) {
  char tmpl[] = "/tmp/startup_bench.XXXXXX";
  std::string root = mkdtemp(tmpl);
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  std::string ports = root + "/kelo-interface/ports";
  fs::create_directories(ports);
  for (int n = 1; n <= 255; ++n)
    if (n != 200) fs::create_symlink("/nonexistent", ports + "/com" + std::to_string(n));
  sim::TSimOptions o;
  o.PortDirectory = ports;
  o.ComNumber = 200;
  auto simulator = std::make_unique<sim::TSimulator>(sim::GenerateState(1, 0, 0), o);
  std::string error;
  if (!simulator->Open(error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  simulator->Start();
  auto* form = new TMainForm(nullptr);
  for (auto _ : state) {
    // Each search finds the device listed before, re-identifies it and scans the rest.
    form->tvPorts->Items->Clear();
    unsigned long before = form->Serial->ExchangeCount();
    form->search_devicesExecute(nullptr);
    state.counters["exchanges"] = double(form->Serial->ExchangeCount() - before);
  }
  delete form;
  simulator->Stop();
  simulator.reset();
  fs::remove_all(root);
}
BENCHMARK(BM_SearchOver255Ports)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
