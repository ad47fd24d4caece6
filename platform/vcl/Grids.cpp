// Grids: geometry, navigation, editing and the paint loop of the class library's grids.
//
// Painting. Paint walks the four regions (fixed corner, fixed rows, fixed columns, scrolled
// cells). For each region it first draws the grid lines, then every visible cell: with
// DefaultDrawing on, the background is filled (Color; FixedColor for fixed cells; the system
// highlight for selected cells, except the focused cell unless goDrawFocusSelected or
// goRowSelect is set), then the virtual DrawCell runs, then (DefaultDrawing) a fixed cell gets
// its raised edges and the focused cell its focus rectangle. Because the lines come first, a
// DrawCell that paints over its cell's lines (as one that fills its rectangle widened by a
// pixel does) is not painted over again.
//
// Colours chosen for the lines: clBlack between fixed cells, clSilver between the others,
// each only when its option (goFixedVertLine / goFixedHorzLine, goVertLine / goHorzLine) is
// on; with an option off the line takes no room either. The raised edges of a fixed cell are
// a clBtnHighlight line along its left and top sides and a clBtnShadow line along its right
// and bottom sides, each side drawn only when the fixed line on that axis is on, so a grid
// without fixed lines shows plain fixed cells.
#include "Grids.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "ControlsQt.h"
#include "TypInfo.hpp"

namespace {
// Grid line colours.
constexpr TColor kLineFixed = clBlack;
constexpr TColor kLineNormal = clSilver;
// Width of a vertical (height of a horizontal) scroll bar, as the system metric gives it.
constexpr int kScrollBarSize = 16;
}  // namespace

// ---- TInplaceEdit -------------------------------------------------------------------------

PUBLISHED(TInplaceEdit) {}

// dynamic_cast gives null when the owner is not a grid, and every use of FGrid below checks for
// that. The editor starts hidden, borderless and out of the tab order. Auto-select is off because
// ShowEditor calls SelectAll itself each time it opens.
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  FAutoSelect = false;
  FBorderStyle = bsNone;
  FTabStop = false;
  FVisible = false;
}

// Keys claimed here reach KeyDown instead of being used for focus or dialog handling. Tab is
// claimed only under goTabs, so without it Tab still moves the focus out of the editor.
bool TInplaceEdit::WantsKey(WORD Key, TShiftState Shift) const {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_RETURN: case VK_ESCAPE: return true;
    case VK_TAB: return FGrid && FGrid->Options.Contains(goTabs);
    default: return TCustomEdit::WantsKey(Key, Shift);
  }
}

// The base handler runs first, and a handler there may set Key to 0 to consume the key. Left and
// Right are not forwarded, so they keep moving the caret inside the text.
void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomEdit::KeyDown(Key, Shift);
  if (!FGrid || Key == 0) return;
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
      // The grid moves its current cell, and MoveCurrent closes this editor because the cell
      // changes. Key is zeroed so the edit does not act on the key a second time.
      FGrid->KeyDown(Key, Shift);
      Key = 0;
      break;
    case VK_TAB:
      if (FGrid->Options.Contains(goTabs)) {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
      }
      break;
    case VK_RETURN:
      // The text is already stored; Enter closes the editor.
      FGrid->HideEditor();
      Key = 0;
      break;
    case VK_ESCAPE: {
      // Escape puts the text back as it was when editing began.
      FLoading = true;
      SetText(FGrid->FEditorOriginal);
      FLoading = false;
      FGrid->SetEditText(FGrid->Col, FGrid->Row, FGrid->FEditorOriginal);
      FGrid->HideEditor();
      Key = 0;
      break;
    }
    default:
      break;
  }
}

void TInplaceEdit::KeyPress(char& Key) {
  // Enter and Escape were handled as keys; they enter nothing.
  if (Key == 13 || Key == 27) {
    Key = 0;
    return;
  }
  TCustomEdit::KeyPress(Key);
}

// Every change of the text is written to the grid's current cell at once, which is why Enter has
// nothing left to store. Writes are skipped while FLoading is set (text put in by ShowEditor or
// Escape) and while the grid is not in editor mode.
void TInplaceEdit::Change() {
  TCustomEdit::Change();
  if (FGrid && !FLoading && FGrid->FEditorMode) FGrid->SetEditText(FGrid->Col, FGrid->Row, Text);
}

// Focus moving from the editor to another control closes it. HideEditor's own SetFocus on the grid
// also lands here, but the grid is then focused and FEditorMode is already false.
void TInplaceEdit::DoExit() {
  TCustomEdit::DoExit();
  if (FGrid && FGrid->FEditorMode && !FGrid->Focused()) FGrid->HideEditor();
}

// Holds the grid callbacks used by the native widgets, which read and write the grid's private
// members directly.
struct TGridBackend {
  static void Scrolled(TCustomGrid* g, Qt::Orientation o, int value) {
    // UpdateScrollBars sets each bar's value, which emits valueChanged and lands here. The
    // FInScrollSync guard stops that echo from calling SetTopRow or SetLeftCol, and so
    // UpdateScrollBars, again.
    if (g->FInScrollSync) return;
    if (o == Qt::Vertical) g->SetTopRow(value);
    else g->SetLeftCol(value);
  }
  // Runs a paint of the cells, and runs it again while a pass asked for another one (a row
  // grown by its cell's text is drawn at its new height by the next pass), as a message loop
  // would before going idle. Bounded: a cell that keeps asking cannot hang the paint.
  template <class Paint>
  static void PaintPasses(TCustomGrid* g, Paint paint) {
    constexpr int kMaxPasses = 4;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      // NoteInvalidation sets the flag only while csPainting is on. Example: a DrawCell in pass 1
      // calls SetRowHeights, which invalidates; pass 2 then paints the row at its new height. With
      // no invalidation in pass 2, the loop stops there.
      g->FInvalidatedInPaint = false;
      paint();
      if (!g->FInvalidatedInPaint) break;
    }
    // The flag is left cleared, so an invalidation from the last allowed pass does not count
    // against the next paint.
    g->FInvalidatedInPaint = false;
  }
};

// ---- TCustomGrid: properties --------------------------------------------------------------

PUBLISHED(TCustomGrid) {}

// FColWidths and FRowHeights are sized to the initial counts here. The geometry code indexes them
// directly, trusting that their sizes always equal FColCount and FRowCount.
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 320;
  FHeight = 120;
  FColor = clWindow;
  FTabStop = true;
  ControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
  FRowHeights.assign(static_cast<size_t>(FRowCount), FDefaultRowHeight);
}

// The native widgets go while the grid is whole: their signals still reach its members.
TCustomGrid::~TCustomGrid() { DestroyNative(); }

void TCustomGrid::SetColCount(int Value) {
  // At least one column always remains. FixedCols drops so that one column stays scrollable:
  // FixedCols 3 with a new count of 2 gives FixedCols 1.
  Value = std::max(1, Value);
  int oldCols = FColCount;
  FColCount = Value;
  if (FFixedCols > Value - 1) FFixedCols = Value - 1;
  // resize keeps the widths of the columns that remain, and new columns get the default width.
  FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
  CountsChanged(oldCols, FRowCount);
}

