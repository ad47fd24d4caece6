// Table grid: texts are kept but never painted, OnDrawCell never fires, HideSelection
// changes nothing in the picture but repaints at once, and registration.
#include <gtest/gtest.h>

#include <algorithm>

#include "Forms.hpp"
#include "TableGrid.h"
#include "TypInfo.hpp"
#include "gdi.h"
#include "winuser.h"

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

// Paints over what the grid's window shows (its back buffer) with black.
void Scribble(TWinControl* c) {
  HDC dc = GetDC(c->Handle());
  RECT all{0, 0, c->ClientWidth(), c->ClientHeight()};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(c->Handle(), dc);
}
COLORREF Shown(TWinControl* c, int x, int y) {
  HDC dc = GetDC(c->Handle());
  COLORREF p = GetPixel(dc, x, y);
  ReleaseDC(c->Handle(), dc);
  return p;
}

TEST_F(TableGridTest, HideSelectionChangesNothingButRepaintsEveryTime) {
  CountingGrid* hiding = NewGrid();
  CountingGrid* showing = NewGrid();
  hiding->SetHideSelection(true);
  EXPECT_TRUE(hiding->HideSelection);
  EXPECT_TRUE(SamePicture(hiding, showing));
  // On a window shown or not, each change draws the cells again before it returns.
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  for (bool onScreen : {false, true}) {
    if (onScreen) {
      hiding->SetParent(&form);
      form.Show();
      Application->ProcessMessages();
    }
    const TRect cell = hiding->CellRect(1, 1);
    for (bool value : {true, true, false}) {
      Scribble(hiding);
      ASSERT_EQ(Shown(hiding, cell.Left + 3, cell.Top + 3), 0u);
      const int repaints = hiding->repaints, drawn = hiding->cellsDrawn;
      hiding->SetHideSelection(value);
      EXPECT_EQ(hiding->HideSelection, value);
      EXPECT_EQ(hiding->repaints, repaints + 1);
      EXPECT_GE(hiding->cellsDrawn, drawn + 9) << onScreen;  // at least the 3 x 3 cells in view
      EXPECT_NE(Shown(hiding, cell.Left + 3, cell.Top + 3), 0u) << onScreen << " " << value;
      EXPECT_EQ(Shown(hiding, 70, 5), ColorToRGB(clBtnFace)) << onScreen;  // a fixed cell again
    }
  }
  hiding->SetParent(nullptr);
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
