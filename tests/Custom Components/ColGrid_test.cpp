// Column grid: the cell records through count changes and growth, follow flags against
// grid colour, font and alignment changes, selection and focus events, cell painting read
// back by pixels, and the cell file (layout, round trip, and bad files of every kind).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ColGrid.h"
#include "EditCtrls.hpp"
#include "Forms.hpp"
#include "FormDesc.hpp"
#include "TypInfo.hpp"
#include "gdi.h"
#include "winuser.h"

namespace {

// ---- Helpers -----------------------------------------------------------------------------

struct GridTest : ::testing::Test {
  // The C locale makes numbers such as the "1.5" of LineSpacing in form descriptions parse and
  // print with a dot, whatever the environment sets.
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
  // Owns every grid the tests create with it and frees them with itself, which is why most tests
  // never delete their grids.
  TComponent owner{nullptr};
  // The fixed counts default to zero here, unlike a new grid, whose first row and column are
  // fixed. A plain NewGrid(c, r) therefore paints and takes fonts as normal cells only.
  TColGrid* NewGrid(int cols, int rows, int fixedCols = 0, int fixedRows = 0) {
    auto* g = new TColGrid(&owner);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    g->SetFixedCols(fixedCols);
    g->SetFixedRows(fixedRows);
    return g;
  }
};

// Every record sits at its own position.
void ExpectPositions(TColGrid* g) {
  // An ASSERT inside a helper returns only from the helper, so a null record stops this walk and
  // the calling test carries on with the failure recorded.
  for (int c = 0; c < g->ColCount; ++c)
    for (int r = 0; r < g->RowCount; ++r) {
      TColGrid::TCell* cell = g->GetCell(c, r);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->Col, c);
      EXPECT_EQ(cell->Row, r);
      EXPECT_EQ(cell->Grid, g);
    }
}

