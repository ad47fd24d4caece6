// Grids: defaults, the paint loop (fills before DrawCell, edges and focus rectangle after),
// the string grid's text and OnDrawCell, SelectCell vetoes, keyboard navigation, sizes and
// the cells' texts. Pixels are read back from off-screen painting.
#include "Grids.hpp"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <chrono>
#include <functional>

#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "TypInfo.hpp"
#include "gdi_qt.h"

namespace {

// Turns any colour, system colours included, into the COLORREF form that the pixel readers return.
COLORREF Rgb(TColor c) { return ColorToRGB(c); }

// A string grid that records each DrawCell call with the pixel under the cell's centre at
// that moment, then draws as the string grid does.
class RecordingGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  using TStringGrid::DoEnter;
  using TStringGrid::DoExit;
  struct Call {
    int col, row;
    TRect rect;
    TGridDrawState state;
    COLORREF centreBefore;
  };
  std::vector<Call> calls;
  std::vector<std::pair<int, int>> sizeChanges;
  // Samples the canvas at the cell's centre before the base class draws. This shows what the paint
  // loop had filled in before DrawCell, for example x = (65 + 129) / 2 = 97 for a cell spanning
  // 65..129.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
    COLORREF px = ::GetPixel(Canvas->Handle, (ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2);
    calls.push_back({ACol, ARow, ARect, AState, px});
    TStringGrid::DrawCell(ACol, ARow, ARect, AState);
  }
  // Records the column and row counts as they were before each resize, then lets the string grid
  // handle the resize.
  void SizeChanged(int OldCols, int OldRows) override {
    sizeChanges.push_back({OldCols, OldRows});
    TStringGrid::SizeChanged(OldCols, OldRows);
  }
  // Returns the first record for the cell, or null if there is none. The pointer refers into calls
  // and becomes invalid once calls grows or is cleared.
  const Call* Find(int c, int r) const {
    for (const auto& k : calls)
      if (k.col == c && k.row == r) return &k;
    return nullptr;
  }
};

// Paints the control off-screen and answers its pixels (COLORREF).
struct Shot {
  TBitmap bmp;
  QImage* img = nullptr;
  // Painting runs the grid's full paint loop, so a RecordingGrid refills its calls log during
  // construction.
  explicit Shot(TControl* c) {
    PaintControlToBitmap(c, &bmp);
    img = win32::BitmapImage(bmp.Handle());
  }
  // x and y must lie inside the painted bitmap.
  COLORREF At(int x, int y) const { return win32::RgbToColorref(img->pixel(x, y)); }
};

// With no border and 340×140 bounds, five 64-pixel columns and five 24-pixel rows plus their
// 1-pixel lines (325×125) all fit. This makes every test grid show all 25 cells.
RecordingGrid* MakeGrid(TComponent* owner) {
  auto* g = new RecordingGrid(owner);
  g->SetBorderStyle(bsNone);  // client pixels = bitmap pixels
  g->SetBounds(0, 0, 340, 140);
  return g;
}

