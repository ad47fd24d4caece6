// Panels, timers and pictures.
//
// JPEG pictures are decoded by libjpeg itself. Its error manager is replaced so that a
// damaged stream never ends the process: errors and warnings alike (a truncated stream
// only makes libjpeg warn and pad the picture with grey) jump back to the decoder, which
// throws EInvalidGraphic and leaves the picture as it was.
#include "ExtCtrls.hpp"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ControlsQt.h"
#include "gdi_qt.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// Name tables are made on first use: a class's property table may be built while another
// unit is still being initialised.
const std::vector<AnsiString>& kBevelNames() {
  // The names follow the order of TBevelCut's values, bvNone through bvSpace, so a new cut needs
  // its name added at the same position.
  static const std::vector<AnsiString> names = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  return names;
}

// ---- JPEG decoding ------------------------------------------------------------------------------
struct JpegError {
  // mgr must stay the first member: libjpeg hands back cinfo->err, which points at mgr, and
  // JpegFail casts that pointer to the whole JpegError to reach jump and message.
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Installed as libjpeg's error_exit, which must not return. It formats libjpeg's pending message
// into err->message, then jumps back to the setjmp in DecodeJpeg.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Installed as emit_message. libjpeg passes a negative level for warnings, such as the padding it
// adds to a truncated stream, and those are turned into failures. Non-negative trace levels are
// ignored, so nothing is printed.
void JpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) JpegFail(cinfo);  // a warning means damaged data: refuse the picture
}

// The largest picture taken (pixels): a corrupt header must not make us allocate gigabytes.
constexpr long long kMaxJpegPixels = 64LL * 1024 * 1024;

// The result is filled through a reference, so the QImage and std::string are destroyed in the
// caller and not in the frame that longjmp leaves.
struct DecodedJpeg {
  QImage image;
  std::string error;  // empty on success
};