// A white bitmap to paint cells on.
struct Surface {
  TBitmap bmp;
  HDC dc;
  // The default 220 by 140 takes two 100-pixel cells side by side at x 10..210 with room to spare,
  // which the paint tests rely on.
  Surface(int w = 220, int h = 140) {
    bmp.SetSize(w, h);
    dc = bmp.Canvas->Handle;
  }
  void Fill(COLORREF c) {
    RECT all{0, 0, bmp.GetWidth(), bmp.GetHeight()};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// Lends the surface's DC to the grid's canvas for one DrawCell and then detaches it, so the canvas
// never keeps a handle the surface owns.
void PaintCell(TColGrid* g, Surface& s, int c, int r, const TRect& rect, TGridDrawState st = {}) {
  g->Canvas->Handle = s.dc;
  g->DrawCell(c, r, rect, st);
  g->Canvas->Handle = nullptr;
}

// Bounding box of the pixels of one colour in an area.
struct Box {
  // Starts inverted, and r stays -1 until a pixel matches, so Empty only needs to look at r.
  int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
  bool Empty() const { return r < 0; }
};
// Scans the half-open area (right and bottom edges excluded) and returns the inclusive box of the
// pixels that match exactly.
Box Ink(const Surface& s, const TRect& area, COLORREF color) {
  Box box;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (s.At(x, y) == color) {
        box.l = std::min(box.l, x);
        box.t = std::min(box.t, y);
        box.r = std::max(box.r, x);
        box.b = std::max(box.b, y);
      }
  return box;
}

// How a text lies when DrawText writes it at (0, 0) in a font: its ink box, width and line
// height, measured from the font actually used.
struct TextMetrics {
  Box ink;
  int width = 0, lineHeight = 0;
};
// The DT_CALCRECT pass returns the height of the wrapped text and widens calc.right to the text's
// width. The second pass draws in black on the white surface, giving an ink box relative to (0, 0)
// that the tests add to the origin they expect.
TextMetrics Measure(TFont* font, const char* text, UINT extraFormat = 0) {
  Surface s(200, 100);
  HGDIOBJ old = SelectObject(s.dc, font->Handle());
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, 0);
  RECT calc{0, 0, 200, 100};
  TextMetrics m;
  m.lineHeight = DrawTextA(s.dc, text, -1, &calc, DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT | extraFormat);
  m.width = calc.right;
  RECT draw{0, 0, 200, 100};
  DrawTextA(s.dc, text, -1, &draw, DT_WORDBREAK | DT_EXPANDTABS | extraFormat);
  SelectObject(s.dc, old);
  m.ink = Ink(s, TRect(0, 0, 200, 100), 0);
  return m;
}

// A COLORREF holds 0x00BBGGRR, which is why kRed is 0x0000FF and kBlue 0xFF0000.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;
// The colour the grid fills a highlighted cell with, compared with pixels exactly.
constexpr COLORREF kSelection = 0x00D6BDB5;

// The process id in the name keeps test runs that share the temporary directory apart.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("colgrid_") + std::to_string(::getpid()) + "_" + name))
      .string();
}
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Little-endian, as the cell file stores its integers: 0x0102 becomes the bytes 02 01 00 00.
void PutInt(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// One cell entry: text colour, back colour, text length, then the text with no terminator, 12 +
// length bytes in all.
void PutEntry(std::string& s, uint32_t text, uint32_t back, const std::string& t) {
  PutInt(s, text);
  PutInt(s, back);
  PutInt(s, static_cast<uint32_t>(t.size()));
  s += t;
}

// ---- Records ---------------------------------------------------------------------------------

TEST_F(GridTest, ANewGridHasARecordForEachOfItsFiveByFiveCells) {
  auto* g = new TColGrid(&owner);
  // The owner is not designing, so records exist from construction (see the designer test below).
  EXPECT_TRUE(g->CellsCreated());
  EXPECT_EQ(g->ColCount, 5);
  EXPECT_EQ(g->RowCount, 5);
  ExpectPositions(g);
  // Fixed cells start with the fixed font, the others with the grid font.
  g->FixedFont->SetName("Fixed Face");
  // A name given to FixedFont after construction still reaches the fixed records of the default
  // grid: row 0 and column 0.
  EXPECT_EQ(g->GetCell(0, 3)->Font->GetName(), "Fixed Face");
  EXPECT_EQ(g->GetCell(3, 0)->Font->GetName(), "Fixed Face");
  EXPECT_NE(g->GetCell(1, 1)->Font->GetName(), "Fixed Face");
}

TEST_F(GridTest, ShrinkingKeepsTheRecordsAtSurvivingPositionsWithTheirAttributes) {
  auto* g = new TColGrid(&owner);
  // Pointers are kept to check that the same record objects survive, not just equal values.
  TColGrid::TCell* kept = g->GetCell(1, 3);
  kept->SetColor(clRed);
  kept->SetAlignment(taCenter);
  kept->SetText("kept");
  TColGrid::TCell* corner = g->GetCell(0, 0);
  g->SetColCount(2);
  g->SetRowCount(4);
  EXPECT_EQ(g->ColCount, 2);
  EXPECT_EQ(g->RowCount, 4);
  EXPECT_EQ(g->GetCell(1, 3), kept);
  EXPECT_EQ(g->GetCell(0, 0), corner);
  EXPECT_EQ(kept->GetColor(), clRed);
  EXPECT_FALSE(kept->UseGridColor);
  EXPECT_EQ(kept->Alignment, taCenter);
  EXPECT_EQ(kept->GetText(), "kept");
  ExpectPositions(g);
  // Growing again brings new records, not the deleted ones' state.
  g->SetColCount(5);
  // The column just grown back follows the grid colour, although the old record at that position
  // had been given none; the point is that it is fresh.
  EXPECT_TRUE(g->GetCell(4, 0)->UseGridColor);
  ExpectPositions(g);
}

// An index past the counts grows the grid just enough to reach it, unlike a negative one, which
// gives null.
TEST_F(GridTest, GetCellGrowsTheGridToReachTheCell) {
  TColGrid* g = NewGrid(2, 4);
  g->SetAlign(taRightJustify);
  TColGrid::TCell* cell = g->GetCell(3, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(g->ColCount, 4);
  EXPECT_EQ(g->RowCount, 4);
  EXPECT_EQ(cell->Col, 3);
  EXPECT_EQ(cell->Row, 0);
  // New records take the grid's settings of the moment.
  EXPECT_EQ(g->GetCell(2, 3)->Alignment, taRightJustify);
  g->GetCell(0, 6);
  EXPECT_EQ(g->RowCount, 7);
  EXPECT_EQ(g->ColCount, 4);
  ExpectPositions(g);
  EXPECT_EQ(g->GetCell(-1, 0), nullptr);
  EXPECT_EQ(g->GetCell(0, -1), nullptr);
}

TEST_F(GridTest, CountsBelowOneAreIgnored) {
  const struct {
    const char* prop;
    int value;
  } cases[] = {{"ColCount", 0}, {"ColCount", -3}, {"RowCount", 0}, {"RowCount", -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + " " + std::to_string(c.value));
    TColGrid* g = NewGrid(3, 2);
    TColGrid::TCell* before = g->GetCell(2, 1);
    // Goes through the published property, so the setters behind ColCount and RowCount are what
    // ignores values below one; the old records stay too.
    SetOrdProp(g, c.prop, c.value);
    EXPECT_EQ(g->ColCount, 3);
    EXPECT_EQ(g->RowCount, 2);
    EXPECT_EQ(g->GetCell(2, 1), before);
  }
}

// Following is decided by comparing the raw TColor. Setting the grid's own value follows again,
// but its ColorToRGB value, which looks the same, counts as a colour of the cell's own.
TEST_F(GridTest, FollowingTheGridColourIsDecidedByTheRawColour) {
  TColGrid* g = NewGrid(3, 3);
  TColGrid::TCell* follows = g->GetCell(0, 0);
  TColGrid::TCell* own = g->GetCell(1, 0);
  TColGrid::TCell* rgb = g->GetCell(2, 0);
  follows->SetColor(clYellow);
  follows->SetColor(g->Color);  // back to the grid's colour: follows it again
  own->SetColor(clRed);
  rgb->SetColor(static_cast<TColor>(ColorToRGB(g->Color)));  // same look, not the same colour
  EXPECT_TRUE(follows->UseGridColor);
  EXPECT_FALSE(own->UseGridColor);
  EXPECT_FALSE(rgb->UseGridColor);
  g->SetColor(clAqua);
  EXPECT_EQ(follows->GetColor(), clAqua);
  EXPECT_EQ(own->GetColor(), clRed);
}

// Likewise for text: setting the colour equal to the cell font's own colour makes it follow that
// font, so a later grid font colour reaches it through the font.
TEST_F(GridTest, TextColourFollowsTheCellFontColourOnlyWhileItEqualsIt) {
  TColGrid* g = NewGrid(2, 2);
  TColGrid::TCell* same = g->GetCell(0, 0);
  TColGrid::TCell* own = g->GetCell(1, 0);
  same->SetTextColor(clGreen);
  same->SetTextColor(same->Font->GetColor());
  own->SetTextColor(clGreen);
  EXPECT_TRUE(same->UseFontColor);
  EXPECT_FALSE(own->UseFontColor);
  g->Font->SetColor(clBlue);
  EXPECT_EQ(same->TextColor, clBlue);
  EXPECT_EQ(own->TextColor, clGreen);
  EXPECT_EQ(own->Font->GetColor(), clBlue);
}

// A colour of its own turns off only UseGridFontColor, so the size still follows. A new face turns
// off UseGridFont altogether, so neither size nor colour follows afterwards.
TEST_F(GridTest, CellsWithAFontOfTheirOwnKeepItThroughGridFontChanges) {
  TColGrid* g = NewGrid(3, 1);
  TColGrid::TCell* plain = g->GetCell(0, 0);
  TColGrid::TCell* red = g->GetCell(1, 0);
  TColGrid::TCell* named = g->GetCell(2, 0);
  red->Font->SetColor(clRed);
  named->Font->SetName("Other Face");
  EXPECT_TRUE(red->UseGridFont);
  EXPECT_FALSE(red->UseGridFontColor);
  EXPECT_FALSE(named->UseGridFont);
  const int namedSize = named->Font->GetSize();

  g->Font->SetColor(clBlue);
  g->Font->SetSize(14);
  EXPECT_EQ(plain->Font->GetColor(), clBlue);
  EXPECT_EQ(plain->Font->GetSize(), 14);
  EXPECT_EQ(red->Font->GetColor(), clRed);
  EXPECT_EQ(red->Font->GetSize(), 14);
  EXPECT_EQ(named->Font->GetName(), "Other Face");
  EXPECT_EQ(named->Font->GetSize(), namedSize);
  EXPECT_NE(named->Font->GetColor(), clBlue);
}

TEST_F(GridTest, EachGridFontReachesOnlyItsOwnCells) {
  // With one fixed row and column, every cell in row 0 or column 0 takes FixedFont and the rest
  // take Font; both kinds still count as following a grid font.
  TColGrid* g = NewGrid(3, 3, 1, 1);
  g->Font->SetName("Body Face");
  g->FixedFont->SetName("Heading Face");
  const struct {
    int c, r;
    const char* face;
  } cases[] = {{0, 0, "Heading Face"}, {0, 2, "Heading Face"}, {2, 0, "Heading Face"},
               {1, 1, "Body Face"},    {2, 2, "Body Face"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.c) + "," + std::to_string(c.r));
    EXPECT_EQ(g->GetCell(c.c, c.r)->Font->GetName(), c.face);
    EXPECT_TRUE(g->GetCell(c.c, c.r)->UseGridFont);
  }
}

TEST_F(GridTest, GridAlignmentsReachCellsThatFollowThem) {
  TColGrid* g = NewGrid(2, 2, 1, 1);
  TColGrid::TCell* own = g->GetCell(1, 1);
  own->SetAlignment(taRightJustify);
  own->SetVAlignment(tvBottom);
  // Unlike colours, alignment does not start following again when the grid's value equals the
  // cell's own.
  g->SetAlign(taRightJustify);  // equal to the cell's own: it still does not follow
  g->SetAlign(taCenter);
  g->SetVAlign(tvCenter);
  EXPECT_EQ(g->GetCell(0, 0)->Alignment, taCenter);  // fixed cells too
  EXPECT_EQ(g->GetCell(1, 0)->VAlignment, tvCenter);
  EXPECT_EQ(own->Alignment, taRightJustify);
  EXPECT_EQ(own->VAlignment, tvBottom);
  EXPECT_FALSE(own->UseGridAlignment);
}

// ---- Selection and focus events ------------------------------------------------------------

struct EventLog {
  // Records events in order as text, so tests can compare the whole sequence at once.
  std::vector<std::string> log;
  void Attach(TColGrid* g) {
    g->OnCellEnter = [this](TObject*, int c, int r, bool& can) {
      log.push_back("enter " + std::to_string(c) + "," + std::to_string(r));
      // The test shows the move goes ahead anyway: OnCellEnter cannot refuse a cell.
      can = false;  // ignored
    };
    g->OnCellExit = [this](TObject*, int c, int r, bool&) {
      log.push_back("exit " + std::to_string(c) + "," + std::to_string(r));
    };
    g->OnEnter = [this](TObject*) { log.push_back("OnEnter"); };
  }
};

// Current cell: false and no events. A fixed cell gives true and reports only the exit, since no
// cell is entered. A base OnSelectCell that refuses gives false before any event fires.
TEST_F(GridTest, SelectCellReportsTheCellsLeftAndEntered) {
  const struct {
    const char* name;
    int col, row;
    bool baseRefuses;
    bool result;
    std::vector<std::string> log;
  } cases[] = {
      {"current cell", 1, 1, false, false, {}},
      {"next cell", 2, 1, false, true, {"exit 1,1", "enter 2,1"}},
      {"fixed cell", 0, 1, false, true, {"exit 1,1"}},
      {"base refuses", 2, 2, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TColGrid* g = NewGrid(4, 4, 1, 1);
    EventLog ev;
    ev.Attach(g);
    if (c.baseRefuses) g->OnSelectCell = [](TObject*, int, int, bool& can) { can = false; };
    EXPECT_EQ(g->SelectCell(c.col, c.row), c.result);
    EXPECT_EQ(ev.log, c.log);
  }
}

TEST_F(GridTest, MovingTheCurrentCellFiresExitThenEnter) {
  TColGrid* g = NewGrid(4, 4, 1, 1);
  EventLog ev;
  ev.Attach(g);
  // SetCol moves through the same path as SelectCell, so one exit and one enter are reported.
  g->SetCol(3);
  EXPECT_EQ(g->Col, 3);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"exit 1,1", "enter 3,1"}));
}

