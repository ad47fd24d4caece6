// Table grid: texts are kept but never painted, OnDrawCell never fires, HideSelection
// changes nothing in the picture but repaints at once, and registration.
#include <gtest/gtest.h>

#include <algorithm>

#include "TableGrid.h"
#include "TypInfo.hpp"
#include "gdi.h"

namespace {

// Counts the cell paints and the immediate repaints of the grid.
class CountingGrid : public TTableGrid {
 public:
  using TTableGrid::TTableGrid;
  int cellsDrawn = 0;
  int repaints = 0;
  void Repaint() override {
    ++repaints;
    TTableGrid::Repaint();
  }
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
    ++cellsDrawn;
    TTableGrid::DrawCell(ACol, ARow, ARect, AState);
  }
};

struct TableGridTest : ::testing::Test {
  TComponent owner{nullptr};
  CountingGrid* NewGrid() {
    auto* g = new CountingGrid(&owner);
    g->SetBorderStyle(bsNone);
    g->SetBounds(0, 0, 200, 100);
    return g;
  }
};

bool SamePicture(TControl* a, TControl* b) {
  TBitmap pa, pb;
  PaintControlToBitmap(a, &pa);
  PaintControlToBitmap(b, &pb);
  if (pa.GetWidth() != pb.GetWidth() || pa.GetHeight() != pb.GetHeight()) return false;
  for (int y = 0; y < pa.GetHeight(); ++y)
    for (int x = 0; x < pa.GetWidth(); ++x)
      if (GetPixel(pa.Canvas->Handle, x, y) != GetPixel(pb.Canvas->Handle, x, y)) return false;
  return true;
}

TEST_F(TableGridTest, TextsAreKeptButNeverPainted) {
  CountingGrid* withText = NewGrid();
  CountingGrid* empty = NewGrid();
  bool drawEvent = false;
  withText->OnDrawCell = [&](TObject*, int, int, TRect, TGridDrawState) { drawEvent = true; };
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) withText->SetCells(c, r, "WWWW");
  EXPECT_EQ(withText->Cells[2][2], "WWWW");
  EXPECT_TRUE(SamePicture(withText, empty));
  EXPECT_GT(withText->cellsDrawn, 0);
  EXPECT_FALSE(drawEvent);
}

TEST_F(TableGridTest, HideSelectionChangesNothingButRepaintsEveryTime) {
  CountingGrid* hiding = NewGrid();
  CountingGrid* showing = NewGrid();
  hiding->SetHideSelection(true);
  EXPECT_TRUE(hiding->HideSelection);
  EXPECT_TRUE(SamePicture(hiding, showing));
  for (bool value : {true, true, false}) {
    const int before = hiding->repaints;
    hiding->SetHideSelection(value);
    EXPECT_EQ(hiding->HideSelection, value);
    EXPECT_EQ(hiding->repaints, before + 1);
  }
}

TEST_F(TableGridTest, RegistersOnTheSamplesPageWithHideSelectionPublished) {
  Tablegrid::Register();
  Tablegrid::Register();
  auto page = PaletteClasses("Samples");
  EXPECT_EQ(std::count(page.begin(), page.end(), TTableGrid::StaticClass()), 1);
  auto tessary = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(tessary.begin(), tessary.end(), TTableGrid::StaticClass()), 0);
  TTableGrid* g = NewGrid();
  const TPropInfo* p = GetPropInfo(g, "HideSelection");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsStored(g));
  SetOrdProp(g, "HideSelection", 1);
  EXPECT_TRUE(g->HideSelection);
  EXPECT_TRUE(p->IsStored(g));
  EXPECT_NE(GetPropInfo(g, "ColCount"), nullptr);  // the string grid's properties stay
}

}  // namespace
