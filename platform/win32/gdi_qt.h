// Bridge between the GDI stand-in and the Qt side of the platform. Internal to platform/:
// app/ and the controls never include it.
#pragma once
#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>

#include "wintypes.h"

namespace win32 {

// Makes a DC that draws into an existing 32-bit image it does not own (a widget's back
// buffer). The image must outlive the DC and keep its format; free the DC with DeleteDC.
HDC CreateImageDC(QImage* surface);
// Ends any drawing in progress on the DC so its surface can be read, shown or resized.
void FlushDC(HDC hdc);
// Limits all drawing of the DC to a rectangle in device pixels (null: no limit).
void SetDCClip(HDC hdc, const QRect* deviceRect);
// The image of a bitmap (32-bit). Drawing in progress on it is ended first, so the caller may
// read it or assign a new image (keep Format_RGB32). Null for an invalid handle.
QImage* BitmapImage(HBITMAP bitmap);
// Makes a bitmap holding a copy of an image (converted to 32 bits).
HBITMAP CreateBitmapFromImage(const QImage& image);
// The Qt font a GDI font is drawn with (for native widgets); the default GUI font for null.
QFont QFontOf(HFONT font);
// Lets the controls layer answer GetDC(hwnd) / ReleaseDC(hwnd, dc) for its windows.
void SetWindowDCProvider(std::function<HDC(HWND)> get, std::function<int(HWND, HDC)> release);

// COLORREF (0x00BBGGRR) <-> Qt's 0xFFRRGGBB pixel.
inline QRgb ColorrefToRgb(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF RgbToColorref(QRgb p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

}  // namespace win32