// Each published property reads its declared default, and IsStored is false at that default, so
// the property would not be written out. Booleans read as 1. The current cell starts at (1, 1),
// the first cell that is not fixed.
TEST(Grids, DeclaredDefaults) {
  TStringGrid g(nullptr);
  struct Case {
    const char* prop;
    int64_t value;
  } cases[] = {{"ColCount", 5},        {"RowCount", 5},       {"FixedCols", 1},     {"FixedRows", 1},
               {"DefaultColWidth", 64}, {"DefaultRowHeight", 24}, {"GridLineWidth", 1}, {"DefaultDrawing", 1},
               {"FixedColor", clBtnFace}, {"Color", clWindow},  {"ScrollBars", ssBoth}, {"TabStop", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetOrdProp(&g, c.prop), c.value) << c.prop;
    EXPECT_FALSE(GetPropInfo(&g, c.prop)->IsStored(&g)) << c.prop;
  }
  TGridOptions def{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  EXPECT_EQ(g.Options, def);
  EXPECT_EQ(g.Col, 1);
  EXPECT_EQ(g.Row, 1);
  EXPECT_EQ(g.Selection, (TGridRect{1, 1, 1, 1}));
}

// All 25 cells fit, so each one is drawn exactly once. Each case checks the fixed and selected
// flags and the colour the loop filled in before DrawCell ran: button face for fixed cells,
// highlight for the selected block 1..2, and window colour elsewhere.
TEST(Grids, PaintLoopFillsBeforeDrawCellAndEdgesAfter) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->SetSelection({1, 1, 2, 2});
  Shot shot(g.get());
  // Every visible cell once, row by row within each region: fixed corner and rows first.
  ASSERT_EQ(g->calls.size(), 25u);
  EXPECT_EQ(g->calls.front().col, 0);
  EXPECT_EQ(g->calls.front().row, 0);
  struct Case {
    int c, r;
    bool fixed, selected;
    TColor before;
  } cases[] = {
      {0, 0, true, false, clBtnFace},  {3, 0, true, false, clBtnFace}, {0, 3, true, false, clBtnFace},
      {1, 1, false, true, clHighlight},  // the current cell of an unfocused grid is highlighted
      {2, 2, false, true, clHighlight},  {3, 3, false, false, clWindow}, {4, 1, false, false, clWindow},
  };
  for (const auto& k : cases) {
    const auto* call = g->Find(k.c, k.r);
    ASSERT_NE(call, nullptr) << k.c << "," << k.r;
    EXPECT_EQ(call->state.Contains(gdFixed), k.fixed) << k.c << "," << k.r;
    EXPECT_EQ(call->state.Contains(gdSelected), k.selected) << k.c << "," << k.r;
    EXPECT_FALSE(call->state.Contains(gdFocused));
    EXPECT_EQ(call->centreBefore, Rgb(k.before)) << k.c << "," << k.r;
    EXPECT_EQ(call->rect, g->CellRect(k.c, k.r));
  }
  // Cell (0, 1) spans x 0..63, y 25..48; lines follow each cell (fixed ones black, the others
  // silver), and a fixed cell gets light top/left and shadow bottom/right edges.
  TRect fixedCell = g->CellRect(0, 1);
  // Row 0 spans y 0..23 and its fixed line is y 24, so row 1 starts at 25 and ends before 25 + 24
  // = 49.
  EXPECT_EQ(fixedCell, TRect(0, 25, 64, 49));
  struct Px {
    int x, y;
    TColor colour;
    const char* what;
  } px[] = {
      {0, 30, clBtnHighlight, "left edge of a fixed cell"},
      {20, 25, clBtnHighlight, "top edge of a fixed cell"},
      {63, 30, clBtnShadow, "right edge of a fixed cell"},
      {20, 48, clBtnShadow, "bottom edge of a fixed cell"},
      {64, 30, clBlack, "line right of a fixed column"},
      {100, 24, clBlack, "line below the fixed row"},
      {129, 80, clSilver, "line between scrolled columns"},
      {200, 74, clSilver, "line between scrolled rows"},
      {200, 80, clWindow, "inside a plain cell"},
  };
  // 129 = 65 + 64 is the line after column 1, and 74 = 50 + 24 is the line after row 2.
  for (const auto& p : px) EXPECT_EQ(shot.At(p.x, p.y), Rgb(p.colour)) << p.what;
}

// Without goFixedVertLine and goFixedHorzLine, fixed cells get no 3D edges: all four border pixels
// stay button face. Row 1 starts at 24 instead of 25 because no fixed line takes up room.
TEST(Grids, FixedCellsWithoutFixedLinesArePlain) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->SetOptions(TGridOptions{goVertLine, goHorzLine});
  Shot shot(g.get());
  TRect r = g->CellRect(0, 1);
  EXPECT_EQ(r, TRect(0, 24, 64, 48));  // no fixed lines: no room taken by them either
  for (auto [x, y] : {std::pair{r.Left, r.Top + 5}, {r.Right - 1, r.Top + 5}, {r.Left + 5, r.Top}, {r.Left + 5, r.Bottom - 1}})
    EXPECT_EQ(shot.At(x, y), Rgb(clBtnFace)) << x << "," << y;
}

