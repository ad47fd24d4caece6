// Captioned line panel: the caption's place and the four double lines by pixels, with the
// caption width measured in the font used; captions empty and too wide; the setters that
// paint at once without comparing, also before the panel is placed; the owned font.
#include "LinePanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Forms.hpp"
#include "TypInfo.hpp"

namespace {

class CountingPanel : public TLinePanel {
 public:
  using TLinePanel::TLinePanel;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    TLinePanel::Paint();
  }
};

COLORREF Pixel(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas->GetPixel(x, y)); }

TSize Extent(TFont* Font, const AnsiString& S) {
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas->Font->Assign(Font);
  return probe.Canvas->TextExtent(S);
}

// A caption of exactly Width pixels in Font, built from a few letters; empty when none of
// the tried mixes fits.
std::string CaptionOfWidth(TFont* Font, int Width) {
  for (const char* a : {"M", "n", "o", "x", "e"})
    for (const char* b : {"i", "l", "t", "r", "n"})
      for (int na = 0; na <= 12; ++na)
        for (int nb = 0; nb <= 12; ++nb) {
          std::string s;
          for (int i = 0; i < na; ++i) s += a;
          for (int i = 0; i < nb; ++i) s += b;
          if (!s.empty() && Extent(Font, s).cx == Width) return s;
        }
  return "";
}

struct PanelOnForm {
  TForm form{nullptr};
  CountingPanel* panel;
  explicit PanelOnForm(int w, int h) {
    form.SetBounds(0, 0, w + 40, h + 60);
    panel = new CountingPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, w, h);
  }
  void Paint(TBitmap* bmp) { PaintControlToBitmap(panel, bmp); }
  // Red lines on white around a caption exactly tw pixels wide, painted into bmp; false when
  // no caption of that width can be made in the panel's font.
  bool PaintRedCaptionOfWidth(int tw, TBitmap* bmp) {
    TFont f;
    f.SetColor(clRed);
    panel->SetFont(&f);
    panel->SetColor(clWhite);
    const std::string cap = CaptionOfWidth(panel->Font, tw);
    if (cap.empty()) return false;
    panel->SetCaption(cap.c_str());
    Paint(bmp);
    return true;
  }
};

// Client 200 by 30 with a caption 40 pixels wide (measured in the panel's font): the
// caption starts at x 80; lines at y 14 and 18 from x 5 to 75 and from 195 to 125, each
// leaving its second point out (the 2-pixel pen may reach one column left of a point, so
// column 125 is not checked).
TEST(LinePanel, CaptionAndFourLinesByPixels) {
  PanelOnForm p(200, 30);
  TFont f;
  f.SetColor(clRed);
  p.panel->SetFont(&f);
  p.panel->SetColor(clWhite);
  std::string cap = CaptionOfWidth(p.panel->Font, 40);
  ASSERT_FALSE(cap.empty()) << "no caption of 40 pixels in this font";
  p.panel->SetCaption(cap.c_str());
  const int th = Extent(p.panel->Font, cap.c_str()).cy;
  const int top = (30 - th) / 2;
  TBitmap bmp;
  p.Paint(&bmp);
  const COLORREF red = RGB(255, 0, 0);
  // Each 2-pixel line covers its own row and the one above it: 13 and 14, 17 and 18.
  for (int y : {13, 14, 17, 18}) {
    SCOPED_TRACE(y);
    for (int x = 5; x < 75; ++x) EXPECT_EQ(Pixel(&bmp, x, y), red) << x;
    for (int x = 126; x <= 195; ++x) EXPECT_EQ(Pixel(&bmp, x, y), red) << x;
    for (int x : {0, 2, 75, 76, 124, 197, 199}) EXPECT_NE(Pixel(&bmp, x, y), red) << x;
  }
  // The two lines of a pair are apart, and nothing is drawn above or below them.
  for (int y : {0, 8, 12, 15, 16, 19, 20, 29})
    for (int x : {5, 40, 74, 126, 160, 195}) EXPECT_EQ(Pixel(&bmp, x, y), RGB(255, 255, 255)) << x << "," << y;
  // The caption lies inside its box at (80, top), 40 by th, and shows.
  int inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 76; x < 125; ++x)
      if (Pixel(&bmp, x, y) == red) {
        ++inside;
        EXPECT_TRUE(x >= 80 && x < 120 && y >= top && y < top + th) << x << "," << y;
      }
  EXPECT_GT(inside, 0);
}