// Decodes data into out.image (32-bit RGB). Objects with destructors live in the caller
// (out), never in this frame, since the error path leaves through longjmp.
void DecodeJpeg(const unsigned char* data, size_t size, DecodedJpeg& out) {
  // At least four bytes that open with the JPEG start marker are needed. Anything else is refused
  // before libjpeg is touched, so this early return has nothing to clean up.
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
    out.error = "not a JPEG stream";
    return;
  }
  // cinfo and err are plain C structs without destructors, so a longjmp out of this frame leaves
  // nothing undestroyed.
  jpeg_decompress_struct cinfo;
  JpegError err;
  // jpeg_std_error fills in every default handler first; only error_exit and emit_message are
  // replaced after it.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  // Cleared so the failure branch can tell whether JpegFail or one of the checks below left a
  // text.
  err.message[0] = 0;
  // setjmp returns zero on the first pass. Every later failure, from libjpeg or from the explicit
  // longjmp calls below, returns here with a nonzero value. Any half-made image is then dropped,
  // so on failure out holds only an error text.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out.image = QImage();
    out.error = err.message[0] ? err.message : "corrupt JPEG data";
    return;
  }
  jpeg_create_decompress(&cinfo);
  // libjpeg reads straight from data without a copy, so the caller's buffer must outlive the whole
  // decode.
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  // With TRUE, a stream that holds only tables and no picture is an error; like every libjpeg
  // error, it ends at the setjmp above.
  jpeg_read_header(&cinfo, TRUE);
  // The output conversion below cannot produce BGRA from these colour spaces. They are refused
  // with a message of their own through the same jump.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    std::snprintf(err.message, sizeof err.message, "CMYK JPEG pictures are not supported");
    longjmp(err.jump, 1);
  }
  // Four bytes per pixel, the fourth 0xFF: the memory layout of a 32-bit RGB image.
  cinfo.out_color_space = JCS_EXT_BGRA;
  // Computes output_width and output_height from the header now, so the size check and the
  // allocation can happen before any pixel is decoded.
  jpeg_calc_output_dimensions(&cinfo);
  // The product is taken in long long so that large header values cannot overflow int.
  // kMaxJpegPixels is 67,108,864, so 8192×8192 is exactly the limit and is accepted, while
  // 8193×8192 is refused.
  if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
      static_cast<long long>(cinfo.output_width) * cinfo.output_height > kMaxJpegPixels) {
    std::snprintf(err.message, sizeof err.message, "JPEG picture of unusable size");
    longjmp(err.jump, 1);
  }
  // A null QImage means the allocation failed; it is checked next so that scanLine is never used
  // on it.
  out.image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_RGB32);
  if (out.image.isNull()) {
    std::snprintf(err.message, sizeof err.message, "out of memory for the JPEG picture");
    longjmp(err.jump, 1);
  }
  // Each jpeg_read_scanlines call decodes one row straight into the image's own scanline, so no
  // row buffer is needed. A truncated stream warns during this loop and so fails through
  // JpegMessage.
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.image.scanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // On this path out.error stays empty, which LoadFromData reads as success.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// Binary mode keeps the bytes unchanged. An empty file gives an empty string, which DecodeJpeg
// then refuses as "not a JPEG stream" because it is shorter than four bytes.
std::string ReadWholeFile(const AnsiString& FileName) {
  std::ifstream in(FileName.c_str(), std::ios::binary);
  if (!in) throw EInvalidGraphic("Cannot open picture file " + FileName);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies a 32-bit image into a bitmap of its size.
void ImageToBitmap(const QImage& image, TBitmap* bmp) {
  // The bitmap is sized first, then filled row by row through each image's own scanLine. width×4
  // bytes is one row of 32-bit pixels, and row padding in either image does not matter.
  bmp->SetSize(image.width(), image.height());
  if (QImage* dst = win32::BitmapImage(bmp->Handle())) {
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(dst->scanLine(y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
  }
}

}  // namespace

// ---- Frame3D ----------------------------------------------------------------------------------
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  // Each ring: top and left edges in TopColor, bottom and right edges in BottomColor;
  // the bottom-left and top-right corner pixels belong to the bottom/right edges.
  Rect.Bottom -= 1;
  // Right and Bottom are exclusive, so they are pulled in by one to reach the last pixel row and
  // column, and put back at the end. Example: (0,0,10,10) with Width 1 draws the ring on x 0..9
  // and y 0..9 and returns (1,1,9,9).
  Rect.Right -= 1;
  // A Width of 0 draws nothing, and Rect comes back unchanged.
  for (int i = 0; i < Width; ++i) {
    Canvas->Pen->Color = TopColor;
    Canvas->Pen->Width = 1;
    Canvas->Pen->Style = psSolid;
    Canvas->MoveTo(Rect.Left, Rect.Bottom);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(Rect.Right, Rect.Top);
    Canvas->Pen->Color = BottomColor;
    Canvas->LineTo(Rect.Right, Rect.Bottom);
    // LineTo leaves out its end point, so aiming at Left-1 makes the bottom edge include the pixel
    // at Left. That is the bottom-left corner, drawn in BottomColor.
    Canvas->LineTo(Rect.Left - 1, Rect.Bottom);
    Rect.Left += 1;
    Rect.Top += 1;
    Rect.Right -= 1;
    Rect.Bottom -= 1;
  }
  Rect.Bottom += 1;
  Rect.Right += 1;
}

// ---- TCustomPanel -----------------------------------------------------------------------------
PUBLISHED(TCustomPanel) {}

// ControlStyle is replaced as a whole, not added to. FParentColor is false, so the panel keeps
// clBtnFace rather than its parent's colour.
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                               csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 41;
  FColor = clBtnFace;
  FParentColor = false;
}

// Setting the same caption returns early with no repaint; a new one is stored by the base class
// and then repainted.
void TCustomPanel::SetText(const AnsiString& Value) {
  if (Value == FText) return;
  TCustomControl::SetText(Value);
  Invalidate();
}

// Each frame setter calls Realign because FrameWidth changes, which moves the area given to
// aligned children, and then calls Invalidate to redraw the frame.
void TCustomPanel::SetBevelInner(TBevelCut Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

// Values below 1 become 1, so setting 0 stores 1 and the early return can then see an unchanged
// width.
void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
  if (Value < 1) Value = 1;
  if (FBevelWidth == Value) return;
  FBevelWidth = Value;
  Realign();
  Invalidate();
}

