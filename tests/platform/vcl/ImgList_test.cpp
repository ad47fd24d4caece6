// Image lists: cutting strips into pictures, masks, drawing with transparency, and the
// stored form of the pictures.
#include "ImgList.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "Graphics.hpp"

namespace {

// A strip of Count pictures of 16 x 16: picture i is filled with Colors[i], and its
// top-left 4 x 4 corner is fuchsia (the key colour of the masked tests).
std::unique_ptr<TBitmap> Strip(std::initializer_list<TColor> Colors) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(16 * static_cast<int>(Colors.size()), 16);
  int x = 0;
  for (TColor c : Colors) {
    b->Canvas->Brush->Color = c;
    b->Canvas->FillRect(TRect(x, 0, x + 16, 16));
    b->Canvas->Brush->Color = clFuchsia;
    b->Canvas->FillRect(TRect(x, 0, x + 4, 4));
    x += 16;
  }
  return b;
}

uint32_t Argb(TColor c) {
  COLORREF r = ColorToRGB(c);
  return 0xFF000000u | (GetRValue(r) << 16) | (GetGValue(r) << 8) | GetBValue(r);
}

TEST(ImageList, StripIsCutIntoPicturesOfTheListsWidth) {
  TImageList il(nullptr);
  auto strip = Strip({clRed, clLime, clBlue});
  EXPECT_EQ(il.Add(strip.get(), nullptr), 0);
  EXPECT_EQ(il.Add(strip.get(), nullptr), 3);  // the index of the first picture added
  ASSERT_EQ(il.Count(), 6);
  EXPECT_EQ(il.PixelAt(1, 8, 8), Argb(clLime));
  EXPECT_EQ(il.PixelAt(5, 8, 8), Argb(clBlue));
  EXPECT_EQ(il.PixelAt(6, 8, 8), 0u) << "out of range";

  // A piece narrower than the list's width is left out.
  TBitmap narrow;
  narrow.SetSize(10, 16);
  EXPECT_EQ(il.Add(&narrow, nullptr), -1);
  EXPECT_EQ(il.Count(), 6);
}

TEST(ImageList, MasksMakePixelsTransparent) {
  struct Case {
    const char* name;
    bool byColour;
  };
  for (Case c : {Case{"mask bitmap", false}, Case{"mask colour", true}}) {
    TImageList il(nullptr);
    auto strip = Strip({clRed});
    if (c.byColour) {
      il.AddMasked(strip.get(), clFuchsia);
    } else {
      TBitmap mask;
      mask.SetSize(16, 16);
      mask.Canvas->Brush->Color = clBlack;
      mask.Canvas->FillRect(TRect(0, 0, 16, 16));
      mask.Canvas->Brush->Color = clWhite;
      mask.Canvas->FillRect(TRect(0, 0, 4, 4));
      il.Add(strip.get(), &mask);
    }
    ASSERT_EQ(il.Count(), 1) << c.name;
    EXPECT_EQ(il.PixelAt(0, 1, 1) >> 24, 0u) << c.name;
    EXPECT_EQ(il.PixelAt(0, 8, 8), Argb(clRed)) << c.name;

    // Drawing leaves the canvas alone where the picture is transparent.
    TBitmap target;
    target.SetSize(20, 20);
    target.Canvas->Brush->Color = clYellow;
    target.Canvas->FillRect(TRect(0, 0, 20, 20));
    il.Draw(target.Canvas, 2, 2, 0);
    EXPECT_EQ(target.Canvas->GetPixel(3, 3), clYellow) << c.name;
    EXPECT_EQ(target.Canvas->GetPixel(10, 10), clRed) << c.name;
    EXPECT_EQ(target.Canvas->GetPixel(19, 19), clYellow) << c.name;
    il.Draw(target.Canvas, 0, 0, 7);  // out of range: nothing
    EXPECT_EQ(target.Canvas->GetPixel(0, 0), clYellow) << c.name;
  }
}

TEST(ImageList, StoredPicturesRoundTripAndBadDataIsRefused) {
  TImageList il(nullptr);
  auto strip = Strip({clRed, clBlue});
  il.AddMasked(strip.get(), clFuchsia);
  std::string data = il.GetImageData();
  ASSERT_FALSE(data.empty());

  TImageList copy(nullptr);
  int changes = 0;
  copy.AddChangeLink(&changes, [&] { ++changes; });
  copy.SetImageData(data);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(copy.Count(), 2);
  for (int i = 0; i < 2; ++i)
    for (int p : {1, 8})
      EXPECT_EQ(copy.PixelAt(i, p, p), il.PixelAt(i, p, p)) << i << " at " << p;

  // Not a picture, or a picture of another height: refused, the pictures stay.
  EXPECT_THROW(copy.SetImageData("not a picture"), EReadError);
  TImageList tall(nullptr);
  tall.SetHeight(32);
  EXPECT_THROW(tall.SetImageData(data), EReadError);
  EXPECT_EQ(copy.Count(), 2);

  // Changing the size drops the pictures.
  copy.SetWidth(24);
  EXPECT_EQ(copy.Count(), 0);
  copy.RemoveChangeLink(&changes);
}

TEST(ImageList, GetBitmapPutsThePictureOnButtonFace) {
  TImageList il(nullptr);
  auto strip = Strip({clBlue});
  il.AddMasked(strip.get(), clFuchsia);
  TBitmap out;
  EXPECT_FALSE(il.GetBitmap(1, &out));
  ASSERT_TRUE(il.GetBitmap(0, &out));
  EXPECT_EQ(out.GetWidth(), 16);
  EXPECT_EQ(ColorToRGB(out.Canvas->GetPixel(0, 0)), ColorToRGB(clBtnFace));
  EXPECT_EQ(out.Canvas->GetPixel(9, 9), clBlue);
}

}  // namespace