// The grid must be shown and focused for gdFocused to be set. For each setting, calls is cleared
// so Find sees only this paint. Without goDrawFocusSelected the focused cell is filled with the
// window colour, and with it the cell is filled with the highlight colour. Only the corner pixel
// is changed by the focus frame.
TEST(Grids, FocusedCellGetsTheFocusRectangleAfterDrawCellAndNoHighlight) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 200);
  RecordingGrid* g = MakeGrid(&form);
  g->SetParent(&form);
  form.Show();
  g->SetFocus();
  ASSERT_TRUE(g->Focused());
  for (bool drawFocusSelected : {false, true}) {
    TGridOptions o = g->Options;
    if (drawFocusSelected) o << goDrawFocusSelected;
    g->SetOptions(o);
    g->calls.clear();
    Shot shot(g);
    const auto* call = g->Find(1, 1);
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->state.Contains(gdFocused));
    EXPECT_TRUE(call->state.Contains(gdSelected));
    TColor fill = drawFocusSelected ? clHighlight : clWindow;
    EXPECT_EQ(call->centreBefore, Rgb(fill)) << drawFocusSelected;
    // The dotted focus frame inverts its first pixel (drawn after DrawCell, so it stays).
    TRect r = call->rect;
    EXPECT_NE(shot.At(r.Left, r.Top), Rgb(fill)) << drawFocusSelected;
    EXPECT_EQ(shot.At(r.Left + 5, r.Top + 5), Rgb(fill)) << drawFocusSelected;
  }
}

// Every cell, fixed ones included, fires OnDrawCell. The first non-window pixel of the text must
// lie 2 or 3 pixels from the cell's left edge and at least 2 from its top.
TEST(Grids, StringGridWritesTextTwoPixelsInThenFiresOnDrawCell) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->Cells[3][2] = "W";
  std::vector<std::pair<int, int>> fired;
  g->OnDrawCell = [&](TObject*, int c, int r, TRect, TGridDrawState) { fired.push_back({c, r}); };
  Shot shot(g.get());
  EXPECT_EQ(fired.size(), 25u);
  TRect r = g->CellRect(3, 2);
  // 1 << 20 is larger than any coordinate, so if minX keeps this value no text was found.
  int minX = 1 << 20, minY = 1 << 20;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (shot.At(x, y) != Rgb(clWindow)) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
      }
  ASSERT_LT(minX, r.Right) << "no text drawn";
  EXPECT_GE(minX - r.Left, 2);
  EXPECT_LE(minX - r.Left, 3);
  EXPECT_GE(minY - r.Top, 2);
  // With DefaultDrawing off the text is not drawn, but the event still fires.
  g->SetDefaultDrawing(false);
  fired.clear();
  g->calls.clear();
  Shot plain(g.get());
  EXPECT_EQ(fired.size(), 25u);
}

// The handler refuses every move into column 3. Every attempt is reported once, whether it is
// accepted or refused: SetCol(2), SetCol(3), VK_RIGHT from column 2, and SetRow(4) in column 2. So
// asked ends as (2,1), (3,1), (3,1), (2,4).
TEST(Grids, SelectCellVetoStopsTheMove) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  std::vector<std::pair<int, int>> asked;
  g->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
    asked.push_back({c, r});
    can = c != 3;
  };
  g->SetCol(2);
  EXPECT_EQ(g->Col, 2);
  g->SetCol(3);
  EXPECT_EQ(g->Col, 2);
  WORD key = VK_RIGHT;
  g->KeyDown(key, TShiftState());
  EXPECT_EQ(g->Col, 2);
  g->SetRow(4);
  EXPECT_EQ(g->Row, 4);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {3, 1}, {2, 4}}));
}