// Negative values become 0.
void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
  if (Value < 0) Value = 0;
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

// bsSingle adds one pixel to FrameWidth, so a change of style moves aligned children too.
void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Realign();
  Invalidate();
}

// Alignment only places the caption, so a repaint is enough and no Realign is needed.
void TCustomPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

// Adds the same rings that Paint draws. Example: BorderWidth 2, bsSingle, both bevels on and
// BevelWidth 3 give 2+1+3+3 = 9.
int TCustomPanel::FrameWidth() const {
  int w = FBorderWidth;
  if (FBorderStyle == bsSingle) w += 1;
  if (FBevelOuter != bvNone) w += FBevelWidth;
  if (FBevelInner != bvNone) w += FBevelWidth;
  return w;
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
  int f = FrameWidth();
  // The max calls keep the rectangle from turning inside out. A panel 10 wide with a frame of 9
  // gets Left 9 and Right max(9, 1) = 9, an empty width.
  Rect = TRect(Rect.Left + f, Rect.Top + f, std::max(Rect.Left + f, Rect.Right - f), std::max(Rect.Top + f, Rect.Bottom - f));
  TCustomControl::AlignControls(AControl, Rect);
}

// Rings are drawn from the outside in, and each Frame3D call shrinks r. The order is single
// border, outer bevel, border width in the panel colour, then inner bevel, which matches
// FrameWidth. Whatever is left of r is filled and holds the caption.
void TCustomPanel::Paint() {
  TRect r(0, 0, FWidth, FHeight);
  if (FBorderStyle == bsSingle) Frame3D(Canvas, r, clWindowFrame, clWindowFrame, 1);
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    if (cut == bvSpace) {
      // A bvSpace cut takes up its width but is drawn in the panel colour, so it shows as a gap.
      Frame3D(Canvas, r, FColor, FColor, FBevelWidth);
      return;
    }
    TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    Frame3D(Canvas, r, top, bottom, FBevelWidth);
  };
  bevel(FBevelOuter);
  Frame3D(Canvas, r, FColor, FColor, FBorderWidth);
  bevel(FBevelInner);
  Canvas->Brush->Color = FColor;
  Canvas->Brush->Style = bsSolid;
  Canvas->FillRect(r);
  if (FText.IsEmpty()) return;
  // The caption, one line, centred vertically and placed across by Alignment.
  HDC dc = Canvas->Handle;
  SelectObject(dc, Canvas->Font->Handle());
  SetBkMode(dc, TRANSPARENT);
  // A disabled panel draws its caption in clGrayText, whatever its font colour.
  SetTextColor(dc, ColorToRGB(FEnabled ? Font->Color() : clGrayText));
  RECT tr = r;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS |
               (FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT);
  // A length of -1 makes DrawTextA measure the caption up to its terminating nul. tr is the area
  // inside every ring, so the caption never covers the frame.
  DrawTextA(dc, FText.c_str(), -1, &tr, flags);
}

// ---- TPanel -----------------------------------------------------------------------------------
PUBLISHED(TPanel) {
  // Each default given here equals the initial value of the matching field in TCustomPanel; keep
  // the two the same when either changes.
  published
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .Enum("Alignment", &TPanel::GetAlignment, &TPanel::SetAlignment, taCenter, AlignmentNames())
      .Enum("BevelInner", &TPanel::GetBevelInner, &TPanel::SetBevelInner, bvNone, kBevelNames())
      .Enum("BevelOuter", &TPanel::GetBevelOuter, &TPanel::SetBevelOuter, bvRaised, kBevelNames())
      .Int("BevelWidth", &TPanel::GetBevelWidth, &TPanel::SetBevelWidth, 1)
      .Int("BorderWidth", &TPanel::GetBorderWidth, &TPanel::SetBorderWidth, 0)
      .Enum("BorderStyle", &TPanel::GetBorderStyle, &TPanel::SetBorderStyle, bsNone, BorderStyleNames())
      .String("Caption", &TPanel::GetText, &TPanel::SetText)
      .Bool("FullRepaint", &TPanel::GetFullRepaint, &TPanel::SetFullRepaint, true)
      .Publish("TabOrder")
      .Publish("TabStop")
      .Event("OnClick", &TPanel::OnClick)
      .Event("OnDblClick", &TPanel::OnDblClick)
      .Event("OnEnter", &TPanel::OnEnter)
      .Event("OnExit", &TPanel::OnExit)
      .Event("OnMouseDown", &TPanel::OnMouseDown)
      .Event("OnMouseMove", &TPanel::OnMouseMove)
      .Event("OnMouseUp", &TPanel::OnMouseUp)
      .Event("OnResize", &TPanel::OnResize);
}

