// Graphics: colours, fonts, pens, brushes, the canvas that draws with them on a DC, and
// bitmaps. Everything draws through the GDI calls of platform/win32.
#pragma once
#include <cstdint>
#include <memory>

#include "Classes.hpp"
#include "windows.h"

// ---- Properties --------------------------------------------------------------------

// A property of an object: read like a value (or called: Font->Style()), written by
// assignment through the owner's setter (Font->Color = clRed).
template <class O, class T, T (O::*Get)() const, void (O::*Set)(T)>
class TProp {
 public:
  explicit TProp(O* Owner) : owner_(Owner) {}
  TProp(const TProp&) = delete;
  operator T() const { return (owner_->*Get)(); }
  T operator()() const { return (owner_->*Get)(); }
  TProp& operator=(T Value) {
    (owner_->*Set)(Value);
    return *this;
  }
  TProp& operator=(const TProp& Other) { return *this = Other(); }

 private:
  O* owner_;
};

// ---- Colours -----------------------------------------------------------------------

// 0x00BBGGRR, or a system colour: 0x80000000 | COLOR_xxx index.
enum TColor : int32_t {};

constexpr TColor MakeColor(uint32_t v) { return static_cast<TColor>(static_cast<int32_t>(v)); }

constexpr TColor clScrollBar = MakeColor(0x80000000 | COLOR_SCROLLBAR);
constexpr TColor clBackground = MakeColor(0x80000000 | COLOR_BACKGROUND);
constexpr TColor clActiveCaption = MakeColor(0x80000000 | COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = MakeColor(0x80000000 | COLOR_INACTIVECAPTION);
constexpr TColor clMenu = MakeColor(0x80000000 | COLOR_MENU);
constexpr TColor clWindow = MakeColor(0x80000000 | COLOR_WINDOW);
constexpr TColor clWindowFrame = MakeColor(0x80000000 | COLOR_WINDOWFRAME);
constexpr TColor clMenuText = MakeColor(0x80000000 | COLOR_MENUTEXT);
constexpr TColor clWindowText = MakeColor(0x80000000 | COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = MakeColor(0x80000000 | COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = MakeColor(0x80000000 | COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = MakeColor(0x80000000 | COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = MakeColor(0x80000000 | COLOR_APPWORKSPACE);
constexpr TColor clHighlight = MakeColor(0x80000000 | COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = MakeColor(0x80000000 | COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = MakeColor(0x80000000 | COLOR_BTNFACE);
constexpr TColor clBtnShadow = MakeColor(0x80000000 | COLOR_BTNSHADOW);
constexpr TColor clGrayText = MakeColor(0x80000000 | COLOR_GRAYTEXT);
constexpr TColor clBtnText = MakeColor(0x80000000 | COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = MakeColor(0x80000000 | COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = MakeColor(0x80000000 | COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = MakeColor(0x80000000 | COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = MakeColor(0x80000000 | COLOR_3DLIGHT);
constexpr TColor clInfoText = MakeColor(0x80000000 | COLOR_INFOTEXT);
constexpr TColor clInfoBk = MakeColor(0x80000000 | COLOR_INFOBK);
constexpr TColor clHotLight = MakeColor(0x80000000 | COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = MakeColor(0x80000000 | COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = MakeColor(0x80000000 | COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = MakeColor(0x80000000 | COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = MakeColor(0x80000000 | COLOR_MENUBAR);

constexpr TColor clBlack = MakeColor(0x000000);
constexpr TColor clMaroon = MakeColor(0x000080);
constexpr TColor clGreen = MakeColor(0x008000);
constexpr TColor clOlive = MakeColor(0x008080);
constexpr TColor clNavy = MakeColor(0x800000);
constexpr TColor clPurple = MakeColor(0x800080);
constexpr TColor clTeal = MakeColor(0x808000);
constexpr TColor clGray = MakeColor(0x808080);
constexpr TColor clSilver = MakeColor(0xC0C0C0);
constexpr TColor clRed = MakeColor(0x0000FF);
constexpr TColor clLime = MakeColor(0x00FF00);
constexpr TColor clYellow = MakeColor(0x00FFFF);
constexpr TColor clBlue = MakeColor(0xFF0000);
constexpr TColor clFuchsia = MakeColor(0xFF00FF);
constexpr TColor clAqua = MakeColor(0xFFFF00);
constexpr TColor clLtGray = MakeColor(0xC0C0C0);
constexpr TColor clDkGray = MakeColor(0x808080);
constexpr TColor clWhite = MakeColor(0xFFFFFF);
constexpr TColor clMoneyGreen = MakeColor(0xC0DCC0);
constexpr TColor clSkyBlue = MakeColor(0xF0CAA6);
constexpr TColor clCream = MakeColor(0xF0FBFF);
constexpr TColor clMedGray = MakeColor(0xA4A0A0);
constexpr TColor clNone = MakeColor(0x1FFFFFFF);
constexpr TColor clDefault = MakeColor(0x20000000);

// The RGB value to draw with: system colours through the fixed classic palette of
// GetSysColor (clBtnFace = RGB(212,208,200), clWindow white, clWindowText black, clHighlight
// RGB(10,36,106), clHighlightText white, clBtnShadow and clGrayText RGB(128,128,128),
// clBtnHighlight white, clInfoBk RGB(255,255,225) ...); any other colour unchanged.
COLORREF ColorToRGB(TColor Color);
// "clRed" for a named colour, else "$00BBGGRR".
AnsiString ColorToString(TColor Color);
// A colour name, a decimal number or "$hex"; EConvertError otherwise.
TColor StringToColor(const AnsiString& S);
// The colour name of Color, false when it has none.
bool ColorToIdent(int Color, AnsiString& Ident);
bool IdentToColor(const AnsiString& Ident, int& Color);

// ---- Points and rectangles -----------------------------------------------------------

struct TPoint {
  int x = 0, y = 0;
  TPoint() = default;
  TPoint(int X, int Y) : x(X), y(Y) {}
  TPoint(const POINT& p) : x(p.x), y(p.y) {}
  operator POINT() const { return POINT{x, y}; }
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  TRect() = default;
  TRect(int L, int T, int R, int B) : Left(L), Top(T), Right(R), Bottom(B) {}
  TRect(const TPoint& TopLeft, const TPoint& BottomRight)
      : Left(TopLeft.x), Top(TopLeft.y), Right(BottomRight.x), Bottom(BottomRight.y) {}
  TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return TPoint(Left, Top); }
  TPoint BottomRight() const { return TPoint(Right, Bottom); }
  bool operator==(const TRect&) const = default;
};

inline TPoint Point(int X, int Y) { return TPoint(X, Y); }
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return TRect(Left, Top, Right, Bottom); }
inline TRect Bounds(int Left, int Top, int Width, int Height) {
  return TRect(Left, Top, Left + Width, Top + Height);
}

// ---- Graphics objects -----------------------------------------------------------------

// Base of TFont, TPen and TBrush: OnChange fires after every change of an attribute.
class TGraphicsObject : public TPersistent {
  CLASS_INFO(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle, fsBold, fsStrikeOut>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

class TFont : public TGraphicsObject {
  CLASS_INFO(TFont, TGraphicsObject)
 public:
  // The class library's default font: "MS Sans Serif", 8 points (Height -11),
  // clWindowText, DEFAULT_CHARSET, no style.
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // Copies every attribute, colour included, from another TFont, firing OnChange once.
  void Assign(TPersistent* Source) override;
  // The GDI font of the attributes, made on demand and kept until an attribute changes.
  HFONT Handle() const;

  AnsiString GetName() const { return FName; }
  void SetName(AnsiString Value);
  // Negative: character height in pixels.
  int GetHeight() const { return FHeight; }
  void SetHeight(int Value);
  // Points at 96 pixels per inch: Height = -MulDiv(Size, 96, 72).
  int GetSize() const;
  void SetSize(int Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);

  TProp<TFont, AnsiString, &TFont::GetName, &TFont::SetName> Name{this};
  TProp<TFont, int, &TFont::GetHeight, &TFont::SetHeight> Height{this};
  TProp<TFont, int, &TFont::GetSize, &TFont::SetSize> Size{this};
  TProp<TFont, TFontStyles, &TFont::GetStyle, &TFont::SetStyle> Style{this};
  TProp<TFont, TColor, &TFont::GetColor, &TFont::SetColor> Color{this};
  TProp<TFont, TFontCharset, &TFont::GetCharset, &TFont::SetCharset> Charset{this};
  TProp<TFont, TFontPitch, &TFont::GetPitch, &TFont::SetPitch> Pitch{this};

 protected:
  void Changed() override;

 private:
  AnsiString FName = "MS Sans Serif";
  int FHeight = -11;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  mutable HFONT FHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

// A brush: Color (default clWhite) and Style (bsSolid; bsClear paints nothing and makes
// text transparent). Hatched styles paint solid.
class TBrush : public TGraphicsObject {
  CLASS_INFO(TBrush, TGraphicsObject)
 public:
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  void Assign(TPersistent* Source) override;
  // The GDI brush (the null brush for bsClear), kept until an attribute changes.
  HBRUSH Handle() const;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

  TProp<TBrush, TColor, &TBrush::GetColor, &TBrush::SetColor> Color{this};
  TProp<TBrush, TBrushStyle, &TBrush::GetStyle, &TBrush::SetStyle> Style{this};

 protected:
  void Changed() override;

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  mutable HBRUSH FHandle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// A pen: Color (clBlack), Width (1), Style (psSolid), Mode (pmCopy; the other modes are kept
// but draw as pmCopy).
class TPen : public TGraphicsObject {
  CLASS_INFO(TPen, TGraphicsObject)
 public:
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Assign(TPersistent* Source) override;
  HPEN Handle() const;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int GetWidth() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value);

  TProp<TPen, TColor, &TPen::GetColor, &TPen::SetColor> Color{this};
  TProp<TPen, int, &TPen::GetWidth, &TPen::SetWidth> Width{this};
  TProp<TPen, TPenStyle, &TPen::GetStyle, &TPen::SetStyle> Style{this};
  TProp<TPen, TPenMode, &TPen::GetMode, &TPen::SetMode> Mode{this};

 protected:
  void Changed() override;

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  mutable HPEN FHandle = nullptr;
};

// ---- Canvas ----------------------------------------------------------------------------

using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TGraphic;

// SIZE under its class-library name.
using TSize = SIZE;

// Draws on a DC with its Pen, Brush and Font. The three are selected into the DC when a call
// needs them (and again after they change); the DC's own objects are put back when the
// canvas lets go of it (Handle = another DC or null). Text colour comes from Font->Color;
// the background colour from Brush->Color, transparent when Brush->Style is bsClear.
class TCanvas : public TPersistent {
  CLASS_INFO(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* const Font;
  TPen* const Pen;
  TBrush* const Brush;

  virtual HDC GetHandle() const;
  void SetHandle(HDC Value);
  TProp<TCanvas, HDC, &TCanvas::GetHandle, &TCanvas::SetHandle> Handle{this};
  // The raster operation of CopyRect and Draw (default cmSrcCopy).
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  TProp<TCanvas, TCopyMode, &TCanvas::GetCopyMode, &TCanvas::SetCopyMode> CopyMode{this};
  TPoint GetPenPos() const;
  void SetPenPos(TPoint Value);
  TProp<TCanvas, TPoint, &TCanvas::GetPenPos, &TCanvas::SetPenPos> PenPos{this};

  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void MoveTo(int X, int Y);
  // Draws to (X, Y), leaving that point out.
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  // Writes Text with its top-left at (X, Y); the pen position moves to its end.
  void TextOut(int X, int Y, const AnsiString& Text);
  // TextOut clipped to R; R is first filled with the brush unless its style is bsClear.
  void TextRect(const TRect& R, int X, int Y, const AnsiString& Text);
  TSize TextExtent(const AnsiString& Text);
  int TextWidth(const AnsiString& Text) { return TextExtent(Text).cx; }
  int TextHeight(const AnsiString& Text) { return TextExtent(Text).cy; }
  // Draws a graphic with its top-left corner at (X, Y), at its own size.
  void Draw(int X, int Y, TGraphic* Graphic);
  // Copies Source of another canvas into Dest with CopyMode (blocks of the same size; a
  // Source of another size is copied at Dest's size from its top-left corner).
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  TColor GetPixel(int X, int Y);
  void SetPixel(int X, int Y, TColor Color);

 protected:
  // Makes the DC when the canvas has none (bitmaps); the base has none to make.
  virtual void CreateHandle() {}
  HDC Required(bool NeedFont, bool NeedPen, bool NeedBrush);

 private:
  friend class TBitmap;
  void Deselect();
  HDC FHandle = nullptr;
  TCopyMode FCopyMode = cmSrcCopy;
  bool FFontOk = false, FPenOk = false, FBrushOk = false;
  HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

// ---- Graphics and bitmaps ----------------------------------------------------------------

// A picture that can draw itself on a canvas (bitmaps, JPEG pictures).
class TGraphic : public TPersistent {
  CLASS_INFO(TGraphic, TPersistent)
 public:
  virtual int GetWidth() const { return 0; }
  virtual int GetHeight() const { return 0; }
  virtual bool GetEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }
  virtual void SetWidth(int) {}
  virtual void SetHeight(int) {}
  // Draws the picture into Rect of the canvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

  TProp<TGraphic, int, &TGraphic::GetWidth, &TGraphic::SetWidth> Width{this};
  TProp<TGraphic, int, &TGraphic::GetHeight, &TGraphic::SetHeight> Height{this};
};

// A 32-bit picture in memory with a canvas of its own. Resizing keeps the pixels that still
// fit; new pixels are white. A bitmap of no width or height has no picture.
class TBitmap : public TGraphic {
  CLASS_INFO(TBitmap, TGraphic)
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  TCanvas* const Canvas;
  // The GDI bitmap (null while the bitmap is empty).
  HBITMAP Handle() const { return FBitmap; }

  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  void SetWidth(int Value) override { SetSize(Value, FHeight); }
  void SetHeight(int Value) override { SetSize(FWidth, Value); }
  void SetSize(int AWidth, int AHeight);
  // Copies another bitmap's size and pixels.
  void Assign(TPersistent* Source) override;
  // Copies the picture into Rect of the canvas with the canvas's CopyMode.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  HDC FDC = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  int FWidth = 0, FHeight = 0;
};
