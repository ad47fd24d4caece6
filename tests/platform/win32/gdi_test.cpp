// GDI on the off-screen surface: every case draws into a memory DC and reads pixels back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi_qt.h"
#include "windows.h"

namespace {

// Draws with the GDI functions into memory DCs whose bitmaps are Qt images, and reads the pixels
// back through GetPixel or the QImage that win32::BitmapImage exposes. Surface gives each test a
// 64 x 48 white bitmap selected into a fresh memory DC. GdiBlit adds a 16 x 16 source DC, and
// GdiText selects an 11-pixel font and records its line height. Inked and CountColor scan the
// whole image, so stray pixels anywhere on the surface fail a check, not only those near the
// drawing. The groups cover shape edges, lines and pens, raster operations, text measuring and
// drawing, object lifetime and rectangle arithmetic.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A memory DC with a white bitmap of its own.
class Surface : public ::testing::Test {
 protected:
  void SetUp() override { Make(64, 48); }
  // The original bitmap goes back into the DC before DeleteObject; deleting a bitmap that is still
  // selected is only deferred, as the GdiObjects tests show.
  void TearDown() override {
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Called from SetUp and again by GridOfCellsPaintsQuickly after a TearDown, so it creates all
  // three handles afresh. A new bitmap starts black, which is why Clear paints it white.
  void Make(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, w, h);
    oldBitmap = SelectObject(dc, bitmap);
    Clear(kWhite);
  }
  void Clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // The 1000 x 1000 rectangle covers the whole 64 x 48 surface in one fill.
    RECT r{0, 0, 1000, 1000};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF Px(int x, int y) { return GetPixel(dc, x, y); }
  // Bounding box of the pixels that are not white.
  QRect Inked() {
    // The top byte is masked off so only the colour counts. The box grows pixel by pixel with |=,
    // and stays an empty QRect when nothing is inked, which is what the isEmpty checks rely on.
    QImage* img = win32::BitmapImage(bitmap);
    QRect box;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x)
        if ((img->pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
  }
  int CountColor(COLORREF c) {
    QImage* img = win32::BitmapImage(bitmap);
    int n = 0;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x)
        if (win32::RgbToColorref(img->pixel(x, y)) == c) ++n;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

using GdiShapes = Surface;

// Shapes cover [l, r) x [t, b): the right and bottom edges stay out.
TEST_F(GdiShapes, RightAndBottomEdgesExcluded) {
  struct Case {
    const char* name;
    std::function<void(HDC)> draw;
  };
  const Case cases[] = {
      {"FillRect", [](HDC d) { RECT r{10, 5, 30, 25}; FillRect(d, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)); }},
      {"Rectangle", [](HDC d) { Rectangle(d, 10, 5, 30, 25); }},
      {"Ellipse", [](HDC d) { Ellipse(d, 10, 5, 30, 25); }},
      {"RoundRect", [](HDC d) { RoundRect(d, 10, 5, 30, 25, 8, 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(kWhite);
    c.draw(dc);
    // QRect built from two points includes both corners, so (10,5)-(29,24) is 20 x 20: column 30
    // and row 25 stay white.
    EXPECT_EQ(Inked(), QRect(QPoint(10, 5), QPoint(29, 24)));
  }
}

// Fills of every width around the sizes rows are written in (blocks of four and eight
// pixels) cover exactly their columns, at even and odd starts, and nothing else.
TEST_F(GdiShapes, FillsOfAnyWidthCoverExactlyTheirColumns) {
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  // Starts at 0, 3 and 7 give even and odd alignments, and widths 1 to 19 cross the four- and
  // eight-pixel block sizes.
  for (int left : {0, 3, 7})
    for (int width = 1; width <= 19; ++width) {
      SCOPED_TRACE(::testing::Message() << "left " << left << " width " << width);
      Clear(kWhite);
      RECT r{left, 2, left + width, 5};
      FillRect(dc, &r, black);
      EXPECT_EQ(Inked(), QRect(left, 2, width, 3));
      // The count catches holes inside the box, which the bounding box alone would miss.
      EXPECT_EQ(CountColor(kBlack), width * 3);
    }
  // A fill reaching past the right edge stops at it.
  Clear(kWhite);
  RECT past{60, 0, 90, 1};
  FillRect(dc, &past, black);
  // From column 60 the fill would reach 90, but the surface is 64 wide, so only 4 columns are
  // painted.
  EXPECT_EQ(Inked(), QRect(60, 0, 4, 1));
}

TEST_F(GdiShapes, OutlineWithPenInteriorWithBrush) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH brush = CreateSolidBrush(kBlue);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  Rectangle(dc, 4, 4, 14, 12);
  // The one-pixel pen paints the outermost pixels inside [4,14) x [4,12), so (13,11) is the last
  // outline pixel and (14,12) lies outside.
  EXPECT_EQ(Px(4, 4), kRed);
  EXPECT_EQ(Px(13, 11), kRed);
  EXPECT_EQ(Px(5, 5), kBlue);
  EXPECT_EQ(Px(12, 10), kBlue);
  EXPECT_EQ(Px(14, 12), kWhite);
  Ellipse(dc, 20, 4, 40, 24);
  // (30,4) is the middle of the top edge of the 20 x 20 box that bounds the ellipse.
  EXPECT_EQ(Px(30, 4), kRed);   // top of the outline
  EXPECT_EQ(Px(30, 14), kBlue);  // centre
  EXPECT_EQ(Px(20, 4), kWhite);  // corner of the box lies outside the ellipse
  // Null pen: the filled box is one pixel narrower and lower.
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 44, 4, 54, 12);
  EXPECT_EQ(Px(44, 4), kBlue);
  EXPECT_EQ(Px(52, 10), kBlue);
  // With no pen the interior covers [44,53) x [4,11): one more column and row are left out, so
  // (52,10) is blue and (53,11) white.
  EXPECT_EQ(Px(53, 11), kWhite);
  // Null brush: only the outline.
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 4, 30, 14, 40);
  EXPECT_EQ(Px(4, 30), kRed);
  // The null brush leaves the middle of the outline unpainted.
  EXPECT_EQ(Px(8, 35), kWhite);
  // The created pen and brush are deselected before deletion, so DeleteObject frees them at once
  // instead of deferring.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST_F(GdiShapes, AdvancedModeIncludesRightAndBottomEdges) {
  // SetGraphicsMode returns the previous mode, so GM_COMPATIBLE shows that a new DC starts in
  // compatible mode.
  ASSERT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
  Ellipse(dc, 10, 5, 30, 25);
  // In advanced mode the bounding box is inclusive: (10,5)-(30,25) is 21 x 21.
  EXPECT_EQ(Inked(), QRect(QPoint(10, 5), QPoint(30, 25)));
}

// A quarter turn about a centre, as the map editor sets it, exchanges an ellipse's width and
// height about the same centre.
TEST_F(GdiShapes, QuarterTurnSwapsEllipseWidthAndHeight) {
  const int l = 12, t = 18, r = 52, b = 30;  // 40 x 12, centre (32, 24)
  SetGraphicsMode(dc, GM_ADVANCED);
  Ellipse(dc, l, t, r, b);
  const QRect plain = Inked();
  Clear(kWhite);
  // 90 degrees in radians.
  const double a = 90 * (1.0 / 180) * 3.141592653589793;
  const double c = std::cos(a), s = std::sin(a);
  const int cx = 32, cy = 24;
  // A point maps to (eM11 x + eM21 y + eDx, eM12 x + eM22 y + eDy). The offsets keep (cx, cy)
  // fixed: with cos near 0 and sin 1 they are about 56 and -8, so (x, y) goes to (56 - y, x - 8)
  // and (32, 24) stays put.
  XFORM xf{float(c), float(s), float(-s), float(c), float(cx - c * cx + s * cy),
           float(cy - c * cy - s * cx)};
  ASSERT_TRUE(SetWorldTransform(dc, &xf));
  // Leaving advanced mode with a non-identity world transform fails with 0, and the mode stays
  // advanced.
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0) << "mode must not change under a transform";
  Ellipse(dc, l, t, r, b);
  // The transform is reset first so that the switch back to compatible mode is allowed and returns
  // GM_ADVANCED.
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
  const QRect turned = Inked();
  EXPECT_EQ(turned.width(), plain.height());
  EXPECT_EQ(turned.height(), plain.width());
  // One pixel of slack allows for rounding of the turned outline.
  EXPECT_NEAR(turned.center().x(), plain.center().x(), 1);
  EXPECT_NEAR(turned.center().y(), plain.center().y(), 1);
}

TEST_F(GdiShapes, ModifyWorldTransformOrder) {
  SetGraphicsMode(dc, GM_ADVANCED);
  const XFORM scale{2, 0, 0, 2, 0, 0}, move{1, 0, 0, 1, 10, 0};
  SetWorldTransform(dc, &scale);
  // Left-multiplying applies move first: x becomes (x + 10) x 2, so the offset is 20.
  ModifyWorldTransform(dc, &move, MWT_LEFTMULTIPLY);  // move first, then scale
  XFORM got;
  GetWorldTransform(dc, &got);
  EXPECT_FLOAT_EQ(got.eDx, 20);
  SetWorldTransform(dc, &scale);
  // Right-multiplying applies scale first: x becomes 2x + 10, so the offset stays 10.
  ModifyWorldTransform(dc, &move, MWT_RIGHTMULTIPLY);  // scale first, then move
  GetWorldTransform(dc, &got);
  EXPECT_FLOAT_EQ(got.eDx, 10);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
}

using GdiLines = Surface;

TEST_F(GdiLines, LineToLeavesOutItsEndPoint) {
  struct Case { int x0, y0, x1, y1; };
  // Horizontal and vertical lines in both directions, then diagonal, steep backward and shallow
  // lines.
  const Case cases[] = {{5, 5, 20, 5}, {20, 8, 5, 8}, {5, 10, 5, 30}, {30, 30, 30, 10},
                        {40, 5, 50, 15}, {60, 5, 45, 20}, {10, 40, 40, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    Clear(kWhite);
    MoveToEx(dc, c.x0, c.y0, nullptr);
    LineTo(dc, c.x1, c.y1);
    EXPECT_EQ(Px(c.x0, c.y0), kBlack);
    EXPECT_EQ(Px(c.x1, c.y1), kWhite);
    // A line covers as many pixels as its longer axis has steps: (10,40) to (40,44) paints 30
    // pixels, the end point not among them.
    const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(CountColor(kBlack), steps);
    POINT pos;
    // MoveToEx hands back the previous current position, which LineTo must have left at the end
    // point.
    MoveToEx(dc, 0, 0, &pos);
    EXPECT_EQ(pos.x, c.x1);
    EXPECT_EQ(pos.y, c.y1);
  }
}

TEST_F(GdiLines, PenWidthAndStyle) {
  HPEN wide = CreatePen(PS_SOLID, 2, kRed);
  HGDIOBJ old = SelectObject(dc, wide);
  MoveToEx(dc, 5, 14, nullptr);
  LineTo(dc, 15, 14);
  // The two-pixel pen from (5,14) to (15,14) covers columns 4 to 14 and rows 13 and 14: it widens
  // up and to the left, and the end column 15 stays white.
  EXPECT_EQ(Inked(), QRect(QPoint(4, 13), QPoint(14, 14)));
  Clear(kWhite);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(dc, dot);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 12, 5);
  // PS_DOT runs of three pixels on and three off, starting on.
  const COLORREF expect[12] = {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite,
                               kBlack, kBlack, kBlack, kWhite, kWhite, kWhite};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(Px(x, 5), expect[x]) << x;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  MoveToEx(dc, 0, 6, nullptr);
  LineTo(dc, 12, 6);
  // (4,6) falls in the first gap.
  EXPECT_EQ(Px(4, 6), kBlue) << "gaps take the background colour when opaque";
  SelectObject(dc, GetStockObject(NULL_PEN));
  Clear(kWhite);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 20, 20);
  EXPECT_TRUE(Inked().isEmpty());
  SelectObject(dc, old);
  DeleteObject(wide);
  DeleteObject(dot);
}