TPanel::TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}

// ---- TTimer -----------------------------------------------------------------------------------
struct TTimer::Backend {
  // Created only when the timer first has to run, so a timer that is never enabled makes no
  // QTimer.
  QTimer timer;
};

PUBLISHED(TTimer) {
  published
      .Bool("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, true)
      .Int("Interval", &TTimer::GetInterval, &TTimer::SetInterval, 1000u)
      .Event("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

// Stops the QTimer before FBackend destroys it along with the connection that captures this.
TTimer::~TTimer() {
  if (FBackend) FBackend->timer.stop();
}

void TTimer::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (FInterval == Value) return;
  FInterval = Value;
  UpdateTimer();
}

// There is no equality test here, so setting the same handler again still restarts the interval.
void TTimer::SetOnTimer(const TNotifyEvent& Value) {
  FOnTimer = Value;
  UpdateTimer();
}

// False until the first start, because FBackend does not exist before then.
bool TTimer::Running() const { return FBackend && FBackend->timer.isActive(); }

// UpdateTimer does not start the timer while csLoading is set; this call, made after the
// properties are streamed in, starts it with the loaded values.
void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}

// Stopping first means every change, even one that leaves the timer running, begins a full
// Interval again.
void TTimer::UpdateTimer() {
  // Every change restarts the count, as killing and setting the system timer does.
  if (FBackend) FBackend->timer.stop();
  if (!FEnabled || FInterval == 0 || !FOnTimer || ComponentState.Contains(csDesigning) ||
      ComponentState.Contains(csLoading))
    return;
  // The Qt application is made sure to exist before the first QTimer is created; the connection is
  // made once and is reused by every later start.
  if (!FBackend) {
    vclqt::EnsureQApplication();
    FBackend = std::make_unique<Backend>();
    // A tick runs from whichever message loop is running, the nested loops of modal
    // boxes included.
    QObject::connect(&FBackend->timer, &QTimer::timeout, [this] { Timer(); });
  }
  // QTimer takes an int, so larger intervals are capped. 3,000,000,000 ms becomes 2,147,483,647.
  FBackend->timer.start(static_cast<int>(std::min<unsigned>(FInterval, 0x7FFFFFFF)));
}

// ---- TJPEGImage -------------------------------------------------------------------------------
PUBLISHED(TJPEGImage) {}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

// The bytes are decoded into a local first, and the bitmap is built before anything is stored. Any
// exception therefore leaves FData and FBitmap as they were.
void TJPEGImage::LoadFromData(const std::string& Bytes) {
  DecodedJpeg d;
  DecodeJpeg(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), d);
  if (!d.error.empty()) throw EInvalidGraphic("JPEG error: " + AnsiString(d.error));
  auto bmp = std::make_unique<TBitmap>();
  ImageToBitmap(d.image, bmp.get());
  // The original bytes are kept because GetData stores them and Assign decodes them again.
  FData = Bytes;
  FBitmap = std::move(bmp);
}

void TJPEGImage::LoadFromFile(const AnsiString& FileName) { LoadFromData(ReadWholeFile(FileName)); }

int TJPEGImage::GetWidth() const { return FBitmap ? FBitmap->GetWidth() : 0; }
int TJPEGImage::GetHeight() const { return FBitmap ? FBitmap->GetHeight() : 0; }
bool TJPEGImage::GetEmpty() const { return !FBitmap || FBitmap->GetEmpty(); }

