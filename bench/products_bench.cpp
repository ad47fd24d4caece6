// The product catalogue of the main window.
//  1. Wire-bound: Reload All Products over 200 enabled slots against kelo-sim's analyser paced
//     at 9600 baud (one skip map, one full read, 199 bare ACKs); prints measured time, wire
//     time (10 bits a byte, both directions) and their ratio (target: at most 1.02).
//     The same with a spoilt reply now and then (a byte dropped, a wrong CRC): each costs the
//     retry of its record, and no more.
//  2. CPU-bound: rebuilding the list of 200 products; Reload All against the unpaced
//     simulator.
// Usage: QT_QPA_PLATFORM=offscreen bench_products_bench [--runs N] [benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchAnalyser.h"
#include "Main.h"
#include "Scenario.h"
#include "Simulator.h"

namespace {

// A main window attached to a simulated analyser with every slot enabled.
struct Bench {
  sim::TAnalyserState state;
  TBenchAnalyser analyser;
  TMainForm* form;

  explicit Bench(int baud, sim::TSimOptions faults = {})
      : state(sim::GenerateState(3, PRODUCT_SLOTS, 0)), analyser(state, baud, faults) {
    form = new TMainForm(nullptr);
    form->Serial->Attach(analyser.port);
  }
  ~Bench() { delete form; }
  // Every slot loaded with the analyser's record.
  bool CacheMatches() const {
    for (int slot = 0; slot < PRODUCT_SLOTS; ++slot)
      if (!form->ProductLoaded[slot] || std::memcmp(&form->Products[slot], &state.Products[slot], 32) != 0)
        return false;
    return true;
  }
};

void WireRatio() {
  Bench b(9600);
  const long before = b.analyser.simulator->RequestsTaken();
  const auto start = std::chrono::steady_clock::now();
  b.form->device_reload_productsExecute(nullptr);
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long requests = b.analyser.simulator->RequestsTaken() - before;
  if (requests != 1 + PRODUCT_SLOTS || !b.CacheMatches()) {
    std::fprintf(stderr, "unexpected run: %ld requests, cache %s\n", requests, b.CacheMatches() ? "ok" : "wrong");
    std::exit(1);
  }
  // Skip map 5 + 30, the first slot 7 + 39, every further slot 1 + 39.
  const long bytes = (5 + REPLY_SKIP_MAP) + (7 + REPLY_READ_PRODUCT) + (PRODUCT_SLOTS - 1) * (1 + REPLY_READ_PRODUCT);
  const double wire = bytes * 10.0 / 9600.0;
  std::printf("Reload All, 200 slots  %5ld bytes  measured %7.3f s  wire %7.3f s  ratio %.4f\n", bytes, measured, wire,
              measured / wire);
  std::fflush(stdout);
}

// Reload All at 9600 baud when every tenth reply is spoilt: the measured time against the wire
// time of a clean run.
void SpoiltReplies(const char* name, sim::TSimOptions faults) {
  Bench b(9600, faults);
  const auto start = std::chrono::steady_clock::now();
  b.form->device_reload_productsExecute(nullptr);
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!b.CacheMatches()) {
    std::fprintf(stderr, "%s: the cache differs from the analyser's catalogue\n", name);
    std::exit(1);
  }
  const long bytes = (5 + REPLY_SKIP_MAP) + (7 + REPLY_READ_PRODUCT) + (PRODUCT_SLOTS - 1) * (1 + REPLY_READ_PRODUCT);
  std::printf("Reload All, 200 slots, %-26s measured %7.3f s  (clean wire %7.3f s)  %5ld requests\n", name, measured,
              bytes * 10.0 / 9600.0, b.analyser.simulator->RequestsTaken());
  std::fflush(stdout);
}

void BM_FillProductList(benchmark::State& state) {
  auto* form = new TMainForm(nullptr);
  form->ResetProducts();
  form->device_show_all->SetChecked(true);
  for (auto _ : state) form->FillProductList();
  state.SetItemsProcessed(state.iterations() * PRODUCT_SLOTS);
  delete form;
}
BENCHMARK(BM_FillProductList)->Unit(benchmark::kMillisecond);

void BM_ReloadAllUnpaced(benchmark::State& state) {
  Bench b(0);
  for (auto _ : state) b.form->device_reload_productsExecute(nullptr);
  if (!b.CacheMatches()) state.SkipWithError("cache differs from the analyser's catalogue");
}
BENCHMARK(BM_ReloadAllUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::atoi(argv[i + 1]);
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  QApplication app(argc, argv);
  std::printf("Paced at 9600 baud (10 bits a byte, both directions):\n");
  for (int i = 0; i < runs; ++i) WireRatio();
  sim::TSimOptions drop, badCrc;
  drop.DropEvery = 10;
  badCrc.BadCrcEvery = 10;
  SpoiltReplies("a byte dropped, every 10th", drop);
  SpoiltReplies("a wrong CRC, every 10th", badCrc);
  std::printf("\nCPU-bound:\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