// Entering the grid reports the current cell after OnEnter; leaving reports its exit. SetCol
// happens before the log is attached, so its events are not counted.
TEST_F(GridTest, FocusEntryAndExitReportTheCurrentCell) {
  TColGrid* g = NewGrid(4, 4, 1, 1);
  g->SetCol(2);
  EventLog ev;
  ev.Attach(g);
  EXPECT_FALSE(g->HasFocus());
  g->DoEnter();
  EXPECT_TRUE(g->HasFocus());
  g->DoExit();
  EXPECT_FALSE(g->HasFocus());
  EXPECT_EQ(ev.log, (std::vector<std::string>{"OnEnter", "enter 2,1", "exit 2,1"}));
}

// ---- Design state, registration, published properties --------------------------------------

TEST_F(GridTest, AGridInTheDesignerHasNoRecordsAndPaintsBackgroundsOnly) {
  // A grid in the designer keeps no records: GetCell gives null, SetCells changes nothing that can
  // be seen, and a cell paints only its background in the grid colour.
  TComponent designer(nullptr);
  designer.SetDesigning(true);
  auto* g = new TColGrid(&designer);
  EXPECT_FALSE(g->CellsCreated());
  EXPECT_EQ(g->GetCell(1, 1), nullptr);
  g->SetCells(1, 1, "text");
  g->SetColor(clYellow);
  Surface s;
  s.Fill(kGreen);
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 60));
  EXPECT_EQ(Ink(s, TRect(10, 10, 110, 60), ColorToRGB(clYellow)).l, 10);
  EXPECT_TRUE(Ink(s, TRect(10, 10, 110, 60), kBlack).Empty());
  // With no records there is nothing to export, so it fails without creating the file.
  EXPECT_FALSE(g->ExportToFile(TempPath("design").c_str()));
  EXPECT_FALSE(std::filesystem::exists(TempPath("design")));
}

TEST_F(GridTest, RegistersOnceOnTheTessaryPage) {
  // The second call must neither add the class to the palette again nor fail.
  Colgrid::Register();
  Colgrid::Register();
  auto page = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(page.begin(), page.end(), TColGrid::StaticClass()), 1);
  EXPECT_EQ(GetClass("TColGrid"), TColGrid::StaticClass());
}

// The grid's own published properties come last, after those of its base, in this order.
TEST_F(GridTest, PublishedPropertiesKeepTheirOrderAndDeclaredDefaults) {
  std::vector<std::string> names;
  for (const TPropInfo* p : TColGrid::StaticClass()->PublishedProps()) names.push_back(p->Name.c_str());
  const std::vector<std::string> own = {"Alignment", "VAlignment", "HiliteSelection", "HideSelection",
                                        "AutoRowHeight", "DefaultDrawing", "ColCount", "RowCount", "LineSpacing",
                                        "Font", "FixedFont", "WordWrap", "Margin", "OnCellEnter", "OnCellExit"};
  ASSERT_GE(names.size(), own.size());
  // Only the tail is compared, so properties added to the base do not break the check.
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);

  TColGrid* g = NewGrid(5, 5);
  auto stored = [&](const char* n) { return GetPropInfo(g, n)->IsStored(g); };
  EXPECT_TRUE(stored("ColCount"));  // declared default 0: always written
  EXPECT_TRUE(stored("RowCount"));
  EXPECT_TRUE(stored("LineSpacing"));
  // Margin, HideSelection and DefaultDrawing are written only once they differ from their
  // defaults, as the changes below show.
  EXPECT_FALSE(stored("Margin"));
  EXPECT_FALSE(stored("HideSelection"));
  EXPECT_FALSE(stored("DefaultDrawing"));
  g->SetMargin(3);
  g->HideSelection = false;
  EXPECT_TRUE(stored("Margin"));
  EXPECT_TRUE(stored("HideSelection"));
}

TEST_F(GridTest, GridSettersStoreTheirValuesAsGiven) {
  TColGrid* g = NewGrid(3, 3, 1, 1);
  TCustomGrid* base = g;
  // The grid keeps a DefaultDrawing of its own, copied from the base's at construction; SetDefDraw
  // updates both views.
  EXPECT_TRUE(base->DefaultDrawing);  // copied at construction
  g->SetDefDraw(false);
  EXPECT_FALSE(g->DefaultDrawing);
  EXPECT_FALSE(base->DefaultDrawing);
  TFont heading;
  heading.SetName("Heading Face");
  // SetFixedFont copies the font's settings into the grid's own font object and passes them on to
  // the fixed records only.
  g->SetFixedFont(&heading);
  EXPECT_EQ(g->FixedFont->GetName(), "Heading Face");
  EXPECT_NE(g->FixedFont, &heading);
  EXPECT_EQ(g->GetCell(2, 0)->Font->GetName(), "Heading Face");
  EXPECT_NE(g->GetCell(2, 2)->Font->GetName(), "Heading Face");
  // Nothing is validated.
  g->SetMargin(-3);
  g->SetLineSpace(-0.5);
  g->SetWordWrap(true);
  EXPECT_EQ(g->Margin, -3);
  EXPECT_DOUBLE_EQ(g->LineSpacing, -0.5);
  EXPECT_TRUE(g->WordWrap);
}

TEST_F(GridTest, AGridReadFromADescriptionHasRecordsForItsSize) {
  Colgrid::Register();
  TForm root(nullptr);
  // Counts read from the description leave records for exactly 2 by 4 cells, and Margin and
  // LineSpacing take their values.
  ReadForm(&root,
           "object Root: TForm\n"
           "  object sgDeviceDetails: TColGrid\n"
           "    ColCount = 2\n    RowCount = 4\n    FixedCols = 0\n    FixedRows = 0\n"
           "    Margin = 4\n    LineSpacing = 1.5\n  end\nend\n");
  auto* g = dynamic_cast<TColGrid*>(root.FindComponent("sgDeviceDetails"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ColCount, 2);
  EXPECT_EQ(g->RowCount, 4);
  EXPECT_EQ(g->Margin, 4);
  EXPECT_DOUBLE_EQ(g->LineSpacing, 1.5);
  ExpectPositions(g);
  g->GetCell(1, 3)->SetText("Serial");
  // Cells is indexed column first and reads the record's text; setting it does not grow the grid.
  EXPECT_EQ(g->Cells[1][3], "Serial");
  EXPECT_EQ(g->ColCount, 2);
}

// ---- Painting --------------------------------------------------------------------------------

TEST_F(GridTest, FixedCellsFillOnePixelWiderAndDrawTheirWhiteEdgesByOptions) {
  // Each case switches one of the fixed-line options on or off, and both edges are checked in
  // every case.
  const struct {
    bool vert, horz;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vert) + std::to_string(c.horz));
    TColGrid* g = NewGrid(3, 3, 1, 1);
    TGridOptions o;
    if (c.vert) o << goFixedVertLine;
    if (c.horz) o << goFixedHorzLine;
    g->SetOptions(o);
    g->SetFixedColor(clMaroon);
    Surface s;
    s.Fill(kGreen);
    const TRect rc(10, 10, 60, 30);
    PaintCell(g, s, 0, 0, rc, TGridDrawState{gdFixed});
    const COLORREF fixed = ColorToRGB(clMaroon);
    // The rect 10..60 by 10..30 excludes its right and bottom edges, but a fixed cell's fill
    // reaches x 60 and y 30.
    EXPECT_EQ(s.At(60, 30), fixed);  // widened right and down
    EXPECT_EQ(s.At(61, 31), kGreen);
    EXPECT_EQ(s.At(30, 20), fixed);
    EXPECT_EQ(s.At(10, 29), c.vert ? kWhite : fixed);  // left edge, from the bottom up
    EXPECT_EQ(s.At(10, 30), fixed);
    EXPECT_EQ(s.At(59, 10), c.horz ? kWhite : fixed);  // top edge, up to the right
    EXPECT_EQ(s.At(60, 10), fixed);
    // The vertical line leaves out its end point; the horizontal one starts there.
    EXPECT_EQ(s.At(10, 10), c.horz ? kWhite : fixed);
  }
}