TEST_F(GdiLines, FrameRectIsOnePixelInside) {
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{10, 10, 20, 16};
  FrameRect(dc, &r, red);
  EXPECT_EQ(Inked(), QRect(QPoint(10, 10), QPoint(19, 15)));
  // The 10 x 6 frame has top and bottom rows of 10 pixels and left and right columns of 4 (rows 11
  // to 14): 28 red pixels.
  EXPECT_EQ(CountColor(kRed), 2 * 10 + 2 * 4);
  EXPECT_EQ(Px(11, 11), kWhite);
  // A gray stock brush, as zone frames use.
  RECT r2{30, 30, 33, 33};
  FrameRect(dc, &r2, (HBRUSH)GetStockObject(GRAY_BRUSH));
  // A 3 x 3 frame leaves only its centre pixel unpainted.
  EXPECT_EQ(Px(30, 30), RGB(128, 128, 128));
  EXPECT_EQ(Px(31, 31), kWhite);
  DeleteObject(red);
}

// ---- Block transfers ----

class GdiBlit : public Surface {
 protected:
  void SetUp() override {
    Surface::SetUp();
    // The source DC is compatible with the surface, and its 16 x 16 bitmap starts black until
    // painted.
    src = CreateCompatibleDC(dc);
    srcBitmap = CreateCompatibleBitmap(dc, 16, 16);
    oldSrc = SelectObject(src, srcBitmap);
  }
  void TearDown() override {
    SelectObject(src, oldSrc);
    DeleteObject(srcBitmap);
    DeleteDC(src);
    Surface::TearDown();
  }
  void Paint(HDC d, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // 64 x 64 covers both the 64 x 48 surface and the 16 x 16 source, so one helper paints either
    // whole.
    RECT r{0, 0, 64, 64};
    FillRect(d, &r, b);
    DeleteObject(b);
  }
  HDC src = nullptr;
  HBITMAP srcBitmap = nullptr;
  HGDIOBJ oldSrc = nullptr;
};

