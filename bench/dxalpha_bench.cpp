// Repair-map painting at 1280 x 960 in ssRunning with 6 zones and 32 thermocouples:
//  1. a full repaint of the control (the frame composed from the buffers, then copied to
//     the window's back buffer), what every paint while dragging costs;
//  2. redrawing the background and heater layer, what a change of the outline adds.
// Target: a full repaint within 4 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "DXAlpha.h"
#include "Forms.hpp"

namespace {

// The desktop connection comes first: fonts are measured while the map is set up.
struct Desktop {
  Desktop() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
  }
};

struct Fixture {
  Desktop desktop;
  TForm form{nullptr};
  TDXAlpha* map;
  Fixture() {
    form.SetBounds(0, 0, 1300, 1000);
    map = new TDXAlpha(&form);
    map->SetParent(&form);
    map->SetBounds(0, 0, 1280, 960);
    map->Loaded();  // as reading a form description does
    map->SetColor(clWhite);
    map->SetRepWidth(900);
    map->SetRepAng(30);
    for (int z = 0; z < 6; ++z) {
      THtrPad* h = map->NewHeater(z + 1, 0);
      h->Left = 60 + (z % 3) * 400;
      h->Top = 80 + (z / 3) * 420;
      h->Right = h->Left + 360;
      h->Bottom = h->Top + 380;
      h->IsNew = false;
      h->Temp = 150.25 + z;
    }
    for (int t = 0; t < 32; ++t) {
      TTC* tc = map->NewTC(t + 1, 0);
      tc->X = 100 + (t % 8) * 140;
      tc->Y = 150 + (t / 8) * 200;
      tc->IsNew = false;
      tc->Temp = 148.5 + t;
      tc->Status = t % 5;
      tc->Control = t % 7 == 0;
      tc->Lead = t == 3;
    }
    map->SetRunStatus(ssRunning);
    map->Repaint();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_FullRepaint(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.map->Repaint();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// A repair change: buffers redrawn, then the repaint it asks for.
void BM_OutlineChange(benchmark::State& state) {
  Fixture& f = Shared();
  int angle = 0;
  for (auto _ : state) {
    f.map->SetRepAng(angle = (angle + 7) % 91);
    f.map->Repaint();
  }
}
BENCHMARK(BM_OutlineChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