// Cases, in order: selected and focused shows the selection; unfocused with HideSelection shows
// the cell colour; unfocused without it still shows the selection; HiliteSelection off never shows
// it; an unselected cell never does.
TEST_F(GridTest, SelectedCellsTakeTheSelectionColourByFocusAndFlags) {
  const struct {
    bool selected, focus, hide, hilite, expectSelection;
  } cases[] = {
      {true, true, true, true, true},    {true, false, true, true, false}, {true, false, false, true, true},
      {true, true, true, false, false},  {false, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + std::to_string(c.focus) + std::to_string(c.hide) +
                 std::to_string(c.hilite));
    TColGrid* g = NewGrid(3, 3, 1, 1);
    g->GetCell(1, 1)->SetColor(clYellow);
    g->HideSelection = c.hide;
    g->HiliteSelection = c.hilite;
    if (c.focus) g->DoEnter();
    Surface s;
    const TRect rc(10, 10, 60, 30);
    PaintCell(g, s, 1, 1, rc, c.selected ? TGridDrawState{gdSelected} : TGridDrawState{});
    EXPECT_EQ(s.At(10, 10), c.expectSelection ? kSelection : ColorToRGB(clYellow));
    EXPECT_EQ(s.At(59, 29), s.At(10, 10));
    // A normal cell fills its rect exactly, without the extra pixel fixed cells get.
    EXPECT_NE(s.At(60, 30), s.At(10, 10));  // not widened
  }
}

// Left puts the text at Left + margin, right at Right - margin - width, and centre ignores the
// margin. Top uses the margin too, centre ignores it, and bottom puts it at Bottom - lineHeight -
// margin. E.g. margin 2 and width 20 give a right-aligned text starting at x 88.
TEST_F(GridTest, OneLineIsPlacedByAlignmentsAndMargin) {
  const struct {
    TAlignment h;
    TVAlignment v;
    int margin;
  } cases[] = {{taLeftJustify, tvTop, 2},  {taLeftJustify, tvTop, 5},    {taLeftJustify, tvTop, 0},
               {taRightJustify, tvTop, 2}, {taCenter, tvCenter, 2},      {taLeftJustify, tvBottom, 3},
               {taRightJustify, tvBottom, 4}};
  const TRect rc(10, 10, 110, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " " + std::to_string(c.v) + " " + std::to_string(c.margin));
    TColGrid* g = NewGrid(3, 3);
    g->SetMargin(c.margin);
    TColGrid::TCell* cell = g->GetCell(1, 1);
    cell->SetAlignment(c.h);
    cell->SetVAlignment(c.v);
    cell->SetText("Wa");
    // Measured in the grid font because the cell follows it; the painted ink must then be exactly
    // the measured ink, shifted to the expected origin.
    const TextMetrics m = Measure(g->Font, "Wa");
    Surface s;
    PaintCell(g, s, 1, 1, rc);
    int x = rc.Left + c.margin, y = rc.Top + c.margin;
    if (c.h == taRightJustify) x = rc.Right - c.margin - m.width;
    if (c.h == taCenter) x = rc.Left + (rc.Width() - m.width) / 2;
    if (c.v == tvCenter) y = rc.Top + (rc.Height() - m.lineHeight) / 2;
    if (c.v == tvBottom) y = rc.Bottom - m.lineHeight - c.margin;
    // A single line is drawn in the font colour, which by default is the window text colour.
    const Box ink = Ink(s, rc, ColorToRGB(clWindowText));
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.l, x + m.ink.l);
    EXPECT_EQ(ink.t, y + m.ink.t);
    EXPECT_EQ(ink.b, y + m.ink.b);
  }
}

// Several lines are placed as one block of the spaced height: line height times
// ((n - 1) * LineSpacing + 1), truncated, with n the lines the text holds.
TEST_F(GridTest, LinesTakeTheirColoursAndSpacing) {
  // A slot of -1 means the second line sits lh * LineSpacing lower, truncated. In "ab\n\ncd" the
  // blank line takes no slot, so "cd" is only one height down.
  const struct {
    const char* text;
    double spacing;
    int secondLineSlot;  // how many line heights below the first the second drawn line starts
    TVAlignment v = tvTop;
  } cases[] = {{"ab\ncd", 1.0, 1},  {"ab\n\ncd", 1.0, 1},          {"ab\ncd", 1.5, -1},
               {"ab\ncd", 1.5, -1, tvCenter}, {"ab\ncd", 1.5, -1, tvBottom}, {"ab\ncd", 2.25, -1, tvCenter}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + std::string(" ") + std::to_string(c.spacing) + " " + std::to_string(c.v));
    TColGrid* g = NewGrid(3, 3);
    g->SetLineSpace(c.spacing);
    TColGrid::TCell* cell = g->GetCell(1, 1);
    cell->SetTextColor(clRed);
    cell->SetVAlignment(c.v);
    cell->SetText(c.text);
    const TextMetrics first = Measure(g->Font, "ab"), second = Measure(g->Font, "cd");
    const int lh = first.lineHeight;
    // E.g. lh 13 and spacing 1.5 give an offset of 19.
    const int offset = c.secondLineSlot > 0 ? lh * c.secondLineSlot : static_cast<int>(lh * c.spacing);
    Surface s;
    const TRect rc(10, 10, 110, 90);
    PaintCell(g, s, 1, 1, rc);
    // The placed rows are all two-line texts: the block is lh * (LineSpacing + 1) high.
    const int block = static_cast<int>(lh * (c.spacing + 1.0));
    // The default margin is 2, above and below alike.
    int top = rc.Top + 2;
    if (c.v == tvCenter) top = rc.Top + (rc.Height() - block) / 2;
    if (c.v == tvBottom) top = rc.Bottom - block - 2;
    // The first line takes the cell's TextColor (red); the second takes the font colour (black by
    // default), which tells the two lines apart.
    const Box red = Ink(s, rc, kRed), black = Ink(s, rc, kBlack);
    ASSERT_FALSE(red.Empty());
    ASSERT_FALSE(black.Empty());
    EXPECT_EQ(red.t, top + first.ink.t);
    EXPECT_EQ(black.t, top + offset + second.ink.t);
    EXPECT_EQ(black.l, rc.Left + 2 + second.ink.l);
  }
}