// The inner ends halve with truncation: when the client width minus the caption's width is
// odd, (CW + tw + 10) / 2 drops the half pixel. The 2-pixel pen reaches one column left of
// each point, so the left lines (5 up to their end, the end left out) cover the columns 4 to
// end - 1, and the right ones (CW - 5 down to their end) cover end to CW - 5.
TEST(LinePanel, InnerEndsOfTheLinesTruncateTheirHalves) {
  const struct {
    int cw, tw;
    int leftLast, rightFirst;
  } cases[] = {
      {201, 40, 74, 125},  // (201 - 50) / 2 = 75, (201 + 50) / 2 = 125
      {200, 41, 73, 125},  // (200 - 51) / 2 = 74, (200 + 51) / 2 = 125
      {201, 41, 74, 126},  // even difference: 75 and 126
      {200, 40, 74, 125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cw) + " " + std::to_string(c.tw));
    PanelOnForm p(c.cw, 30);
    TBitmap bmp;
    ASSERT_TRUE(p.PaintRedCaptionOfWidth(c.tw, &bmp)) << "no caption of " << c.tw << " pixels in this font";
    const COLORREF red = RGB(255, 0, 0);
    for (int y : {13, 14, 17, 18}) {
      SCOPED_TRACE(y);
      EXPECT_EQ(Pixel(&bmp, 4, y), red);
      EXPECT_EQ(Pixel(&bmp, c.leftLast, y), red);
      EXPECT_NE(Pixel(&bmp, c.leftLast + 1, y), red);
      EXPECT_NE(Pixel(&bmp, c.rightFirst - 1, y), red);
      EXPECT_EQ(Pixel(&bmp, c.rightFirst, y), red);
      EXPECT_EQ(Pixel(&bmp, c.cw - 5, y), red);
      EXPECT_NE(Pixel(&bmp, c.cw - 4, y), red);
    }
  }
}

TEST(LinePanel, EmptyCaptionLeavesAGapAroundTheCentre) {
  PanelOnForm p(120, 20);
  TFont f;
  f.SetColor(clBlue);
  p.panel->SetFont(&f);
  p.panel->SetColor(clWhite);
  TBitmap bmp;
  p.Paint(&bmp);
  // y1 = 9, y2 = 13; left lines to (120 - 10) / 2 = 55, right ones to (120 + 10) / 2 = 65,
  // both end points left out (the 2-pixel pen may reach one column left of a point).
  const COLORREF blue = RGB(0, 0, 255);
  for (int y : {9, 13}) {
    EXPECT_EQ(Pixel(&bmp, 54, y), blue);
    EXPECT_EQ(Pixel(&bmp, 66, y), blue);
    for (int x = 55; x < 64; ++x) EXPECT_NE(Pixel(&bmp, x, y), blue) << x;
  }
}

// Captions that leave no room in an 80-pixel panel: CW - 20 wide, the lines have no length; wider, each runs
// outward from its start point toward the panel's side, leaving out its second point.
TEST(LinePanel, CaptionsAsWideAsThePanelTurnTheLinesOutward) {
  struct Case {
    int tw;
    std::vector<int> lines;  // columns drawn beside the caption on y 14 and 18, from each side
  } cases[] = {
      {60, {}},            // from 5 to 5: nothing; the caption starts at 10
      // From 5 to 0 (the 2-pixel pen reaches one column left of the thin line's 1 to 5);
      // the caption starts at 5.
      {70, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tw);
    PanelOnForm p(80, 30);
    TBitmap bmp;
    ASSERT_TRUE(p.PaintRedCaptionOfWidth(c.tw, &bmp)) << "no caption of " << c.tw << " pixels in this font";
    const int box = (80 - c.tw) / 2;
    for (int y : {14, 18}) {
      std::vector<int> left, right;
      for (int x = 0; x < box; ++x) {
        if (Pixel(&bmp, x, y) == RGB(255, 0, 0)) left.push_back(x);
        if (Pixel(&bmp, 79 - x, y) == RGB(255, 0, 0)) right.push_back(x);
      }
      EXPECT_EQ(left, c.lines) << y;
      EXPECT_EQ(right, c.lines) << y << " (mirrored)";
    }
  }
}