// Each case starts a fresh 5×5 grid with one fixed row and one fixed column. Home and End stay
// within the row, and Ctrl+End goes to the last cell. Page down reaches row 4 because all rows are
// visible. Shift extends the selection from the starting cell, and Tab moves only with goTabs,
// wrapping between rows.
TEST(Grids, KeyboardNavigation) {
  struct Case {
    const char* what;
    TGridOptions extra;
    int startCol, startRow;
    WORD key;
    TShiftState shift;
    int col, row;
    TGridRect selection;
  } cases[] = {
      {"right", {}, 1, 1, VK_RIGHT, {}, 2, 1, {2, 1, 2, 1}},
      {"down", {}, 2, 2, VK_DOWN, {}, 2, 3, {2, 3, 2, 3}},
      {"left stops at the fixed column", {}, 1, 2, VK_LEFT, {}, 1, 2, {1, 2, 1, 2}},
      {"up stops at the fixed row", {}, 2, 1, VK_UP, {}, 2, 1, {2, 1, 2, 1}},
      {"end", {}, 1, 2, VK_END, {}, 4, 2, {4, 2, 4, 2}},
      {"home", {}, 3, 2, VK_HOME, {}, 1, 2, {1, 2, 1, 2}},
      {"ctrl end", {}, 1, 1, VK_END, {ssCtrl}, 4, 4, {4, 4, 4, 4}},
      {"page down", {}, 1, 1, VK_NEXT, {}, 1, 4, {1, 4, 1, 4}},
      {"shift right extends", {}, 1, 1, VK_RIGHT, {ssShift}, 2, 1, {1, 1, 2, 1}},
      {"tab without goTabs stays", {}, 1, 1, VK_TAB, {}, 1, 1, {1, 1, 1, 1}},
      {"tab wraps to the next row", {goTabs}, 4, 1, VK_TAB, {}, 1, 2, {1, 2, 1, 2}},
      {"shift tab wraps back", {goTabs}, 1, 2, VK_TAB, {ssShift}, 4, 1, {4, 1, 4, 1}},
  };
  for (const auto& k : cases) {
    std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
    g->SetOptions(g->Options + k.extra);
    g->SetCol(k.startCol);
    g->SetRow(k.startRow);
    WORD key = k.key;
    g->KeyDown(key, k.shift);
    EXPECT_EQ(g->Col, k.col) << k.what;
    EXPECT_EQ(g->Row, k.row) << k.what;
    EXPECT_EQ(g->Selection, k.selection) << k.what;
  }
}

// Rows 0 and 1 are 24 pixels tall, each followed by a line, so row 2 starts at 50. Making row 1 40
// pixels tall gives 25..64, a line at 65 and row 2 at 66..89. Column 1 becomes 65..94. So y 64 is
// still row 1 and y 70 is row 2.
TEST(Grids, RowHeightsAndColWidthsRelayout) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  EXPECT_EQ(g->CellRect(1, 2), TRect(65, 50, 129, 74));
  g->RowHeights[1] = 40;
  g->ColWidths[1] = 30;
  EXPECT_EQ(int(g->RowHeights[1]), 40);
  EXPECT_EQ(g->CellRect(1, 1), TRect(65, 25, 95, 65));
  EXPECT_EQ(g->CellRect(1, 2), TRect(65, 66, 95, 90));
  int c = -2, r = -2;
  g->MouseToCell(70, 70, c, r);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 2);
  g->MouseToCell(70, 64, c, r);
  EXPECT_EQ(r, 1);
  Shot shot(g.get());
  EXPECT_EQ(g->Find(1, 1)->rect.Height(), 40);
  // Out of range: ignored.
  g->RowHeights[9] = 5;
  EXPECT_EQ(g->RowCount, 5);
}

// Text set outside ColCount is discarded and reads back empty. Shrinking to 3 columns keeps
// columns 0..2, and growing back does not bring column 4's text back. sizeChanges receives the old
// counts: 5×5, then 3×5, then 5×5 for the row change. Row count 0 is raised to 1, and FixedRows
// drops to 0 to stay below it. FixedCols equal to ColCount throws.
TEST(Grids, CellsRoundTripAndFollowTheCounts) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->Cells[2][3] = "abc";
  g->SetCells(4, 4, "corner");
  g->SetCells(7, 1, "outside");
  EXPECT_EQ(g->Cells[2][3], "abc");
  EXPECT_EQ(g->GetCells(4, 4), "corner");
  EXPECT_EQ(g->GetCells(7, 1), "");
  TObject marker;
  g->Objects[2][3] = &marker;
  EXPECT_EQ(static_cast<TObject*>(g->Objects[2][3]), &marker);
  g->SetColCount(3);
  EXPECT_EQ(g->GetCells(2, 3), "abc");
  g->SetColCount(5);
  EXPECT_EQ(g->GetCells(4, 4), "");  // dropped with its column
  g->SetRowCount(0);  // below 1: one row
  EXPECT_EQ(g->RowCount, 1);
  EXPECT_EQ(g->FixedRows, 0);
  EXPECT_EQ(g->sizeChanges, (std::vector<std::pair<int, int>>{{5, 5}, {3, 5}, {5, 5}}));
  EXPECT_THROW(g->SetFixedCols(5), EInvalidGridOperation);
}