// Later lines take the colour of the cell's grid font (the fixed font in fixed cells) while
// the cell font follows its colour, else the cell font's own colour.
TEST_F(GridTest, LaterLinesTakeTheGridFontOrTheCellFontColour) {
  const struct {
    const char* name;
    bool fixed;
    bool ownFontColour;  // the cell font is made red
    COLORREF later;
    // A cell of its own face keeps its font when the grid font changes colour afterwards, and
    // still follows the grid font's colour in its later lines.
    bool ownFace = false;
  } cases[] = {{"following cell", false, false, kGreen},
               {"own font colour", false, true, kRed},
               {"fixed cell", true, false, ColorToRGB(clMaroon)},
               {"fixed cell, own colour", true, true, kRed},
               {"own face, grid colour changed", false, false, kGreen, true},
               {"fixed cell, own face, fixed colour changed", true, false, ColorToRGB(clMaroon), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TColGrid* g = NewGrid(3, 3, 1, 1);
    TColGrid::TCell* cell = c.fixed ? g->GetCell(0, 1) : g->GetCell(1, 1);
    // A size of its own breaks UseGridFont but keeps UseGridFontColor, as the checks below make
    // sure.
    if (c.ownFace) cell->Font->SetSize(14);
    cell->SetTextColor(clBlue);
    g->Font->SetColor(clLime);
    g->FixedFont->SetColor(clMaroon);
    if (c.ownFontColour) cell->Font->SetColor(clRed);
    cell->SetText("ab\ncd");
    if (c.ownFace) {
      ASSERT_TRUE(cell->UseGridFontColor);
      ASSERT_EQ(ColorToRGB(cell->Font->GetColor()), kBlack);  // its own colour differs from the grid font's
    }
    Surface s;
    const TRect rc(10, 10, 110, 90);
    PaintCell(g, s, cell->Col, cell->Row, rc, c.fixed ? TGridDrawState{gdFixed} : TGridDrawState{});
    // Line height comes from the font the cell actually draws with: its own once UseGridFont is
    // off.
    const int lh = Measure(cell->UseGridFont ? cell->GridFont() : cell->Font, "ab").lineHeight;
    // The split lies at the first line's bottom: top margin 2 plus one line height.
    const TRect firstLine(rc.Left, rc.Top, rc.Right, rc.Top + 2 + lh), secondLine(rc.Left, rc.Top + 2 + lh, rc.Right, rc.Bottom);
    EXPECT_FALSE(Ink(s, firstLine, kBlue).Empty());
    EXPECT_FALSE(Ink(s, secondLine, c.later).Empty());
    EXPECT_TRUE(Ink(s, secondLine, kBlue).Empty());
  }
}

// An ampersand is a prefix: it underlines the next character, and a doubled one shows one.
TEST_F(GridTest, AmpersandsInATextArePrefixes) {
  const struct {
    const char* text;
    const char* shown;  // the characters that appear
    bool underlined;
  } cases[] = {{"W&&W", "W&W", false}, {"W&W", "WW", true}, {"WW", "WW", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TColGrid* g = NewGrid(3, 3);
    g->GetCell(1, 1)->SetText(c.text);
    Surface s;
    const TRect rc(10, 10, 110, 60);
    PaintCell(g, s, 1, 1, rc);
    const Box ink = Ink(s, rc, kBlack);
    // DT_NOPREFIX measures the shown characters as they stand, without treating ampersands as
    // prefixes.
    const TextMetrics plain = Measure(g->Font, c.shown, DT_NOPREFIX);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.l, rc.Left + 2 + plain.ink.l);
    // The underline runs past the character's ink to its advance width, so the ink ends right of
    // the plain ink and below it.
    if (c.underlined) {  // the underline runs under the whole advance of the character
      EXPECT_GE(ink.r, rc.Left + 2 + plain.ink.r);
      EXPECT_LT(ink.r, rc.Left + 2 + plain.width);
      EXPECT_GT(ink.b, rc.Top + 2 + plain.ink.b);
    } else {
      EXPECT_EQ(ink.r, rc.Left + 2 + plain.ink.r);
      EXPECT_EQ(ink.b, rc.Top + 2 + plain.ink.b);
    }
  }
}

TEST_F(GridTest, ASingleLineUsesTheFontColourAndOwnFontsDrawInTheirFace) {
  TColGrid* g = NewGrid(3, 3);
  TColGrid::TCell* colourOnly = g->GetCell(1, 1);
  colourOnly->SetTextColor(clBlue);  // not used for a single line
  colourOnly->Font->SetColor(clRed);
  colourOnly->SetText("ab");
  TColGrid::TCell* bigger = g->GetCell(2, 1);
  bigger->Font->SetSize(20);
  bigger->SetText("ab");
  Surface s;
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 60));
  PaintCell(g, s, 2, 1, TRect(110, 10, 210, 80));
  const Box red = Ink(s, TRect(10, 10, 110, 60), kRed);
  EXPECT_FALSE(red.Empty());
  EXPECT_TRUE(Ink(s, TRect(10, 10, 110, 60), kBlue).Empty());
  const TextMetrics gridFace = Measure(g->Font, "ab"), bigFace = Measure(bigger->Font, "ab");
  // Heights are compared, not positions, so the check holds whatever the font's ascent.
  EXPECT_EQ(red.b - red.t, gridFace.ink.b - gridFace.ink.t);
  const Box big = Ink(s, TRect(110, 10, 210, 80), kBlack);
  EXPECT_EQ(big.b - big.t, bigFace.ink.b - bigFace.ink.t);
  EXPECT_GT(big.b - big.t, red.b - red.t);
}

// The DC's text colour, background mode and selected font must all be as before after two paints.
// SelectObject hands back the previous object, which must be the stock font put in here.
TEST_F(GridTest, PaintingRestoresTheDeviceContextAndSkipsEmptyTexts) {
  TColGrid* g = NewGrid(3, 3);
  g->GetCell(1, 1)->SetText("\n\n");  // only line feeds: nothing drawn
  Surface s;
  SetTextColor(s.dc, kGreen);
  SetBkMode(s.dc, OPAQUE);
  HGDIOBJ font = GetStockObject(ANSI_VAR_FONT);
  HGDIOBJ before = SelectObject(s.dc, font);
  for (int c : {0, 1}) {
    g->GetCell(c, 1)->SetColor(clYellow);
    PaintCell(g, s, c, 1, TRect(10 + 100 * c, 10, 110 + 100 * c, 60));
  }
  EXPECT_EQ(GetTextColor(s.dc), kGreen);
  EXPECT_EQ(GetBkMode(s.dc), OPAQUE);
  EXPECT_EQ(SelectObject(s.dc, before), font);
  const Box back = Ink(s, TRect(0, 0, 220, 140), ColorToRGB(clYellow));
  EXPECT_EQ(back.l, 10);
  // The cells span x 10..110 and 110..210, half-open, so the yellow runs from 10 to 209. Both were
  // filled, and the cell of line feeds drew no ink.
  EXPECT_EQ(back.r, 209);
  EXPECT_TRUE(Ink(s, TRect(0, 0, 220, 140), kBlack).Empty());
}

// A row too low for its text grows during paint to the spaced block plus both margins, but draws
// no text in that pass; the next paint draws it. It never shrinks, and with the option off the
// text is drawn into whatever height the row has.
TEST_F(GridTest, AutoRowHeightOnlyGrowsAndDrawsOnTheNextPass) {
  TColGrid* g = NewGrid(3, 3);
  g->SetAutoRow(true);
  g->RowHeights[1] = 17;
  TColGrid::TCell* cell = g->GetCell(1, 1);
  cell->SetText("a\nb\nc");
  const int lh = Measure(g->Font, "a").lineHeight;
  Surface s;
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 27));
  // E.g. lh 13 gives 3 * 13 + 4 = 43.
  EXPECT_EQ(g->GetRowHeights(1), 3 * lh + 2 * 2);
  EXPECT_TRUE(Ink(s, TRect(0, 0, 220, 140), kBlack).Empty());  // no text this pass
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 10 + g->GetRowHeights(1)));
  EXPECT_FALSE(Ink(s, TRect(0, 0, 220, 140), kBlack).Empty());
  cell->SetText("a");
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 10 + g->GetRowHeights(1)));
  EXPECT_EQ(g->GetRowHeights(1), 3 * lh + 4);
  // Without the option a low row keeps its height and the text is drawn all the same.
  g->SetAutoRow(false);
  cell->SetText("a\nb\nc\nd\ne");
  PaintCell(g, s, 1, 1, TRect(10, 10, 110, 10 + g->GetRowHeights(1)));
  EXPECT_EQ(g->GetRowHeights(1), 3 * lh + 4);
}

