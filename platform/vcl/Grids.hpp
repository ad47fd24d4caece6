// Grids: the class library's grids.
//
// TCustomGrid  rows and columns of cells with fixed (heading) rows and columns, sizes,
//              grid lines, a current cell and a selected range, scrolling, keyboard and mouse
//              navigation, an in-place editor, and the paint loop that calls DrawCell for
//              every visible cell.
// TDrawGrid    publishes the grid and fires OnDrawCell and OnSelectCell.
// TStringGrid  keeps a text and an object per cell and draws the text.
//
// Geometry: a cell is ColWidths[c] x RowHeights[r] pixels; a grid line GridLineWidth pixels
// wide follows each cell to its right and below it (when that line's option is on). Fixed
// cells are those in the first FixedCols columns or FixedRows rows; they stay in place
// while the rest scrolls (LeftCol, TopRow are the first scrolled column and row shown).
#pragma once
#include <vector>

#include "Controls.hpp"
#include "EditCtrls.hpp"

enum TGridDrawStateValue { gdSelected, gdFocused, gdFixed };
typedef Set<TGridDrawStateValue, gdSelected, gdFixed> TGridDrawState;

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
  goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
  goAlwaysShowEditor, goThumbTracking
};
typedef Set<TGridOption, goFixedVertLine, goThumbTracking> TGridOptions;

struct TGridCoord {
  int X = 0;
  int Y = 0;
  bool operator==(const TGridCoord&) const = default;
};

// A range of cells, both corners included.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  TGridCoord TopLeft() const { return {Left, Top}; }
  TGridCoord BottomRight() const { return {Right, Bottom}; }
  bool Contains(int ACol, int ARow) const { return ACol >= Left && ACol <= Right && ARow >= Top && ARow <= Bottom; }
  bool operator==(const TGridRect&) const = default;
};

class EInvalidGridOperation : public Exception { public: using Exception::Exception; };

typedef std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)> TDrawCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> TSelectCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)> TGetEditEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)> TSetEditEvent;

class TCustomGrid;

// The edit box the grid shows over the current cell while a cell is being edited.
class TInplaceEdit : public TCustomEdit {
  CLASS_INFO(TInplaceEdit, TCustomEdit)

 public:
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const { return FGrid; }

 protected:
  friend class TCustomGrid;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Change() override;
  void DoExit() override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;

 private:
  TCustomGrid* FGrid = nullptr;
  bool FLoading = false;
};

class TCustomGrid : public TCustomControl {
  CLASS_INFO(TCustomGrid, TCustomControl)

 public:
  // Column widths or row heights as indexable values: Grid->RowHeights[2] = 30.
  class TSizeRef {
   public:
    TSizeRef(TCustomGrid* g, bool rows, int i) : g_(g), rows_(rows), i_(i) {}
    operator int() const { return rows_ ? g_->GetRowHeights(i_) : g_->GetColWidths(i_); }
    TSizeRef& operator=(int v) {
      if (rows_) g_->SetRowHeights(i_, v);
      else g_->SetColWidths(i_, v);
      return *this;
    }

   private:
    TCustomGrid* g_;
    bool rows_;
    int i_;
  };
  struct TSizeIndexer {
    TCustomGrid* Grid;
    bool Rows;
    TSizeRef operator[](int Index) const { return TSizeRef(Grid, Rows, Index); }
  };

  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // Read-only views of the state; change it through the setters.
  const int& ColCount = FColCount;
  const int& RowCount = FRowCount;
  const int& FixedCols = FFixedCols;
  const int& FixedRows = FFixedRows;
  const int& DefaultColWidth = FDefaultColWidth;
  const int& DefaultRowHeight = FDefaultRowHeight;
  const int& GridLineWidth = FGridLineWidth;
  const TGridOptions& Options = FOptions;
  const int& Col = FCurrent.X;
  const int& Row = FCurrent.Y;
  const int& TopRow = FTopLeft.Y;
  const int& LeftCol = FTopLeft.X;
  const TColor& FixedColor = FFixedColor;
  const bool& DefaultDrawing = FDefaultDrawing;
  const TScrollStyle& ScrollBars = FScrollBars;
  const TBorderStyle& BorderStyle = FBorderStyle;
  const TGridRect& Selection = FSelection;
  TSizeIndexer ColWidths{this, false};
  TSizeIndexer RowHeights{this, true};

