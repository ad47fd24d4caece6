// Panels, timers and pictures: bevels by pixels, timer ticks from the message loop and
// from a modal loop, JPEG pictures decoded from files and from a form description, and
// damaged JPEG data refused with an exception.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ExtCtrls.hpp"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "TypInfo.hpp"
#include "scripted.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

namespace sc = win32::scripted;

// A w x h JPEG: left half red, right half blue (as bytes of a .jpg file).
std::string MakeJpeg(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the size, component count and colour space must
  // already be set when it runs.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // One RGB row serves for every scanline. Columns below w / 2 are red and the rest blue, so for w
  // = 32 columns 0-15 are red and 16-31 blue, and for w = 9 only 0-3 are red.
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    bool left = x < w / 2;
    row[static_cast<size_t>(x) * 3 + 0] = left ? 255 : 0;
    row[static_cast<size_t>(x) * 3 + 1] = 0;
    row[static_cast<size_t>(x) * 3 + 2] = left ? 0 : 255;
  }
  // next_scanline grows by one per jpeg_write_scanlines call, so the loop writes exactly
  // image_height copies of the row.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buf), size);
  jpeg_destroy_compress(&c);
  free(buf);
  return out;
}

// Channels of a colour within a tolerance (JPEG is lossy).
bool Near(COLORREF c, int r, int g, int b, int tol = 40) {
  // Each channel is compared on its own. The default 40 absorbs the colour shift of quality-95
  // compression, and a tolerance of 0 demands an exact match.
  return std::abs(GetRValue(c) - r) <= tol && std::abs(GetGValue(c) - g) <= tol && std::abs(GetBValue(c) - b) <= tol;
}

COLORREF Pixel(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas->GetPixel(x, y)); }

TEST(JpegImage, DecodesAPictureMadeByLibjpeg) {
  TJPEGImage j;
  j.LoadFromData(MakeJpeg(32, 16));
  ASSERT_EQ(j.GetWidth(), 32);
  ASSERT_EQ(j.GetHeight(), 16);
  // Pixels 4 and 28 of row 8 lie well inside the red half (0-15) and the blue half (16-31), away
  // from the middle where compression blurs the two colours.
  EXPECT_TRUE(Near(Pixel(j.GetBitmap(), 4, 8), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(j.GetBitmap(), 28, 8), 0, 0, 255));
}

TEST(JpegImage, DamagedDataIsRefusedAndThePictureKept) {
  const std::string good = MakeJpeg(32, 16);
  // A marker in the middle of the scan data: the scan ends early.
  size_t scan = good.find("\xFF\xDA", 2);
  ASSERT_NE(scan, std::string::npos);
  // Searching from offset 2 skips the two bytes at the front of the file. mid then lies halfway
  // between that marker and the end of the file, inside the compressed picture data.
  size_t mid = scan + (good.size() - scan) / 2;
  std::string corrupt = good.substr(0, mid) + "\xFF\xD0" + good.substr(mid);
  // Height 0 in the frame header.
  std::string badHeader = good;
  // Following the JPEG frame header layout, the marker is followed by a two-byte length and a
  // one-byte precision, so offsets 5 and 6 hold the big-endian height.
  size_t sof = good.find("\xFF\xC0", 2);
  ASSERT_NE(sof, std::string::npos);
  badHeader[sof + 5] = 0;
  badHeader[sof + 6] = 0;
  struct Case {
    const char* what;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not a JPEG", "GIF89a......................"},
      {"only the start marker", good.substr(0, 2)},
      {"cut in the header", good.substr(0, 20)},
      {"cut in the middle of the picture", good.substr(0, good.size() / 2)},
      {"cut before the end marker", good.substr(0, good.size() - 2)},
      {"corrupt scan data", corrupt},
      {"zero height", badHeader},
  };
  // Each case starts from a good 8 x 8 picture. After the refused load, a width of 8 shows that
  // the earlier picture was kept rather than cleared.
  for (const Case& c : cases) {
    TJPEGImage j;
    j.LoadFromData(MakeJpeg(8, 8));
    EXPECT_THROW(j.LoadFromData(c.data), EInvalidGraphic) << c.what;
    EXPECT_EQ(j.GetWidth(), 8) << c.what;  // unchanged
    // The data is loaded a second time only to inspect the exception's message. If nothing is
    // thrown here, EXPECT_THROW above has already failed.
    try {
      j.LoadFromData(c.data);
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message.IsEmpty()) << c.what;
    }
  }
}