// The grown height is the spaced block (line height times (n - 1) * LineSpacing + 1, with n
// counting the line feeds after the first character) plus a margin above and below.
TEST_F(GridTest, AutomaticRowHeightIsTheSpacedBlockPlusMargins) {
  const struct {
    const char* text;
    double spacing;
    int margin;
    int measuredLines;  // lines DrawText measures for the whole text
    int n;              // lines the block is spread over
  } cases[] = {
      {"a\nb", 1.5, 2, 2, 2},        {"a\n\nb", 1.0, 2, 3, 3}, {"a\nb\nc", 0.5, 3, 3, 3},
      {"\na", 1.0, 2, 2, 1},         {"a", 1.0, 10, 1, 1},      {"a\nb\nc\nd", 1.25, 0, 4, 4},
      // A leading line feed is measured but not counted, which only shows when the lines
      // are spaced.
      {"\na", 1.5, 2, 2, 1},         {"\na\nb", 2.0, 2, 3, 2},
  };
  // One line height for all the cases, measured in the default font of a fresh grid.
  const int lh = Measure(NewGrid(1, 1)->Font, "a").lineHeight;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.spacing) + " " + std::to_string(c.margin));
    TColGrid* g = NewGrid(3, 3);
    g->SetAutoRow(true);
    g->SetLineSpace(c.spacing);
    g->SetMargin(c.margin);
    g->RowHeights[1] = 17;
    g->GetCell(1, 1)->SetText(c.text);
    Surface s;
    PaintCell(g, s, 1, 1, TRect(10, 10, 110, 27));
    const int line = c.measuredLines * lh / c.n;
    const int total = static_cast<int>(line * ((c.n - 1) * c.spacing + 1.0));
    // The row never drops below the 17 it was given, since the automatic height only grows.
    EXPECT_EQ(g->GetRowHeights(1), std::max(17, total + 2 * c.margin));
  }
}

// The first whole paint grows row 1, and the second shows the cells at their final places. bsNone
// makes CellRect coordinates match the bitmap's pixels, and (5, 5) lies inside fixed cell (0, 0).
TEST_F(GridTest, TheWholeGridPaintsThroughItsCellDrawing) {
  TColGrid* g = NewGrid(3, 3, 1, 1);
  g->SetFixedColor(clMaroon);
  g->SetBorderStyle(bsNone);
  g->SetBounds(0, 0, 200, 100);
  g->SetAutoRow(true);
  g->GetCell(1, 1)->SetColor(clYellow);
  g->GetCell(2, 1)->SetText("x\ny\nz");
  TBitmap first, second;
  PaintControlToBitmap(g, &first);
  const int lh = Measure(g->Font, "x").lineHeight;
  EXPECT_EQ(g->GetRowHeights(1), 3 * lh + 4);
  PaintControlToBitmap(g, &second);
  const TRect yellowCell = g->CellRect(1, 1);
  EXPECT_EQ(GetPixel(second.Canvas->Handle, yellowCell.Left + 1, yellowCell.Top + 1), ColorToRGB(clYellow));
  EXPECT_EQ(GetPixel(second.Canvas->Handle, 5, 5), ColorToRGB(clMaroon));
}

// The same growth through real window painting: ProcessMessages runs the first paint and the
// repaint it triggers.
TEST_F(GridTest, AShownGridPaintsItsGrownRowOnTheNextPass) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 320, 200);
  auto* g = new TColGrid(&form);
  g->SetParent(&form);
  g->SetColCount(3);
  g->SetRowCount(3);
  g->SetBounds(8, 8, 260, 150);
  g->SetAutoRow(true);
  g->GetCell(1, 1)->SetText("x\ny\nz");
  form.Show();
  Application->ProcessMessages();
  const int lh = Measure(g->Font, "x").lineHeight;
  ASSERT_EQ(g->GetRowHeights(1), 3 * lh + 4);
  // What the window shows: the text of all three lines inside the grown cell.
  const TRect cell = g->CellRect(1, 1);
  // Reads the window's own pixels rather than a bitmap, so what is checked is what was actually
  // shown.
  HDC dc = GetDC(g->Handle());
  Box ink;
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x)
      if (GetPixel(dc, x, y) == kBlack) {
        ink.t = std::min(ink.t, y);
        ink.b = std::max(ink.b, y);
      }
  ReleaseDC(g->Handle(), dc);
  ASSERT_GE(ink.b, 0) << "the grown cell shows no text";
  EXPECT_GT(ink.b - ink.t, 2 * lh) << "all three lines are shown";
}

// ---- On screen: selection by keys and mouse, focus, scrolling ---------------------------------

// A shown form holding a grid and an edit box to take the focus away; what the grid's window
// shows is read back.
struct ShownGrid {
  // The form owns the grid and the edit box, so both go when it is destroyed.
  TForm form{nullptr};
  TColGrid* grid;
  TEdit* other;
  ShownGrid(int cols, int rows) {
    form.SetBounds(0, 0, 420, 300);
    grid = new TColGrid(&form);
    grid->SetParent(&form);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetBounds(8, 8, 330, 200);
    other = new TEdit(&form);
    other->SetParent(&form);
    other->SetBounds(8, 230, 100, 21);
    form.Show();
    // The edit box takes the focus first, so each test starts with the grid unfocused.
    other->SetFocus();
    Application->ProcessMessages();
  }
  // A pixel inside the cell, clear of the focus rectangle along its edges.
  COLORREF Inside(int c, int r) {
    const TRect rc = grid->CellRect(c, r);
    HDC dc = GetDC(grid->Handle());
    const COLORREF p = GetPixel(dc, rc.Left + rc.Width() / 2, rc.Top + rc.Height() / 2);
    ReleaseDC(grid->Handle(), dc);
    return p;
  }
  void Key(WORD key) {
    grid->Perform(WM_KEYDOWN, key, 0);
    Application->ProcessMessages();
  }
  void Click(int c, int r) {
    const TRect rc = grid->CellRect(c, r);
    // WM_LBUTTONDOWN packs y in the high word and x in the low; the click lands 4 pixels inside
    // the cell's top-left corner.
    const LPARAM at = static_cast<LPARAM>(((rc.Top + 4) << 16) | (rc.Left + 4));
    grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid->Perform(WM_LBUTTONUP, 0, at);
    Application->ProcessMessages();
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Application->ProcessMessages();
  }
};

// The selected cell shows the selection colour only while the grid has the focus (unless
// HideSelection is clear); moving by key or click repaints the cell left and the cell entered.
TEST_F(GridTest, OnScreenTheSelectionFollowsKeysClicksAndTheFocus) {
  const COLORREF white = ColorToRGB(clWindow), yellow = ColorToRGB(clYellow);
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "HideSelection" : "selection always shown");
    ShownGrid s(4, 4);
    s.grid->HideSelection = hide;
    s.grid->GetCell(2, 2)->SetColor(clYellow);
    // The cell colour is set before the grid is first painted, so the repaint has to be asked for.
    s.grid->Invalidate();  // the flag itself does not repaint
    EventLog ev;
    ev.Attach(s.grid);
    Application->ProcessMessages();
    ASSERT_FALSE(s.grid->HasFocus());
    // The unfocused grid shows its current cell (1, 1) in the selection colour only when
    // HideSelection is clear.
    EXPECT_EQ(s.Inside(1, 1), hide ? white : kSelection);

    s.Focus(s.grid);
    EXPECT_TRUE(s.grid->HasFocus());
    EXPECT_EQ(s.Inside(1, 1), kSelection);

    s.Key(VK_RIGHT);
    EXPECT_EQ(s.grid->Col, 2);
    EXPECT_EQ(s.Inside(1, 1), white);
    EXPECT_EQ(s.Inside(2, 1), kSelection);

    s.Click(2, 2);
    EXPECT_EQ(s.grid->Row, 2);
    EXPECT_EQ(s.Inside(2, 1), white);
    EXPECT_EQ(s.Inside(2, 2), kSelection);
    s.Click(2, 2);  // the current cell again: nothing reported
    s.Click(0, 3);  // a fixed cell: the base grid does not move there

    s.Focus(s.other);
    EXPECT_FALSE(s.grid->HasFocus());
    EXPECT_EQ(s.Inside(2, 2), hide ? yellow : kSelection);
    // Only real moves are logged: the clicks on the current cell and on the fixed cell add
    // nothing, and losing the focus reports the exit of (2, 2).
    EXPECT_EQ(ev.log, (std::vector<std::string>{"OnEnter", "enter 1,1", "exit 1,1", "enter 2,1", "exit 2,1",
                                                "enter 2,2", "exit 2,2"}));
  }
}