  // Counts. A count below 1 becomes 1; the fixed counts shrink to stay below them. Every
  // change of either count, from any setter, ends in SizeChanged.
  int GetColCount() const { return FColCount; }
  int GetRowCount() const { return FRowCount; }
  virtual void SetColCount(int Value);
  virtual void SetRowCount(int Value);
  // EInvalidGridOperation when not below the column (row) count. The current cell and the
  // scroll position move to the first scrolled column (row).
  void SetFixedCols(int Value);
  void SetFixedRows(int Value);

  // Sizes. Setting the default size resets every column (row) to it.
  void SetDefaultColWidth(int Value);
  void SetDefaultRowHeight(int Value);
  int GetColWidths(int Index) const;
  int GetRowHeights(int Index) const;
  // Relays out and repaints; an index outside the grid is ignored.
  void SetColWidths(int Index, int Value);
  void SetRowHeights(int Index, int Value);
  void SetGridLineWidth(int Value);
  void SetOptions(TGridOptions Value);
  void SetFixedColor(TColor Value);
  void SetDefaultDrawing(bool Value);
  void SetScrollBars(TScrollStyle Value);
  void SetBorderStyle(TBorderStyle Value);

  // The current cell; moving there asks SelectCell first.
  void SetCol(int Value);
  void SetRow(int Value);
  TGridRect GetSelection() const { return FSelection; }
  // Makes the range the selection (its top-left corner the current cell); asks SelectCell.
  void SetSelection(const TGridRect& Value);

  // Scrolling: the first non-fixed column and row shown.
  void SetTopRow(int Value);
  void SetLeftCol(int Value);
  // Number of non-fixed columns (rows) fully visible from LeftCol (TopRow); at least 1.
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // The rectangle of a cell in client pixels (without its grid lines); empty when the
  // cell is not visible.
  TRect CellRect(int ACol, int ARow) const;
  // The cell under a client point, -1 / -1 when there is none.
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  TGridCoord MouseCoord(int X, int Y) const;

  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateCol(int ACol);
  void InvalidateGrid() { Invalidate(); }
  // The cells live in their own widget inside the frame: every paint asked of the grid
  // reaches it. Repaint (and Refresh) paints the cells before returning, on screen or, when
  // the grid is not shown, into its back buffer.
  void Invalidate() override;
  void Repaint() override;
  void Update() override;

  // The in-place editor: shown over the current cell with goEditing.
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool Value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

  TRect ClientRect() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;

 protected:
  friend class TInplaceEdit;
  friend struct TGridBackend;

  // Paints one cell. The paint loop has filled its background (with DefaultDrawing) and
  // draws the fixed edges and the focus rectangle after it.
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {}
  // Asked before the current cell moves to (ACol, ARow); false keeps it where it is.
  virtual bool SelectCell(int ACol, int ARow) { return true; }
  // Runs after ColCount or RowCount changed (the old counts given).
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  // Runs after the scroll position changed.
  virtual void TopLeftChanged() {}
  // The text the editor starts with and where it stores what is typed.
  virtual AnsiString GetEditText(int ACol, int ARow) { return ""; }
  virtual void SetEditText(int ACol, int ARow, const AnsiString& Value) {}
  // Whether the editor may open now.
  virtual bool CanEditShow() const;
  void ShowEditor();
  void HideEditor();

  void Paint() override;
  void DoEnter() override;
  void DoExit() override;
  void Loaded() override;
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  TNativeWidget* NativeClientWidget() const override { return FClientWidget ? FClientWidget : NativeWidget(); }
  void SyncNative(uint32_t What) override;

  // Moves the current cell (asking SelectCell); MoveAnchor false extends the selection.
  void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
  // Scrolls so that the cell is fully visible.
  void ClampInView(int ACol, int ARow);
  // Scroll ranges for the back end's scroll bars.
  int MaxTopRow() const;
  int MaxLeftCol() const;

  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  TGridOptions FOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  TColor FFixedColor = clBtnFace;
  bool FDefaultDrawing = true;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridCoord FTopLeft{1, 1};
  TGridRect FSelection{1, 1, 1, 1};
  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;

