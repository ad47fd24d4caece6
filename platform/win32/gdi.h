// GDI: device contexts, bitmaps, pens, brushes, fonts, text and block transfers, drawn on an
// off-screen pixel surface (a 32-bit QImage) with Windows' pixel rules and no anti-aliasing.
#pragma once
#include "wintypes.h"

// ---- Objects -------------------------------------------------------------------------

// Stock objects (GetStockObject indexes).
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Object types reported by GetObjectType.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

// Font attributes.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

struct LOGFONTA {
  LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default size
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA* LPLOGFONTA;

struct TEXTMETRICA {
  LONG tmHeight;  // ascent + descent
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA* LPTEXTMETRICA;

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;
};

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width
  COLORREF lopnColor;
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// Gives one of the shared stock objects; they are never destroyed (DeleteObject ignores them).
// Linux: static objects made on first use.
HGDIOBJ GetStockObject(int index);
// Makes a solid brush of one colour. Linux: a colour record, drawn by QPainter fills.
HBRUSH CreateSolidBrush(COLORREF color);
// Makes a cosmetic pen: PS_SOLID, PS_DASH (18 on, 6 off), PS_DOT (3 on, 3 off), PS_DASHDOT,
// PS_DASHDOTDOT, PS_NULL; width 0 counts as 1. Linux: a record rasterised pixel by pixel.
HPEN CreatePen(int style, int width, COLORREF color);
// Makes a logical font; the face is matched to an installed font when first drawn.
// Linux: a QFont (fontconfig match, kerning and anti-aliasing off) cached per handle.
HFONT CreateFontIndirectA(const LOGFONTA* lf);
// Frees an object. Stock objects are ignored; an object still selected into a DC is freed
// when it is deselected, so a DC never holds a dangling object. Linux: delete of the record.
BOOL DeleteObject(HGDIOBJ obj);
// Copies an object's description (BITMAP, LOGFONTA, LOGBRUSH, LOGPEN) into buf; returns the
// bytes written, or the size needed when buf is null; 0 for an invalid handle.
int GetObjectA(HGDIOBJ obj, int size, LPVOID buf);
// OBJ_BITMAP, OBJ_BRUSH, OBJ_PEN, OBJ_FONT; 0 for an invalid handle.
DWORD GetObjectType(HGDIOBJ obj);

// ---- Device contexts and bitmaps -----------------------------------------------------

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// Makes a memory DC. Until a bitmap is selected its surface is a 1x1 default bitmap; its
// objects are the white brush, black pen and system font; text black on white, opaque.
// Linux: a record holding the surface (QImage) and a QPainter kept open on it while drawing.
HDC CreateCompatibleDC(HDC hdc);
// Frees a DC made by CreateCompatibleDC; its selected objects are released (not freed).
BOOL DeleteDC(HDC hdc);
// Makes a width x height bitmap in the screen's colour format (32 bits per pixel), black.
// Always a colour bitmap: the monochrome bitmap Windows makes from a bitmap-less memory DC
// never arises. Linux: a QImage of Format_RGB32. A width or height of 0 gives 1, as Windows
// does; a negative one (or a picture too large to allocate) fails (null).
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Selects a bitmap, brush, pen or font and returns the previous one of the same kind (null on
// failure: invalid handle, or a bitmap already selected into another DC).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Screen facts: 96 pixels per inch, 32 bits per pixel, one plane; the size of the surface.
int GetDeviceCaps(HDC hdc, int index);

// ---- State ---------------------------------------------------------------------------

#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF

// Text colour / background colour / background mode; each setter returns the previous value
// (CLR_INVALID or 0 for an invalid DC).
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFF

// Where TextOutA's point lies on the text: TA_LEFT / TA_CENTER / TA_RIGHT with TA_TOP /
// TA_BASELINE / TA_BOTTOM; TA_UPDATECP draws at and advances the current position.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Moves the viewport origin: logical (0,0) lands on device (x, y). Used by painting code that
// draws a child's picture into its parent's surface.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt);

// ---- World transforms ----------------------------------------------------------------

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

// x' = x * eM11 + y * eM21 + eDx,  y' = x * eM12 + y * eM22 + eDy.
struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};
typedef XFORM* LPXFORM;

// GM_ADVANCED allows world transforms, and Rectangle, Ellipse and RoundRect then include
// their right and bottom edges; going back to GM_COMPATIBLE fails unless the transform is
// the identity. Returns the previous mode, 0 on failure.
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
// Sets the world transform (GM_ADVANCED only). Every drawing call then goes through it.
// Linux: the equivalent QTransform on the DC's QPainter; block transfers sample through it.
BOOL SetWorldTransform(HDC hdc, const XFORM* xf);
BOOL GetWorldTransform(HDC hdc, LPXFORM xf);
// MWT_IDENTITY resets; MWT_LEFTMULTIPLY applies xf before the current transform,
// MWT_RIGHTMULTIPLY after it (GM_ADVANCED only, except the reset).
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode);

// ---- Lines and shapes ----------------------------------------------------------------

// Moves the current position; the previous one goes to old.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// Draws with the pen from the current position up to, not including, (x, y) and makes (x, y)
// the current position. A wide pen paints a width x width square per point (from x - w/2,
// y - w/2). Dashed pens fill their gaps with the background colour in OPAQUE mode.
// Linux: Bresenham in logical coordinates, runs filled through the world transform.
BOOL LineTo(HDC hdc, int x, int y);
// Outline with the pen inside [l, r-1] x [t, b-1], interior with the brush; the right and
// bottom edges are excluded (included in GM_ADVANCED). With the null pen the filled box is one
// pixel narrower and lower. Linux: aliased QPainter fills of the outer and inner shapes.
BOOL Rectangle(HDC hdc, int l, int t, int r, int b);
// Ellipse inscribed in the same box as Rectangle, outlined with the pen, filled with the brush.
BOOL Ellipse(HDC hdc, int l, int t, int r, int b);
// Rectangle with corners rounded by an ellipse ew wide and eh high; 0 gives square corners.
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh);
// Reads / writes one pixel in logical coordinates; GetPixel gives CLR_INVALID outside.
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// ---- Text ----------------------------------------------------------------------------

// Writes text (Windows-1252 bytes) with the selected font and text colour; in OPAQUE mode its
// cell box is first filled with the background colour. No kerning: each character advances by
// its own width, so the drawn width equals GetTextExtentPoint32A. Linux: glyph runs of the
// cached font drawn by QPainter without anti-aliasing.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// TextOutA with options: ETO_OPAQUE fills rect with the background colour, ETO_CLIPPED clips
// the text to rect. dx (per-character advances) may be null.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
// Width (sum of the character advances) and height (tmHeight) of a text in the selected font.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
// Metrics of the selected font: tmHeight = tmAscent + tmDescent, tmExternalLeading, average
// and maximum character widths. Linux: QFontMetrics of the cached font.
BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm);

// ---- Block transfers -----------------------------------------------------------------

#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Combines a w x h block of src at (xs, ys) with the destination at (x, y) by a raster
// operation (any of the 256 ternary codes over pattern = hdc's brush, source and destination):
// SRCCOPY, SRCINVERT (XOR; twice restores), SRCAND, SRCPAINT, MERGECOPY (source AND brush),
// PATCOPY, BLACKNESS, WHITENESS, ... The destination block goes through hdc's world transform
// (each destination pixel samples the source at its inverse-mapped point). Source pixels
// outside the source surface read as black. Linux: bit operations on the two QImages.
BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop);
// BitBlt for raster operations without a source (PATCOPY, BLACKNESS, DSTINVERT, ...).
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
