// ColGrid: cell records, font and attribute propagation, selection events, cell painting
// and the cell file.
//
// Cell records. FCells[col][row] holds one TCell per cell while FCellsCreated is set; the
// count setters resize the array before the base grid's counts change, so new records are
// made with the counts (and fixed counts) of before the change and surviving records keep
// every attribute. A grid made in the form designer never gets an array: GetCell answers
// null and painting shows backgrounds only.
//
// Follow flags. Each cell notes which attributes follow the grid: its background
// (UseGridColor: GetColor reads the grid's colour of the moment), its alignments, its font
// (UseGridFont: same name, size and style as the grid font of its position; such cells get
// every later grid font), its font colour (UseGridFontColor) and its first-line colour
// (UseFontColor: TextColor moves with the cell font's colour when a grid font is applied).
// Each setter recomputes its own flag by comparing with the value it would follow; colours
// compare as raw TColor values, so a system colour and its RGB value differ.
#include "ColGrid.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "TypInfo.hpp"
#include "files.h"
#include "gdi.h"
#include "winuser.h"

namespace {
// Background of a selected cell, an RGB value used as it is.
constexpr COLORREF kSelectionColor = 0x00D6BDB5;
// Every measurement and every line of text.
constexpr UINT kBaseFormat = DT_WORDBREAK | DT_EXPANDTABS;
// A cell entry of the cell file: text colour, background, text length (then the text).
constexpr uint64_t kEntryHeader = 12;
// Most cells a count given without any entries (the other count below 1) may grow the grid to.
constexpr uint64_t kMaxCellsWithoutEntries = 65536;

bool SameFontFace(const TFont* a, const TFont* b) {
  return a->GetName() == b->GetName() && a->GetSize() == b->GetSize() && a->GetStyle() == b->GetStyle();
}

bool WriteInt(std::FILE* f, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  return std::fwrite(b, 1, 4, f) == 4;
}

// Reads a little-endian 32-bit value when at least four bytes are left.
bool ReadInt(std::FILE* f, uint64_t& Left, int32_t& v) {
  unsigned char b[4];
  if (Left < 4 || std::fread(b, 1, 4, f) != 4) return false;
  Left -= 4;
  v = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kVAlignmentNames() {
  static const std::vector<AnsiString> names = {"tvTop", "tvCenter", "tvBottom"};
  return names;
}
}  // namespace

// ---- Published properties ---------------------------------------------------------------

PUBLISHED(TColGrid) {
  published
      .Enum("Alignment", [](TColGrid* g) { return g->FAlignment; }, &TColGrid::SetAlign, taLeftJustify,
            AlignmentNames())
      .Enum("VAlignment", [](TColGrid* g) { return g->FVAlignment; }, &TColGrid::SetVAlign, tvTop,
            kVAlignmentNames())
      .Bool("HiliteSelection", &TColGrid::HiliteSelection, &TColGrid::HiliteSelection, true)
      .Bool("HideSelection", &TColGrid::HideSelection, &TColGrid::HideSelection, true)
      .Bool("AutoRowHeight", [](TColGrid* g) { return g->FAutoRowHeight; }, &TColGrid::SetAutoRow, false)
      .Bool("DefaultDrawing", [](TColGrid* g) { return g->FOwnDefaultDrawing; }, &TColGrid::SetDefDraw, true)
      // Declared default 0: form descriptions always carry both counts.
      .Int("ColCount", &TColGrid::GetColCount, &TColGrid::SetColCount, 0)
      .Int("RowCount", &TColGrid::GetRowCount, &TColGrid::SetRowCount, 0)
      .Float("LineSpacing", [](TColGrid* g) { return g->FLineSpacing; }, &TColGrid::SetLineSpace)
      .Object("Font", [](TColGrid* g) { return g->Font; })
      .Object("FixedFont", [](TColGrid* g) { return g->FixedFont; })
      .Bool("WordWrap", [](TColGrid* g) { return g->FWordWrap; }, &TColGrid::SetWordWrap, false)
      .Int("Margin", [](TColGrid* g) { return g->FMargin; }, &TColGrid::SetMargin, 2)
      .Event("OnCellEnter", &TColGrid::OnCellEnter)
      .Event("OnCellExit", &TColGrid::OnCellExit);
}

namespace Colgrid {
void Register() { RegisterComponents("Tessary", {TColGrid::StaticClass()}); }
}  // namespace Colgrid

// ---- TColGrid::TCell ----------------------------------------------------------------------

TColGrid::TCell::TCell(TColGrid* AGrid, int ACol, int ARow)
    : Grid(AGrid),
      Col(ACol),
      Row(ARow),
      Color(AGrid->Color),
      TextColor(AGrid->Font->GetColor()),
      Font(new TFont),
      Alignment(AGrid->FAlignment),
      VAlignment(AGrid->FVAlignment) {
  // The copy notifies nobody: the handler is attached afterwards.
  Font->Assign(IsFixed() ? Grid->FixedFont : Grid->Font);
  Font->OnChange = MakeEvent(this, &TCell::FontChanged);
}

TColGrid::TCell::~TCell() {
  Font->OnChange = nullptr;
  delete Font;
}

bool TColGrid::TCell::IsFixed() const { return Row < Grid->FixedRows || Col < Grid->FixedCols; }

TFont* TColGrid::TCell::GridFont() const { return IsFixed() ? Grid->FixedFont : Grid->Font; }

AnsiString TColGrid::TCell::GetText() const { return Grid->GetCells(Col, Row); }

void TColGrid::TCell::SetText(const AnsiString& Value) { Grid->SetCells(Col, Row, Value); }

TColor TColGrid::TCell::GetColor() const { return UseGridColor ? Grid->Color : Color; }

void TColGrid::TCell::SetColor(TColor Value) {
  Color = Value;
  UseGridColor = Value == Grid->Color;
  FontChanged(Font);
}

void TColGrid::TCell::SetTextColor(TColor Value) {
  TextColor = Value;
  UseFontColor = Value == Font->GetColor();
  FontChanged(Font);
}

void TColGrid::TCell::SetAlignment(TAlignment Value) {
  Alignment = Value;
  UseGridAlignment = Value == Grid->FAlignment;
  FontChanged(Font);
}

void TColGrid::TCell::SetVAlignment(TVAlignment Value) {
  VAlignment = Value;
  UseGridVAlignment = Value == Grid->FVAlignment;
  FontChanged(Font);
}

bool TColGrid::TCell::IsGridFont() const { return SameFontFace(Font, GridFont()); }

bool TColGrid::TCell::IsGridFontColor() const { return Font->GetColor() == GridFont()->GetColor(); }

void TColGrid::TCell::FontChanged(TObject* Sender) {
  UseGridFont = IsGridFont();
  UseGridFontColor = IsGridFontColor();
  Grid->InvalidateCell(Col, Row);
}

void TColGrid::TCell::ApplyGridFont(TFont* AFont) {
  const TColor ownColor = Font->GetColor();
  const bool followedColor = UseGridFontColor;
  Font->Assign(AFont);
  if (!followedColor) Font->SetColor(ownColor);
  if (UseFontColor) TextColor = Font->GetColor();
  UseGridFont = IsGridFont();
}

// ---- TColGrid: life of the grid and its cell array ---------------------------------------

TColGrid::TColGrid(TComponent* AOwner) : TStringGrid(AOwner), FixedFont(new TFont) {
  TStringGrid::SetDefaultDrawing(FOwnDefaultDrawing);
  if (!ComponentState.Contains(csDesigning)) CreateArray();
  // The grid's font reaches the following cells. The control's own handling of a font
  // change (a font set on the grid no longer follows its parent's) runs first.
  TNotifyEvent controlHandler = Font->OnChange;
  Font->OnChange = [this, controlHandler](TObject* Sender) {
    if (controlHandler) controlHandler(Sender);
    FontChanged(Sender);
  };
  FixedFont->OnChange = MakeEvent(this, &TColGrid::FixedFontChanged);
}

TColGrid::~TColGrid() {
  if (FCellsCreated) DeleteArray();
  FixedFont->OnChange = nullptr;
  delete FixedFont;
}

TColGrid::TCell* TColGrid::CreateCell(int ACol, int ARow) { return new TCell(this, ACol, ARow); }

TColGrid::TCell* TColGrid::RecycleCell(int ACol, int ARow) { return FCells[ACol][ARow]; }

void TColGrid::DeleteCell(int ACol, int ARow) {
  delete FCells[ACol][ARow];
  FCells[ACol][ARow] = nullptr;
}

void TColGrid::CreateArray() {
  const int cols = ColCount, rows = RowCount;
  FCells = new TCell**[static_cast<size_t>(cols)];
  for (int c = 0; c < cols; ++c) {
    FCells[c] = new TCell*[static_cast<size_t>(rows)];
    for (int r = 0; r < rows; ++r) FCells[c][r] = CreateCell(c, r);
  }
  FArrayCols = cols;
  FArrayRows = rows;
  FCellsCreated = true;
}

void TColGrid::DeleteArray() {
  if (!FCells) return;
  for (int c = 0; c < FArrayCols; ++c) {
    for (int r = 0; r < FArrayRows; ++r) DeleteCell(c, r);
    delete[] FCells[c];
  }
  delete[] FCells;
  FCells = nullptr;
  FArrayCols = FArrayRows = 0;
}

void TColGrid::ResizeArray(int ACols, int ARows) {
  // The array's own size is the grid's size whenever the counts went through the setters.
  const int oldCols = FArrayCols, oldRows = FArrayRows;
  if (ACols == oldCols && ARows == oldRows) return;
  TCell*** cells = new TCell**[static_cast<size_t>(ACols)];
  for (int c = 0; c < ACols; ++c) {
    cells[c] = new TCell*[static_cast<size_t>(ARows)];
    for (int r = 0; r < ARows; ++r) cells[c][r] = (c < oldCols && r < oldRows) ? RecycleCell(c, r) : CreateCell(c, r);
  }
  if (ACols < oldCols || ARows < oldRows) {
    for (int c = 0; c < oldCols; ++c)
      for (int r = 0; r < oldRows; ++r)
        if (c >= ACols || r >= ARows) DeleteCell(c, r);
  }
  for (int c = 0; c < oldCols; ++c) delete[] FCells[c];
  delete[] FCells;
  FCells = cells;
  FArrayCols = ACols;
  FArrayRows = ARows;
  Invalidate();
}

void TColGrid::SetColCount(int Value) {
  if (Value < 1) return;
  if (FCellsCreated) ResizeArray(Value, RowCount);
  TStringGrid::SetColCount(Value);
}

void TColGrid::SetRowCount(int Value) {
  if (Value < 1) return;
  if (FCellsCreated) ResizeArray(ColCount, Value);
  TStringGrid::SetRowCount(Value);
}

void TColGrid::SizeChanged(int OldColCount, int OldRowCount) {
  TStringGrid::SizeChanged(OldColCount, OldRowCount);
  // Only a count change that bypassed the setters leaves the array behind; bring it along.
  if (FCellsCreated && (FArrayCols != ColCount || FArrayRows != RowCount)) ResizeArray(ColCount, RowCount);
}

TColGrid::TCell* TColGrid::GetCell(int ACol, int ARow) {
  if (!FCellsCreated || ACol < 0 || ARow < 0) return nullptr;
  if (ACol >= ColCount) SetColCount(ACol + 1);
  if (ARow >= RowCount) SetRowCount(ARow + 1);
  return FCells[ACol][ARow];
}

// ---- Grid properties and font propagation -----------------------------------------------

void TColGrid::FontChanged(TObject* Sender) {
  if (!FCellsCreated) return;
  for (int c = FixedCols; c < ColCount; ++c)
    for (int r = FixedRows; r < RowCount; ++r)
      if (FCells[c][r]->UseGridFont) FCells[c][r]->ApplyGridFont(Font);
}

void TColGrid::FixedFontChanged(TObject* Sender) {
  if (!FCellsCreated) return;
  for (int c = 0; c < FixedCols; ++c)
    for (int r = 0; r < RowCount; ++r)
      if (FCells[c][r]->UseGridFont) FCells[c][r]->ApplyGridFont(FixedFont);
  for (int r = 0; r < FixedRows; ++r)
    for (int c = FixedCols; c < ColCount; ++c)
      if (FCells[c][r]->UseGridFont) FCells[c][r]->ApplyGridFont(FixedFont);
}

void TColGrid::SetFixedFont(TFont* Value) {
  FixedFont->Assign(Value);
  Invalidate();
}

void TColGrid::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Invalidate();
}