 private:
  // Pixels after column c (row r) taken by its grid line.
  int VertLineAfter(int c) const;
  int HorzLineAfter(int r) const;
  int FixedWidth() const;
  int FixedHeight() const;
  // Left edge of column c (top edge of row r) in client pixels, or -1 when scrolled away.
  int ColLeft(int c) const;
  int RowTop(int r) const;
  void CountsChanged(int OldCols, int OldRows);
  void InvalidateRange(const TGridRect& R);
  void UpdateScrollBars();
  void DrawLines(const TRect& Region, int C0, int C1, int R0, int R1, bool FixedArea);
  TGridRect SelectionOf(TGridCoord A, TGridCoord B) const;
  // Normalises the current cell, anchor, selection and scroll position after a change.
  void ClampState();

  TInplaceEdit* FInplaceEdit = nullptr;
  bool FEditorMode = false;
  AnsiString FEditorOriginal;
  bool FSelecting = false;
  bool FInScrollSync = false;
  // Back end: the cells' widget inside the frame, and which scroll bars are shown.
  TNativeWidget* FClientWidget = nullptr;
  bool FVertBar = false;
  bool FHorzBar = false;
  // Set when the grid asks for a paint while it is painting (a cell that grew its row): the
  // cells are painted once more before the paint ends.
  bool FInvalidatedInPaint = false;
  void NoteInvalidation();
};

class TDrawGrid : public TCustomGrid {
  CLASS_INFO(TDrawGrid, TCustomGrid)

 public:
  explicit TDrawGrid(TComponent* AOwner);

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;

 protected:
  // Fires OnDrawCell.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  // Fires OnSelectCell (CanSelect starts true).
  bool SelectCell(int ACol, int ARow) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void TopLeftChanged() override;
};

class TStringGrid : public TDrawGrid {
  CLASS_INFO(TStringGrid, TDrawGrid)

 public:
  // Cells[c][r] and Objects[c][r] as assignable values.
  class TCellRef {
   public:
    TCellRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
    operator AnsiString() const { return g_->GetCells(c_, r_); }
    TCellRef& operator=(const AnsiString& v) {
      g_->SetCells(c_, r_, v);
      return *this;
    }
    TCellRef& operator=(const TCellRef& v) { return *this = AnsiString(v); }
    AnsiString str() const { return g_->GetCells(c_, r_); }
    friend bool operator==(const TCellRef& a, const char* b) { return AnsiString(a) == b; }
    friend bool operator==(const TCellRef& a, const AnsiString& b) { return AnsiString(a) == b; }

   private:
    TStringGrid* g_;
    int c_, r_;
  };
  class TObjectRef {
   public:
    TObjectRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
    operator TObject*() const { return g_->GetObjects(c_, r_); }
    TObjectRef& operator=(TObject* v) {
      g_->SetObjects(c_, r_, v);
      return *this;
    }

   private:
    TStringGrid* g_;
    int c_, r_;
  };
  template <class Ref>
  struct TColumnIndexer {
    TStringGrid* Grid;
    int Col;
    Ref operator[](int ARow) const { return Ref(Grid, Col, ARow); }
  };
  template <class Ref>
  struct TCellIndexer {
    TStringGrid* Grid;
    TColumnIndexer<Ref> operator[](int ACol) const { return {Grid, ACol}; }
  };

  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  TCellIndexer<TCellRef> Cells{this};
  TCellIndexer<TObjectRef> Objects{this};

  // The text of a cell ("" outside the grid). Setting one repaints that cell; a cell
  // outside the grid is ignored.
  AnsiString GetCells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& Value);
  // The object of a cell (not owned).
  TObject* GetObjects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);

 protected:
  // Writes the text 2 pixels in from the left and top (with DefaultDrawing), then fires
  // OnDrawCell.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;

 private:
  struct TCellData {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  const TCellData* Find(int ACol, int ARow) const;
  // Column-major, ColCount x RowCount.
  std::vector<std::vector<TCellData>> FData;
};

// Makes TDrawGrid and TStringGrid known to form descriptions (done at start-up as well).
void RegisterGridsClasses();