TEST(JpegImage, PictureLoadsAFileAndRefusesAMissingOne) {
  std::string path = ::testing::TempDir() + "picture.jpg";
  {
    // The stream lives in its own block, so the file is closed and its bytes written before
    // LoadFromFile opens it.
    std::ofstream out(path, std::ios::binary);
    std::string data = MakeJpeg(10, 6);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  TPicture p;
  int changes = 0;
  // Counts OnChange notifications. One successful load must raise exactly one, and the failed load
  // below is checked only for its exception and the unchanged width.
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(path.c_str());
  EXPECT_EQ(p.GetWidth(), 10);
  EXPECT_EQ(p.GetHeight(), 6);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(p.LoadFromFile((path + ".missing").c_str()), EInvalidGraphic);
  EXPECT_EQ(p.GetWidth(), 10);
  std::remove(path.c_str());
}

// A form with an image whose picture is stored in the description.
class TPictureForm : public TForm {
  CLASS_INFO(TPictureForm, TForm)

 public:
  explicit TPictureForm(TComponent* AOwner) : TForm(AOwner) {}
  // Published as a field, so reading the description stores the created TImage here. It stays null
  // when the read fails.
  TImage* Image1 = nullptr;
};
PUBLISHED(TPictureForm) { published.Field("Image1", &TPictureForm::Image1); }

// Writes each byte as two upper-case hex digits, high nibble first, and starts a new indented line
// before every 32 bytes. The text therefore begins with a line break, and 40 bytes give one line
// of 64 digits and one of 16.
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) out += "\n      ";
    out += d[static_cast<unsigned char>(bytes[i]) >> 4];
    out += d[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return out;
}

TEST(Image, PictureDataInADescriptionDrawsAndWritesBack) {
  TPicture source;
  TJPEGImage j;
  j.LoadFromData(MakeJpeg(20, 10));
  // The picture's GetData bytes become the Picture.Data block of the description, so the image
  // read back must hold the same bytes.
  source.SetGraphic(&j);
  std::string text = "object PictureForm: TPictureForm\n  object Image1: TImage\n    Left = 0\n    Top = 0\n"
                     "    Width = 40\n    Height = 20\n    Center = True\n    Picture.Data = {" +
                     Hex(source.GetData()) + "}\n  end\nend\n";
  TPictureForm f(nullptr);
  ReadForm(&f, AnsiString(text));
  ASSERT_NE(f.Image1, nullptr);
  EXPECT_EQ(f.Image1->Picture->GetWidth(), 20);
  EXPECT_EQ(f.Image1->Picture->GetData(), source.GetData());
  EXPECT_NE(WriteForm(&f).str().find("Picture.Data"), std::string::npos);

  struct Case {
    const char* what;
    bool stretch, center, proportional;
    TRect expect;
  };
  // The picture is 20 x 10 inside a 40 x 20 image. Centred, it starts at ((40 - 20) / 2, (20 - 10)
  // / 2) = (10, 5). Stretched, it fills the image, and keeping its 2:1 shape also fills it because
  // the image has the same shape.
  const Case cases[] = {
      {"as it is", false, false, false, TRect(0, 0, 20, 10)},
      {"centred", false, true, false, TRect(10, 5, 30, 15)},
      {"stretched", true, false, false, TRect(0, 0, 40, 20)},
      {"stretched keeping its shape", true, false, true, TRect(0, 0, 40, 20)},
  };
  for (const Case& c : cases) {
    f.Image1->SetStretch(c.stretch);
    f.Image1->SetCenter(c.center);
    f.Image1->SetProportional(c.proportional);
    EXPECT_EQ(f.Image1->DestRect(), c.expect) << c.what;
  }
  // Drawn centred: red left, blue right, the parent's colour around it.
  f.Image1->SetStretch(false);
  f.Image1->SetCenter(true);
  f.SetColor(clWhite);
  TBitmap bmp;
  PaintControlToBitmap(f.Image1, &bmp);
  // Centred, the picture covers x 10-29: red over 10-19 and blue over 20-29. Pixel (2, 2) lies
  // outside the picture, so it must be exactly white (tolerance 0).
  EXPECT_TRUE(Near(Pixel(&bmp, 12, 10), 255, 0, 0));
  EXPECT_TRUE(Near(Pixel(&bmp, 27, 10), 0, 0, 255));
  EXPECT_TRUE(Near(Pixel(&bmp, 2, 2), 255, 255, 255, 0));
}