// With goEditing, a typed character opens the editor and replaces the cell's text, and each
// keystroke updates Cells at once, so "old" becomes "n" and then "ne". Enter closes the editor and
// keeps the text. F2 reopens it with the current text. Escape closes it and restores the text it
// opened with.
TEST(Grids, EditorOpensOnTypingAndStoresOnEnterOrRevertsOnEscape) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->SetOptions(g->Options + TGridOptions{goEditing});
  g->Cells[1][1] = "old";
  char ch = 'n';
  g->KeyPress(ch);
  ASSERT_TRUE(g->EditorMode());
  g->InplaceEditor()->TypeChar('e');
  EXPECT_EQ(g->Cells[1][1], "ne");
  WORD key = VK_RETURN;
  g->InplaceEditor()->Perform(WM_KEYDOWN, key, 0);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells[1][1], "ne");
  key = VK_F2;
  g->KeyDown(key, TShiftState());
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->InplaceEditor()->Text, "ne");
  g->InplaceEditor()->TypeChar('x');
  g->InplaceEditor()->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells[1][1], "ne");
}

TEST(Grids, ReadFromAFormDescriptionAndWrittenWithoutDefaults) {
  TForm form(nullptr);
  ReadForm(&form,
           "object Form1: TForm\n"
           "  object Grid: TStringGrid\n"
           "    Left = 4\n"
           "    ColCount = 2\n"
           "    FixedCols = 0\n"
           "    RowCount = 4\n"
           "    Options = [goFixedVertLine, goVertLine, goEditing, goTabs]\n"
           "  end\n"
           "end\n");
  auto* g = dynamic_cast<TStringGrid*>(form.FindComponent("Grid"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ColCount, 2);
  EXPECT_EQ(g->RowCount, 4);
  EXPECT_EQ(g->FixedCols, 0);
  EXPECT_EQ(g->Col, 0);  // the current cell follows the fixed columns
  EXPECT_EQ(g->Options, (TGridOptions{goFixedVertLine, goVertLine, goEditing, goTabs}));
  // Only properties that differ from their defaults are written: ColCount 2 and FixedCols 0 differ
  // from 5 and 1, while FixedRows and DefaultColWidth are at their defaults and left out.
  std::string text = WriteForm(&form).str();
  EXPECT_NE(text.find("ColCount = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("FixedCols = 0"), std::string::npos) << text;
  EXPECT_EQ(text.find("FixedRows"), std::string::npos) << text;
  EXPECT_EQ(text.find("DefaultColWidth"), std::string::npos) << text;
}

// Each cell plus its line takes 21×15 pixels, so bounds of 41*21 by 41*15 show all 1681 cells. The
// first shot confirms every cell is drawn. The timing is the average of five further paints, and
// RecordProperty adds it to the test's report.
TEST(Grids, PaintingAVisibleFortyByFortyAreaStaysCheap) {
  std::unique_ptr<RecordingGrid> g(MakeGrid(nullptr));
  g->SetColCount(41);
  g->SetRowCount(41);
  g->SetDefaultColWidth(20);
  g->SetDefaultRowHeight(14);
  g->SetBounds(0, 0, 41 * 21, 41 * 15);
  for (int c = 0; c < 41; ++c)
    for (int r = 0; r < 41; ++r) g->Cells[c][r] = IntToStr(c * 100 + r);
  Shot warm(g.get());
  ASSERT_EQ(g->calls.size(), 41u * 41u);
  auto t0 = std::chrono::steady_clock::now();
  constexpr int kRounds = 5;
  for (int i = 0; i < kRounds; ++i) Shot again(g.get());
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kRounds;
  RecordProperty("paint_ms", std::to_string(ms));
  EXPECT_LT(ms, 100.0);  // a frame of the desktop is 16 ms; this only catches gross faults
}

// ---- Repainting a grid on screen ----------------------------------------------------------

// A grid whose cells are filled with a colour that the test changes behind its back (so only
// a paint shows the change).
class ColourGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  using TStringGrid::NativeClientWidget;
  // fill sets the colour each cell is flooded with.
  TColor fill = clWhite;  // clNone: draw as the string grid does
  int paints = 0;
  // Counts every DrawCell call, so a test can tell whether a paint ran at all.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override {
    ++paints;
    if (fill == clNone) return TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    Canvas->Brush->Color = fill;
    Canvas->FillRect(ARect);
  }
};

// What the window shows (the screen's copy of it), in the grid's client pixels.
QImage OnScreen(ColourGrid* g) {
  QWidget* cells = vclqt::Widget(g->NativeClientWidget());
  QWidget* top = cells->window();
  QPoint at = cells->mapTo(top, QPoint(0, 0));
  return top->screen()->grabWindow(top->winId(), at.x(), at.y(), cells->width(), cells->height()).toImage();
}

COLORREF ScreenAt(const QImage& img, int x, int y) { return win32::RgbToColorref(img.pixel(x, y)); }

// For both border styles, each request is tried on a new form that owns its grid. Requests marked
// immediate must paint before returning. Every request must show red at the centre of cell (2, 2)
// once pending messages have been processed.
TEST(Grids, ShownGridCellsAreRepaintedWhenAskedFor) {
  struct Case {
    const char* what;
    bool immediate;  // painted before the call returns, without the event loop
    std::function<void(ColourGrid*)> ask;
  };
  const Case cases[] = {
      {"Invalidate", false, [](ColourGrid* g) { g->Invalidate(); }},
      {"InvalidateGrid", false, [](ColourGrid* g) { g->InvalidateGrid(); }},
      {"InvalidateCell", false, [](ColourGrid* g) { g->InvalidateCell(2, 2); }},
      {"InvalidateRow", false, [](ColourGrid* g) { g->InvalidateRow(2); }},
      {"InvalidateCol", false, [](ColourGrid* g) { g->InvalidateCol(2); }},
      {"InvalidateRect(whole)", false, [](ColourGrid* g) { InvalidateRect(g->Handle(), nullptr, TRUE); }},
      {"InvalidateRect(cell)", false,
       [](ColourGrid* g) {
         const TRect c = g->CellRect(2, 2);
         RECT r{c.Left, c.Top, c.Right, c.Bottom};
         InvalidateRect(g->Handle(), &r, FALSE);
       }},
      {"Repaint", true, [](ColourGrid* g) { g->Repaint(); }},
      {"Refresh", true, [](ColourGrid* g) { g->Refresh(); }},
  };
  for (TBorderStyle border : {bsSingle, bsNone})
    for (const Case& k : cases) {
      TForm form(nullptr);
      form.SetBounds(0, 0, 400, 240);
      auto* g = new ColourGrid(&form);
      g->SetParent(&form);
      g->SetBorderStyle(border);
      g->SetBounds(10, 10, 340, 140);
      form.Show();
      // Let the first paint reach the screen before checking for white.
      Application->ProcessMessages();
      const TRect cell = g->CellRect(2, 2);
      const int cx = (cell.Left + cell.Right) / 2, cy = (cell.Top + cell.Bottom) / 2;
      ASSERT_EQ(ScreenAt(OnScreen(g), cx, cy), Rgb(clWhite)) << k.what;
      // Changing fill does not invalidate anything, so only the request being tested can make the
      // cell red.
      g->fill = clRed;
      const int before = g->paints;
      k.ask(g);
      if (k.immediate) {
        EXPECT_GT(g->paints, before) << k.what << " paints at once";
        EXPECT_EQ(ScreenAt(OnScreen(g), cx, cy), Rgb(clRed)) << k.what << " border " << border;
      }
      Application->ProcessMessages();
      EXPECT_EQ(ScreenAt(OnScreen(g), cx, cy), Rgb(clRed)) << k.what << " border " << border;
    }
}

// With clNone the grid draws text as a string grid does. Cell (3, 2) has no dark pixels (gray
// below 128) until its text is set. Once pending messages are processed, the text must appear, so
// assigning Cells alone must cause a repaint.
TEST(Grids, ShownStringGridShowsANewCellText) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 240);
  auto* g = new ColourGrid(&form);
  g->fill = clNone;
  g->SetParent(&form);
  g->SetBounds(10, 10, 340, 140);
  form.Show();
  Application->ProcessMessages();
  const TRect cell = g->CellRect(3, 2);
  auto darkPixels = [&] {
    QImage img = OnScreen(g);
    int n = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right; ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_EQ(darkPixels(), 0);
  g->Cells[3][2] = "WWW";
  Application->ProcessMessages();
  EXPECT_GT(darkPixels(), 0);
}

}  // namespace
