// Column grid painting: a visible area of 40 x 40 cells, each holding a text of three lines
// wrapped to its column, painted
//  1. through the whole paint of the control (the base grid's loop, lines, fills and every
//     cell's own drawing), as a window repaint does it;
//  2. through the cell drawing alone, 1600 calls onto a bitmap.
// Target: well under one frame (16 ms) for a whole paint.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ColGrid.h"

namespace {

constexpr int kCells = 40;
constexpr int kColWidth = 70;

// A grid showing 40 x 40 non-fixed cells of three wrapped lines each (no fixed cells, no
// border, rows already as high as their text).
struct Fixture {
  TComponent owner{nullptr};
  TColGrid* grid;
  int rowHeight = 0;
  Fixture() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    grid = new TColGrid(&owner);
    grid->SetColCount(kCells);
    grid->SetRowCount(kCells);
    grid->SetFixedCols(0);
    grid->SetFixedRows(0);
    grid->SetBorderStyle(bsNone);
    grid->SetScrollBars(ssNone);
    grid->SetDefaultColWidth(kColWidth);
    grid->SetAutoRow(true);
    for (int c = 0; c < kCells; ++c)
      for (int r = 0; r < kCells; ++r) grid->GetCell(c, r)->SetText("Oxygen 20.95 and carbon dioxide 0.04");
    // Let automatic row height settle the rows, then size the control to show them all.
    grid->SetBounds(0, 0, kCells * (kColWidth + 1), 400);
    TBitmap scratch;
    PaintControlToBitmap(grid, &scratch);
    rowHeight = grid->GetRowHeights(0);
    grid->SetDefaultRowHeight(rowHeight);
    grid->SetBounds(0, 0, kCells * (kColWidth + 1), kCells * (rowHeight + 1));
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_PaintVisibleArea(benchmark::State& state) {
  Fixture& f = Shared();
  TBitmap target;
  for (auto _ : state) PaintControlToBitmap(f.grid, &target);
  state.counters["rowHeight"] = f.rowHeight;
  state.counters["visibleCols"] = f.grid->VisibleColCount();
  state.counters["visibleRows"] = f.grid->VisibleRowCount();
}
BENCHMARK(BM_PaintVisibleArea)->Unit(benchmark::kMillisecond);

void BM_DrawCells(benchmark::State& state) {
  Fixture& f = Shared();
  TBitmap target;
  target.SetSize(kCells * (kColWidth + 1), kCells * (f.rowHeight + 1));
  f.grid->Canvas->Handle = target.Canvas->Handle;
  for (auto _ : state) {
    for (int c = 0; c < kCells; ++c)
      for (int r = 0; r < kCells; ++r) {
        const int x = c * (kColWidth + 1), y = r * (f.rowHeight + 1);
        f.grid->DrawCell(c, r, TRect(x, y, x + kColWidth, y + f.rowHeight), TGridDrawState{});
      }
  }
  f.grid->Canvas->Handle = nullptr;
}
BENCHMARK(BM_DrawCells)->Unit(benchmark::kMillisecond);

// The grid's own paint pass into its back buffer, the part of a screen update that the
// grid does (the desktop then shows the buffer); no copy into a separate bitmap.
void BM_RepaintBackBuffer(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) f.grid->Repaint();
}
BENCHMARK(BM_RepaintBackBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
