// Colours, fonts, pens, brushes, canvas and bitmaps, checked by values and by pixels.
#include <gtest/gtest.h>

#include <clocale>

#include "Graphics.hpp"
#include "TypInfo.hpp"

namespace {

// Each case pairs a colour with the COLORREF that ColorToRGB must return. System colours such as
// clBtnFace resolve to the fixed RGB values listed here. Plain colours such as clRed come back
// unchanged, since 0x0000FF is red in COLORREF's 0x00BBGGRR byte order. On failure the colour is
// printed in hex.
TEST(GraphicsColors, ColorToRgbResolvesSystemColors) {
  struct Case {
    TColor color;
    COLORREF rgb;
  };
  const Case cases[] = {
      {clBtnFace, RGB(212, 208, 200)},   {clWindow, RGB(255, 255, 255)},
      {clWindowText, RGB(0, 0, 0)},      {clHighlight, RGB(10, 36, 106)},
      {clHighlightText, RGB(255, 255, 255)}, {clBtnShadow, RGB(128, 128, 128)},
      {clBtnHighlight, RGB(255, 255, 255)},  {clGrayText, RGB(128, 128, 128)},
      {clInfoBk, RGB(255, 255, 225)},    {clRed, 0x0000FF},
      {clYellow, 0x00FFFF},              {MakeColor(0x00D6BDB5), 0x00D6BDB5},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << int(c.color);
}

TEST(GraphicsColors, NamesAndNumbersRoundTrip) {
  // Set the C locale first so that parsing and formatting numbers in the conversions below do not
  // depend on the process locale.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(ColorToString(clBtnFace).str(), "clBtnFace");
  // A colour without a name is written as '$' followed by eight hex digits.
  EXPECT_EQ(ColorToString(MakeColor(0x00D6BDB5)).str(), "$00D6BDB5");
  EXPECT_EQ(StringToColor("clRed"), clRed);
  // Name lookup ignores case.
  EXPECT_EQ(StringToColor("CLWINDOW"), clWindow);
  EXPECT_EQ(StringToColor("14211288"), MakeColor(14211288));
  // In 0x00BBGGRR order, FF in the top colour byte is blue, so this hex string reads back as
  // clBlue.
  EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
  // An unknown name throws EConvertError instead of falling back to a default colour.
  EXPECT_THROW(StringToColor("clNoSuch"), EConvertError);
  // Form descriptions reach the same table through the property system.
  int v = 0;
  ASSERT_TRUE(IdentToInt("TColor", "clBtnFace", v));
  EXPECT_EQ(v, clBtnFace);
}

// Size and Height are tied together, with Height negative as in GDI. The expected heights equal
// -round(size*96/72): for example 8 gives 10.67, which rounds to -11, and 10 gives 13.33, which
// rounds to -13.
TEST(GraphicsFont, DefaultsAndSize) {
  TFont f;
  EXPECT_EQ(f.Name().str(), "MS Sans Serif");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_TRUE(f.Style().Empty());
  struct Case {
    int size, height;
  };
  for (Case c : {Case{8, -11}, Case{10, -13}, Case{12, -16}, Case{9, -12}}) {
    f.Size = c.size;
    EXPECT_EQ(f.Height(), c.height) << c.size;
    EXPECT_EQ(f.Size(), c.size);
  }
}

// Each real property change fires OnChange once, with the font as sender. Colour lives outside the
// GDI font, so the HFONT stays the same. After Name and Size change, the handle's LOGFONT shows a
// height of -13, bold weight and the face Tahoma, so the handle is rebuilt from the current
// properties.
TEST(GraphicsFont, ChangeEventsAndAssign) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &f);
    ++changes;
  };
  HFONT h = f.Handle();
  f.Color = clRed;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.Handle(), h) << "colour is not part of the GDI font";
  f.Style = TFontStyles{fsBold};
  EXPECT_EQ(changes, 2);
  f.Name = "Tahoma";
  f.Height = -11;  // unchanged: no event
  f.Size = 10;
  // Only Name and Size counted here, bringing the total from 2 to 4.
  EXPECT_EQ(changes, 4);
  LOGFONTA lf{};
  GetObjectA(f.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");

  TFont g;
  int gChanges = 0;
  g.OnChange = [&](TObject*) { ++gChanges; };
  // Assign copies name, height, colour and style but raises OnChange only once, not once per
  // property.
  g.Assign(&f);
  EXPECT_EQ(gChanges, 1) << "Assign fires once";
  EXPECT_EQ(g.Name().str(), "Tahoma");
  EXPECT_EQ(g.Height(), -13);
  EXPECT_EQ(g.Color(), clRed) << "Assign copies the colour";
  EXPECT_TRUE(g.Style().Contains(fsBold));
}