// Scrolled rows are painted from the records of the rows they show.
TEST_F(GridTest, OnScreenScrolledRowsShowTheirOwnCells) {
  ShownGrid s(3, 40);
  // Colours repeat every three rows, so a row painted from the wrong record shows the wrong
  // colour.
  for (int r = 1; r < 40; ++r) s.grid->GetCell(1, r)->SetColor(r % 3 == 0 ? clYellow : r % 3 == 1 ? clAqua : clLime);
  s.Focus(s.grid);
  // Ten page-downs are more than enough to reach the last row, 39, and scroll.
  for (int i = 0; i < 10; ++i) s.Key(VK_NEXT);
  EXPECT_EQ(s.grid->Row, 39);
  ASSERT_GT(s.grid->TopRow, 1);
  EXPECT_EQ(s.Inside(1, 39), kSelection);
  for (int r = s.grid->TopRow; r < 39; ++r) {
    const TColor want = r % 3 == 0 ? clYellow : r % 3 == 1 ? clAqua : clLime;
    EXPECT_EQ(s.Inside(1, r), ColorToRGB(want)) << "row " << r;
  }
  // The checks above cover several scrolled rows only if TopRow is well below 39.
  EXPECT_LT(s.grid->TopRow, 36);  // several scrolled rows in view
  for (int i = 0; i < 10; ++i) s.Key(VK_PRIOR);
  EXPECT_EQ(s.grid->TopRow, 1);
  EXPECT_EQ(s.Inside(1, 2), ColorToRGB(clLime));
  EXPECT_EQ(s.grid->RowCount, 40);
}

// ---- Cell file ------------------------------------------------------------------------------

struct FileTest : GridTest {
  // Each test has its own path, removed in TearDown even when the test fails.
  std::string path = TempPath("cells.bin");
  void TearDown() override { std::filesystem::remove(path); }
};

// The header gives rows, then columns; then 8 entries of 12 bytes follow for empty cells: 8 + 8 *
// 12 = 104.
TEST_F(FileTest, AnEmptyTwoByFourGridWritesOneHundredAndFourBytes) {
  TColGrid* g = NewGrid(2, 4);
  ASSERT_TRUE(g->ExportToFile(path.c_str()));
  std::string expect;
  PutInt(expect, 4);
  PutInt(expect, 2);
  // Colours that follow the grid are written as their raw TColor values, not converted to RGB.
  for (int i = 0; i < 8; ++i) PutEntry(expect, 0x80000008u, 0x80000005u, "");  // system colours
  EXPECT_EQ(ReadAll(path), expect);
  EXPECT_EQ(expect.size(), 104u);
}

// Entries follow rows, column by column within a row: (0, 0) comes before (1, 0).
TEST_F(FileTest, EntriesGoRowByRowWithTheirTextUnterminated) {
  TColGrid* g = NewGrid(2, 1);
  g->GetCell(1, 0)->SetText("abc");
  g->GetCell(1, 0)->SetColor(static_cast<TColor>(0x123456));
  g->GetCell(0, 0)->SetTextColor(clRed);
  ASSERT_TRUE(g->ExportToFile(path.c_str()));
  std::string expect;
  PutInt(expect, 1);
  PutInt(expect, 2);
  // clRed is written as its value 0x0000FF, the text colour first.
  PutEntry(expect, 0x0000FF, 0x80000005u, "");
  PutEntry(expect, 0x80000008u, 0x123456, "abc");
  EXPECT_EQ(ReadAll(path), expect);
}

// A cell that follows the grid's colour writes the grid's colour of the moment; a cell of its
// own colour keeps it.
TEST_F(FileTest, AFollowingCellWritesTheGridsColourOfTheMoment) {
  TColGrid* g = NewGrid(2, 1);
  g->GetCell(1, 0)->SetColor(clYellow);
  g->SetColor(clAqua);
  ASSERT_TRUE(g->GetCell(0, 0)->UseGridColor);
  ASSERT_TRUE(g->ExportToFile(path.c_str()));
  std::string expect;
  PutInt(expect, 1);
  PutInt(expect, 2);
  PutEntry(expect, 0x80000008u, static_cast<uint32_t>(clAqua), "");
  PutEntry(expect, 0x80000008u, static_cast<uint32_t>(clYellow), "");
  EXPECT_EQ(ReadAll(path), expect);
}

// Import restores texts and both colours and takes the file's size, but fonts and alignments stay
// as they were.
TEST_F(FileTest, ARoundTripRestoresTextsAndColoursAndKeepsFontsAndAlignments) {
  TColGrid* g = NewGrid(3, 2);
  g->GetCell(0, 0)->SetText("one");
  g->GetCell(2, 1)->SetText("two\nlines");
  g->GetCell(1, 0)->SetColor(clYellow);
  g->GetCell(1, 1)->SetTextColor(clRed);
  ASSERT_TRUE(g->ExportToFile(path.c_str()));
  g->GetCell(0, 0)->SetText("changed");
  g->GetCell(1, 0)->SetColor(g->Color);
  g->GetCell(1, 1)->SetTextColor(clBlue);
  g->GetCell(2, 1)->SetAlignment(taCenter);
  g->GetCell(2, 1)->Font->SetName("Kept Face");
  g->SetColCount(1);
  ASSERT_TRUE(g->ImportFromFile(path.c_str()));
  EXPECT_EQ(g->ColCount, 3);
  EXPECT_EQ(g->GetCell(0, 0)->GetText(), "one");
  EXPECT_EQ(g->GetCell(2, 1)->GetText(), "two\nlines");
  EXPECT_EQ(g->GetCell(1, 0)->GetColor(), clYellow);
  EXPECT_EQ(g->GetCell(1, 1)->TextColor, clRed);
  // (0, 1) had the grid colour when exported, so reading that value back makes it follow the grid
  // again.
  EXPECT_TRUE(g->GetCell(0, 1)->UseGridColor);  // a grid colour in the file follows again
  EXPECT_TRUE(g->GetCell(0, 1)->UseFontColor);
}

// The header's 3 rows and 5 columns replace the grid's 2 by 4; entry i lands at column i % 5 of
// row i / 5.
TEST_F(FileTest, ImportTakesTheFilesSize) {
  std::string file;
  PutInt(file, 3);
  PutInt(file, 5);
  for (int i = 0; i < 15; ++i) PutEntry(file, 0x0000FF, 0x00FFFF, "c" + std::to_string(i));
  WriteAll(path, file);
  TColGrid* g = NewGrid(2, 4);
  ASSERT_TRUE(g->ImportFromFile(path.c_str()));
  EXPECT_EQ(g->ColCount, 5);
  EXPECT_EQ(g->RowCount, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(g->GetCell(c, r)->GetText(), "c" + std::to_string(r * 5 + c));
      EXPECT_EQ(g->GetCell(c, r)->GetColor(), clYellow);
      EXPECT_EQ(g->GetCell(c, r)->TextColor, clRed);
    }
}