TEST_F(GdiBlit, RasterOperationsOnKnownPixels) {
  struct Case {
    const char* name;
    COLORREF dest, source, brush;
    DWORD rop;
    COLORREF expect;
  };
  // Worked values: SRCINVERT XORs, 0x12^0xFF=0xED, 0x34^0x0F=0x3B, 0x56^0x00=0x56. MERGECOPY ANDs
  // source with brush, so yellow or white with red gives red and black gives black. NOTSRCCOPY and
  // DSTINVERT turn yellow into blue.
  const Case cases[] = {
      {"SRCCOPY", kWhite, kRed, kBlack, SRCCOPY, kRed},
      {"SRCINVERT", RGB(0x12, 0x34, 0x56), RGB(0xFF, 0x0F, 0x00), kBlack, SRCINVERT, RGB(0xED, 0x3B, 0x56)},
      {"SRCAND", kYellow, kRed, kBlack, SRCAND, kRed},
      {"SRCPAINT", kRed, kBlue, kBlack, SRCPAINT, RGB(255, 0, 255)},
      {"MERGECOPY yellow", kWhite, kYellow, kRed, MERGECOPY, kRed},
      {"MERGECOPY white", kWhite, kWhite, kRed, MERGECOPY, kRed},
      {"MERGECOPY black", kWhite, kBlack, kRed, MERGECOPY, kBlack},
      {"PATCOPY", kWhite, kWhite, kBlue, PATCOPY, kBlue},
      {"BLACKNESS", kYellow, kWhite, kWhite, BLACKNESS, kBlack},
      {"WHITENESS", kYellow, kBlack, kBlack, WHITENESS, kWhite},
      {"NOTSRCCOPY", kWhite, kYellow, kBlack, NOTSRCCOPY, kBlue},
      {"DSTINVERT", kYellow, kBlack, kBlack, DSTINVERT, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paint(dc, c.dest);
    Paint(src, c.source);
    HBRUSH brush = CreateSolidBrush(c.brush);
    HGDIOBJ old = SelectObject(dc, brush);
    // The 4 x 3 block at (5,5) covers columns 5 to 8 and rows 5 to 7; (5,5) and (8,7) are its
    // opposite corners.
    ASSERT_TRUE(BitBlt(dc, 5, 5, 4, 3, src, 0, 0, c.rop));
    SelectObject(dc, old);
    DeleteObject(brush);
    EXPECT_EQ(Px(5, 5), c.expect);
    EXPECT_EQ(Px(8, 7), c.expect);
    EXPECT_EQ(Px(9, 7), c.dest) << "block is 4 wide";
    EXPECT_EQ(Px(8, 8), c.dest) << "block is 3 high";
  }
}

TEST_F(GdiBlit, SrcInvertTwiceRestores) {
  // Distinct colours on the source diagonal and along a destination row make the XOR change the
  // picture.
  for (int i = 0; i < 16; ++i) SetPixel(src, i, i, RGB(i * 16, 255 - i * 8, 77));
  for (int i = 0; i < 20; ++i) SetPixel(dc, i, 2, RGB(3 * i, 200, i));
  // copy() takes a deep copy; the image returned by BitmapImage keeps changing with the DC.
  QImage before = win32::BitmapImage(bitmap)->copy();
  BitBlt(dc, 0, 0, 16, 16, src, 0, 0, SRCINVERT);
  // XOR with a non-black source changes the picture, and a second XOR with the same source cancels
  // the first.
  EXPECT_NE(*win32::BitmapImage(bitmap), before);
  BitBlt(dc, 0, 0, 16, 16, src, 0, 0, SRCINVERT);
  EXPECT_EQ(*win32::BitmapImage(bitmap), before);
}

TEST_F(GdiBlit, BlackSelfCopyAndOverlap) {
  // A canvas made black by copying itself with BLACKNESS.
  Paint(src, kYellow);
  // BLACKNESS uses neither source nor destination pixels, so passing the same DC for both is fine.
  BitBlt(src, 0, 0, 16, 16, src, 0, 0, BLACKNESS);
  EXPECT_EQ(GetPixel(src, 15, 15), kBlack);
  // Overlapping copy within one surface reads the pixels as they were.
  for (int x = 0; x < 8; ++x) SetPixel(dc, x, 0, RGB(x, 0, 0));
  // Copying a row one pixel right within the same DC: a naive left-to-right loop would smear pixel
  // 0 along the row, while every pixel must end up holding its left neighbour's old value.
  BitBlt(dc, 1, 0, 8, 1, dc, 0, 0, SRCCOPY);
  for (int x = 1; x < 9; ++x) EXPECT_EQ(Px(x, 0), RGB(x - 1, 0, 0)) << x;
}

// Source pixels outside the source surface read as black, on every side, for a plain copy
// and for operations that combine; a block cut by the destination's edge stays aligned.
TEST_F(GdiBlit, SourceOutsideItsSurfaceReadsBlack) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(src, x, y, RGB(x * 10, y * 10, 200));
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF dest;
    // Computes the expected pixel from the source pixel, black outside the source, and the cleared
    // destination colour.
    COLORREF (*expect)(COLORREF source, COLORREF dest);
  } cases[] = {
      {"SRCCOPY", SRCCOPY, kWhite, [](COLORREF s, COLORREF) { return s; }},
      {"SRCINVERT", SRCINVERT, kYellow, [](COLORREF s, COLORREF d) { return s ^ d; }},
      {"MERGECOPY", MERGECOPY, kWhite, [](COLORREF s, COLORREF) { return s & kBlue; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(c.dest);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(dc, brush);
    // Source block (-3, -2) to (19, 18): 3 columns left, 3 right, 2 rows above, 2 below.
    ASSERT_TRUE(BitBlt(dc, 10, 10, 22, 20, src, -3, -2, c.rop));
    // The same block cut by the destination's right and bottom edges.
    ASSERT_TRUE(BitBlt(dc, 50, 40, 22, 20, src, -3, -2, c.rop));
    SelectObject(dc, old);
    DeleteObject(brush);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 22; ++x) {
        // Destination offset (x, y) reads source pixel (x - 3, y - 2); anything outside 0 to 15
        // counts as black.
        const int sx = x - 3, sy = y - 2;
        const COLORREF source = sx >= 0 && sx < 16 && sy >= 0 && sy < 16 ? RGB(sx * 10, sy * 10, 200) : kBlack;
        ASSERT_EQ(Px(10 + x, 10 + y), c.expect(source, c.dest)) << x << "," << y;
        // The second block is checked only where it falls inside the 64 x 48 surface, and its
        // clipped part must match the first block pixel for pixel.
        if (50 + x < 64 && 40 + y < 48) {
          ASSERT_EQ(Px(50 + x, 40 + y), c.expect(source, c.dest)) << x << "," << y;
        }
      }
    // (9,10) lies just left of the block, and (32,29) just right of its last column 31 on its last
    // row 29.
    EXPECT_EQ(Px(9, 10), c.dest);
    EXPECT_EQ(Px(32, 29), c.dest);
  }
}