void TColGrid::SetAutoRow(bool Value) {
  FAutoRowHeight = Value;
  Invalidate();
}

void TColGrid::SetDefDraw(bool Value) {
  FOwnDefaultDrawing = Value;
  TStringGrid::SetDefaultDrawing(Value);
  Invalidate();
}

void TColGrid::SetMargin(int Value) {
  FMargin = Value;
  Invalidate();
}

void TColGrid::SetLineSpace(double Value) {
  FLineSpacing = Value;
  Invalidate();
}

void TColGrid::SetAlign(TAlignment Value) {
  FAlignment = Value;
  if (FCellsCreated) {
    for (int c = 0; c < ColCount; ++c)
      for (int r = 0; r < RowCount; ++r)
        if (FCells[c][r]->UseGridAlignment) FCells[c][r]->SetAlignment(Value);
  }
  Invalidate();
}

void TColGrid::SetVAlign(TVAlignment Value) {
  FVAlignment = Value;
  if (FCellsCreated) {
    for (int c = 0; c < ColCount; ++c)
      for (int r = 0; r < RowCount; ++r)
        if (FCells[c][r]->UseGridVAlignment) FCells[c][r]->SetVAlignment(Value);
  }
  Invalidate();
}

// ---- Selection and focus ------------------------------------------------------------------