// The RTTI setters reach the same properties as the typed accessors; Style is passed as the set's
// bit mask.
TEST(GraphicsFont, PublishedForFormDescriptions) {
  TFont f;
  SetOrdProp(&f, "Style", TFontStyles{fsBold, fsItalic}.ToBits());
  EXPECT_TRUE(f.Style().Contains(fsItalic));
  SetOrdProp(&f, "Color", clBtnFace);
  EXPECT_EQ(f.Color(), clBtnFace);
  SetStrProp(&f, "Name", "Arial");
  EXPECT_EQ(f.Name().str(), "Arial");
  const TPropInfo* size = GetPropInfo(&f, "Size");
  ASSERT_NE(size, nullptr);
  EXPECT_FALSE(size->IsStored(&f)) << "Height carries the size";
}

// Setting a property to the value it already has fires no event. Of the five assignments, the
// second bsClear changes nothing, so four events are counted.
TEST(GraphicsPenBrush, ChangesAndDefaults) {
  TPen p;
  TBrush b;
  EXPECT_EQ(p.Color(), clBlack);
  EXPECT_EQ(p.Width(), 1);
  EXPECT_EQ(p.Mode(), pmCopy);
  EXPECT_EQ(b.Color(), clWhite);
  EXPECT_EQ(b.Style(), bsSolid);
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  b.OnChange = [&](TObject*) { ++changes; };
  p.Width = 2;
  p.Style = psDot;
  b.Color = clRed;
  b.Style = bsClear;
  b.Style = bsClear;
  EXPECT_EQ(changes, 4);
  // A clear brush uses the stock NULL_BRUSH instead of creating a brush of its own.
  EXPECT_EQ(b.Handle(), GetStockObject(NULL_BRUSH));
  b.Color = clBlue;
  EXPECT_EQ(b.Style(), bsSolid) << "a colour makes a clear brush solid";
}

// A canvas draws with its objects, selected lazily and again after each change.
class GraphicsCanvas : public ::testing::Test {
 protected:
  // Each test starts from a 60×40 bitmap, so its canvas has real pixels to draw on and read back.
  void SetUp() override {
    bmp.Width = 60;
    bmp.Height = 40;
  }
  TBitmap bmp;
  TCanvas* cv() { return bmp.Canvas; }
};

// FillRect excludes the right and bottom edges: Rect(10, 10, 20, 15) fills x 10..19 and y 10..14,
// so (20, 14) stays white.
TEST_F(GraphicsCanvas, BitmapRoundTrip) {
  EXPECT_EQ(cv()->GetPixel(0, 0), clWhite) << "a new bitmap is white";
  cv()->Brush->Color = clRed;
  cv()->FillRect(Rect(10, 10, 20, 15));
  EXPECT_EQ(cv()->GetPixel(10, 10), clRed);
  EXPECT_EQ(cv()->GetPixel(19, 14), clRed);
  EXPECT_EQ(cv()->GetPixel(20, 14), clWhite);
  cv()->Brush->Color = clBtnFace;  // system colours are resolved when drawing
  cv()->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(ColorToRGB(cv()->GetPixel(1, 1)), RGB(212, 208, 200));
  cv()->SetPixel(5, 5, clBlue);
  EXPECT_EQ(cv()->GetPixel(5, 5), clBlue);
  // Resizing keeps what still fits.
  bmp.Width = 30;
  EXPECT_EQ(bmp.Width(), 30);
  EXPECT_EQ(cv()->GetPixel(10, 10), clRed);
  BITMAP info{};
  GetObjectA(bmp.Handle(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 30);
  // Another bitmap drawn onto this one.
  TBitmap other;
  other.SetSize(4, 4);
  other.Canvas->Brush->Color = clLime;
  other.Canvas->FillRect(Rect(0, 0, 4, 4));
  // Draw copies the whole 4×4 source with its top-left corner at (25, 30), covering x 25..28 and y
  // 30..33.
  cv()->Draw(25, 30, &other);
  EXPECT_EQ(cv()->GetPixel(25, 30), clLime);
  EXPECT_EQ(cv()->GetPixel(28, 33), clLime);
  EXPECT_EQ(cv()->GetPixel(24, 30), clWhite);
}

// LineTo leaves out its end point, so (12, 3) stays white while PenPos moves to (12, 3). Rectangle
// outlines with the pen and fills with the brush, again excluding the right and bottom edges, so
// (30, 20) stays white.
TEST_F(GraphicsCanvas, PenShapesAndPenPos) {
  cv()->Pen->Color = clRed;
  cv()->MoveTo(2, 3);
  cv()->LineTo(12, 3);
  EXPECT_EQ(cv()->GetPixel(2, 3), clRed);
  EXPECT_EQ(cv()->GetPixel(12, 3), clWhite);
  EXPECT_EQ(cv()->PenPos(), Point(12, 3));
  cv()->Pen->Color = clBlack;  // a change after selection is picked up
  cv()->Brush->Color = clYellow;
  cv()->Rectangle(20, 10, 30, 20);
  EXPECT_EQ(cv()->GetPixel(20, 10), clBlack);
  EXPECT_EQ(cv()->GetPixel(25, 15), clYellow);
  EXPECT_EQ(cv()->GetPixel(30, 20), clWhite);
}

// With a clear brush the text leaves the background alone. Every pixel in the checked area must be
// exactly blue or white, so no smoothed edge pixels are allowed. TextOut advances PenPos by the
// text's width.
TEST_F(GraphicsCanvas, TextUsesFontColourAndBrush) {
  cv()->Font->Color = clBlue;
  cv()->Brush->Style = bsClear;
  const int w = cv()->TextWidth("Hg"), h = cv()->TextHeight("Hg");
  EXPECT_GT(w, 0);
  cv()->TextOut(2, 2, "Hg");
  EXPECT_EQ(cv()->PenPos(), Point(2 + w, 2));
  int blue = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) {
      const TColor c = cv()->GetPixel(x, y);
      EXPECT_TRUE(c == clBlue || c == clWhite) << x << "," << y;
      blue += c == clBlue;
    }
  EXPECT_GT(blue, 5);
  // TextRect fills its rectangle with a solid brush and clips the text to it.
  cv()->Brush->Color = clYellow;
  // The rectangle covers x 40..49, so (50, 5) lies outside it and must stay untouched.
  cv()->TextRect(Rect(40, 2, 50, 2 + h), 41, 2, "WWWWWW");
  EXPECT_EQ(cv()->GetPixel(40, 2), clYellow);
  EXPECT_EQ(cv()->GetPixel(50, 5), clWhite) << "clipped at the right edge";
}