TEST(Image, BadPictureDataInADescriptionFailsTheRead) {
  TPicture p;
  TJPEGImage j;
  j.LoadFromData(MakeJpeg(8, 8));
  p.SetGraphic(&j);
  std::string data = p.GetData();
  // One case cuts the stored data in half. The other keeps the data after offset 11 behind a
  // different leading part. Both must make the whole read fail.
  const std::string cases[] = {data.substr(0, data.size() / 2), "\x05TJunk" + data.substr(11)};
  for (const std::string& bad : cases) {
    TPictureForm f(nullptr);
    std::string text = "object PictureForm: TPictureForm\n  object Image1: TImage\n    Picture.Data = {" + Hex(bad) +
                       "}\n  end\nend\n";
    EXPECT_THROW(ReadForm(&f, AnsiString(text)), Exception);
    // The field stays null: a failed read leaves no image bound to the form.
    EXPECT_EQ(f.Image1, nullptr);
  }
}

// ---- Panels ------------------------------------------------------------------------------------
TEST(Panel, BevelsAndBordersByPixels) {
  // Expected colours go through ColorToRGB so they compare with the painted pixels as plain RGB
  // values.
  const COLORREF face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  struct Case {
    const char* what;
    TBevelCut outer, inner;
    int bevelWidth, borderWidth;
    COLORREF topLeft, bottomRight, inset2;  // pixels (0,0), (w-1,h-1), (2,2)
    int inset;  // of an aligned child
  };
  // The inset of a client-aligned child is the sum of the bevel and border widths in use: 1 for
  // one bevel, 0 for none, 2 for two bevels, 3 for a 3-pixel bevel, and 1 + 1 + 1 = 3 for outer
  // bevel, border and inner bevel. Pixel (2, 2) falls in the wide light bevel, or in the lowered
  // inner bevel's dark edge.
  const Case cases[] = {
      {"raised", bvRaised, bvNone, 1, 0, light, dark, face, 1},
      {"lowered", bvLowered, bvNone, 1, 0, dark, light, face, 1},
      {"none", bvNone, bvNone, 1, 0, face, face, face, 0},
      {"raised inner, lowered outer", bvLowered, bvRaised, 1, 0, dark, light, face, 2},
      {"wide raised", bvRaised, bvNone, 3, 0, light, dark, light, 3},
      {"border inside the bevel", bvRaised, bvLowered, 1, 1, light, dark, dark, 3},
  };
  for (const Case& c : cases) {
    TPanel p(nullptr);
    p.SetBounds(0, 0, 40, 30);
    p.SetBevelOuter(c.outer);
    p.SetBevelInner(c.inner);
    p.SetBevelWidth(c.bevelWidth);
    p.SetBorderWidth(c.borderWidth);
    p.SetCaption("");
    TBitmap bmp;
    PaintControlToBitmap(&p, &bmp);
    ASSERT_EQ(bmp.GetWidth(), 40);
    EXPECT_EQ(Pixel(&bmp, 0, 0), c.topLeft) << c.what;
    EXPECT_EQ(Pixel(&bmp, 39, 29), c.bottomRight) << c.what;
    EXPECT_EQ(Pixel(&bmp, 2, 2), c.inset2) << c.what;
    // The centre (20, 15) is past every bevel and border, so it shows the panel's face colour.
    EXPECT_EQ(Pixel(&bmp, 20, 15), face) << c.what;
    // A new child is made per case with p as owner and parent. Aligning it to the client makes the
    // panel place it inside its bevels and border.
    auto* child = new TPanel(&p);
    child->SetParent(&p);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), TRect(c.inset, c.inset, 40 - c.inset, 30 - c.inset)) << c.what;
  }
}

