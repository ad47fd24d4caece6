// Value bar: the filled length by pixels, the setters' clamping and their immediate repaint
// only on a change, the inverted caption over both parts, a caption wider than the bar,
// a MaxValue of 0 or less, and painting on a form through one off-screen copy.
#include "DStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Forms.hpp"
#include "TypInfo.hpp"

namespace {

class CountingBar : public DStatus {
 public:
  using DStatus::DStatus;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    DStatus::Paint();
  }
};

COLORREF Pixel(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas->GetPixel(x, y)); }

// The number of filled columns in row y, checking that they start at column 0 and run
// without a gap.
int FilledColumns(TBitmap* b, int y, COLORREF fore) {
  int n = 0;
  while (n < b->Width() && Pixel(b, n, y) == fore) ++n;
  for (int x = n; x < b->Width(); ++x) EXPECT_NE(Pixel(b, x, y), fore) << x;
  return n;
}

TEST(DStatus, BarLengthIsValueOfMaxValueTruncated) {
  struct Case {
    int max, value, width, height;
    int filled;
  } cases[] = {
      {100, 50, 100, 20, 50},  // pixel columns 0 to 49
      {3, 1, 100, 20, 33},
      {100, 0, 100, 20, 0},
      {100, 100, 100, 20, 100},
      {100, 50, 37, 5, 18},    // another size: 18.5 truncated
      {7, 6, 250, 3, 214},     // 214.28...
      {100, 1, 99, 4, 0},      // 0.99: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    DStatus d(nullptr);
    d.SetMaxValue(c.max);
    d.SetValue(c.value);
    TBitmap bmp;
    EXPECT_TRUE(d.CopyToBitmap(&bmp, c.width, c.height));
    ASSERT_EQ(bmp.Width(), c.width);
    ASSERT_EQ(bmp.Height(), c.height);
    for (int y : {0, c.height - 1}) EXPECT_EQ(FilledColumns(&bmp, y, RGB(0, 0, 0)), c.filled);
    if (c.filled < c.width) {
      EXPECT_EQ(Pixel(&bmp, c.width - 1, 0), RGB(255, 255, 255));
    }
    // No caption: the target's copy mode is left alone.
    EXPECT_EQ(bmp.Canvas->GetCopyMode(), cmSrcCopy);
  }
}

TEST(DStatus, SettersClamp) {
  struct Case {
    int max, value;
    int expectMax, expectValue;
  } cases[] = {{100, 150, 100, 100}, {100, -5, 100, 0}, {100, 70, 100, 70}};
  for (const auto& c : cases) {
    DStatus d(nullptr);
    d.SetMaxValue(c.max);
    d.SetValue(c.value);
    EXPECT_EQ(d.MaxValue, c.expectMax);
    EXPECT_EQ(d.Value, c.expectValue);
  }
  DStatus d(nullptr);
  d.SetValue(70);
  d.SetMaxValue(40);
  EXPECT_EQ(d.Value, 40);
  d.SetMaxValue(60);  // raising the maximum leaves the value
  EXPECT_EQ(d.Value, 40);
}

TEST(DStatus, RepaintsAtOnceOnlyOnAChange) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* d = new CountingBar(&form);
  d->SetParent(&form);
  EXPECT_EQ(d->Width, 100);
  EXPECT_EQ(d->Height, 20);
  struct Step {
    const char* what;
    std::function<void()> set;
    int paints;  // added by the step
  } steps[] = {
      {"value", [&] { d->SetValue(30); }, 1},
      {"same value", [&] { d->SetValue(30); }, 0},
      {"value clamped to the same", [&] { d->SetValue(-1); d->SetValue(-2); }, 1},
      {"max", [&] { d->SetMaxValue(50); }, 1},
      {"same max", [&] { d->SetMaxValue(50); }, 0},
      {"caption", [&] { d->SetCaption("Load"); }, 1},
      {"same caption", [&] { d->SetCaption("Load"); }, 0},
      {"fore", [&] { d->SetForeColor(clRed); }, 1},
      {"same fore", [&] { d->SetForeColor(clRed); }, 0},
      {"back", [&] { d->SetBackColor(clBlue); }, 1},
      {"same back", [&] { d->SetBackColor(clBlue); }, 0},
  };
  for (const auto& s : steps) {
    int before = d->paints;
    s.set();
    EXPECT_EQ(d->paints - before, s.paints) << s.what;
  }
}

// The caption bitmap drawn independently: white text at (x, y) on black, the bar under it
// inverted where the text is white.
void ExpectInvertedCaption(DStatus& d, int w, int h, int x, int y) {
  TBitmap plain;
  {
    DStatus bare(nullptr);
    bare.SetMaxValue(d.MaxValue);
    bare.SetValue(d.Value);
    bare.SetForeColor(d.ForeColor);
    bare.SetBackColor(d.BackColor);
    bare.CopyToBitmap(&plain, w, h);
  }
  TBitmap text;
  text.SetWidth(w);
  text.SetHeight(h);
  text.Canvas->Brush->Color = clBlack;
  text.Canvas->FillRect(TRect(0, 0, w, h));
  text.Canvas->Brush->Style = bsClear;
  text.Canvas->Font->Assign(d.Font);
  text.Canvas->Font->Color = clWhite;
  text.Canvas->TextOut(x, y, d.Caption);

  TBitmap got;
  d.CopyToBitmap(&got, w, h);
  EXPECT_EQ(got.Canvas->GetCopyMode(), cmSrcInvert);
  int white = 0, mismatches = 0;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      COLORREF t = Pixel(&text, px, py);
      COLORREF expected = Pixel(&plain, px, py) ^ t;
      if (t) ++white;
      if (Pixel(&got, px, py) != expected) ++mismatches;
    }
  EXPECT_GT(white, 0);
  EXPECT_EQ(mismatches, 0);
}