TEST_F(GdiBlit, CopyUnderQuarterTurn) {
  // A 6 x 2 block turned about (20, 20) lands as a 2 x 6 block.
  Paint(src, kRed);
  SetGraphicsMode(dc, GM_ADVANCED);
  // Block columns 17 to 22 and rows 19 and 20 map to columns 40-20 to 40-19 and rows 17 to 22: a 2
  // x 6 block at (19,17).
  const XFORM turn{0, 1, -1, 0, 40, 0};  // (x, y) -> (40 - y, x)
  SetWorldTransform(dc, &turn);
  BitBlt(dc, 17, 19, 6, 2, src, 0, 0, SRCCOPY);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(Inked(), QRect(19, 17, 2, 6));
}

// ---- Text ----

class GdiText : public Surface {
 protected:
  void SetUp() override {
    Surface::SetUp();
    LOGFONTA lf{};
    // A negative height asks for 11 pixels of character height, leaving internal leading out, so
    // tmHeight may be larger.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    font = CreateFontIndirectA(&lf);
    oldFont = SelectObject(dc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // The height of one line of text, the unit in which the DrawText results are checked.
    lineHeight = tm.tmHeight;
  }
  void TearDown() override {
    SelectObject(dc, oldFont);
    DeleteObject(font);
    Surface::TearDown();
  }
  int Width(const char* s) {
    SIZE sz;
    // The advance width of s in pixels with the font now selected.
    GetTextExtentPoint32A(dc, s, int(std::strlen(s)), &sz);
    return sz.cx;
  }
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  int lineHeight = 0;
};

TEST_F(GdiText, MetricsAreConsistent) {
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 11);
  EXPECT_LE(tm.tmHeight, 16);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  SIZE sz;
  GetTextExtentPoint32A(dc, "Hello", 5, &sz);
  EXPECT_EQ(sz.cy, tm.tmHeight);
  // The sum matches the whole string only if no kerning adjusts the gap between "e" and "l".
  EXPECT_EQ(sz.cx, Width("He") + Width("llo")) << "widths add up: no kerning";
}