bool TColGrid::SelectCell(int ACol, int ARow) {
  if (!TStringGrid::SelectCell(ACol, ARow)) return false;
  const TGridRect sel = Selection;
  // Re-selecting the current cell is refused and reports nothing.
  if (ACol == sel.Left && ARow == sel.Top) return false;
  bool canSelect = true;
  if (OnCellExit) OnCellExit(this, sel.Left, sel.Top, canSelect);
  canSelect = true;
  if (OnCellEnter && ACol >= FixedCols && ARow >= FixedRows) OnCellEnter(this, ACol, ARow, canSelect);
  return true;
}

// The selection's colour depends on FHasFocus; the base grid's own focus handling has
// already asked for the selection to be repainted, and that paint runs after these.
void TColGrid::DoEnter() {
  TStringGrid::DoEnter();
  FHasFocus = true;
  const TGridRect sel = Selection;
  bool canSelect = true;
  if (OnCellEnter && sel.Left >= FixedCols && sel.Top >= FixedRows) OnCellEnter(this, sel.Left, sel.Top, canSelect);
}

void TColGrid::DoExit() {
  TStringGrid::DoExit();
  FHasFocus = false;
  const TGridRect sel = Selection;
  bool canSelect = true;
  if (OnCellExit) OnCellExit(this, sel.Left, sel.Top, canSelect);
}