TEST(DStatus, CaptionInvertsTheBarAndTheEmptyPart) {
  DStatus d(nullptr);
  d.SetValue(50);
  d.SetCaption("MMMMMMM");
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas->Font->Assign(d.Font);
  TSize ext = probe.Canvas->TextExtent(d.Caption);
  ASSERT_LT(ext.cx, 100);
  ASSERT_GT(ext.cx, 20);
  // Text over the bar shows white, over the empty part black.
  TBitmap got;
  d.CopyToBitmap(&got, 100, 20);
  int whiteOnBar = 0, blackOnEmpty = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) {
      COLORREF p = Pixel(&got, x, y);
      if (x < 50 && p == RGB(255, 255, 255)) ++whiteOnBar;
      if (x >= 50 && p == RGB(0, 0, 0)) ++blackOnEmpty;
      EXPECT_TRUE(p == RGB(0, 0, 0) || p == RGB(255, 255, 255));
    }
  EXPECT_GT(whiteOnBar, 0);
  EXPECT_GT(blackOnEmpty, 0);
  ExpectInvertedCaption(d, 100, 20, (101 - ext.cx) / 2, (21 - ext.cy) / 2);

  // Coloured parts invert to their complements.
  d.SetForeColor(MakeColor(0x00FF00));  // green bar: text over it magenta
  d.SetBackColor(MakeColor(0x0000FF));  // red rest: text over it cyan
  ExpectInvertedCaption(d, 100, 20, (101 - ext.cx) / 2, (21 - ext.cy) / 2);
}

TEST(DStatus, CaptionWiderThanTheBarStartsLeftOfItTruncatedTowardZero) {
  DStatus d(nullptr);
  d.SetValue(30);
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas->Font->Assign(d.Font);
  // A caption wider than 100 whose centring leaves an odd remainder, so truncation toward
  // zero (-9 for 120) and flooring (-10) give different origins.
  std::string caption = "M";
  TSize ext{};
  for (;; caption += (caption.size() % 3 ? "M" : "i")) {
    ext = probe.Canvas->TextExtent(caption);
    if (ext.cx > 100 && (ext.cx - 101) % 2 == 1) break;
    ASSERT_LT(caption.size(), 80u);
  }
  d.SetCaption(caption);
  const int x = -((ext.cx - 101) / 2);  // toward zero
  ExpectInvertedCaption(d, 100, 20, x, (21 - ext.cy) / 2);
}

TEST(DStatus, MaxValueOfZeroOrLessShowsAnEmptyBar) {
  for (int max : {0, -10}) {
    DStatus d(nullptr);
    d.SetValue(50);
    d.SetMaxValue(max);
    d.SetValue(5);
    TBitmap bmp;
    EXPECT_TRUE(d.CopyToBitmap(&bmp, 40, 4));
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Pixel(&bmp, x, 2), RGB(255, 255, 255)) << max << " " << x;
  }
}

TEST(DStatus, PaintsOnItsFormThroughOneCopy) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* d = new DStatus(&form);
  d->SetParent(&form);
  d->SetBounds(10, 10, 80, 12);
  d->SetForeColor(clBlue);
  d->SetBackColor(clYellow);
  d->SetValue(25);
  TBitmap bmp;
  PaintControlToBitmap(&form, &bmp);
  TPoint o = form.ClientOrigin();
  EXPECT_EQ(Pixel(&bmp, o.x + 10, o.y + 10), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(&bmp, o.x + 10 + 19, o.y + 21), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(&bmp, o.x + 10 + 20, o.y + 21), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(&bmp, o.x + 89, o.y + 10), RGB(255, 255, 0));
  EXPECT_NE(Pixel(&bmp, o.x + 90, o.y + 10), RGB(255, 255, 0));
}

TEST(DStatus, PublishesInStoredOrderWithDefaults) {
  std::vector<std::string> names;
  for (const TPropInfo* p : DStatus::StaticClass()->PublishedProps()) names.push_back(p->Name.str());
  auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  const char* order[] = {"Caption", "ForeColor", "BackColor", "MaxValue", "Value"};
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(pos(order[i - 1]), pos(order[i])) << order[i];
  // Exactly the control's own, the bar's five and these inherited ones: no events, and no
  // help context (that belongs to window controls).
  std::vector<std::string> expected = {"Name",       "Tag",         "Left",        "Top",       "Width",
                                       "Height",     "Cursor",      "Hint",        "Caption",   "ForeColor",
                                       "BackColor",  "MaxValue",    "Value",       "Align",     "Anchors",
                                       "Color",      "Constraints", "Font",        "ParentColor", "ParentFont",
                                       "ParentShowHint", "PopupMenu", "ShowHint",  "Visible"};
  std::vector<std::string> got = names;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  DStatus d(nullptr);
  for (const char* n : order) EXPECT_FALSE(GetPropInfo(&d, n)->IsStored(&d)) << n;
  d.SetBackColor(clBlack);
  EXPECT_TRUE(GetPropInfo(&d, "BackColor")->IsStored(&d));

  Dstatus::Register();
  auto page = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(page.begin(), page.end(), DStatus::StaticClass()), 1);
}

}  // namespace