// Files that end early, lie about their sizes, or hold odd texts.
TEST_F(FileTest, BadFilesEndTheImportKeepingWhatWasRead) {
  // Long texts in the first entries let a cut inside the third pass the count check.
  auto textOf = [](int i) { return "n" + std::to_string(i) + std::string(20, '.'); };
  // Builds a 2 by 2 header, the given number of complete entries, then the given tail.
  auto twoByTwo = [&](int entries, const std::string& rest) {
    std::string f;
    PutInt(f, 2);
    PutInt(f, 2);
    for (int i = 0; i < entries; ++i) PutEntry(f, 0x0000FF, 0x00FFFF, textOf(i));
    return f + rest;
  };
  // Two colours and no length field: a cut inside it leaves the third entry unfinished.
  std::string thirdHead;  // colours only, no length yet
  PutInt(thirdHead, 0x0000FF);
  PutInt(thirdHead, 0x00FFFF);
  std::string cutText = thirdHead;
  PutInt(cutText, 10);
  cutText += "short";
  std::string negative = thirdHead;
  // Read as a signed length, all ones is -1.
  PutInt(negative, 0xFFFFFFFFu);
  negative += "abc";
  std::string huge = thirdHead;
  PutInt(huge, 0x7FFFFFFFu);
  huge += "abc";

  // The counts set the size before the entries are read, so a bad entry keeps the 2 by 2 size and
  // the cells already read, and reports false.
  const struct {
    const char* name;
    std::string bytes;
    bool result;
    int cellsSet;  // leading cells (row by row) taken from the file
  } cases[] = {
      {"cut in the third entry's colours", twoByTwo(2, thirdHead.substr(0, 6)), false, 2},
      {"cut in the third entry's text", twoByTwo(2, cutText), false, 2},
      {"negative length", twoByTwo(2, negative), false, 2},
      {"length past the end", twoByTwo(2, huge), false, 2},
      {"trailing bytes ignored", twoByTwo(4, "junk"), true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TColGrid* g = NewGrid(3, 3);
    for (int i = 0; i < 9; ++i) g->GetCell(i % 3, i / 3)->SetText("old");
    WriteAll(path, c.bytes);
    EXPECT_EQ(g->ImportFromFile(path.c_str()), c.result);
    // The file's counts already passed the size check, so the grid is 2 by 2 in every case.
    EXPECT_EQ(g->ColCount, 2);  // the size from the counts stays
    EXPECT_EQ(g->RowCount, 2);
    for (int i = 0; i < 4; ++i) {
      TColGrid::TCell* cell = g->GetCell(i % 2, i / 2);
      if (i < c.cellsSet) {
        EXPECT_EQ(cell->GetText(), textOf(i).c_str()) << i;
        EXPECT_EQ(cell->GetColor(), clYellow) << i;
      } else {
        EXPECT_EQ(cell->GetText(), "old") << i;
        EXPECT_TRUE(cell->UseGridColor) << i;
      }
    }
  }
}

// Counts whose entries could not fit in the file are refused before anything changes: 2 by 2 needs
// at least 4 * 12 = 48 entry bytes, so 47 fails; the 0x7FFFFFFF product must not overflow into a
// passing check.
TEST_F(FileTest, CountsTheFileCannotHoldLeaveTheGridAsItWas) {
  const struct {
    const char* name;
    uint32_t rows, cols;
    size_t entryBytes;
  } cases[] = {{"one entry short", 2, 2, 47},
               {"overflowing product", 0x7FFFFFFF, 0x7FFFFFFF, 48},
               {"header only", 1, 1, 0},
               {"huge column count without rows", 0xFF19FF3A, 0x0AFF190A, 0},
               {"huge row count without columns", 0x0AFF190A, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f;
    PutInt(f, c.rows);
    PutInt(f, c.cols);
    f += std::string(c.entryBytes, '\0');
    WriteAll(path, f);
    TColGrid* g = NewGrid(3, 3);
    g->GetCell(1, 1)->SetText("old");
    EXPECT_FALSE(g->ImportFromFile(path.c_str()));
    EXPECT_EQ(g->ColCount, 3);
    EXPECT_EQ(g->RowCount, 3);
    EXPECT_EQ(g->GetCell(1, 1)->GetText(), "old");
  }
}

// Cases: a zero byte ends the text at "ab"; a zero row count is ignored, as counts below one are,
// so 3 rows stay and 4 columns are taken; a column count read as -2 is ignored the same way and 2
// rows are taken.
TEST_F(FileTest, OddButSoundFilesAreTaken) {
  std::string zero;
  PutInt(zero, 1);
  PutInt(zero, 1);
  PutEntry(zero, 0, 0, std::string("ab\0cd", 5));
  std::string noRows;
  PutInt(noRows, 0);
  PutInt(noRows, 4);
  std::string negativeCols;
  PutInt(negativeCols, 2);
  PutInt(negativeCols, 0xFFFFFFFEu);
  const struct {
    const char* name;
    std::string bytes;
    int cols, rows;
    const char* text00;
  } cases[] = {{"zero byte in a text", zero, 1, 1, "ab"},
               {"no rows", noRows, 4, 3, "old"},
               {"negative columns", negativeCols, 3, 2, "old"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, c.bytes);
    TColGrid* g = NewGrid(3, 3);
    g->GetCell(0, 0)->SetText("old");
    EXPECT_TRUE(g->ImportFromFile(path.c_str()));
    EXPECT_EQ(g->ColCount, c.cols);
    EXPECT_EQ(g->RowCount, c.rows);
    EXPECT_EQ(g->GetCell(0, 0)->GetText(), c.text00);
  }
}

// Names in the program's code page are converted to UTF-8 for the file system; the text inside the
// file is stored as its bytes, so it comes back unchanged.
TEST_F(FileTest, NamesInTheProgramsCodePageAreFilesWithUtf8Names) {
  // As the file dialogs give them: "Größe €.col" in Windows-1252.
  const std::string ansi = TempPath("Gr\xF6\xDF" "e \x80.col");
  const std::string utf8 = TempPath("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.col");
  TColGrid* g = NewGrid(1, 1);
  g->GetCell(0, 0)->SetText("caf\xE9");
  ASSERT_TRUE(g->ExportToFile(ansi.c_str()));
  EXPECT_TRUE(std::filesystem::exists(utf8));
  g->GetCell(0, 0)->SetText("");
  EXPECT_TRUE(g->ImportFromFile(ansi.c_str()));
  EXPECT_EQ(g->GetCell(0, 0)->GetText(), "caf\xE9");
  std::filesystem::remove(utf8);
}

TEST_F(FileTest, FilesThatCannotBeOpenedAreReportedAndTouchNothing) {
  TColGrid* g = NewGrid(2, 2);
  g->GetCell(0, 0)->SetText("keep");
  const std::string dir = std::filesystem::temp_directory_path().string();
  // An empty name, a missing directory and a directory in place of a file: each fails both ways
  // and leaves the cells and the directory alone.
  for (const std::string& name : {std::string(), dir + "/no/such/dir/cells.bin", dir}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(g->ExportToFile(name.c_str()));
    EXPECT_FALSE(g->ImportFromFile(name.c_str()));
    EXPECT_EQ(g->GetCell(0, 0)->GetText(), "keep");
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

// A file that opens but cannot take the bytes (a full disk) is no export.
TEST_F(FileTest, AnExportWhoseWritesFailReportsFalse) {
  // Writes to /dev/full fail for lack of space, so an export there must report false.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TColGrid* g = NewGrid(2, 2);
  g->GetCell(1, 1)->SetText("abc");
  EXPECT_FALSE(g->ExportToFile("/dev/full"));
  EXPECT_EQ(g->GetCell(1, 1)->GetText(), "abc");
}

// Every cut of a sound file, and files with single bytes changed, are read without harm
// (built with -DKELO_ASAN=ON this also runs under AddressSanitizer). A cut between entries
// or inside one always reports false.
TEST_F(FileTest, TruncatedAndMutatedFilesNeverHurtTheReader) {
  // Texts of 0 to 5 characters give every entry a different length, so cuts fall inside texts as
  // well as between them.
  TColGrid* source = NewGrid(3, 2);
  for (int i = 0; i < 6; ++i) source->GetCell(i % 3, i / 3)->SetText(std::string(static_cast<size_t>(i), 'x').c_str());
  ASSERT_TRUE(source->ExportToFile(path.c_str()));
  const std::string good = ReadAll(path);
  // Every shorter prefix of a sound file fails, from an empty file to one missing only its last
  // byte.
  for (size_t len = 0; len < good.size(); ++len) {
    WriteAll(path, good.substr(0, len));
    TColGrid* g = NewGrid(2, 2);
    EXPECT_FALSE(g->ImportFromFile(path.c_str())) << "cut at " << len;
    delete g;
  }
  // Each byte is set in turn to five values; the result of the import may be anything, but the
  // records must stay consistent.
  const unsigned char values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  for (size_t pos = 0; pos < good.size(); ++pos)
    for (unsigned char v : values) {
      std::string bad = good;
      bad[pos] = static_cast<char>(v);
      WriteAll(path, bad);
      TColGrid* g = NewGrid(2, 2);
      g->ImportFromFile(path.c_str());
      ExpectPositions(g);
      delete g;
    }
}

}  // namespace