bool TColGrid::ResizeRow(int ARow, int AHeight) {
  RowHeights[ARow] = AHeight;
  return true;
}

// ---- Painting ---------------------------------------------------------------------------
//
// The text is split into lines at line feeds; each line is wrapped to the cell's width by
// DrawText. The block's height is measured for the whole text and then spread by
// LineSpacing: with n lines of the measured height h, each line is h div n high and the
// block (n - 1) * LineSpacing + 1 lines. Empty lines count in n and in the measured height
// but are not drawn, so the next line takes their place. The first line of a multi-line
// text takes the cell's TextColor, the others the font colour.

void TColGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  HDC dc = Canvas->Handle;
  TCell* cell = GetCell(ACol, ARow);
  const bool fixed = AState.Contains(gdFixed);

  if (fixed) {
    // One pixel wider and higher than the cell: the fill covers the grid lines after it.
    RECT fill{ARect.Left, ARect.Top, ARect.Right + 1, ARect.Bottom + 1};
    HBRUSH brush = CreateSolidBrush(ColorToRGB(FixedColor));
    FillRect(dc, &fill, brush);
    DeleteObject(brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, ARect.Left, ARect.Bottom - 1, nullptr);
    if (Options.Contains(goFixedVertLine)) LineTo(dc, ARect.Left, ARect.Top);
    else MoveToEx(dc, ARect.Left, ARect.Top, nullptr);
    if (Options.Contains(goFixedHorzLine)) LineTo(dc, ARect.Right, ARect.Top);
    SelectObject(dc, oldPen);
  } else {
    const bool selected =
        AState.Contains(gdSelected) && HiliteSelection && (FHasFocus || !HideSelection);
    const COLORREF back = selected ? kSelectionColor : ColorToRGB(cell ? cell->GetColor() : Color);
    RECT fill = ARect;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &fill, brush);
    DeleteObject(brush);
  }
  if (!cell) return;

  // A private zero-terminated copy: the text ends at its first zero byte.
  const AnsiString cellText = cell->GetText();
  const std::string text(cellText.c_str());
  if (text.empty()) return;

  TFont* gridFont = fixed ? FixedFont : Font;
  TFont* drawFont = cell->UseGridFont ? gridFont : cell->Font;
  HGDIOBJ oldFont = SelectObject(dc, drawFont->Handle());
  UINT format = kBaseFormat;

  // A line feed in the very first position does not count.
  int n = 1;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] == '\n') ++n;

  RECT r = ARect;
  const int h = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  const int line = h / n;
  const int total = static_cast<int>(line * ((n - 1) * FLineSpacing + 1.0));
  r.bottom += total - h;

  if (ARect.Bottom - ARect.Top < total + 2 * FMargin && FAutoRowHeight) {
    // The row grows (never shrinks) and the base grid paints the cell again at its new height.
    ResizeRow(ARow, total + 2 * FMargin);
    SelectObject(dc, oldFont);
    return;
  }

  const int oldBkMode = SetBkMode(dc, TRANSPARENT);
  switch (cell->VAlignment) {
    case tvTop: OffsetRect(&r, 0, FMargin); break;
    case tvCenter: OffsetRect(&r, 0, (ARect.Bottom - r.bottom) / 2); break;
    case tvBottom: OffsetRect(&r, 0, ARect.Bottom - r.bottom - FMargin); break;
  }
  switch (cell->Alignment) {
    case taLeftJustify: OffsetRect(&r, FMargin, 0); break;
    case taRightJustify:
      OffsetRect(&r, ARect.Right - r.right - FMargin, 0);
      format |= DT_RIGHT;
      break;
    case taCenter:
      OffsetRect(&r, (ARect.Right - r.right) / 2, 0);
      format |= DT_CENTER;
      break;
  }

  const TColor firstColor = n > 1 ? cell->TextColor : cell->Font->GetColor();
  const TColor laterColor = cell->UseGridFontColor ? gridFont->GetColor() : cell->Font->GetColor();
  const COLORREF oldTextColor = SetTextColor(dc, ColorToRGB(firstColor));
  const COLORREF later = ColorToRGB(laterColor);

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      const int hl = DrawTextA(dc, text.c_str() + start, static_cast<int>(end - start), &r, format);
      OffsetRect(&r, 0, static_cast<int>(hl * FLineSpacing));
      SetTextColor(dc, later);
    }
    start = end + 1;
  }

  SetTextColor(dc, oldTextColor);
  SetBkMode(dc, oldBkMode);
  SelectObject(dc, oldFont);
}