TEST_F(GdiText, CalcRectMeasuresLinesAndWrapping) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    UINT format;
    int lines;
  };
  // The width of one word; the wrapping cases size their rectangles from it.
  const int word = Width("wwww");
  const Case cases[] = {
      {"one line", "TC1", 200, DT_SINGLELINE, 1},
      {"one line wrapped format", "Temp", 200, DT_WORDBREAK | DT_EXPANDTABS, 1},
      {"line feeds", "a\nb\nc", 200, DT_WORDBREAK, 3},
      {"CR LF", "a\r\nb", 200, DT_WORDBREAK, 2},
      {"empty middle line", "a\n\nb", 200, DT_WORDBREAK, 3},
      {"wrapped at blanks", "wwww wwww wwww", word + 2, DT_WORDBREAK, 3},
      {"two words fit a line", "wwww wwww wwww", 2 * word + Width(" ") + 1, DT_WORDBREAK, 2},
      {"single line ignores breaks", "a\nb", 200, DT_SINGLELINE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // DT_CALCRECT replaces the bottom of 8 and keeps the top at 7, so the new height must equal
    // the returned value.
    RECT r{5, 7, 5 + c.width, 8};
    const int h = DrawTextA(dc, c.text, -1, &r, c.format | DT_CALCRECT);
    // DrawText returns the height of the text, here a whole number of lines.
    EXPECT_EQ(h, c.lines * lineHeight);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(r.left, 5);
    // Inked scans the whole surface, so any pixel drawn while measuring fails this.
    EXPECT_TRUE(Inked().isEmpty()) << "measuring draws nothing";
  }
}