// An empty picture or a rectangle with no area draws nothing. An exact size is drawn directly; any
// other size builds a scaled temporary bitmap on every call.
void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty() || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  if (Rect.Width() == GetWidth() && Rect.Height() == GetHeight()) {
    FBitmap->Draw(ACanvas, Rect);
    return;
  }
  // Another size: scale the picture (nearest pixel, as a stretched block copy does).
  QImage* src = win32::BitmapImage(FBitmap->Handle());
  if (!src) return;
  TBitmap scaled;
  ImageToBitmap(src->scaled(Rect.Width(), Rect.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation), &scaled);
  scaled.Draw(ACanvas, Rect);
}

// A JPEG source is decoded again from its stored bytes, not copied from its bitmap.
// Self-assignment does nothing, an empty source empties this picture, and sources of any other
// class go to TGraphic::Assign.
void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    if (j->FData.empty()) {
      FData.clear();
      FBitmap.reset();
    } else {
      LoadFromData(j->FData);
    }
    return;
  }
  TGraphic::Assign(Source);
}

// ---- TPicture ---------------------------------------------------------------------------------
PUBLISHED(TPicture) { published.Binary("Data", &TPicture::GetData, &TPicture::SetData); }

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Value is always copied and never owned, so the caller keeps it. Null empties the picture. An
// unsupported class throws before FGraphic changes and before OnChange runs.
void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
  } else if (auto* j = dynamic_cast<TJPEGImage*>(Value)) {
    auto copy = std::make_unique<TJPEGImage>();
    copy->Assign(j);
    FGraphic = std::move(copy);
  } else if (auto* b = dynamic_cast<TBitmap*>(Value)) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(b);
    FGraphic = std::move(copy);
  } else {
    throw EInvalidGraphic("Unsupported picture class " + Value->ClassName());
  }
  Changed();
}

int TPicture::GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
int TPicture::GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

// Only JPEG is tried. The new picture replaces FGraphic only after it has loaded, so a failure
// keeps the old one and fires no OnChange.
void TPicture::LoadFromFile(const AnsiString& FileName) {
  auto j = std::make_unique<TJPEGImage>();
  j->LoadFromFile(FileName);
  FGraphic = std::move(j);
  Changed();
}

// A picture assigned to itself is skipped, so SetGraphic never copies the graphic it is about to
// replace.
void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    if (p != this) SetGraphic(p->FGraphic.get());
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(Source);
  }
}

// Anything other than a JPEG picture with stored bytes gives the empty string. Example: 1000 JPEG
// bytes become the byte 10, the ten name bytes, E8 03 00 00 and then the data, 1015 bytes in all.
std::string TPicture::GetData() const {
  auto* j = dynamic_cast<TJPEGImage*>(FGraphic.get());
  if (!j || j->JpegData().empty()) return std::string();
  const std::string name = "TJPEGImage";
  const std::string& data = j->JpegData();
  std::string out;
  out += static_cast<char>(name.size());
  out += name;
  uint32_t n = static_cast<uint32_t>(data.size());
  // Low byte first, which is the 32-bit little-endian count that SetData reads back.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  out += data;
  return out;
}

// Each length is checked before it is used, and bytes after the counted data are ignored. The
// picture is replaced and OnChange fired only after the JPEG has decoded.
void TPicture::SetData(const std::string& Bytes) {
  if (Bytes.empty()) {
    SetGraphic(nullptr);
    return;
  }
  // A counted class name, then the graphic's own data.
  size_t nameLen = static_cast<unsigned char>(Bytes[0]);
  // Example: a count byte of 10 followed by only five name bytes gives a size of 6, less than 11,
  // and is refused.
  if (Bytes.size() < 1 + nameLen) throw EInvalidGraphic("Picture data is truncated");
  std::string name = Bytes.substr(1, nameLen);
  std::string rest = Bytes.substr(1 + nameLen);
  if (name != "TJPEGImage") throw EInvalidGraphic("Unsupported picture class " + AnsiString(name));
  if (rest.size() < 4) throw EInvalidGraphic("Picture data is truncated");
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(rest[static_cast<size_t>(i)])) << (8 * i);
  // Subtracting 4 cannot wrap around, because rest has at least four bytes by this point.
  if (rest.size() - 4 < n) throw EInvalidGraphic("Picture data is truncated");
  auto j = std::make_unique<TJPEGImage>();
  j->LoadFromData(rest.substr(4, n));
  FGraphic = std::move(j);
  Changed();
}