// Same rules as SetColCount, for rows and FixedRows.
void TCustomGrid::SetRowCount(int Value) {
  Value = std::max(1, Value);
  int oldRows = FRowCount;
  FRowCount = Value;
  if (FFixedRows > Value - 1) FFixedRows = Value - 1;
  FRowHeights.resize(static_cast<size_t>(Value), FDefaultRowHeight);
  CountsChanged(FColCount, oldRows);
}

void TCustomGrid::CountsChanged(int OldCols, int OldRows) {
  // The edited cell may no longer exist, so the editor closes before any state changes. ClampState
  // then pulls the current cell, anchor and scroll position into the new range. The virtual
  // SizeChanged is given the old counts (TStringGrid resizes its cell data there) before the
  // scroll bars and the paint follow.
  if (FEditorMode) HideEditor();
  ClampState();
  SizeChanged(OldCols, OldRows);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int Value) {
  // Unlike the count setters, which clamp, an out-of-range value throws here. A valid value leaves
  // at least one scrolled column.
  if (Value < 0 || Value >= FColCount)
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  if (FEditorMode) HideEditor();
  // The current cell and the scroll position start again at the first scrolled column.
  FFixedCols = Value;
  // Setting all three directly makes the selection collapse onto the new first scrolled column.
  // ClampState then rebuilds FSelection from them.
  FCurrent.X = FAnchor.X = FTopLeft.X = Value;
  ClampState();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= FRowCount)
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  if (FEditorMode) HideEditor();
  FFixedRows = Value;
  FCurrent.Y = FAnchor.Y = FTopLeft.Y = Value;
  ClampState();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::ClampState() {
  auto clampCoord = [this](TGridCoord& p) {
    // The current cell and the anchor never stay in the fixed area or beyond the last row or
    // column.
    p.X = std::clamp(p.X, FFixedCols, FColCount - 1);
    p.Y = std::clamp(p.Y, FFixedRows, FRowCount - 1);
  };
  clampCoord(FCurrent);
  clampCoord(FAnchor);
  // Only range or row selection keeps a selection spanning anchor to current. Otherwise it shrinks
  // to the current cell.
  if (FOptions.Contains(goRangeSelect) || FOptions.Contains(goRowSelect))
    FSelection = SelectionOf(FAnchor, FCurrent);
  else
    FSelection = SelectionOf(FCurrent, FCurrent);
  // The std::max keeps the upper bound from falling below the lower one, as std::clamp requires.
  FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopRow()));
}

TGridRect TCustomGrid::SelectionOf(TGridCoord A, TGridCoord B) const {
  // The result is normalised, whichever corner comes first: A=(4,2), B=(1,5) gives Left 1, Top 2,
  // Right 4, Bottom 5.
  TGridRect r{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
  // Row selection widens every selection to all scrolled columns, whatever columns A and B name.
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = FColCount - 1;
  }
  return r;
}

// Every column gets the new width, including columns whose width was set one by one.
void TCustomGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = Value;
  std::fill(FColWidths.begin(), FColWidths.end(), Value);
  ClampState();
  UpdateScrollBars();
  Invalidate();
}