TEST_F(GdiText, CalcRectWidthIsWidestLine) {
  RECT r{0, 0, 500, 0};
  DrawTextA(dc, "ab\nabcdef\nabc", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  // The measured right edge is the widest line, "abcdef"; the other lines are shorter.
  EXPECT_EQ(r.right, Width("abcdef"));
  // A word longer than the line stays whole and widens the measured block.
  RECT n{0, 0, 10, 0};
  // The 10-pixel rectangle cannot hold "abcdefghij", which stays on one line of its own, and "xy"
  // moves to the second.
  const int h = DrawTextA(dc, "abcdefghij xy", -1, &n, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 2 * lineHeight);
  EXPECT_EQ(n.right, Width("abcdefghij"));
}

TEST_F(GdiText, TabsExpandToEightAverageWidths) {
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  RECT r{0, 0, 500, 0};
  DrawTextA(dc, "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
  // A tab stop falls every 8 average character widths, so "b" starts at the first stop because "a"
  // is narrower.
  EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + Width("b"));
}

TEST_F(GdiText, PrefixesUnderlineAndDoubleAmpersand) {
  struct Case {
    const char* text;
    UINT format;
    const char* shown;
  };
  const Case cases[] = {{"&File", 0, "File"},
                        {"a&&b", 0, "a&b"},
                        {"&File", DT_NOPREFIX, "&File"},
                        {"a&&b", DT_NOPREFIX, "a&&b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT r{0, 0, 300, 0};
    DrawTextA(dc, c.text, -1, &r, c.format | DT_SINGLELINE | DT_CALCRECT);
    // A single & is hidden and && shows one &; with DT_NOPREFIX every & is drawn and measured.
    EXPECT_EQ(r.right, Width(c.shown));
  }
  // The marked character gets a line under it; the plain text has none in that row.
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SetBkMode(dc, TRANSPARENT);
  RECT a{0, 0, 60, 30};
  DrawTextA(dc, "&o", -1, &a, DT_SINGLELINE);
  const QRect underlined = Inked();
  Clear(kWhite);
  DrawTextA(dc, "o", -1, &a, DT_SINGLELINE);
  const QRect plain = Inked();
  // The underline lies below the glyph's lowest pixel but still within the character cell.
  EXPECT_GT(underlined.bottom(), plain.bottom());
  EXPECT_LE(underlined.bottom(), tm.tmHeight);
}

// On text of several lines each mark underlines its own character on its own line: the
// picture differs from the unmarked text only under the marked characters.
TEST_F(GdiText, PrefixesUnderlineOnTheirOwnLines) {
  struct Mark {
    int line;
    const char* before;  // the line's text before the marked character
    const char* upTo;    // ... and with it
  };
  struct Case {
    const char* text;
    const char* plain;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"&ab\ncd&e", "ab\ncde", {{0, "", "a"}, {1, "cd", "cde"}}},
      {"a&b\ncd\n&ef", "ab\ncd\nef", {{0, "a", "ab"}, {2, "", "e"}}},
      {"x\n\n&&y&z", "x\n\n&yz", {{2, "&y", "&yz"}}},
  };
  SetBkMode(dc, TRANSPARENT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT box{0, 0, 64, 48};
    Clear(kWhite);
    // The plain text is drawn with DT_NOPREFIX so only underlines can differ; its "&yz" gives the
    // same glyphs as "&&y&z" drawn with prefixes.
    DrawTextA(dc, c.plain, -1, &box, DT_NOPREFIX);
    const QImage plain = win32::BitmapImage(bitmap)->copy();
    Clear(kWhite);
    DrawTextA(dc, c.text, -1, &box, 0);
    const QImage* marked = win32::BitmapImage(bitmap);
    // y / lineHeight assigns each differing pixel to the line it lies on.
    std::vector<QRect> diff(3);  // three lines fit the surface
    for (int y = 0; y < 3 * lineHeight && y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x)
        if (plain.pixel(x, y) != marked->pixel(x, y)) diff[static_cast<size_t>(y / lineHeight)] |= QRect(x, y, 1, 1);
    for (int line = 0; line < 3; ++line) {
      SCOPED_TRACE(line);
      const QRect& d = diff[static_cast<size_t>(line)];
      auto m = std::find_if(c.marks.begin(), c.marks.end(), [&](const Mark& k) { return k.line == line; });
      if (m == c.marks.end()) {
        EXPECT_TRUE(d.isEmpty());
        continue;
      }
      ASSERT_FALSE(d.isEmpty());
      // The underline must lie between the widths of the line's text before and up to the marked
      // character, so it sits under that character alone.
      EXPECT_GE(d.left(), Width(m->before));
      EXPECT_LT(d.right(), Width(m->upTo));
    }
  }
}

TEST_F(GdiText, AlignmentAndClipping) {
  SetBkMode(dc, TRANSPARENT);
  const int w = Width("Zone-3");
  struct Case {
    UINT format;
    int left;
  };
  // In the 40-pixel-wide rectangle from 10 to 50, centring starts the text at 10 + (40 - w) / 2
  // and right alignment at 50 - w.
  const Case cases[] = {{DT_LEFT, 10}, {DT_CENTER, 10 + (40 - w) / 2}, {DT_RIGHT, 50 - w}};
  for (const Case& c : cases) {
    Clear(kWhite);
    RECT r{10, 5, 50, 40};
    DrawTextA(dc, "Zone-3", -1, &r, c.format | DT_SINGLELINE | DT_NOCLIP);
    const QRect ink = Inked();
    // One pixel of slack lets a glyph overhang to the left.
    EXPECT_GE(ink.left(), c.left - 1) << c.format;
    EXPECT_LE(ink.right(), c.left + w) << c.format;
  }
  // Clipped to the rectangle unless DT_NOCLIP.
  Clear(kWhite);
  RECT small{10, 5, 14, 9};
  DrawTextA(dc, "WWWW", -1, &small, DT_SINGLELINE);
  const QRect ink = Inked();
  // "WWWW" is far wider than the 4 x 4 rectangle; without DT_NOCLIP every pixel of ink must stay
  // inside it.
  EXPECT_TRUE(QRect(10, 5, 4, 4).contains(ink)) << ink.x() << "," << ink.y();
  // Vertical placement of a single line.
  Clear(kWhite);
  RECT tall{0, 0, 60, 40};
  const int off = DrawTextA(dc, "M", -1, &tall, DT_SINGLELINE | DT_BOTTOM);
  // With DT_BOTTOM the result is the offset from the rectangle's top to the bottom of the text,
  // here the full 40.
  EXPECT_EQ(off, 40);
  EXPECT_GE(Inked().top(), 40 - lineHeight);
}

TEST_F(GdiText, TextOutColoursWithoutAntialiasing) {
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  SetBkMode(dc, OPAQUE);
  TextOutA(dc, 3, 4, "Hg", 2);
  const int w = Width("Hg");
  // Opaque mode paints the whole w x lineHeight cell, blue behind the red glyphs.
  EXPECT_EQ(Inked(), QRect(3, 4, w, lineHeight)) << "opaque fills the cell box";
  EXPECT_GT(CountColor(kRed), 10);
  // Every pixel of the cell is exactly red or blue: no blended edge colours.
  EXPECT_EQ(CountColor(kRed) + CountColor(kBlue), w * lineHeight) << "only two colours";
  Clear(kWhite);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 3, 4, "Hg", 2);
  EXPECT_EQ(CountColor(kBlue), 0);
  // 64 x 48 = 3072 pixels in all, each of them red or white.
  EXPECT_EQ(CountColor(kRed) + CountColor(kWhite), 64 * 48);
  EXPECT_TRUE(QRect(3, 4, w, lineHeight).contains(Inked()));
}

