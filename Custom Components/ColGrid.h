// ColGrid: a string grid whose cells carry their own colours, font and alignments, paint
// wrapped multi-line text, report the cell entered and left, and go to and from a binary
// cell file.
#pragma once
#include <cstdint>
#include <functional>

#include "Graphics.hpp"
#include "Grids.hpp"
#include "StdCtrls.hpp"
#include "SysUtils.hpp"

// Vertical placement of a cell's text.
enum TVAlignment : uint8_t { tvTop, tvCenter, tvBottom };

// Cell entered / left. CanSelect starts true; what a handler leaves in it is ignored.
typedef std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> TCellEvent;

class TColGrid : public TStringGrid {
  CLASS_INFO(TColGrid, TStringGrid)

 public:
  // The attributes of one cell. The text itself stays in the grid's Cells.
  class TCell {
   public:
    TCell(TColGrid* AGrid, int ACol, int ARow);
    ~TCell();
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;

    TColGrid* Grid;
    int Col;
    int Row;
    TColor Color;      // own background (see GetColor)
    TColor TextColor;  // first line of a multi-line text
    TFont* Font;       // own font, owned
    TAlignment Alignment;
    TVAlignment VAlignment;
    // Which attributes follow the grid's settings.
    bool UseGridFont = true;
    bool UseGridColor = true;
    bool UseGridFontColor = true;
    bool UseFontColor = true;
    bool UseGridAlignment = true;
    bool UseGridVAlignment = true;

    // The grid's Cells at (Col, Row); setting it repaints the cell.
    AnsiString GetText() const;
    void SetText(const AnsiString& Value);
    // The grid's current Color while UseGridColor, else Color.
    TColor GetColor() const;
    // Each setter stores, recomputes its follow flag and runs FontChanged.
    void SetColor(TColor Value);
    void SetTextColor(TColor Value);
    void SetAlignment(TAlignment Value);
    void SetVAlignment(TVAlignment Value);
    // Copies a grid font into Font, keeping an own font colour.
    void ApplyGridFont(TFont* AFont);
    // Same name, size and style as the cell's grid font / same colour.
    bool IsGridFont() const;
    bool IsGridFontColor() const;
    // Change handler of Font: recomputes UseGridFont and UseGridFontColor, repaints the cell.
    void FontChanged(TObject* Sender);

    // At a fixed position of the grid (with its counts of now).
    bool IsFixed() const;
    // FixedFont for a fixed position, else the grid's Font.
    TFont* GridFont() const;
  };

  explicit TColGrid(TComponent* AOwner);
  ~TColGrid() override;

  // Published state (change it through the setters).
  const TAlignment& Alignment = FAlignment;
  const TVAlignment& VAlignment = FVAlignment;
  bool HiliteSelection = true;
  bool HideSelection = true;
  const bool& AutoRowHeight = FAutoRowHeight;
  const bool& DefaultDrawing = FOwnDefaultDrawing;
  const double& LineSpacing = FLineSpacing;
  TFont* const FixedFont;
  const bool& WordWrap = FWordWrap;
  const int& Margin = FMargin;
  TCellEvent OnCellEnter;
  TCellEvent OnCellExit;

  // True between DoEnter and DoExit.
  bool HasFocus() const { return FHasFocus; }
  // Whether the cell array exists (it never does in the form designer).
  bool CellsCreated() const { return FCellsCreated; }

  // The record of a cell, growing the grid to reach it; null without a cell array (and
  // for a negative column or row).
  TCell* GetCell(int ACol, int ARow);

  int GetColCount() const { return TStringGrid::GetColCount(); }
  int GetRowCount() const { return TStringGrid::GetRowCount(); }
  // Below 1: ignored. Otherwise the cell array follows, then the grid's count.
  void SetColCount(int Value) override;
  void SetRowCount(int Value) override;

  void SetFixedFont(TFont* Value);
  void SetWordWrap(bool Value);
  void SetAutoRow(bool Value);
  void SetDefDraw(bool Value);
  void SetMargin(int Value);
  void SetAlign(TAlignment Value);
  void SetVAlign(TVAlignment Value);
  void SetLineSpace(double Value);

  // Change handlers of Font and FixedFont: pass the font on to the cells that follow it.
  void FontChanged(TObject* Sender);
  void FixedFontChanged(TObject* Sender);

  // Sets the row's height; always true.
  bool ResizeRow(int ARow, int AHeight);

  // Cell file: sizes, then per cell (row by row) text colour, background and text.
  bool ExportToFile(const AnsiString& FileName);
  bool ImportFromFile(const AnsiString& FileName);

  // Paints one cell: background, then the text's lines wrapped, aligned and spaced.
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  // Refuses the current cell; fires OnCellExit for the cell left and OnCellEnter for a
  // non-fixed cell entered.
  bool SelectCell(int ACol, int ARow) override;
  void DoEnter() override;
  void DoExit() override;

 protected:
  using TStringGrid::FontChanged;

  TCell* CreateCell(int ACol, int ARow);
  TCell* RecycleCell(int ACol, int ARow);
  void DeleteCell(int ACol, int ARow);
  void CreateArray();
  void DeleteArray();
  void ResizeArray(int ACols, int ARows);
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  TCell*** FCells = nullptr;  // [col][row]
  int FArrayCols = 0;         // dimensions of FCells
  int FArrayRows = 0;
  bool FCellsCreated = false;
  bool FWordWrap = false;
  bool FHasFocus = false;
  bool FAutoRowHeight = false;
  bool FOwnDefaultDrawing = true;
  int FMargin = 2;
  TAlignment FAlignment = taLeftJustify;
  TVAlignment FVAlignment = tvTop;
  double FLineSpacing = 1.0;
};

namespace Colgrid {
// Adds TColGrid to the palette page "Tessary".
void Register();
}  // namespace Colgrid