// ---- Cell file --------------------------------------------------------------------------
//
// Little-endian 32-bit integers: the row count, the column count, then row by row every
// cell's text colour, background colour, text length L and L bytes of text. The format has
// no bounds of its own, so the reader refuses counts whose entries cannot fit in the file
// (before the grid changes) and lengths that are negative or run past the end.

bool TColGrid::ExportToFile(const AnsiString& FileName) {
  if (!FCellsCreated) return false;
  std::FILE* f = win32::OpenAnsiFile(FileName.c_str(), win32::FileMode::Write);
  if (!f) return false;
  const int rows = RowCount, cols = ColCount;
  bool ok = WriteInt(f, rows) && WriteInt(f, cols);
  for (int r = 0; r < rows && ok; ++r) {
    for (int c = 0; c < cols && ok; ++c) {
      TCell* cell = GetCell(c, r);
      const AnsiString text = cell->GetText();
      ok = WriteInt(f, cell->TextColor) && WriteInt(f, cell->GetColor()) && WriteInt(f, text.Length()) &&
           (text.IsEmpty() || std::fwrite(text.data(), 1, static_cast<size_t>(text.Length()), f) ==
                                  static_cast<size_t>(text.Length()));
    }
  }
  // A write that failed (a full disk) is reported, not passed off as an export.
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool TColGrid::ImportFromFile(const AnsiString& FileName) {
  if (!FCellsCreated) return false;
  win32::UniqueFile file(win32::OpenAnsiFile(FileName.c_str(), win32::FileMode::Read));
  if (!file) return false;
  std::FILE* f = file.get();

  uint64_t left = 0;
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  left = static_cast<uint64_t>(size);

  int32_t rows = 0, cols = 0;
  if (!ReadInt(f, left, rows) || !ReadInt(f, left, cols)) return false;
  if (rows >= 1 && cols >= 1) {
    // Every entry takes at least its 12-byte head.
    const uint64_t entries = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    if (entries > left / kEntryHeader) return false;
  } else if (rows >= 1 || cols >= 1) {
    // One count alone is applied without entries to back it; it may not blow the grid up
    // beyond what a file of entries could reasonably describe.
    const bool rowsAlone = rows >= 1;
    const int alone = rowsAlone ? rows : cols;
    const int current = rowsAlone ? RowCount : ColCount;
    const uint64_t cells = static_cast<uint64_t>(alone) * static_cast<uint64_t>(rowsAlone ? ColCount : RowCount);
    if (alone > current && cells > kMaxCellsWithoutEntries) return false;
  }

  SetRowCount(rows);
  SetColCount(cols);
  std::vector<char> buf;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      int32_t textColor = 0, backColor = 0, length = 0;
      if (!ReadInt(f, left, textColor) || !ReadInt(f, left, backColor) || !ReadInt(f, left, length)) return false;
      if (length < 0 || static_cast<uint64_t>(length) > left) return false;
      buf.resize(static_cast<size_t>(length) + 1);
      if (length > 0 && std::fread(buf.data(), 1, static_cast<size_t>(length), f) != static_cast<size_t>(length))
        return false;
      left -= static_cast<uint64_t>(length);
      buf[static_cast<size_t>(length)] = '\0';
      TCell* cell = GetCell(c, r);
      cell->SetTextColor(static_cast<TColor>(textColor));
      cell->SetColor(static_cast<TColor>(backColor));
      cell->SetText(AnsiString(buf.data()));
    }
  }
  return true;
}
