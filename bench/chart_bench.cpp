// The live chart of the main window (as its form description sets it up, 769 by 265 pixels)
// holding 2 x 3600 points, one reading a second for an hour:
//  1. the chart's own paint pass into its back buffer, as a window repaint does it;
//  2. the same paint into a separate bitmap;
//  3. taking one more reading into the full chart (figures, both series, axis ranges; the
//     chart is only marked for repainting).
// Target: a repaint in at most 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>

#include "Main.h"

namespace {

constexpr int kPoints = 3600;
constexpr double kSecond = 1.0 / 86400;

double Oxygen(int i) { return 20.9 + 0.4 * std::sin(i / 97.0) + 0.05 * ((i * 7919) % 13 - 6) / 6.0; }
double CarbonDioxide(int i) { return 2.5 + 2.0 * std::sin(i / 301.0) + 0.1 * ((i * 104729) % 11 - 5) / 5.0; }

double g_now = 0;
TDateTime BenchClock() { return TDateTime(g_now); }

struct Fixture {
  TMainForm* form;
  int next = 0;
  Fixture() {
    form = new TMainForm(nullptr);
    LiveClock = BenchClock;
    g_now = EncodeDate(2024, 5, 6) + EncodeTime(9, 0, 0, 0);
    for (; next < kPoints; ++next) Add();
  }
  void Add() {
    g_now += kSecond;
    form->ShowRealtimeReading(Oxygen(next), CarbonDioxide(next));
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_RepaintBackBuffer(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.form->Chart1->Repaint();
  state.counters["points"] = f.form->mOxy->Count() + f.form->mCO2->Count();
}
BENCHMARK(BM_RepaintBackBuffer)->Unit(benchmark::kMillisecond);

void BM_PaintToBitmap(benchmark::State& state) {
  Fixture& f = Shared();
  TBitmap target;
  for (auto _ : state) PaintControlToBitmap(f.form->Chart1, &target);
}
BENCHMARK(BM_PaintToBitmap)->Unit(benchmark::kMillisecond);

void BM_AddReadingToFullChart(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    f.Add();
    ++f.next;
  }
  state.counters["points"] = f.form->mOxy->Count() + f.form->mCO2->Count();
}
BENCHMARK(BM_AddReadingToFullChart)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
