// The serial link against kelo-sim's analyser on a pseudo-terminal.
//  1. Wire-bound: 200 product slots and 4000 samples, each run one full request then bare
//     ACKs, against the simulator paced at 9600 baud; prints measured time, wire time (10 bits
//     a byte, both directions) and their ratio (target: at most 1.02).
//  2. CPU-bound: CPU time of the link's thread per exchange against the unpaced simulator.
// Usage: bench_serial_bench [--samples N] [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchAnalyser.h"
#include "DBusSerial.h"
#include "Scenario.h"
#include "Simulator.h"

namespace {

struct Bench {
  TBenchAnalyser analyser;
  DBusSerial link;

  Bench(int baud, int samples) : analyser(sim::GenerateState(1, PRODUCT_SLOTS, samples), baud) {
    link.Attach(analyser.port);
  }
  // Reads records 0..count-1 in one run; returns the bytes that crossed the wire.
  long readRun(TRecordKind kind, int count) {
    TRecordReader reader(link, kind);
    long wire = 0;
    for (int i = 0; i < count; ++i) {
      const bool ack = reader.WillSendAck(static_cast<unsigned short>(i));
      if (!reader.Read(static_cast<unsigned short>(i))) {
        std::fprintf(stderr, "record %d failed\n", i);
        std::exit(1);
      }
      wire += (ack ? 1 : (kind == rkProduct ? 7 : 7)) + reader.ReplyLength();
    }
    return wire;
  }
};

void wireRatio(const char* what, TRecordKind kind, int count, int samples) {
  Bench b(9600, samples);
  const auto start = std::chrono::steady_clock::now();
  const long bytes = b.readRun(kind, count);
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double wire = bytes * 10.0 / 9600.0;
  std::printf("%-22s %6d records %7ld bytes  measured %8.3f s  wire %8.3f s  ratio %.4f\n", what, count, bytes,
              measured, wire, measured / wire);
  std::fflush(stdout);
}

void BM_ExchangeCpu(benchmark::State& state, TRecordKind kind) {
  Bench b(0, 4000);
  const int count = kind == rkProduct ? PRODUCT_SLOTS : 4000;
  TRecordReader reader(b.link, kind);
  int i = 0;
  for (auto _ : state) {
    if (!reader.Read(static_cast<unsigned short>(i))) state.SkipWithError("exchange failed");
    i = (i + 1) % count;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ExchangeCpu, product, rkProduct)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExchangeCpu, sample, rkSample)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  int samples = 4000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--samples") == 0) {
      samples = std::atoi(argv[i + 1]);
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  std::printf("Paced at 9600 baud (10 bits a byte, both directions):\n");
  wireRatio("products (1 + 199 ACK)", rkProduct, PRODUCT_SLOTS, 10);
  wireRatio("samples (1 + ACKs)", rkSample, samples, samples);
  std::printf("\nCPU per exchange against the unpaced simulator (CPU column, link thread only):\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