// cmSrcInvert combines source and destination with XOR. White in the mask flips a pixel, and black
// in the mask leaves it as it is. The copy mode remains set after Draw.
TEST_F(GraphicsCanvas, CopyModesThroughCanvas) {
  // BLACKNESS onto itself, then white text inverting through SRCINVERT, as a value bar does.
  TBitmap mask;
  mask.SetSize(60, 40);
  mask.Canvas->CopyMode = cmBlackness;
  mask.Canvas->CopyRect(Rect(0, 0, 60, 40), mask.Canvas, Rect(0, 0, 60, 40));
  mask.Canvas->CopyMode = cmSrcCopy;
  EXPECT_EQ(mask.Canvas->GetPixel(59, 39), clBlack);
  mask.Canvas->SetPixel(3, 3, clWhite);
  cv()->Brush->Color = clBlack;
  cv()->FillRect(Rect(0, 0, 3, 40));  // pixels 0..2 black, the rest white
  // The mask is now white at (1, 3) and (3, 3) and black everywhere else.
  mask.Canvas->SetPixel(1, 3, clWhite);
  cv()->CopyMode = cmSrcInvert;
  cv()->Draw(0, 0, &mask);
  EXPECT_EQ(cv()->GetPixel(1, 3), clWhite) << "white over black inverts to white";
  EXPECT_EQ(cv()->GetPixel(3, 3), clBlack) << "white over white inverts to black";
  EXPECT_EQ(cv()->GetPixel(10, 10), clWhite) << "black leaves it";
  EXPECT_EQ(cv()->CopyMode(), cmSrcInvert);
}

// A canvas given an outside DC selects its font only when needed, here for TextWidth. Swapping the
// stock font in returns the canvas's font, which proves it was selected. After clearing Handle,
// the DC holds its original font again, so selecting the stock font returns the stock font.
TEST(GraphicsCanvasHandle, PutsBackTheDcsObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ stockFont = GetStockObject(SYSTEM_FONT);
  {
    TCanvas c;
    c.Handle = dc;
    c.Font->Name = "Arial";
    c.TextWidth("x");
    HGDIOBJ mine = SelectObject(dc, stockFont);
    EXPECT_EQ(mine, c.Font->Handle());
    SelectObject(dc, mine);
    c.Handle = nullptr;
  }
  EXPECT_EQ(SelectObject(dc, stockFont), stockFont) << "the DC's own font is back";
  DeleteDC(dc);
}

// TRect's right and bottom edges are exclusive: width 11 - 1 = 10 and height 7 - 2 = 5. Bounds
// takes left, top, width and height.
TEST(GraphicsRect, Conversions) {
  const TRect r = Rect(1, 2, 11, 7);
  EXPECT_EQ(r.Width(), 10);
  EXPECT_EQ(r.Height(), 5);
  RECT w = r;
  EXPECT_EQ(w.right, 11);
  EXPECT_EQ(TRect(w), r);
  EXPECT_EQ(Bounds(1, 2, 10, 5), r);
}

}  // namespace