// Same as SetDefaultColWidth, for every row height.
void TCustomGrid::SetDefaultRowHeight(int Value) {
  FDefaultRowHeight = Value;
  std::fill(FRowHeights.begin(), FRowHeights.end(), Value);
  ClampState();
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::GetColWidths(int Index) const {
  // An out-of-range index returns the default width instead of failing. The setter, by contrast,
  // ignores it.
  if (Index < 0 || Index >= FColCount) return FDefaultColWidth;
  return FColWidths[static_cast<size_t>(Index)];
}

int TCustomGrid::GetRowHeights(int Index) const {
  if (Index < 0 || Index >= FRowCount) return FDefaultRowHeight;
  return FRowHeights[static_cast<size_t>(Index)];
}

// An out-of-range index is ignored and a negative width becomes 0. An unchanged width does nothing
// at all, so no repaint follows.
void TCustomGrid::SetColWidths(int Index, int Value) {
  if (Index < 0 || Index >= FColCount) return;
  Value = std::max(0, Value);
  if (FColWidths[static_cast<size_t>(Index)] == Value) return;
  FColWidths[static_cast<size_t>(Index)] = Value;
  ClampState();
  UpdateScrollBars();
  // An open editor follows its cell to the new position and size.
  if (FEditorMode && FInplaceEdit) FInplaceEdit->SetBoundsRect(CellRect(Col, Row));
  Invalidate();
}

// Same rules as SetColWidths, for row heights.
void TCustomGrid::SetRowHeights(int Index, int Value) {
  if (Index < 0 || Index >= FRowCount) return;
  Value = std::max(0, Value);
  if (FRowHeights[static_cast<size_t>(Index)] == Value) return;
  FRowHeights[static_cast<size_t>(Index)] = Value;
  ClampState();
  UpdateScrollBars();
  if (FEditorMode && FInplaceEdit) FInplaceEdit->SetBoundsRect(CellRect(Col, Row));
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value) {
  // A width of 0 removes every line and the room it took, whichever line options are on.
  FGridLineWidth = std::max(0, Value);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
  // Turning goEditing off closes an open editor. ClampState then reshapes the selection, because
  // goRangeSelect and goRowSelect change its shape: turning goRowSelect on widens it to whole
  // rows.
  FOptions = Value;
  if (!FOptions.Contains(goEditing) && FEditorMode) HideEditor();
  ClampState();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  FDefaultDrawing = Value;
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  // syncOwn reaches SyncNative, which sets the frame style and re-lays out the scroll bars. The
  // border changes ClientRect by 2 pixels on each side.
  Changed(syncOwn);
  Invalidate();
}

// Both setters move the anchor too and scroll the cell into view. A fixed or out-of-range index,
// or a veto from SelectCell, leaves everything unchanged.
void TCustomGrid::SetCol(int Value) { MoveCurrent(Value, FCurrent.Y, true, true); }
void TCustomGrid::SetRow(int Value) { MoveCurrent(FCurrent.X, Value, true, true); }

// Value's Left/Top becomes the current cell and its Right/Bottom the anchor. The selection is
// built from both, whether or not goRangeSelect is set.
void TCustomGrid::SetSelection(const TGridRect& Value) {
  TGridRect old = FSelection;
  MoveCurrent(Value.Left, Value.Top, true, true);
  // MoveCurrent refused the move (out of range or vetoed), so the selection is left as it was.
  if (FCurrent.X != Value.Left || FCurrent.Y != Value.Top) return;
  FAnchor = {std::clamp(Value.Right, FFixedCols, FColCount - 1), std::clamp(Value.Bottom, FFixedRows, FRowCount - 1)};
  FSelection = SelectionOf(FCurrent, FAnchor);
  InvalidateRange(old);
  InvalidateRange(FSelection);
}

// ---- Geometry ---------------------------------------------------------------------------

int TCustomGrid::VertLineAfter(int c) const {
  // Returns the room of the line to the right of column c. Fixed columns follow goFixedVertLine
  // and the rest follow goVertLine, and a line whose option is off takes no room.
  return FOptions.Contains(c < FFixedCols ? goFixedVertLine : goVertLine) ? FGridLineWidth : 0;
}

int TCustomGrid::HorzLineAfter(int r) const {
  // Returns the room of the line below row r, by the same rule with goFixedHorzLine and
  // goHorzLine.
  return FOptions.Contains(r < FFixedRows ? goFixedHorzLine : goHorzLine) ? FGridLineWidth : 0;
}

int TCustomGrid::FixedWidth() const {
  // Each fixed column counts with its trailing line: one fixed column 64 wide with 1-pixel lines
  // gives 65.
  int w = 0;
  for (int c = 0; c < FFixedCols; ++c) w += FColWidths[static_cast<size_t>(c)] + VertLineAfter(c);
  return w;
}

int TCustomGrid::FixedHeight() const {
  int h = 0;
  for (int r = 0; r < FFixedRows; ++r) h += FRowHeights[static_cast<size_t>(r)] + HorzLineAfter(r);
  return h;
}

// Returns -1 for an index out of range and for a scrolled column left of LeftCol. The right edge
// is not checked, so the result can lie beyond the client area.
int TCustomGrid::ColLeft(int c) const {
  if (c < 0 || c >= FColCount) return -1;
  int x = 0;
  if (c < FFixedCols) {
    for (int i = 0; i < c; ++i) x += FColWidths[static_cast<size_t>(i)] + VertLineAfter(i);
    return x;
  }
  if (c < FTopLeft.X) return -1;
  x = FixedWidth();
  for (int i = FTopLeft.X; i < c; ++i) x += FColWidths[static_cast<size_t>(i)] + VertLineAfter(i);
  return x;
}

// Same rules as ColLeft, for rows from TopRow.
int TCustomGrid::RowTop(int r) const {
  if (r < 0 || r >= FRowCount) return -1;
  int y = 0;
  if (r < FFixedRows) {
    for (int i = 0; i < r; ++i) y += FRowHeights[static_cast<size_t>(i)] + HorzLineAfter(i);
    return y;
  }
  if (r < FTopLeft.Y) return -1;
  y = FixedHeight();
  for (int i = FTopLeft.Y; i < r; ++i) y += FRowHeights[static_cast<size_t>(i)] + HorzLineAfter(i);
  return y;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  int x = ColLeft(ACol), y = RowTop(ARow);
  TRect cr = ClientRect();
  // A cell that is scrolled off, or that starts outside the client area, gives an empty rectangle.
  // A partly visible cell keeps its full size, and the rectangle leaves out its trailing line.
  if (x < 0 || y < 0 || x >= cr.Right || y >= cr.Bottom) return TRect(0, 0, 0, 0);
  return TRect(x, y, x + FColWidths[static_cast<size_t>(ACol)], y + FRowHeights[static_cast<size_t>(ARow)]);
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridCoord res{-1, -1};
  TRect cr = ClientRect();
  // Returns (-1, -1) unless both axes land on a cell.
  if (X < 0 || Y < 0 || X >= cr.Right || Y >= cr.Bottom) return res;
  // A point on a cell's grid line counts as that cell, as the line belongs to it.
  auto find = [](int p, int fixedCount, int first, int count, auto sizeOf) {
    int edge = 0;
    for (int i = 0; i < fixedCount; ++i) {
      edge += sizeOf(i);
      if (p < edge) return i;
    }
    for (int i = first; i < count; ++i) {
      edge += sizeOf(i);
      if (p < edge) return i;
    }
    return -1;
  };
  res.X = find(X, FFixedCols, FTopLeft.X, FColCount,
               [this](int i) { return FColWidths[static_cast<size_t>(i)] + VertLineAfter(i); });
  res.Y = find(Y, FFixedRows, FTopLeft.Y, FRowCount,
               [this](int i) { return FRowHeights[static_cast<size_t>(i)] + HorzLineAfter(i); });
  if (res.X < 0 || res.Y < 0) res = {-1, -1};
  return res;
}

int TCustomGrid::VisibleColCount() const {
  int room = ClientRect().Right - FixedWidth();
  int n = 0, x = 0;
  for (int c = FTopLeft.X; c < FColCount; ++c) {
    x += FColWidths[static_cast<size_t>(c)];
    if (x > room) break;
    x += VertLineAfter(c);
    ++n;
  }
  return std::max(1, n);
}

// Same count as VisibleColCount, for rows below the fixed ones.
int TCustomGrid::VisibleRowCount() const {
  int room = ClientRect().Bottom - FixedHeight();
  int n = 0, y = 0;
  for (int r = FTopLeft.Y; r < FRowCount; ++r) {
    y += FRowHeights[static_cast<size_t>(r)];
    if (y > room) break;
    y += HorzLineAfter(r);
    ++n;
  }
  return std::max(1, n);
}

int TCustomGrid::MaxTopRow() const {
  // The first row such that every row from it to the last fits.
  int room = ClientRect().Bottom - FixedHeight();
  int used = 0, r = FRowCount - 1;
  for (; r >= FFixedRows; --r) {
    used += FRowHeights[static_cast<size_t>(r)];
    if (used > room) break;
    used += HorzLineAfter(r);
  }
  // If every row fits, the loop ends at FFixedRows - 1 and the result is FFixedRows. If not even
  // the last row fits, r + 1 is FRowCount and the min brings it back to the last row.
  return std::min(FRowCount - 1, std::max(FFixedRows, r + 1));
}

// Same as MaxTopRow, for columns.
int TCustomGrid::MaxLeftCol() const {
  int room = ClientRect().Right - FixedWidth();
  int used = 0, c = FColCount - 1;
  for (; c >= FFixedCols; --c) {
    used += FColWidths[static_cast<size_t>(c)];
    if (used > room) break;
    used += VertLineAfter(c);
  }
  return std::min(FColCount - 1, std::max(FFixedCols, c + 1));
}

void TCustomGrid::SetTopRow(int Value) {
  // The value is clamped to the scrollable range. An unchanged row returns early, so
  // TopLeftChanged fires only on a real scroll.
  Value = std::clamp(Value, FFixedRows, std::max(FFixedRows, MaxTopRow()));
  if (Value == FTopLeft.Y) return;
  FTopLeft.Y = Value;
  // The editor's cell moves with the scroll, so the editor closes rather than stay where the cell
  // was.
  if (FEditorMode && FInplaceEdit) HideEditor();
  UpdateScrollBars();
  Invalidate();
  // The event comes last, once the scroll bars and the state agree with the new top row.
  TopLeftChanged();
}

// Same as SetTopRow, for the left column.
void TCustomGrid::SetLeftCol(int Value) {
  Value = std::clamp(Value, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  if (Value == FTopLeft.X) return;
  FTopLeft.X = Value;
  if (FEditorMode && FInplaceEdit) HideEditor();
  UpdateScrollBars();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::ClampInView(int ACol, int ARow) {
  // Fixed columns and rows are always on screen, so only scrolled indexes move the view.
  if (ACol >= FFixedCols) {
    if (ACol < FTopLeft.X) {
      SetLeftCol(ACol);
    } else {
      // Scroll right until the column's right edge fits.
      int room = ClientRect().Right - FixedWidth();
      int left = FTopLeft.X;
      auto span = [&](int from) {
        int w = 0;
        for (int c = from; c < ACol; ++c) w += FColWidths[static_cast<size_t>(c)] + VertLineAfter(c);
        return w + FColWidths[static_cast<size_t>(ACol)];
      };
      while (left < ACol && span(left) > room) ++left;
      SetLeftCol(left);
    }
  }
  if (ARow >= FFixedRows) {
    if (ARow < FTopLeft.Y) {
      SetTopRow(ARow);
    } else {
      int room = ClientRect().Bottom - FixedHeight();
      int top = FTopLeft.Y;
      auto span = [&](int from) {
        int h = 0;
        for (int r = from; r < ARow; ++r) h += FRowHeights[static_cast<size_t>(r)] + HorzLineAfter(r);
        return h + FRowHeights[static_cast<size_t>(ARow)];
      };
      while (top < ARow && span(top) > room) ++top;
      SetTopRow(top);
    }
  }
}

TRect TCustomGrid::ClientRect() const {
  // The sunken border and the back end's scroll bars take their room from the client area.
  int border = FBorderStyle == bsSingle ? 2 : 0;
  // Width and Height read the control's properties, and the bars count only while UpdateScrollBars
  // has them shown.
  int w = Width - 2 * border, h = Height - 2 * border;
  if (FVertBar) w -= kScrollBarSize;
  if (FHorzBar) h -= kScrollBarSize;
  return TRect(0, 0, std::max(0, w), std::max(0, h));
}

void TCustomGrid::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A new size changes the room for cells, so the scroll bars are re-decided after it.
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdateScrollBars();
}

// ---- Invalidation -----------------------------------------------------------------------

void TCustomGrid::InvalidateRange(const TGridRect& R) {
  // Before the native widgets exist there is nothing to update.
  if (!NativeAllocated()) return;
  // The union of the visible cells of the range, lines included.
  TRect u(0, 0, 0, 0);
  bool any = false;
  TRect cr = ClientRect();
  for (int r = R.Top; r <= R.Bottom; ++r) {
    int y = RowTop(r);
    if (y < 0 || y >= cr.Bottom) continue;
    for (int c = R.Left; c <= R.Right; ++c) {
      int x = ColLeft(c);
      if (x < 0 || x >= cr.Right) continue;
      // Each cell is widened by one pixel to the right and below, to cover its trailing grid line.
      // Cells that are scrolled off or outside the client area add nothing.
      TRect cell(x, y, x + FColWidths[static_cast<size_t>(c)] + 1, y + FRowHeights[static_cast<size_t>(r)] + 1);
      if (!any) u = cell;
      else u = TRect(std::min(u.Left, cell.Left), std::min(u.Top, cell.Top), std::max(u.Right, cell.Right),
                     std::max(u.Bottom, cell.Bottom));
      any = true;
    }
  }
  if (!any) return;
  // Only the cells' widget is updated, in its own coordinates, and only when at least one cell of
  // the range is visible.
  NoteInvalidation();
  if (QWidget* cells = FClientWidget ? vclqt::Widget(FClientWidget) : nullptr)
    cells->update(QRect(u.Left, u.Top, u.Right - u.Left, u.Bottom - u.Top));
}

void TCustomGrid::NoteInvalidation() {
  // Outside a paint this does nothing. During one, it tells PaintPasses to run another pass.
  if (ControlState.Contains(csPainting)) FInvalidatedInPaint = true;
}

void TCustomGrid::Invalidate() {
  NoteInvalidation();
  TCustomControl::Invalidate();  // the frame, and the next paint erases
  if (FClientWidget) vclqt::Widget(FClientWidget)->update();
}

void TCustomGrid::Repaint() {
  // The flag makes the next paint erase the whole area first.
  FEraseNeeded = true;
  QWidget* cells = FClientWidget ? vclqt::Widget(FClientWidget) : nullptr;
  QWindow* window = cells ? cells->window()->windowHandle() : nullptr;
  // A widget showing in an exposed window is painted synchronously.
  if (cells && cells->isVisible() && window && window->isExposed()) {
    cells->repaint();
    return;
  }
  // Not on screen (yet): the back buffer is painted now all the same.
  TGridBackend::PaintPasses(this, [this] {
    TRect cr = ClientRect();
    // A client area of zero size still gets a 1 by 1 buffer.
    vclqt::PaintIntoBackBuffer(this, QRect(0, 0, std::max(1, cr.Right), std::max(1, cr.Bottom)), FEraseNeeded);
  });
}

void TCustomGrid::Update() {
  // Paints the cells' pending updates now (they are queued on the window).
  if (QWidget* cells = FClientWidget ? vclqt::Widget(FClientWidget) : nullptr; cells && cells->isVisible())
    QCoreApplication::sendPostedEvents(cells->window(), QEvent::UpdateRequest);
  TCustomControl::Update();
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRange({ACol, ARow, ACol, ARow}); }
// Whole rows and columns include the fixed cells. InvalidateRange skips the cells that are off
// screen.
void TCustomGrid::InvalidateRow(int ARow) { InvalidateRange({0, ARow, FColCount - 1, ARow}); }
void TCustomGrid::InvalidateCol(int ACol) { InvalidateRange({ACol, 0, ACol, FRowCount - 1}); }

// ---- Navigation -------------------------------------------------------------------------

void TCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show) {
  // Fixed or out-of-range targets are ignored silently.
  if (ACol < FFixedCols || ACol >= FColCount || ARow < FFixedRows || ARow >= FRowCount) return;
  // The selection is extended only when the anchor stays and range or row selection is on.
  // Otherwise the anchor follows the current cell.
  bool extend = !MoveAnchor && (FOptions.Contains(goRangeSelect) || FOptions.Contains(goRowSelect));
  if (ACol == FCurrent.X && ARow == FCurrent.Y) {
    // Staying on the same cell with a single-cell selection needs no change, only scrolling into
    // view. A same-cell call that must collapse a wider selection goes on without asking
    // SelectCell.
    if (!extend && FSelection == SelectionOf(FCurrent, FCurrent)) {
      if (Show) ClampInView(ACol, ARow);
      return;
    }
  } else if (!SelectCell(ACol, ARow)) {
    return;
  }
  if (FEditorMode) HideEditor();
  TGridRect old = FSelection;
  FCurrent = {ACol, ARow};
  if (!extend) FAnchor = FCurrent;
  FSelection = SelectionOf(FAnchor, FCurrent);
  if (Show) ClampInView(ACol, ARow);
  // Both the old and the new selection are repainted, so highlights that went away are cleared
  // too.
  InvalidateRange(old);
  InvalidateRange(FSelection);
  // With goAlwaysShowEditor, a focused grid reopens the editor on each new cell.
  if (FOptions.Contains(goAlwaysShowEditor) && Focused()) ShowEditor();
}

// Claiming the arrow and paging keys keeps them from moving the focus out of the grid. Tab is
// claimed only with goTabs.
bool TCustomGrid::WantsKey(WORD Key, TShiftState Shift) const {
  switch (Key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR:
    case VK_NEXT:
      return true;
    case VK_TAB: return FOptions.Contains(goTabs);
    default: return TCustomControl::WantsKey(Key, Shift);
  }
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // The base handler runs first, so an OnKeyDown that sets Key to 0 cancels the navigation.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool ctrl = Shift.Contains(ssCtrl);
  bool shift = Shift.Contains(ssShift);
  int c = FCurrent.X, r = FCurrent.Y;
  bool rowSelect = FOptions.Contains(goRowSelect);
  bool handled = true;
  switch (Key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT:
      // In row selection Left and Right scroll the columns; the current column does not change.
      if (rowSelect) SetLeftCol(FTopLeft.X - 1);
      else --c;
      break;
    case VK_RIGHT:
      if (rowSelect) SetLeftCol(FTopLeft.X + 1);
      else ++c;
      break;
    case VK_PRIOR: r -= VisibleRowCount(); break;
    case VK_NEXT: r += VisibleRowCount(); break;
    // Home and End alone change only the column. With Ctrl, or in row selection, they also jump to
    // the first or last scrolled row.
    case VK_HOME:
      if (ctrl || rowSelect) r = FFixedRows;
      c = FFixedCols;
      break;
    case VK_END:
      if (ctrl || rowSelect) r = FRowCount - 1;
      c = FColCount - 1;
      break;
    case VK_TAB:
      if (!FOptions.Contains(goTabs) || Shift.Contains(ssAlt)) {
        handled = false;
        break;
      }
      // Tab walks the cells row by row, wrapping at the grid's ends.
      if (shift) {
        // Example: 5 columns, 1 fixed, at (4,2): Tab goes to (1,3). From the last cell it wraps to
        // the first scrolled row. Shift+Tab walks backward the same way.
        if (--c < FFixedCols) {
          c = FColCount - 1;
          if (--r < FFixedRows) r = FRowCount - 1;
        }
      } else {
        if (++c >= FColCount) {
          c = FFixedCols;
          if (++r >= FRowCount) r = FFixedRows;
        }
      }
      // Clearing shift makes Shift+Tab move the cell without extending the selection.
      shift = false;
      break;
    case VK_F2:
      if (FOptions.Contains(goEditing)) SetEditorMode(true);
      // F2 is consumed even when goEditing is off.
      Key = 0;
      return;
    default:
      handled = false;
  }
  if (!handled) return;
  Key = 0;
  // Moves past an edge stop at the first or last scrolled cell.
  c = std::clamp(c, FFixedCols, FColCount - 1);
  r = std::clamp(r, FFixedRows, FRowCount - 1);
  // Nothing happens unless the cell changes, or an unshifted key has to collapse a wider
  // selection. Shift keeps the anchor, so with range selection the selection grows. Click fires
  // only after such a move.
  if (c != FCurrent.X || r != FCurrent.Y || (!shift && FSelection != SelectionOf(FCurrent, FCurrent))) {
    MoveCurrent(c, r, !shift, true);
    Click();
  }
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // Keys go to the grid only while no editor is open, and only with goEditing.
  if (Key == 0 || FEditorMode || !FOptions.Contains(goEditing)) return;
  unsigned char k = static_cast<unsigned char>(Key);
  // Enter opens the editor on the cell's text as GetEditText gives it.
  if (k == 13) {
    SetEditorMode(true);
    Key = 0;
  } else if (k >= 32) {
    // Typing a character opens the editor on an empty text with that character.
    ShowEditor();
    // ShowEditor can refuse (CanEditShow), so the character is typed only into an editor that
    // actually opened. Control characters other than Enter are left alone.
    if (FEditorMode && FInplaceEdit) {
      FInplaceEdit->SetText("");
      FInplaceEdit->TypeChar(Key);
    }
    Key = 0;
  }
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Focus is taken first, so MoveCurrent's goAlwaysShowEditor check already sees the grid focused.
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  if (Button == mbLeft) {
    TGridCoord cell = MouseCoord(X, Y);
    // Clicks on fixed cells or outside the cells select nothing.
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
      if (Shift.Contains(ssDouble) && FOptions.Contains(goEditing) && cell == FCurrent) {
        SetEditorMode(true);
      } else {
        // Shift+click extends only with goRangeSelect, not with row selection alone.
        bool extend = Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
        MoveCurrent(cell.X, cell.Y, !extend, true);
        // Arms drag selection, which MouseMove uses until the left button is released.
        FSelecting = FOptions.Contains(goRangeSelect) || FOptions.Contains(goRowSelect);
      }
    }
  }
  // The base handler runs last, so OnMouseDown already sees the new current cell.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  if (FSelecting && Shift.Contains(ssLeft)) {
    TGridCoord cell = MouseCoord(X, Y);
    // Dragging keeps the anchor, so the selection spans from the press to the cell under the
    // mouse.
    if (cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent)) MoveCurrent(cell.X, cell.Y, false, true);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) FSelecting = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  // The focused cell and the highlight depend on the focus.
  InvalidateRange(FSelection);
  if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) ShowEditor();
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  InvalidateRange(FSelection);
}

