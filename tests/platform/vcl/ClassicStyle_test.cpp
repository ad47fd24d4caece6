// The classic look of what Qt draws for the controls, read back by pixels: the sunken
// two-pixel client edge of edits, memos, spin edits, list views and grids, and the classic
// scroll bar (raised arrow buttons, dithered track) and the classic raised push button.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CSpin.hpp"
#include "ComCtrls.hpp"
#include "EditCtrls.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "Grids.hpp"
#include "StdCtrls.hpp"

namespace {

COLORREF Px(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas->GetPixel(x, y)); }
COLORREF Sys(TColor c) { return ColorToRGB(c); }

// The client edge: outer line shadow above and left, highlight below and right; inner line
// dark shadow above and left, 3D light below and right.
TEST(ClassicStyle, FramesAreTheSunkenTwoPixelClientEdge) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  const struct {
    const char* name;
    std::function<TWinControl*()> make;
  } cases[] = {
      {"edit", [&]() -> TWinControl* { return new TEdit(&form); }},
      {"memo", [&]() -> TWinControl* { return new TMemo(&form); }},
      {"spin edit", [&]() -> TWinControl* { return new TCSpinEdit(&form); }},
      {"list view", [&]() -> TWinControl* { return new TListView(&form); }},
      {"string grid", [&]() -> TWinControl* { return new TStringGrid(&form); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWinControl* control = c.make();
    control->SetParent(&form);
    control->SetBounds(10, 10, 120, 60);
    TBitmap bmp;
    PaintControlToBitmap(control, &bmp);
    const int w = 120, h = 60;
    for (int at : {5, 30}) {
      EXPECT_EQ(Px(&bmp, at, 0), Sys(clBtnShadow)) << at;
      EXPECT_EQ(Px(&bmp, 0, at), Sys(clBtnShadow)) << at;
      EXPECT_EQ(Px(&bmp, at, 1), Sys(cl3DDkShadow)) << at;
      EXPECT_EQ(Px(&bmp, 1, at), Sys(cl3DDkShadow)) << at;
      EXPECT_EQ(Px(&bmp, at, h - 1), Sys(clBtnHighlight)) << at;
      EXPECT_EQ(Px(&bmp, w - 1, at), Sys(clBtnHighlight)) << at;
      EXPECT_EQ(Px(&bmp, at, h - 2), Sys(cl3DLight)) << at;
    }
    delete control;
  }
}

// A grid wider than its window shows the classic horizontal scroll bar: raised arrow buttons
// of the bar's height at both ends and the track between them in a dither of highlight and
// face.
TEST(ClassicStyle, ScrollBarsHaveRaisedButtonsAndADitheredTrack) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* grid = new TStringGrid(&form);
  grid->SetParent(&form);
  grid->SetColCount(40);
  grid->SetRowCount(2);
  grid->SetBounds(0, 0, 300, 120);
  TBitmap bmp;
  PaintControlToBitmap(grid, &bmp);
  // The bar lies along the bottom inside the 2-pixel edge, 16 pixels high.
  const int top = 120 - 2 - 16, left = 2;
  // Left arrow button: the raised edge (3D light, then highlight above and left; dark
  // shadow, then shadow below and right), face inside.
  EXPECT_EQ(Px(&bmp, left + 5, top), Sys(cl3DLight));
  EXPECT_EQ(Px(&bmp, left, top + 5), Sys(cl3DLight));
  EXPECT_EQ(Px(&bmp, left + 5, top + 1), Sys(clBtnHighlight));
  EXPECT_EQ(Px(&bmp, left + 1, top + 5), Sys(clBtnHighlight));
  EXPECT_EQ(Px(&bmp, left + 5, top + 15), Sys(cl3DDkShadow));
  EXPECT_EQ(Px(&bmp, left + 15, top + 5), Sys(cl3DDkShadow));
  EXPECT_EQ(Px(&bmp, left + 5, top + 14), Sys(clBtnShadow));
  EXPECT_EQ(Px(&bmp, left + 14, top + 5), Sys(clBtnShadow));
  EXPECT_EQ(Px(&bmp, left + 3, top + 3), Sys(clBtnFace));
  // The track just left of the right arrow button: neighbours alternate highlight and face.
  const int x = 300 - 2 - 16 - 6, y = top + 8;
  const COLORREF a = Px(&bmp, x, y), b = Px(&bmp, x + 1, y), below = Px(&bmp, x, y + 1);
  EXPECT_TRUE((a == Sys(clBtnHighlight) && b == Sys(clBtnFace)) || (a == Sys(clBtnFace) && b == Sys(clBtnHighlight)));
  EXPECT_EQ(below, b);
}

// A push button: the raised edge (highlight, then 3D light above and left; dark shadow, then
// shadow below and right) around the button face.
TEST(ClassicStyle, PushButtonsHaveTheRaisedEdge) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(10, 10, 75, 25);
  TBitmap bmp;
  PaintControlToBitmap(button, &bmp);
  const int w = 75, h = 25;
  EXPECT_EQ(Px(&bmp, 20, 0), Sys(clBtnHighlight));
  EXPECT_EQ(Px(&bmp, 0, 12), Sys(clBtnHighlight));
  EXPECT_EQ(Px(&bmp, 20, h - 1), Sys(cl3DDkShadow));
  EXPECT_EQ(Px(&bmp, w - 1, 12), Sys(cl3DDkShadow));
  EXPECT_EQ(Px(&bmp, 20, h - 2), Sys(clBtnShadow));
  EXPECT_EQ(Px(&bmp, w - 2, 12), Sys(clBtnShadow));
  EXPECT_EQ(Px(&bmp, 4, 4), Sys(clBtnFace));
}

}  // namespace