TEST_F(GdiText, DrawingMatchesMeasurementAtAnySize) {
  // Ink of a line lies inside the measured block: the measurements can place text.
  for (int h : {-9, -11, -13, -16, 20}) {
    LOGFONTA lf{};
    lf.lfHeight = h;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT f = CreateFontIndirectA(&lf);
    SelectObject(dc, f);
    Clear(kWhite);
    SetBkMode(dc, TRANSPARENT);
    RECT r{2, 2, 60, 2};
    // The measured rectangle is then used unchanged to draw, so the ink must fall inside what was
    // measured.
    DrawTextA(dc, "Hq|", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    DrawTextA(dc, "Hq|", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    // The box is widened by one pixel on each side for glyph overhang.
    EXPECT_TRUE(QRect(r.left - 1, r.top, r.right - r.left + 2, r.bottom - r.top).contains(Inked()))
        << h;
    if (h > 0) {
      EXPECT_LE(r.bottom - r.top, h) << "positive height is the cell height";
    }
    // The fixture font is selected back before f is deleted, so f is not selected when
    // DeleteObject runs.
    SelectObject(dc, font);
    DeleteObject(f);
  }
}

// A grid of 40 x 40 cells of three lines each must paint well within a frame (16 ms).
TEST_F(GdiText, GridOfCellsPaintsQuickly) {
  // Releases the 64 x 48 surface and font so the test can rebuild the fixture at 1600 x 1000; the
  // test's own TearDown later frees the new handles.
  TearDown();
  Make(1600, 1000);
  LOGFONTA lf{};
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  font = CreateFontIndirectA(&lf);
  oldFont = SelectObject(dc, font);
  HBRUSH cellBrush = CreateSolidBrush(RGB(212, 208, 200));
  auto paint = [&] {
    for (int row = 0; row < 40; ++row)
      for (int col = 0; col < 40; ++col) {
        RECT cell{col * 40, row * 25, col * 40 + 39, row * 25 + 24};
        FillRect(dc, &cell, cellBrush);
        RECT m = cell;
        // The measuring pass is timed along with the drawing, as a cell painter would measure
        // before drawing.
        DrawTextA(dc, "12.5\n%O2\nok", -1, &m, DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT);
        SetBkMode(dc, TRANSPARENT);
        for (const char* line : {"12.5", "%O2", "ok"}) {
          RECT lr = cell;
          DrawTextA(dc, line, -1, &lr, DT_WORDBREAK | DT_EXPANDTABS);
          // Each of the three lines is drawn one line height below the last inside the cell.
          cell.top += lineHeight;
        }
      }
    // FlushDC runs inside paint, so its cost falls within the timed run.
    win32::FlushDC(dc);
  };
  // The first run is left out of the timing.
  paint();  // font caches warm up
  QElapsedTimer timer;
  timer.start();
  paint();
  const qint64 ms = timer.elapsed();
  RecordProperty("grid_ms", static_cast<int>(ms));
  std::printf("40x40 grid of 3-line cells: %lld ms\n", static_cast<long long>(ms));
  // The limit is 100 ms, looser than the 16 ms frame named above, to allow for slow machines while
  // still catching work that scales badly.
  EXPECT_LT(ms, 100) << "far beyond the frame budget: something scales badly";
  DeleteObject(cellBrush);
}

// ---- Objects and DCs ----

TEST(GdiObjects, SelectionReturnsPreviousAndDeletionWaitsForRelease) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), DWORD(OBJ_BRUSH));
  HBRUSH b1 = CreateSolidBrush(kRed), b2 = CreateSolidBrush(kBlue);
  // A fresh memory DC holds the stock white brush, which SelectObject returns as the previous
  // selection.
  EXPECT_EQ(SelectObject(dc, b1), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, b2), b1);
  EXPECT_TRUE(DeleteObject(b2)) << "deleting a selected object is deferred";
  EXPECT_EQ(GetObjectType(b2), DWORD(OBJ_BRUSH)) << "still alive while selected";
  SelectObject(dc, b1);
  // GetObjectType gives 0 once the handle no longer names an object.
  EXPECT_EQ(GetObjectType(b2), 0u) << "freed when released";
  EXPECT_EQ(SelectObject(dc, b2), nullptr) << "a freed handle is refused";
  // Deleting a stock object reports success but leaves it usable.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects survive";
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(b1);
  DeleteDC(dc);
}