// ---- TImage -----------------------------------------------------------------------------------
PUBLISHED(TImage) {
  published
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Bool("AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize, false)
      .Bool("Center", &TImage::GetCenter, &TImage::SetCenter, false)
      .Object("Picture", [](TImage* i) { return i->Picture; })
      .Bool("Proportional", &TImage::GetProportional, &TImage::SetProportional, false)
      .Bool("Stretch", &TImage::GetStretch, &TImage::SetStretch, false)
      .Bool("Transparent", &TImage::GetTransparent, &TImage::SetTransparent, false)
      .Event("OnClick", &TImage::OnClick)
      .Event("OnDblClick", &TImage::OnDblClick)
      .Event("OnMouseDown", &TImage::OnMouseDown)
      .Event("OnMouseMove", &TImage::OnMouseMove)
      .Event("OnMouseUp", &TImage::OnMouseUp);
}

// Picture is a const pointer, so it has to be made in the initialiser list; its OnChange is tied
// to this image's PictureChanged.
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), Picture(new TPicture) {
  ControlStyle << csReplicatable;
  FWidth = 105;
  FHeight = 105;
  Picture->OnChange = [this](TObject*) { PictureChanged(); };
}

// The handler captures this, so it is cleared before the picture is deleted.
TImage::~TImage() {
  Picture->OnChange = nullptr;
  delete Picture;
}

void TImage::SetPicture(TPicture* Value) { Picture->Assign(Value); }

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value) {
  if (FProportional == Value) return;
  FProportional = Value;
  Invalidate();
}

// There is no equality test; turning AutoSize on resizes the control to the current picture at
// once.
void TImage::SetAutoSize(bool Value) {
  FAutoSize = Value;
  PictureChanged();
}

void TImage::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

// The control is resized only to a picture that has both dimensions; an empty picture leaves the
// bounds alone. A repaint follows in every case.
void TImage::PictureChanged() {
  if (FAutoSize && Picture->GetWidth() > 0 && Picture->GetHeight() > 0)
    SetBounds(FLeft, FTop, Picture->GetWidth(), Picture->GetHeight());
  Invalidate();
}

// Proportional alone only shrinks pictures larger than the client. Example: a 200×100 picture in
// 100×100 with Center gives 100×50 at y 25, that is (0,25,100,75). Centring a larger picture gives
// negative offsets, so it is cropped evenly.
TRect TImage::DestRect() const {
  int w = Picture->GetWidth(), h = Picture->GetHeight();
  int cw = ClientWidth(), ch = ClientHeight();
  if (w <= 0 || h <= 0) return TRect(0, 0, 0, 0);
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional) {
      // Scaled to fit, keeping the picture's shape.
      if (static_cast<long long>(cw) * h < static_cast<long long>(ch) * w) {
        h = static_cast<int>(static_cast<long long>(h) * cw / w);
        w = cw;
      } else {
        w = static_cast<int>(static_cast<long long>(w) * ch / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (FCenter) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return TRect(x, y, x + w, y + h);
}

// Nothing is painted when there is no picture; otherwise the graphic is drawn into the rectangle
// worked out by DestRect.
void TImage::Paint() {
  TGraphic* g = Picture->GetGraphic();
  if (!g || g->GetEmpty()) return;
  g->Draw(Canvas, DestRect());
}

void RegisterExtCtrlsClasses() {
  RegisterClasses({TPanel::StaticClass(), TTimer::StaticClass(), TImage::StaticClass()});
}

namespace {
// Registers the classes while static objects are initialised, before main runs.
const bool registered = (RegisterExtCtrlsClasses(), true);
}
