/*
 * Implements colour conversion, fonts, pens and brushes that wrap GDI objects, a canvas that draws
 * with them on a device context, and a memory bitmap. Each graphics object builds its GDI handle
 * on the first Handle() call and, in Changed(), deletes it and fires OnChange. A canvas hooks
 * those OnChange events to clear its "selected" flags, so Required() selects fresh handles before
 * the next drawing call. The canvas saves the DC's own objects the first time it replaces them,
 * and Deselect() puts them back when the DC is switched or the canvas is destroyed. A TBitmap owns
 * a memory DC with its bitmap selected and lends that DC to its own canvas.
 */
#include "Graphics.hpp"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <cstring>

#include "TypInfo.hpp"

namespace {

// a * b / c rounded to the nearest whole number, halves away from zero.
int MulDivRound(int a, int b, int c) {
  // Widening to long long keeps a*b from overflowing int before the division.
  const long long p = static_cast<long long>(a) * b;
  // Adding |c| to 2|p| before dividing by 2|c| rounds the magnitude half up. For example,
  // MulDivRound(11, 96, 72) gives p = 1056 and q = (2112 + 72) / 144 = 15, where the exact value
  // is 14.67.
  const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
  // The result is negative when exactly one of the product and the divisor is negative.
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

// The table is used in both directions. ColorToIdent takes the first entry with a matching value,
// so the order of entries decides which name is returned when two of them share a value.
const std::vector<TIdentMapEntry>& ColorNames() {
  static const std::vector<TIdentMapEntry> names = {
      {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
      {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
      {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
      {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
      {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
      {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
      {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
      {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
      {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"},
      {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
      {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
      {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
      {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
      {clHotLight, "clHotLight"}, {clInactiveBorder, "clInactiveBorder"},
      {clInactiveCaption, "clInactiveCaption"},
      {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
      {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"},
      {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"}, {clNone, "clNone"},
      {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
      {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
  };
  return names;
}

// Registered as the TFontCharset identifiers, so a form description can name a character set
// instead of giving its number.
const std::vector<TIdentMapEntry>& CharsetNames() {
  static const std::vector<TIdentMapEntry> names = {
      {ANSI_CHARSET, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
      {SYMBOL_CHARSET, "SYMBOL_CHARSET"}, {77, "MAC_CHARSET"}, {128, "SHIFTJIS_CHARSET"},
      {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"}, {134, "GB2312_CHARSET"},
      {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"},
      {163, "VIETNAMESE_CHARSET"}, {177, "HEBREW_CHARSET"}, {178, "ARABIC_CHARSET"},
      {186, "BALTIC_CHARSET"}, {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},
      {238, "EASTEUROPE_CHARSET"}, {OEM_CHARSET, "OEM_CHARSET"},
  };
  return names;
}

// Form descriptions may name colours and character sets; the tables are there before any
// form is read.
const bool kIdentsRegistered = [] {
  // The lambda runs once, when this file's static variables are initialised.
  RegisterIntegerIdents("TColor", ColorNames());
  RegisterIntegerIdents("TFontCharset", CharsetNames());
  return true;
}();

}  // namespace

// ---- Colours ----

COLORREF ColorToRGB(TColor Color) {
  // Negative values are system colours: the low byte is the index passed to GetSysColor.
  const int32_t v = Color;
  if (v < 0) return GetSysColor(v & 0xFF);
  // Non-negative values are already RGB values and are returned unchanged.
  return static_cast<COLORREF>(v);
}

// Linear search of the colour table. It returns false and leaves Ident untouched when no name
// matches.
bool ColorToIdent(int Color, AnsiString& Ident) {
  for (const TIdentMapEntry& e : ColorNames())
    if (e.Value == Color) {
      Ident = e.Name;
      return true;
    }
  return false;
}

bool IdentToColor(const AnsiString& Ident, int& Color) {
  for (const TIdentMapEntry& e : ColorNames())
    if (strcasecmp(e.Name, Ident.c_str()) == 0) {
      Color = e.Value;
      return true;
    }
  return false;
}

AnsiString ColorToString(TColor Color) {
  AnsiString name;
  if (ColorToIdent(Color, name)) return name;
  // Colours without a name are written as "$" followed by eight upper-case hex digits, e.g.
  // "$00FF8000". The unsigned cast prints system colours as their full 32-bit pattern.
  return AnsiString::Format("$%.8X", static_cast<unsigned>(Color));
}

// Accepts a colour name, "$hex", "0xhex" or a decimal number.
TColor StringToColor(const AnsiString& S) {
  int v;
  if (IdentToColor(S, v)) return static_cast<TColor>(v);
  const std::string& t = S.str();
  char* end = nullptr;
  long long n;
  if (!t.empty() && t[0] == '$') n = std::strtoll(t.c_str() + 1, &end, 16);
  else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) n = std::strtoll(t.c_str() + 2, &end, 16);
  else n = std::strtoll(t.c_str(), &end, 10);
  // Rejects empty text, trailing characters, a lone "$" and values outside INT32_MIN..UINT32_MAX.
  // "0x" alone has only two characters, so it is parsed as decimal; parsing stops at the "x" and
  // the call throws.
  if (t.empty() || !end || *end || (t[0] == '$' && t.size() == 1) || n < INT32_MIN || n > UINT32_MAX)
    throw EConvertError(AnsiString::Format("'%s' is not a valid integer value", S.c_str()));
  // Negative input wraps to its 32-bit pattern: "-1" becomes 0xFFFFFFFF.
  return MakeColor(static_cast<uint32_t>(n));
}

// ---- Graphics objects ----

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

PUBLISHED(TGraphicsObject) {}

TFont::TFont() = default;

TFont::~TFont() {
  if (FHandle) DeleteObject(FHandle);
}

// Dropping the cached handle makes the next Handle() build a font from the current fields, and
// only then are listeners told.
void TFont::Changed() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
  TGraphicsObject::Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    FName = f->FName;
    FHeight = f->FHeight;
    FStyle = f->FStyle;
    FColor = f->FColor;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    // All fields are copied before a single Changed(), so listeners see one notification.
    Changed();
    return;
  }
  // Sources other than fonts go to the base class.
  TGraphicsObject::Assign(Source);
}

// The font is built only when it is first asked for, and is cached until Changed() deletes it.
HFONT TFont::Handle() const {
  if (!FHandle) {
    LOGFONTA lf{};
    // Height goes to GDI unchanged: a negative height asks for that character height, a positive
    // one for a cell height.
    lf.lfHeight = FHeight;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    // The zero-initialised LOGFONT keeps the last byte of the face name zero, so a long name is
    // cut short but stays terminated.
    std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
    FHandle = CreateFontIndirectA(&lf);
  }
  return FHandle;
}

void TFont::SetName(AnsiString Value) {
  // Compares the contents of the strings; setting the same name sends no notification.
  if (Value.str() == FName.str()) return;
  FName = Value;
  Changed();
}
void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}
// Points from the pixel height at 96 per inch. Height -16 gives MulDivRound(-16, 72, 96) = -12, so
// the size is 12.
int TFont::GetSize() const { return -MulDivRound(FHeight, 72, 96); }
// Size 10 becomes MulDivRound(10, 96, 72) = 13, so Height is -13. GetSize turns that back into 10.
void TFont::SetSize(int Value) { SetHeight(-MulDivRound(Value, 96, 72)); }
void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The colour is not part of the GDI font: the handle stays.
  TGraphicsObject::Changed();
}
void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}
void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

// Size and Height both read and write FHeight; Size is derived from Height.
PUBLISHED(TFont) {
  published
      .Ident("Charset", "TFontCharset", &TFont::GetCharset, &TFont::SetCharset)
      .Ident("Color", "TColor", &TFont::GetColor, &TFont::SetColor)
      .Int("Height", &TFont::GetHeight, &TFont::SetHeight)
      .String("Name", &TFont::GetName, &TFont::SetName)
      .Enum("Pitch", &TFont::GetPitch, &TFont::SetPitch, fpDefault, {"fpDefault", "fpVariable", "fpFixed"})
      .Int("Size", &TFont::GetSize, &TFont::SetSize)
      .Stored(false)
      .SetOf("Style", &TFont::GetStyle, &TFont::SetStyle, NoDefault,
             {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
}

TBrush::~TBrush() {
  if (FHandle) DeleteObject(FHandle);
}
void TBrush::Changed() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
  TGraphicsObject::Changed();
}
void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
// A clear brush uses the stock NULL_BRUSH; every other style gets a solid brush of the colour.
HBRUSH TBrush::Handle() const {
  if (!FHandle)
    FHandle = FStyle == bsClear ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(ColorToRGB(FColor));
  return FHandle;
}
void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // Giving a clear brush a colour makes it solid, as the class library does.
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

PUBLISHED(TBrush) {
  published.Ident("Color", "TColor", &TBrush::GetColor, &TBrush::SetColor, clWhite)
      .Enum("Style", &TBrush::GetStyle, &TBrush::SetStyle, bsSolid,
            {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal",
             "bsCross", "bsDiagCross"});
}

TPen::~TPen() {
  if (FHandle) DeleteObject(FHandle);
}
void TPen::Changed() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
  TGraphicsObject::Changed();
}
void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
HPEN TPen::Handle() const {
  // The style's enum value is passed straight to CreatePen as its pen style.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}
void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int Value) {
  // Negative widths are ignored and the pen keeps its width.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

PUBLISHED(TPen) {
  published.Ident("Color", "TColor", &TPen::GetColor, &TPen::SetColor, clBlack)
      .Enum("Mode", &TPen::GetMode, &TPen::SetMode, pmCopy,
            {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot",
             "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
             "pmNotMask", "pmXor", "pmNotXor"})
      .Enum("Style", &TPen::GetStyle, &TPen::SetStyle, psSolid,
            {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"})
      .Int("Width", &TPen::GetWidth, &TPen::SetWidth, 1);
}

// ---- Canvas ----

TCanvas::TCanvas() : Font(new TFont), Pen(new TPen), Brush(new TBrush) {
  // These handlers replace any OnChange the objects had. A later change makes Required() select
  // the object again.
  Font->OnChange = [this](TObject*) { FFontOk = false; };
  Pen->OnChange = [this](TObject*) { FPenOk = false; };
  Brush->OnChange = [this](TObject*) { FBrushOk = false; };
}

TCanvas::~TCanvas() {
  // The DC's own objects go back first, so the DC holds none of the objects that are about to be
  // deleted.
  Deselect();
  delete Font;
  delete Pen;
  delete Brush;
}

HDC TCanvas::GetHandle() const {
  // The first call asks CreateHandle for a DC. If that gives none, callers get null and draw
  // nothing.
  if (!FHandle) const_cast<TCanvas*>(this)->CreateHandle();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  // Setting the same DC again keeps the current selections.
  if (Value == FHandle) return;
  Deselect();
  FHandle = Value;
}

// Puts the DC's own objects back, so that it holds none of ours when we let go of it.
void TCanvas::Deselect() {
  if (FHandle) {
    if (FOldFont) SelectObject(FHandle, FOldFont);
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
  }
  // Clearing the saved objects lets the next DC record its own originals, and clearing the flags
  // forces every object to be selected again.
  FOldFont = FOldPen = FOldBrush = nullptr;
  FFontOk = FPenOk = FBrushOk = false;
}

// Selects only the parts the caller needs that are not already current. Returns null without a DC,
// so each drawing method skips its call.
HDC TCanvas::Required(bool NeedFont, bool NeedPen, bool NeedBrush) {
  HDC dc = GetHandle();
  if (!dc) return nullptr;
  if (NeedFont && !FFontOk) {
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    // Only the first replacement returns the DC's own object; later ones return our previous
    // handle, which must not be restored.
    if (!FOldFont) FOldFont = old;
    // The text colour is set here because a colour change also clears FFontOk through OnChange.
    SetTextColor(dc, ColorToRGB(Font->GetColor()));
    FFontOk = true;
  }
  if (NeedPen && !FPenOk) {
    HGDIOBJ old = SelectObject(dc, Pen->Handle());
    if (!FOldPen) FOldPen = old;
    FPenOk = true;
  }
  if (NeedBrush && !FBrushOk) {
    HGDIOBJ old = SelectObject(dc, Brush->Handle());
    if (!FOldBrush) FOldBrush = old;
    SetBkColor(dc, ColorToRGB(Brush->GetColor()));
    // A clear brush makes text backgrounds transparent; any other style fills them with the brush
    // colour.
    SetBkMode(dc, Brush->GetStyle() == bsClear ? TRANSPARENT : OPAQUE);
    FBrushOk = true;
  }
  return dc;
}

TPoint TCanvas::GetPenPos() const {
  HDC dc = GetHandle();
  POINT p{0, 0};
  if (dc) {
    // Moving to 0,0 reports the previous position, and the second call moves back there, so the
    // position is read without being changed.
    MoveToEx(dc, 0, 0, &p);
    MoveToEx(dc, p.x, p.y, nullptr);
  }
  return TPoint(p);
}

void TCanvas::SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }

void TCanvas::FillRect(const TRect& R) {
  if (HDC dc = Required(false, false, true)) {
    RECT r = R;
    ::FillRect(dc, &r, Brush->Handle());
  }
}

void TCanvas::FrameRect(const TRect& R) {
  if (HDC dc = Required(false, false, true)) {
    RECT r = R;
    ::FrameRect(dc, &r, Brush->Handle());
  }
}

void TCanvas::MoveTo(int X, int Y) {
  if (HDC dc = GetHandle()) MoveToEx(dc, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  if (HDC dc = Required(false, true, true)) ::LineTo(dc, X, Y);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  if (HDC dc = Required(false, true, true)) ::Rectangle(dc, X1, Y1, X2, Y2);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  if (HDC dc = Required(false, true, true)) ::Ellipse(dc, X1, Y1, X2, Y2);
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  if (HDC dc = Required(false, true, true)) ::RoundRect(dc, X1, Y1, X2, Y2, X3, Y3);
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
  if (HDC dc = Required(true, false, true)) {
    ::TextOutA(dc, X, Y, Text.c_str(), Text.Length());
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, Text.c_str(), Text.Length(), &sz);
    // Leaves the pen at the end of the text, so calls can be chained: "ab" 14 pixels wide drawn at
    // X = 10 leaves the pen at X = 24.
    MoveToEx(dc, X + sz.cx, Y, nullptr);
  }
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const AnsiString& Text) {
  if (HDC dc = Required(true, false, true)) {
    RECT r = R;
    UINT options = ETO_CLIPPED;
    // Text is always clipped to R. Unless the brush is clear, R is first filled with the
    // background colour.
    if (Brush->GetStyle() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutA(dc, X, Y, options, &r, Text.c_str(), static_cast<UINT>(Text.Length()), nullptr);
  }
}

TSize TCanvas::TextExtent(const AnsiString& Text) {
  SIZE sz{0, 0};
  if (HDC dc = Required(true, false, false)) GetTextExtentPoint32A(dc, Text.c_str(), Text.Length(), &sz);
  return sz;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  // A null or empty graphic draws nothing; otherwise it is drawn at its own size at X,Y.
  if (!Graphic || Graphic->GetEmpty()) return;
  Graphic->Draw(this, Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  HDC dc = Required(false, false, true);
  // Both canvases need a DC with their brush selected before the copy is made.
  HDC src = Canvas->Required(false, false, true);
  if (!dc || !src) return;
  BitBlt(dc, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), src, Source.Left, Source.Top, FCopyMode);
}

TColor TCanvas::GetPixel(int X, int Y) {
  HDC dc = GetHandle();
  // Returns clNone when the canvas has no DC.
  return dc ? static_cast<TColor>(::GetPixel(dc, X, Y)) : clNone;
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (HDC dc = GetHandle()) ::SetPixel(dc, X, Y, ColorToRGB(Color));
}

PUBLISHED(TCanvas) {}

// ---- Graphics and bitmaps ----

PUBLISHED(TGraphic) {}

// The memory DC belongs to the bitmap, and the canvas draws into whatever bitmap is selected into
// it.
TBitmap::TBitmap() : Canvas(new TCanvas) {
  FDC = CreateCompatibleDC(nullptr);
  Canvas->SetHandle(FDC);
}

TBitmap::~TBitmap() {
  // Detaching the canvas first puts the DC's own objects back before the canvas and the DC go
  // away.
  Canvas->SetHandle(nullptr);
  delete Canvas;
  if (FBitmap) {
    // The original bitmap goes back in first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(FDC, FOldBitmap);
    DeleteObject(FBitmap);
  }
  DeleteDC(FDC);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  // Negative sizes count as 0. A size of 0 in either direction leaves the bitmap with no picture.
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == FWidth && AHeight == FHeight) return;
  HBITMAP fresh = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    fresh = CreateCompatibleBitmap(nullptr, AWidth, AHeight);
    if (!fresh) return;  // no memory for the picture: the bitmap keeps its size
    HDC tmp = CreateCompatibleDC(nullptr);
    HGDIOBJ keep = SelectObject(tmp, fresh);
    // The new area starts white, and the old picture is copied into the overlap. Going from 100x50
    // to 60x80 keeps 60x50 of the old picture and leaves the bottom 30 rows white.
    PatBlt(tmp, 0, 0, AWidth, AHeight, WHITENESS);
    if (FBitmap) BitBlt(tmp, 0, 0, std::min(AWidth, FWidth), std::min(AHeight, FHeight), FDC, 0, 0, SRCCOPY);
    SelectObject(tmp, keep);
    DeleteDC(tmp);
  }
  // The old bitmap is freed only after its pixels have been copied.
  if (FBitmap) {
    SelectObject(FDC, FOldBitmap);
    DeleteObject(FBitmap);
    FBitmap = nullptr;
  }
  if (fresh) {
    FOldBitmap = SelectObject(FDC, fresh);
    FBitmap = fresh;
  }
  FWidth = AWidth;
  FHeight = AHeight;
}

void TBitmap::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    // Shrinking to 0 first means the next call cannot return early because the sizes match, and no
    // old pixels are carried over.
    SetSize(0, 0);
    SetSize(b->FWidth, b->FHeight);
    // Copies the source's pixels when both bitmaps have a picture.
    if (FBitmap && b->FBitmap) BitBlt(FDC, 0, 0, FWidth, FHeight, b->FDC, 0, 0, SRCCOPY);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!ACanvas || !FBitmap) return;
  HDC dc = ACanvas->Required(false, false, true);  // the brush is the pattern of some modes
  if (!dc) return;
  // No stretching: the copy is the smaller of the rectangle and the bitmap. A 200x200 rectangle
  // with a 100x40 bitmap copies 100x40.
  BitBlt(dc, Rect.Left, Rect.Top, std::min(Rect.Width(), FWidth), std::min(Rect.Height(), FHeight), FDC,
         0, 0, static_cast<DWORD>(ACanvas->GetCopyMode()));
}

PUBLISHED(TBitmap) {}
