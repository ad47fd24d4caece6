// USER drawing calls: rectangle arithmetic, rectangle fills, formatted text and system colours.
// They draw through the GDI of gdi.h.
#pragma once
#include "wintypes.h"
#include "gdi.h"

// ---- Rectangles (right and bottom edges lie outside the rectangle) -------------------

// Sets the four coordinates.
BOOL SetRect(LPRECT rc, int l, int t, int r, int b);
// Makes every coordinate 0.
BOOL SetRectEmpty(LPRECT rc);
// Copies src into dst.
BOOL CopyRect(LPRECT dst, const RECT* src);
// Moves the rectangle by (dx, dy).
BOOL OffsetRect(LPRECT rc, int dx, int dy);
// Widens left and right by dx and top and bottom by dy (negative values shrink).
BOOL InflateRect(LPRECT rc, int dx, int dy);
// dst = the overlap of a and b; an empty overlap gives (0,0,0,0) and FALSE.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// dst = the smallest rectangle holding a and b; an empty one is ignored; both empty: (0,0,0,0)
// and FALSE.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// dst = a minus b when b removes a whole side strip of a (leaving a rectangle); otherwise a.
// FALSE when the result is empty.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
// TRUE when the point lies inside: left <= x < right and top <= y < bottom.
BOOL PtInRect(const RECT* rc, POINT pt);
// TRUE when right <= left or bottom <= top.
BOOL IsRectEmpty(const RECT* rc);
// TRUE when all four coordinates are equal.
BOOL EqualRect(const RECT* a, const RECT* b);

// ---- System colours (a fixed classic palette; the desktop theme does not change them) --

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// The colour of a display element, from the Windows 2000 classic scheme (COLOR_BTNFACE =
// RGB(212,208,200), COLOR_HIGHLIGHT = RGB(10,36,106), ...); 0 for an unknown index.
DWORD GetSysColor(int index);

// ---- Rectangle fills -----------------------------------------------------------------

// Fills [l, r) x [t, b) with a brush (right and bottom edges excluded). A brush value of
// COLOR_xxx + 1 stands for that system colour. Linux: an aliased QPainter fill.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
// Paints a frame one pixel wide on the inside of the rectangle with a brush.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
// Inverts every other pixel of a frame one pixel wide inside the rectangle (XOR: drawing it
// twice removes it).
BOOL DrawFocusRect(HDC hdc, const RECT* rc);

// ---- Formatted text ------------------------------------------------------------------

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

// Draws text (Windows-1252) into a rectangle with the DC's font, colours and background mode.
// Lines end at CR LF, LF or CR (not with DT_SINGLELINE); DT_WORDBREAK wraps at blanks, a word
// longer than the line staying whole; DT_EXPANDTABS sets tab stops every 8 average character
// widths; each line is placed by DT_LEFT / DT_CENTER / DT_RIGHT, a single line also by DT_TOP /
// DT_VCENTER / DT_BOTTOM; the drawing is clipped to the rectangle unless DT_NOCLIP. Unless
// DT_NOPREFIX, a single & is not drawn and underlines the next character, && draws one &.
// DT_CALCRECT draws nothing: it sets the rectangle's right to left + the widest line and its
// bottom to top + the height. Returns the height of the text (lines x tmHeight; with
// DT_VCENTER or DT_BOTTOM the offset from the top to the text's bottom), 0 on failure.
// Linux: line layout on the cached character widths, glyph runs drawn by QPainter.
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format);

// ---- Window DCs ----------------------------------------------------------------------

// GetDC(NULL) gives a DC of the screen (a 32-bit, 96 dpi device without a drawable surface:
// what memory DCs and bitmaps are made compatible with). A window's DC comes from the
// controls layer through a provider (see gdi_qt.h); without one, null.
HDC GetDC(HWND hwnd);
// Releases a DC got from GetDC; returns 1 when released.
int ReleaseDC(HWND hwnd, HDC hdc);