TEST(LinePanel, NewPanelIsBlackWhateverItsFontColour) {
  PanelOnForm p(50, 20);
  EXPECT_EQ(p.panel->Color, clBlack);
  EXPECT_EQ(p.panel->Caption, "");
  p.panel->Font->SetColor(clWhite);
  TBitmap bmp;
  p.Paint(&bmp);
  EXPECT_EQ(Pixel(&bmp, 25, 2), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(&bmp, 10, 9), RGB(255, 255, 255));  // the lines in the font's colour
}

TEST(LinePanel, SettersPaintAtOnceWithoutComparing) {
  PanelOnForm p(100, 20);
  TFont big;
  big.SetSize(14);
  struct Step {
    const char* what;
    std::function<void()> set;
    int paints;
  } steps[] = {
      {"caption", [&] { p.panel->SetCaption("Zone"); }, 1},
      {"same caption", [&] { p.panel->SetCaption("Zone"); }, 1},
      {"colour", [&] { p.panel->SetColor(clWhite); }, 1},
      {"same colour", [&] { p.panel->SetColor(clWhite); }, 1},
      {"font", [&] { p.panel->SetFont(&big); }, 1},
      {"font in place", [&] { p.panel->Font->SetColor(clGreen); }, 0},
  };
  for (const auto& s : steps) {
    int before = p.panel->paints;
    s.set();
    EXPECT_EQ(p.panel->paints - before, s.paints) << s.what;
  }
  // The change in place shows at the next paint.
  TBitmap bmp;
  p.Paint(&bmp);
  EXPECT_EQ(Pixel(&bmp, 10, 9), RGB(0, 128, 0));
}

TEST(LinePanel, SettersBeforeThePanelIsPlacedOnlyStore) {
  auto* panel = new CountingPanel(nullptr);
  panel->SetCaption("Early");
  panel->SetColor(clYellow);
  auto font = std::make_unique<TFont>();
  font->SetColor(clRed);
  font->SetSize(12);
  panel->SetFont(font.get());
  font.reset();  // the panel keeps a copy, not the pointer
  EXPECT_EQ(panel->paints, 0);
  EXPECT_EQ(panel->Font->GetSize(), 12);
  EXPECT_EQ(panel->Font->GetColor(), clRed);

  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.InsertComponent(panel);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 150, 24);
  TBitmap bmp;
  PaintControlToBitmap(panel, &bmp);
  EXPECT_EQ(Pixel(&bmp, 2, 2), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(&bmp, 10, 11), RGB(255, 0, 0));
}

TEST(LinePanel, PublishesAlignCaptionFontAndColour) {
  std::vector<std::string> names;
  for (const TPropInfo* p : TLinePanel::StaticClass()->PublishedProps()) names.push_back(p->Name.str());
  // Exactly these: the window control's own, Align, and the panel's caption, font and colour.
  std::vector<std::string> expected = {"Name", "Tag",   "Left",    "Top",  "Width", "Height", "Cursor",
                                       "Hint", "HelpContext", "Align", "Caption", "Font", "Color"};
  std::vector<std::string> got = names;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  // The published font is the panel's own.
  TLinePanel panel(nullptr);
  EXPECT_EQ(GetObjectProp(&panel, "Font"), panel.Font);
  EXPECT_NE(panel.Font, static_cast<TControl&>(panel).Font);

  Linepanel::Register();
  auto page = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(page.begin(), page.end(), TLinePanel::StaticClass()), 1);
}

}  // namespace