TEST(Panel, CaptionIsCentredAndChildrenFillTheInside) {
  TPanel p(nullptr);
  p.SetBounds(0, 0, 120, 40);
  p.SetColor(clWhite);
  p.SetCaption("Searching");
  TBitmap bmp;
  PaintControlToBitmap(&p, &bmp);
  // Text pixels (not white) appear around the middle, none near the left and right ends.
  auto inkBetween = [&](int x0, int x1) {
    for (int y = 2; y < 38; ++y)
      for (int x = x0; x < x1; ++x)
        if (Pixel(&bmp, x, y) != ColorToRGB(clWhite)) return true;
    return false;
  };
  // In a 120-wide panel the centred caption falls within columns 40-80, while columns 2-14 and
  // 105-117 stay blank.
  EXPECT_TRUE(inkBetween(40, 80));
  EXPECT_FALSE(inkBetween(2, 15));
  EXPECT_FALSE(inkBetween(105, 118));

  p.SetBevelInner(bvRaised);
  p.SetBorderWidth(2);
  auto* child = new TPanel(&p);
  child->SetParent(&p);
  child->SetAlign(alClient);
  // Outer bevel 1, border 2 and inner bevel 1 give an inset of 4: (4, 4, 120 - 4, 40 - 4).
  EXPECT_EQ(child->BoundsRect(), TRect(4, 4, 116, 36));
}

// ---- Timers ------------------------------------------------------------------------------------
// Processes messages until done() or the time runs out.
bool PumpUntil(const std::function<bool()>& done, int ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) Application->ProcessMessages();
  // done() is asked again after the loop, so the result reports the condition and not merely that
  // the 2000 ms default ran out.
  return done();
}

TEST(Timer, TicksFromProcessMessagesOnlyWhenEnabled) {
  TTimer t(nullptr);
  int ticks = 0;
  // A new timer defaults to a 1000 ms interval and is enabled.
  EXPECT_EQ(t.GetInterval(), 1000u);
  EXPECT_TRUE(t.GetEnabled());
  t.SetInterval(10);
  // Running is false while there is no OnTimer handler, even though the timer is enabled with a
  // nonzero interval.
  EXPECT_FALSE(t.Running());  // no handler yet
  t.SetOnTimer([&](TObject* s) {
    EXPECT_EQ(s, &t);
    ++ticks;
  });
  EXPECT_TRUE(t.Running());
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
  t.SetEnabled(false);
  // After disabling, 60 ms of message processing, six 10 ms intervals, must add no tick.
  int at = ticks;
  QElapsedTimer w;
  w.start();
  while (w.elapsed() < 60) Application->ProcessMessages();
  EXPECT_EQ(ticks, at);
  t.SetEnabled(true);
  // An interval of 0 stops the timer even while it is enabled and has a handler.
  t.SetInterval(0);
  EXPECT_FALSE(t.Running());
}

TEST(Timer, KeepsTickingInAModalLoop) {
  std::vector<std::string> failures;
  // Collects the scripted session's unexpected-event messages, so the test can require none at the
  // end.
  sc::SetUnexpectedHandler([&](const std::string& m) { failures.push_back(m); });
  TTimer t(nullptr);
  t.SetInterval(5);
  int ticks = 0;
  t.SetOnTimer([&](TObject*) { ++ticks; });
  TForm dlg(nullptr);
  dlg.SetBounds(0, 0, 100, 80);
  {
    sc::Session s;
    // The scripted form callback runs while ShowModal is up. It pumps messages inside the modal
    // loop until three ticks have arrived, then ends the dialog with mrOk.
    sc::Push(sc::Form([&](void*) {
      EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
      dlg.SetModalResult(mrOk);
    }));
    EXPECT_EQ(dlg.ShowModal(), mrOk);
  }
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(failures.empty());
  // The handler captures the local vector by reference, so it is cleared before the test returns.
  sc::SetUnexpectedHandler(nullptr);
}

TEST(Timer, ADescribedTimerStartsAfterLoading) {
  class THolder : public TComponent {
   public:
    using TComponent::TComponent;
  };
  TForm f(nullptr);
  // Only Enabled is in the description. Interval keeps its 1000 ms default and is therefore left
  // out when the form is written.
  ReadForm(&f, "object F: TForm\n  object logTimer: TTimer\n    Enabled = False\n  end\nend\n");
  auto* t = dynamic_cast<TTimer*>(f.FindComponent("logTimer"));
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->GetEnabled());
  EXPECT_EQ(t->GetInterval(), 1000u);
  EXPECT_EQ(WriteForm(&f).str().find("Interval"), std::string::npos);
}

}  // namespace