TEST(GdiObjects, BitmapLivesInOneDcAndDefaultSurface) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(a, 30, 20);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmHeight, 20);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(GetPixel(a, 0, 0), kWhite) << "default 1x1 surface";
  // The default surface is 1 x 1, so (1,0) lies outside it and reads as CLR_INVALID.
  EXPECT_EQ(GetPixel(a, 1, 0), CLR_INVALID);
  HGDIOBJ def = SelectObject(a, bmp);
  EXPECT_NE(def, nullptr);
  EXPECT_EQ(GetPixel(a, 29, 19), kBlack) << "a new bitmap is black";
  // A bitmap can be selected into one DC at a time; b gets it only after a lets it go.
  EXPECT_EQ(SelectObject(b, bmp), nullptr) << "already selected elsewhere";
  SelectObject(a, def);
  EXPECT_NE(SelectObject(b, bmp), nullptr);
  DeleteDC(b);
  EXPECT_EQ(GetObjectType(bmp), DWORD(OBJ_BITMAP)) << "deleting a DC frees not its bitmap";
  DeleteObject(bmp);
  DeleteDC(a);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  // The screen DC reports 96 dots per inch vertically.
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(GdiObjects, ImageDcDrawsIntoBorrowedImageWithOriginAndClip) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  HDC dc = win32::CreateImageDC(&img);
  // The clip is in image pixels and is not moved by the origin: the fill lands on pixels 5 to 24
  // and the clip keeps 0 to 9, leaving black only from 5 to 9.
  SetViewportOrgEx(dc, 5, 5, nullptr);
  QRect clip(0, 0, 10, 10);
  win32::SetDCClip(dc, &clip);
  RECT r{0, 0, 20, 20};
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  win32::FlushDC(dc);
  EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(img.pixel(9, 9) & 0xFFFFFF, 0u);
  EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  HBITMAP refused = CreateCompatibleBitmap(dc, 2, 2);
  EXPECT_EQ(SelectObject(dc, refused), nullptr) << "a window DC takes no bitmap";
  // A refused selection leaves the bitmap with the caller, who must delete it.
  DeleteObject(refused);  // still the caller's
  DeleteDC(dc);
  // System colour brushes (COLOR_xxx + 1).
  HDC m = CreateCompatibleDC(nullptr);
  RECT one{0, 0, 1, 1};
  // COLOR_BTNFACE + 1 passed as a brush handle paints with that system colour.
  FillRect(m, &one, (HBRUSH)(COLOR_BTNFACE + 1));
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(212, 208, 200));
  DeleteDC(m);
}

// ---- Rectangles ----

TEST(GdiRects, Arithmetic) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  const RECT inter{5, 5, 10, 10};
  EXPECT_TRUE(EqualRect(&out, &inter));
  const RECT apart{20, 20, 30, 30};
  // Rectangles that do not meet give false and set the result to an empty rectangle.
  EXPECT_FALSE(IntersectRect(&out, &a, &apart));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  const RECT uni{0, 0, 15, 15};
  EXPECT_TRUE(EqualRect(&out, &uni));
  RECT c = a;
  // Shrinking 4 from each side turns 0..10 into 4..6.
  InflateRect(&c, -4, -4);
  const RECT shrunk{4, 4, 6, 6};
  EXPECT_TRUE(EqualRect(&c, &shrunk));
  // Shrinking a width of 2 by 2 on each side gives left 6 and right 4: an empty rectangle.
  InflateRect(&c, -2, 0);
  EXPECT_TRUE(IsRectEmpty(&c));
  OffsetRect(&a, 3, -2);
  const RECT moved{3, -2, 13, 8};
  EXPECT_TRUE(EqualRect(&a, &moved));
  struct PtCase { int x, y; BOOL in; };
  const RECT box{0, 0, 4, 3};
  // Points on the right or bottom edge lie outside, like pixels under the drawing rules above.
  for (PtCase p : {PtCase{0, 0, TRUE}, PtCase{3, 2, TRUE}, PtCase{4, 0, FALSE}, PtCase{0, 3, FALSE},
                   PtCase{-1, 1, FALSE}})
    EXPECT_EQ(PtInRect(&box, POINT{p.x, p.y}), p.in) << p.x << "," << p.y;
}

TEST(GdiRects, SubtractLeavesTheStrip) {
  struct Case {
    RECT a, b, expect;
  };
  const Case cases[] = {
      {{0, 0, 120, 60}, {0, 0, 80, 60}, {80, 0, 120, 60}},  // strip on the right
      {{0, 0, 80, 90}, {0, 0, 80, 60}, {0, 60, 80, 90}},    // strip at the bottom
      {{0, 0, 80, 60}, {0, 0, 80, 60}, {0, 0, 0, 0}},       // nothing left
      {{0, 0, 80, 60}, {10, 10, 20, 20}, {0, 0, 80, 60}},   // a hole: unchanged
  };
  for (const Case& c : cases) {
    RECT out;
    SubtractRect(&out, &c.a, &c.b);
    EXPECT_TRUE(EqualRect(&out, &c.expect)) << out.left << "," << out.top << "," << out.right << ","
                                            << out.bottom;
  }
}

}  // namespace
