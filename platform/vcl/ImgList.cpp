// Image lists. The pictures are kept as 32-bit images with an alpha channel; drawing puts
// their pixels onto the canvas's DC one by one (a picture is small), blending the partly
// transparent ones with what is there, so a list draws the same on screen and in tests.
#include "ImgList.hpp"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "ImgListQt.h"
#include "TypInfo.hpp"
#include "gdi_qt.h"

// Holds one QImage per picture, in the order of their indexes; Count() is its size.
struct TCustomImageList::Store {
  std::vector<QImage> pictures;  // Format_ARGB32, Width x Height each
};

// Gives this file's helper in the vclqt namespace read access to the private store through the
// friend declaration, without making the store public.
struct TImageListAccess {
  static const std::vector<QImage>& Pictures(const TCustomImageList* l) { return l->FStore->pictures; }
};

namespace vclqt {
// Returns a copy of picture Index, or a null QImage for a null list or an index outside
// 0..Count()-1.
QImage ImageListPicture(const TCustomImageList* List, int Index) {
  if (!List || Index < 0 || Index >= List->Count()) return QImage();
  return TImageListAccess::Pictures(List)[static_cast<size_t>(Index)];
}
}  // namespace vclqt

namespace {
// A bitmap's pixels (32-bit, opaque), or a null image for an empty bitmap.
QImage PixelsOf(TBitmap* b) {
  // A null bitmap, or one with no handle, gives a null image; Add and AddMasked return -1 for it.
  if (!b || !b->Handle()) return QImage();
  QImage* img = win32::BitmapImage(b->Handle());
  return img ? img->convertToFormat(QImage::Format_ARGB32) : QImage();
}
}  // namespace

PUBLISHED(TCustomImageList) {
  published.Int("Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight, 16)
      .Int("Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth, 16)
      .Binary("Bitmap", &TCustomImageList::GetImageData, &TCustomImageList::SetImageData)
      .Event("OnChange", &TCustomImageList::OnChange);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner), FStore(new Store) {}

TCustomImageList::~TCustomImageList() = default;

// Widths below 1 become 1. A real change empties the list, because the stored pictures no longer
// have the new size, and then notifies the views.
void TCustomImageList::SetWidth(int Value) {
  Value = std::max(1, Value);
  if (Value == FWidth) return;
  FWidth = Value;
  FStore->pictures.clear();
  Change();
}

void TCustomImageList::SetHeight(int Value) {
  Value = std::max(1, Value);
  if (Value == FHeight) return;
  FHeight = Value;
  FStore->pictures.clear();
  Change();
}

int TCustomImageList::Count() const { return static_cast<int>(FStore->pictures.size()); }

// Cuts the image into pieces FWidth pixels wide. Example: Width 16 and a 40-pixel strip give
// pieces at x 0 and 16; the next would end at 48, past 40, so the last 8 pixels are dropped.
// Change runs once, only when at least one piece was added.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  QImage src = PixelsOf(Image);
  if (src.isNull()) return -1;
  QImage mask = PixelsOf(Mask);
  if (!mask.isNull()) {
    // White mask pixels are transparent, black ones opaque, as a monochrome mask reads.
    for (int y = 0; y < std::min(src.height(), mask.height()); ++y)
      for (int x = 0; x < std::min(src.width(), mask.width()); ++x)
        if (qGray(mask.pixel(x, y)) >= 128) src.setPixel(x, y, src.pixel(x, y) & 0x00FFFFFFu);
  }
  int first = -1;
  // The condition x + FWidth <= width keeps only whole pieces. Each piece starts fully
  // transparent, so a source shorter than FHeight leaves its lower rows clear.
  for (int x = 0; x + FWidth <= src.width(); x += FWidth) {
    QImage piece(FWidth, FHeight, QImage::Format_ARGB32);
    piece.fill(Qt::transparent);
    QPainter p(&piece);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // CompositionMode_Source copies the source pixels, alpha included, instead of blending them
    // onto the transparent piece, so masked-out pixels stay transparent.
    p.drawImage(0, 0, src, x, 0, FWidth, std::min(FHeight, src.height()));
    p.end();
    FStore->pictures.push_back(piece);
    if (first < 0) first = Count() - 1;
  }
  if (first >= 0) Change();
  return first;
}

// Builds a mask bitmap the size of the image: white where a pixel's RGB equals the key colour,
// black elsewhere. Add then reads the image again and applies that mask.
int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  QImage src = PixelsOf(Image);
  if (src.isNull()) return -1;
  // With clDefault the key is the bottom-left pixel (x 0, last row). The comparison below ignores
  // alpha on both sides.
  QRgb key = MaskColor == clDefault ? src.pixel(0, src.height() - 1)
                                    : win32::ColorrefToRgb(ColorToRGB(MaskColor));
  auto mask = std::make_unique<TBitmap>();
  mask->SetSize(src.width(), src.height());
  QImage* m = win32::BitmapImage(mask->Handle());
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      m->setPixel(x, y, (src.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu) ? 0xFFFFFFFFu : 0xFF000000u);
  return Add(Image, mask.get());
}