void TCustomGrid::Loaded() {
  TCustomControl::Loaded();
  // After loading, the properties may have been set in any order, so the state is clamped once
  // against all of them.
  ClampState();
  UpdateScrollBars();
}

// ---- In-place editor --------------------------------------------------------------------

bool TCustomGrid::CanEditShow() const {
  // The editor never opens in row selection, at design time, or when there is no scrolled cell to
  // edit.
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) &&
         !ComponentState.Contains(csDesigning) && FColCount > FFixedCols && FRowCount > FFixedRows;
}

void TCustomGrid::SetEditorMode(bool Value) {
  if (Value) ShowEditor();
  else HideEditor();
}

void TCustomGrid::ShowEditor() {
  if (!CanEditShow()) return;
  // The cell is scrolled into view first, so CellRect below gives a real rectangle rather than an
  // empty one.
  ClampInView(Col, Row);
  if (!FInplaceEdit) {
    // Created once, with the grid as owner, and reused for every later edit.
    FInplaceEdit = new TInplaceEdit(this);
    FInplaceEdit->SetParent(this);
  }
  // The text at opening is kept for Escape. FLoading keeps SetText from writing it straight back
  // through Change.
  FEditorOriginal = GetEditText(Col, Row);
  FInplaceEdit->FLoading = true;
  FInplaceEdit->SetText(FEditorOriginal);
  FInplaceEdit->FLoading = false;
  FInplaceEdit->SetFont(Font);
  FInplaceEdit->SetBoundsRect(CellRect(Col, Row));
  // Editor mode is set before Show and SetFocus, so Change and DoExit see the editor as open. The
  // editor takes the focus only when the grid had it.
  FEditorMode = true;
  FInplaceEdit->Show();
  FInplaceEdit->SelectAll();
  if (Focused() && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

void TCustomGrid::HideEditor() {
  if (!FEditorMode) return;
  // The flag is cleared before Hide, so the editor's DoExit, fired when the focus moves, finds
  // nothing left to close.
  FEditorMode = false;
  if (FInplaceEdit) {
    bool hadFocus = FInplaceEdit->Focused();
    FInplaceEdit->Hide();
    // The focus goes back to the grid only when the editor held it.
    if (hadFocus && CanFocus()) SetFocus();
  }
  // Paint skips the focus rectangle while editing, so the cell is repainted to show it again.
  InvalidateCell(Col, Row);
}

// ---- Painting ---------------------------------------------------------------------------

void TCustomGrid::DrawLines(const TRect& Region, int C0, int C1, int R0, int R1, bool FixedArea) {
  // Region is the pixel area of columns C0..C1 and rows R0..R1, lines included. A line has
  // room when its option is on for its own column (row); inside the fixed area that room is
  // painted as a fixed line when goFixed...Line is on, else in the fixed colour.
  TCanvas* cv = Canvas;
  // The colour is chosen per region, not per line. In the fixed rows, the vertical lines between
  // scrolled columns take room by goVertLine but colour by goFixedVertLine.
  auto colourOf = [&](TGridOption fixedOption) {
    if (!FixedArea) return kLineNormal;
    return FOptions.Contains(fixedOption) ? kLineFixed : FFixedColor;
  };
  cv->Brush->Color = colourOf(goFixedVertLine);
  int x = Region.Left;
  // x moves past each column's width to its trailing line, which is filled over the region's full
  // height. The walk stops once x passes the region's right edge.
  for (int c = C0; c <= C1 && x < Region.Right; ++c) {
    x += FColWidths[static_cast<size_t>(c)];
    int lw = VertLineAfter(c);
    if (lw > 0) cv->FillRect(TRect(x, Region.Top, x + lw, Region.Bottom));
    x += lw;
  }
  cv->Brush->Color = colourOf(goFixedHorzLine);
  int y = Region.Top;
  // The same walk down the rows paints the horizontal lines across the region's full width, over
  // the vertical lines.
  for (int r = R0; r <= R1 && y < Region.Bottom; ++r) {
    y += FRowHeights[static_cast<size_t>(r)];
    int lw = HorzLineAfter(r);
    if (lw > 0) cv->FillRect(TRect(Region.Left, y, Region.Right, y + lw));
    y += lw;
  }
}

void TCustomGrid::Paint() {
  TCanvas* cv = Canvas;
  TRect cr = ClientRect();
  // The canvas font is reset from the grid's font at each paint. normalText is what each cell's
  // colour is restored to afterwards.
  cv->Font->Assign(Font);
  const TColor normalText = Font->Color;
  const bool focused = Focused();
  const bool highlightFocused = FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect);
  const bool fixedV = FOptions.Contains(goFixedVertLine), fixedH = FOptions.Contains(goFixedHorzLine);

  // Visible column and row spans: fixed ones, then the scrolled ones from LeftCol/TopRow.
  struct Span {
    int first, last, pos;  // index range and pixel start
    int end;               // pixel end (lines included), clipped to the client area
  };
  // Returns the last column that reaches the client's right edge, partly visible or not, with the
  // span's end clipped to that edge. If every column fits, it returns the last column and its real
  // end, trailing line included.
  auto lastVisibleCol = [&](int from, int x) {
    int c = from;
    for (; c < FColCount; ++c) {
      x += FColWidths[static_cast<size_t>(c)] + VertLineAfter(c);
      if (x >= cr.Right) return std::pair{c, cr.Right};
    }
    return std::pair{FColCount - 1, x};
  };
  auto lastVisibleRow = [&](int from, int y) {
    int r = from;
    for (; r < FRowCount; ++r) {
      y += FRowHeights[static_cast<size_t>(r)] + HorzLineAfter(r);
      if (y >= cr.Bottom) return std::pair{r, cr.Bottom};
    }
    return std::pair{FRowCount - 1, y};
  };
  // The fixed area is clipped to the client area, so a fixed area wider than the control leaves no
  // room for scrolled columns.
  const int fw = std::min(FixedWidth(), cr.Right), fh = std::min(FixedHeight(), cr.Bottom);
  Span colSpans[2], rowSpans[2];
  // With no fixed columns this span runs from 0 to -1 and is skipped in the loop below.
  colSpans[0] = {0, FFixedCols - 1, 0, fw};
  auto lc = lastVisibleCol(FTopLeft.X, fw);
  colSpans[1] = {FTopLeft.X, lc.first, fw, lc.second};
  rowSpans[0] = {0, FFixedRows - 1, 0, fh};
  auto lr = lastVisibleRow(FTopLeft.Y, fh);
  rowSpans[1] = {FTopLeft.Y, lr.first, fh, lr.second};

  for (int ri = 0; ri < 2; ++ri) {
    const Span& rs = rowSpans[ri];
    // Regions run fixed rows first, then scrolled rows, and fixed before scrolled columns in each.
    // A region is fixed when its row span or its column span is.
    if (rs.first > rs.last || rs.pos >= cr.Bottom) continue;
    for (int ci = 0; ci < 2; ++ci) {
      const Span& cs = colSpans[ci];
      if (cs.first > cs.last || cs.pos >= cr.Right) continue;
      DrawLines(TRect(cs.pos, rs.pos, cs.end, rs.end), cs.first, cs.last, rs.first, rs.last, ci == 0 || ri == 0);
      int y = rs.pos;
      for (int r = rs.first; r <= rs.last && y < cr.Bottom; ++r) {
        const int rh = FRowHeights[static_cast<size_t>(r)];
        int x = cs.pos;
        for (int c = cs.first; c <= cs.last && x < cr.Right; ++c) {
          const int cw = FColWidths[static_cast<size_t>(c)];
          const TRect where(x, y, x + cw, y + rh);
          TGridDrawState state;
          // Fixed cells get only gdFixed: they are never shown as selected or focused.
          const bool fixed = ci == 0 || ri == 0;
          if (fixed) {
            state << gdFixed;
          } else {
            if (focused && c == FCurrent.X && r == FCurrent.Y) state << gdFocused;
            if (FSelection.Contains(c, r)) state << gdSelected;
          }
          if (FDefaultDrawing) {
            TColor back = FColor, text = normalText;
            if (fixed) {
              back = FFixedColor;
            } else if (state.Contains(gdSelected) && (!state.Contains(gdFocused) || highlightFocused)) {
              back = clHighlight;
              text = clHighlightText;
            }
            cv->Brush->Color = back;
            // The colour is assigned only when it differs, since a change of a font attribute
            // drops the font's GDI handle.
            if (cv->Font->Color != text) cv->Font->Color = text;
            cv->FillRect(where);
          }
          DrawCell(c, r, where, state);
          // The edges come after DrawCell, so they lie over whatever the handler painted. Each
          // edge is one pixel inside the cell.
          if (FDefaultDrawing && fixed && (fixedV || fixedH)) {
            // Raised edges: light along the left and top, shadow along the right and bottom.
            cv->Brush->Color = clBtnHighlight;
            if (fixedV) cv->FillRect(TRect(where.Left, where.Top, where.Left + 1, where.Bottom));
            if (fixedH) cv->FillRect(TRect(where.Left, where.Top, where.Right, where.Top + 1));
            cv->Brush->Color = clBtnShadow;
            if (fixedV) cv->FillRect(TRect(where.Right - 1, where.Top, where.Right, where.Bottom));
            if (fixedH) cv->FillRect(TRect(where.Left, where.Bottom - 1, where.Right, where.Bottom));
          }
          // No focus rectangle while the editor covers the cell, nor per cell in row selection,
          // where the whole row is framed below.
          if (FDefaultDrawing && state.Contains(gdFocused) && !FEditorMode && !FOptions.Contains(goRowSelect)) {
            RECT fr{where.Left, where.Top, where.Right, where.Bottom};
            DrawFocusRect(cv->Handle, &fr);
          }
          // The next cell, and any DrawCell, starts from the grid's text colour again.
          if (cv->Font->Color != normalText) cv->Font->Color = normalText;
          x += cw + VertLineAfter(c);
        }
        y += rh + HorzLineAfter(r);
      }
    }
  }
  // A focused row-select grid frames the visible part of the current row.
  if (FDefaultDrawing && focused && FOptions.Contains(goRowSelect)) {
    int y = RowTop(FCurrent.Y);
    if (y >= 0 && y < cr.Bottom) {
      // The frame runs from the end of the fixed columns to the end of the visible scrolled
      // columns.
      RECT fr{fw, y, std::min(colSpans[1].end, cr.Right), y + FRowHeights[static_cast<size_t>(FCurrent.Y)]};
      DrawFocusRect(cv->Handle, &fr);
    }
  }
  // The area right of and below the last cells.
  cv->Brush->Color = FColor;
  // With no scrolled column or row visible, the unused area starts right at the end of the fixed
  // area.
  int right = colSpans[1].first <= colSpans[1].last ? colSpans[1].end : fw;
  int bottom = rowSpans[1].first <= rowSpans[1].last ? rowSpans[1].end : fh;
  // The strip on the right takes the full height, and the strip below stops where the right strip
  // begins.
  if (right < cr.Right) cv->FillRect(TRect(right, 0, cr.Right, cr.Bottom));
  if (bottom < cr.Bottom) cv->FillRect(TRect(0, bottom, std::min(right, cr.Right), cr.Bottom));
}

// ---- Qt side: a sunken frame holding the cells' widget and the scroll bars ----------------

namespace {
// The cells' widget: paints through the grid's window procedure and keeps the mouse to
// itself (the frame around it would otherwise route it to the grid a second time).
class GridClientWidget : public vclqt::PaintWidget {
 public:
  GridClientWidget(TCustomGrid* grid, QWidget* parent) : vclqt::PaintWidget(grid, parent), grid_(grid) {
    // Keyboard focus stays off the cells' widget, so keys keep going to the grid.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // Each native paint runs through PaintPasses, so a pass that grew a row is followed by one
    // that draws it.
    TGridBackend::PaintPasses(grid_, [&] { vclqt::PaintWidget::paintEvent(e); });
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override {
    // Three rows a notch, as list windows scroll.
    int notches = e->angleDelta().y() / 120;
    if (notches) grid_->SetTopRow(grid_->TopRow - 3 * notches);
    e->accept();
  }

 private:
  TCustomGrid* grid_;
};
}  // namespace


TNativeWidget* TCustomGrid::CreateNativeWidget(TNativeWidget* ParentWidget) {
  // The frame owns the cells' widget and both bars, so all go together with it.
  auto* frame = new QFrame(vclqt::Widget(ParentWidget));
  auto* client = new GridClientWidget(this, frame);
  FClientWidget = vclqt::Native(client);
  // When the cells' widget is destroyed, FClientWidget is cleared, so later calls skip it.
  QObject::connect(client, &QObject::destroyed, frame, [this] { FClientWidget = nullptr; });
  for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    auto* sb = new QScrollBar(o, frame);
    // The names are how UpdateScrollBars finds the bars again. The bars stay hidden until it
    // decides they are needed.
    sb->setObjectName(o == Qt::Vertical ? "VertScrollBar" : "HorzScrollBar");
    sb->setFocusPolicy(Qt::NoFocus);
    sb->hide();
    // The bar is the connection's context, so the connection ends with the bar.
    QObject::connect(sb, &QScrollBar::valueChanged, sb, [this, o](int v) { TGridBackend::Scrolled(this, o, v); });
  }
  return vclqt::Native(frame);
}

void TCustomGrid::SyncNative(uint32_t What) {
  TCustomControl::SyncNative(What);
  if (auto* frame = qobject_cast<QFrame*>(vclqt::Widget(NativeWidget()))) {
    // The sunken client edge of the classic style: two pixels, as ClientRect takes them.
    frame->setFrameStyle(FBorderStyle == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
  }
  // Changes of size, or of the grid's own attributes such as BorderStyle, change the room for
  // cells.
  if (What & (syncBounds | syncOwn)) UpdateScrollBars();
}

void TCustomGrid::UpdateScrollBars() {
  // Which bars are needed depends on the room the other one leaves: decide twice.
  bool oldV = FVertBar, oldH = FHorzBar;
  if (!NativeAllocated()) {
    FVertBar = FHorzBar = false;
  } else {
    FVertBar = FHorzBar = false;
    // The second pass sees the room the first pass's bars left. Example: the vertical bar appears,
    // the cells lose 16 pixels of width, the columns no longer fit, and pass 2 adds the horizontal
    // bar.
    for (int pass = 0; pass < 2; ++pass) {
      bool v = (FScrollBars == ssVertical || FScrollBars == ssBoth) && MaxTopRow() > FFixedRows;
      bool h = (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && MaxLeftCol() > FFixedCols;
      FVertBar = v;
      FHorzBar = h;
    }
  }
  // A bar that appears or goes changes the room for cells, so the scroll position is clamped
  // again.
  if (oldV != FVertBar || oldH != FHorzBar) ClampState();
  if (!NativeAllocated() || FInScrollSync) return;
  // Setting values below emits valueChanged, which Scrolled ignores while this flag is set.
  FInScrollSync = true;
  QWidget* qw = vclqt::Widget(NativeWidget());
  QScrollBar* vs = qw->findChild<QScrollBar*>("VertScrollBar", Qt::FindDirectChildrenOnly);
  QScrollBar* hs = qw->findChild<QScrollBar*>("HorzScrollBar", Qt::FindDirectChildrenOnly);
  int border = FBorderStyle == bsSingle ? 2 : 0;
  TRect cr = ClientRect();
  // The cells sit inside the border, with the vertical bar to their right and the horizontal bar
  // below them.
  if (FClientWidget) vclqt::Widget(FClientWidget)->setGeometry(border, border, cr.Right, cr.Bottom);
  if (vs) {
    vs->setVisible(FVertBar);
    vs->setGeometry(border + cr.Right, border, kScrollBarSize, cr.Bottom);
    // Bar values are row and column indexes: the range runs from the first scrolled index to the
    // largest allowed top row or left column.
    vs->setRange(FFixedRows, MaxTopRow());
    vs->setPageStep(VisibleRowCount());
    vs->setValue(FTopLeft.Y);
  }
  if (hs) {
    hs->setVisible(FHorzBar);
    hs->setGeometry(border, border + cr.Bottom, cr.Right, kScrollBarSize);
    hs->setRange(FFixedCols, MaxLeftCol());
    hs->setPageStep(VisibleColCount());
    hs->setValue(FTopLeft.X);
  }
  FInScrollSync = false;
}

// ---- TDrawGrid --------------------------------------------------------------------------

// Built on first use: classes register their tables while the program starts.
static const std::vector<AnsiString>& kOptionNames() {
  static const std::vector<AnsiString> names = {
    "goFixedVertLine", "goFixedHorzLine", "goVertLine",  "goHorzLine",    "goRangeSelect",
    "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving",   "goColMoving",
    "goEditing",       "goTabs",          "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"};
  return names;
}

PUBLISHED(TDrawGrid) {
  for (const char* name : {"Align", "Anchors", "Enabled", "Visible", "Color", "Font", "ParentColor", "ParentFont", "ShowHint", "TabOrder", "OnClick",
                           "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                           "OnMouseMove", "OnMouseUp"})
    published.Publish(name);
  // ColCount is listed before FixedCols and RowCount before FixedRows; SetFixedCols and
  // SetFixedRows throw unless the count already exceeds the value.
  published
      .Enum("BorderStyle", [](TDrawGrid* g) { return g->BorderStyle; }, &TDrawGrid::SetBorderStyle, bsSingle,
            BorderStyleNames())
      .Int("ColCount", &TDrawGrid::GetColCount, &TDrawGrid::SetColCount, 5)
      .Bool("DefaultDrawing", [](TDrawGrid* g) { return g->DefaultDrawing; }, &TDrawGrid::SetDefaultDrawing, true)
      .Int("DefaultColWidth", [](TDrawGrid* g) { return g->DefaultColWidth; }, &TDrawGrid::SetDefaultColWidth, 64)
      .Int("DefaultRowHeight", [](TDrawGrid* g) { return g->DefaultRowHeight; }, &TDrawGrid::SetDefaultRowHeight, 24)
      .Ident("FixedColor", "TColor", [](TDrawGrid* g) { return g->FixedColor; }, &TDrawGrid::SetFixedColor, clBtnFace)
      .Int("FixedCols", [](TDrawGrid* g) { return g->FixedCols; }, &TDrawGrid::SetFixedCols, 1)
      .Int("RowCount", &TDrawGrid::GetRowCount, &TDrawGrid::SetRowCount, 5)
      .Int("FixedRows", [](TDrawGrid* g) { return g->FixedRows; }, &TDrawGrid::SetFixedRows, 1)
      .Int("GridLineWidth", [](TDrawGrid* g) { return g->GridLineWidth; }, &TDrawGrid::SetGridLineWidth, 1)
      .SetOf("Options", [](TDrawGrid* g) { return g->Options; }, &TDrawGrid::SetOptions,
             TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect}, kOptionNames())
      .Enum("ScrollBars", [](TDrawGrid* g) { return g->ScrollBars; }, &TDrawGrid::SetScrollBars, ssBoth,
            {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})
      .Bool("TabStop", [](TDrawGrid* g) { return g->TabStop; }, &TDrawGrid::SetTabStop, true)
      .Event("OnDrawCell", &TDrawGrid::OnDrawCell)
      .Event("OnGetEditText", &TDrawGrid::OnGetEditText)
      .Event("OnSelectCell", &TDrawGrid::OnSelectCell)
      .Event("OnSetEditText", &TDrawGrid::OnSetEditText)
      .Event("OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged);
}

TDrawGrid::TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

// TDrawGrid draws nothing itself: each cell is left to OnDrawCell after the default background.
void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  // The handler refuses the move by setting can to false.
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

AnsiString TDrawGrid::GetEditText(int ACol, int ARow) {
  AnsiString s;
  // Without a handler, the editor opens on an empty text.
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// ---- TStringGrid ------------------------------------------------------------------------

PUBLISHED(TStringGrid) {}

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
  // Cells are stored column by column: FData[col][row].
  FData.assign(static_cast<size_t>(FColCount), std::vector<TCellData>(static_cast<size_t>(FRowCount)));
}

TStringGrid::~TStringGrid() = default;

const TStringGrid::TCellData* TStringGrid::Find(int ACol, int ARow) const {
  // Any index outside the stored cells gives null, so reads return empty and writes do nothing.
  if (ACol < 0 || ARow < 0 || ACol >= static_cast<int>(FData.size())) return nullptr;
  const auto& col = FData[static_cast<size_t>(ACol)];
  if (ARow >= static_cast<int>(col.size())) return nullptr;
  return &col[static_cast<size_t>(ARow)];
}

AnsiString TStringGrid::GetCells(int ACol, int ARow) const {
  const TCellData* d = Find(ACol, ARow);
  return d ? d->Text : AnsiString();
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& Value) {
  TCellData* d = const_cast<TCellData*>(Find(ACol, ARow));
  if (!d) return;
  d->Text = Value;
  InvalidateCell(ACol, ARow);
  // Changing the editor's text fires its Change, which writes the same text back through
  // SetEditText to here. The inequality test ends that round trip on the second call.
  if (EditorMode() && ACol == Col && ARow == Row && InplaceEditor() && InplaceEditor()->Text != Value) {
    // The program changed the cell being edited: the editor shows the new text.
    InplaceEditor()->SetText(Value);
  }
}

TObject* TStringGrid::GetObjects(int ACol, int ARow) const {
  const TCellData* d = Find(ACol, ARow);
  return d ? d->Object : nullptr;
}

// Only the pointer is stored, and no repaint follows.
void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
  TCellData* d = const_cast<TCellData*>(Find(ACol, ARow));
  if (d) d->Object = Value;
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Shrinking drops the cells that fall outside; growing adds empty ones.
  FData.resize(static_cast<size_t>(FColCount));
  for (auto& col : FData) col.resize(static_cast<size_t>(FRowCount));
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (FDefaultDrawing) {
    const TCellData* d = Find(ACol, ARow);
    // TextRect fills the cell with the brush Paint just set, then writes the text 2 pixels in,
    // clipped to the cell. Empty cells are left to the background.
    if (d && !d->Text.IsEmpty()) Canvas->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, d->Text);
  }
  // OnDrawCell runs after the text, so a handler can paint over it.
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString s = GetCells(ACol, ARow);
  // The handler starts from the stored text and can replace what the editor shows.
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  // The event sees the new text before the cell stores it.
  TDrawGrid::SetEditText(ACol, ARow, Value);
  SetCells(ACol, ARow, Value);
}

void RegisterGridsClasses() { RegisterClasses({TDrawGrid::StaticClass(), TStringGrid::StaticClass()}); }

namespace {
// Evaluated during static initialisation, so both grid classes are registered before main runs.
const bool registered = (RegisterGridsClasses(), true);
}