// Erasing shifts every later picture down one index, so the items that show them change their
// pictures.
void TCustomImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FStore->pictures.erase(FStore->pictures.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  if (FStore->pictures.empty()) return;
  FStore->pictures.clear();
  Change();
}

// Writes pixel by pixel through GetPixel and SetPixel on the canvas DC. Fully transparent pixels
// are skipped. A partly transparent one is blended as (src*a + dst*(255-a))/255; for example a =
// 128, src 255, dst 0 gives 128.
void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  HDC dc = Canvas->Handle;
  if (!dc) return;
  const QImage& pic = FStore->pictures[static_cast<size_t>(Index)];
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) {
      QRgb s = pic.pixel(x, y);
      int a = qAlpha(s);
      if (a == 0) continue;
      // The grey is 128 + gray/2, so disabled pictures land in 128..255; black becomes 128 and
      // white 255.
      if (!Enabled) {
        int g = 128 + qGray(s) / 2;
        s = qRgba(g, g, g, a);
      }
      COLORREF out = win32::RgbToColorref(s);
      if (a < 255) {
        QRgb d = win32::ColorrefToRgb(GetPixel(dc, X + x, Y + y));
        auto mix = [a](int sc, int dc2) { return (sc * a + dc2 * (255 - a)) / 255; };
        out = RGB(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
      }
      SetPixel(dc, X + x, Y + y, out);
    }
}

// The clBtnFace fill shows through wherever Draw skips or blends transparent pixels.
bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return false;
  Image->SetSize(FWidth, FHeight);
  Image->Canvas->Brush->Color = clBtnFace;
  Image->Canvas->Brush->Style = bsSolid;
  Image->Canvas->FillRect(TRect(0, 0, FWidth, FHeight));
  Draw(Image->Canvas, 0, 0, Index);
  return true;
}

// Returns the stored ARGB value directly. Any coordinate outside the picture's size returns 0, the
// same as a fully transparent black pixel.
uint32_t TCustomImageList::PixelAt(int Index, int X, int Y) const {
  if (Index < 0 || Index >= Count() || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FStore->pictures[static_cast<size_t>(Index)].pixel(X, Y);
}

// Packs picture i at x = i*Width into a single strip, which is then written as PNG bytes into an
// in-memory buffer.
std::string TCustomImageList::GetImageData() const {
  if (FStore->pictures.empty()) return std::string();
  QImage strip(FWidth * Count(), FHeight, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (int i = 0; i < Count(); ++i) p.drawImage(i * FWidth, 0, FStore->pictures[static_cast<size_t>(i)]);
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  strip.save(&buf, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Both format and size are checked before the pictures are touched, so a throw leaves the list as
// it was. A 48 x 16 strip with Width 16 becomes three pictures.
void TCustomImageList::SetImageData(const std::string& Data) {
  if (Data.empty()) {
    Clear();
    return;
  }
  QImage strip;
  if (!strip.loadFromData(reinterpret_cast<const uchar*>(Data.data()), static_cast<int>(Data.size()), "PNG"))
    throw EReadError("The image list's pictures are not a PNG picture");
  if (strip.height() != FHeight || strip.width() % FWidth != 0)
    throw EReadError("The image list's pictures do not fit its size of " + IntToStr(FWidth) + " x " +
                     IntToStr(FHeight));
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> pictures;
  for (int x = 0; x < strip.width(); x += FWidth) pictures.push_back(strip.copy(x, 0, FWidth, FHeight));
  FStore->pictures = std::move(pictures);
  Change();
}

// Removing first keeps at most one link per key, so adding the same key again replaces the old
// callback.
void TCustomImageList::AddChangeLink(const void* Key, std::function<void()> OnChangeFn) {
  RemoveChangeLink(Key);
  FLinks.emplace_back(Key, std::move(OnChangeFn));
}

void TCustomImageList::RemoveChangeLink(const void* Key) {
  FLinks.erase(std::remove_if(FLinks.begin(), FLinks.end(), [Key](const auto& l) { return l.first == Key; }),
               FLinks.end());
}

// The links are called before OnChange, each in the order it was added.
void TCustomImageList::Change() {
  auto links = FLinks;  // a link may unregister itself
  for (auto& l : links)
    if (l.second) l.second();
  if (OnChange) OnChange(this);
}

PUBLISHED(TImageList) {}

TImageList::TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}

void RegisterImgListClasses() { RegisterClasses({TImageList::StaticClass()}); }

namespace {
// Runs RegisterImgListClasses during static initialisation of this file.
const bool registered = (RegisterImgListClasses(), true);
}
