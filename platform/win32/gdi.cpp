// GDI on an off-screen pixel surface.
//
// A DC is a record that holds its surface (the QImage of the selected bitmap, or an image the
// controls layer lends it), its selected objects and its drawing state. Drawing goes through a
// QPainter that the DC keeps open on its surface between calls, because opening a painter per
// call costs more than the small fills and texts the controls draw; the painter is ended
// whenever the surface is read, resized, exchanged or combined pixel by pixel (BitBlt).
//
// Windows' pixel rules come from treating every shape as an area of the plane and filling it
// without anti-aliasing, which lights exactly the pixels whose centres lie inside: the box
// (l, t, r, b) covers the pixels l .. r-1, so right and bottom edges stay out, and a world
// transform that turns by 90 degrees about a pixel corner maps that area onto whole pixels
// again. Lines are rasterised by Bresenham here (not by Qt) so that the end point is left out.
#include "gdi.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "codepage.h"
#include "gdi_qt.h"
#include "winuser.h"

// The objects behind HGDIOBJ handles. A handle is a pointer to one of these; every live one is
// listed, so a stale or foreign handle is refused instead of being followed.
struct HGDIOBJ__ {
  enum Kind { Bitmap, Brush, Pen, Font };
  explicit HGDIOBJ__(Kind k) : kind(k) {}
  virtual ~HGDIOBJ__() = default;
  Kind kind;
  bool stock = false;   // shared for the life of the process; DeleteObject ignores it
  int selections = 0;   // DCs that hold it selected
  bool doomed = false;  // DeleteObject came while it was selected: freed when released
};

namespace {

struct BitmapObj : HGDIOBJ__ {
  BitmapObj(int w, int h) : HGDIOBJ__(Bitmap), image(w, h, QImage::Format_RGB32) {
    image.fill(0xFF000000u);
  }
  explicit BitmapObj(QImage img) : HGDIOBJ__(Bitmap), image(std::move(img)) {}
  QImage image;
  HDC owner = nullptr;  // the DC it is selected into
};

struct BrushObj : HGDIOBJ__ {
  BrushObj(UINT s, COLORREF c) : HGDIOBJ__(Brush), style(s), color(c) {}
  UINT style;
  COLORREF color;
};

struct PenObj : HGDIOBJ__ {
  PenObj(int s, int w, COLORREF c) : HGDIOBJ__(Pen), style(s), width(w), color(c) {}
  int style;
  int width;
  COLORREF color;
};

// What drawing and measuring need of a font, made once per font handle.
struct FontCache {
  QFont font;
  QRawFont raw;
  quint32 glyph[256];
  int adv[256];
  bool drawn[256];  // false for control characters (no glyph, no width)
  int ascent, descent, height, intLeading, extLeading, ave, maxw;
  int ulPos, ulThick, soPos;
  // 1-bit pictures of the characters, made on first use: (x, y) of the picture's top-left
  // corner relative to the pen position on the baseline, its size and one byte per pixel.
  struct Mask {
    bool made = false;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint8_t> bits;
  };
  mutable Mask masks[256];
};

struct FontObj : HGDIOBJ__ {
  explicit FontObj(const LOGFONTA& l) : HGDIOBJ__(Font), lf(l) {}
  LOGFONTA lf;
  // Shared by every font handle of the same description (see fontCache).
  std::shared_ptr<FontCache> cache;
};

std::unordered_set<HGDIOBJ__*>& liveObjects() {
  static std::unordered_set<HGDIOBJ__*> s;
  return s;
}
std::unordered_set<HDC__*>& liveDCs() {
  static std::unordered_set<HDC__*> s;
  return s;
}

template <class T>
T* track(T* o) {
  liveObjects().insert(o);
  return o;
}

void destroy(HGDIOBJ__* o) {
  liveObjects().erase(o);
  delete o;
}

HGDIOBJ__* valid(HGDIOBJ h) {
  return h && liveObjects().count(h) ? h : nullptr;
}

}  // namespace

struct HDC__ {
  bool memory = true;    // made by CreateCompatibleDC: may select bitmaps
  bool screen = false;   // GetDC(NULL): no surface
  QImage* surface = nullptr;
  BitmapObj* defaultBitmap = nullptr;
  BitmapObj* bitmap = nullptr;
  BrushObj* brush = nullptr;
  PenObj* pen = nullptr;
  FontObj* font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  POINT pos{0, 0};
  int graphicsMode = GM_COMPATIBLE;
  QTransform world;
  QPoint origin;
  // True while world transform and origin together are a whole-pixel translation (ox, oy):
  // then fills and text are written straight into the surface.
  bool simple = true;
  int ox = 0, oy = 0;
  bool hasClip = false;
  QRect clip;
  QPainter painter;
};

namespace {

HDC validDC(HDC dc) { return dc && liveDCs().count(dc) ? dc : nullptr; }

QColor qcolor(COLORREF c) { return QColor::fromRgb(win32::ColorrefToRgb(c)); }

// ---- Stock objects ----

LOGFONTA makeLogFont(const char* face, int height, int weight, BYTE pitch) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

HGDIOBJ__* stockObject(int index) {
  static HGDIOBJ__* table[18] = {};
  if (index < 0 || index >= 18 || index == 9 || index == 15) return nullptr;
  if (!table[index]) {
    HGDIOBJ__* o = nullptr;
    switch (index) {
      case WHITE_BRUSH: o = new BrushObj(BS_SOLID, RGB(255, 255, 255)); break;
      case LTGRAY_BRUSH: o = new BrushObj(BS_SOLID, RGB(192, 192, 192)); break;
      case GRAY_BRUSH: o = new BrushObj(BS_SOLID, RGB(128, 128, 128)); break;
      case DKGRAY_BRUSH: o = new BrushObj(BS_SOLID, RGB(64, 64, 64)); break;
      case BLACK_BRUSH: o = new BrushObj(BS_SOLID, RGB(0, 0, 0)); break;
      case NULL_BRUSH: o = new BrushObj(BS_NULL, 0); break;
      case WHITE_PEN: o = new PenObj(PS_SOLID, 1, RGB(255, 255, 255)); break;
      case BLACK_PEN: o = new PenObj(PS_SOLID, 1, RGB(0, 0, 0)); break;
      case NULL_PEN: o = new PenObj(PS_NULL, 1, 0); break;
      case OEM_FIXED_FONT:
      case ANSI_FIXED_FONT:
      case SYSTEM_FIXED_FONT:
        o = new FontObj(makeLogFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN));
        break;
      case ANSI_VAR_FONT:
        o = new FontObj(makeLogFont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
        break;
      case SYSTEM_FONT:
      case DEVICE_DEFAULT_FONT:
        o = new FontObj(makeLogFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
        break;
      case DEFAULT_GUI_FONT:
        o = new FontObj(makeLogFont("MS Shell Dlg", -11, FW_NORMAL, DEFAULT_PITCH | FF_SWISS));
        break;
    }
    o->stock = true;
    table[index] = track(o);
  }
  return table[index];
}

// ---- Fonts ----

// Windows face names of the program and its controls, matched to metric-compatible or close
// installed faces; any other name goes to fontconfig as it is.
QString mapFace(const char* face, BYTE pitch) {
  std::string f;
  for (const char* p = face; *p; ++p) f += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  static const struct { const char* win; const char* linux; } kMap[] = {
      {"", "Liberation Sans"},           {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"}, {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"}, {"arial", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},     {"verdana", "DejaVu Sans"},
      {"segoe ui", "Liberation Sans"},   {"system", "Liberation Sans"},
      {"times new roman", "Liberation Serif"}, {"ms serif", "Liberation Serif"},
      {"courier new", "Liberation Mono"}, {"courier", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},  {"terminal", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},
  };
  if (f.empty() && (pitch & 3) == FIXED_PITCH) return QStringLiteral("Liberation Mono");
  for (const auto& m : kMap)
    if (f == m.win) return QString::fromLatin1(m.linux);
  return QString::fromUtf8(win32::AnsiToUtf8(face).c_str());
}

QFont makeQFont(const LOGFONTA& lf, int pixelSize) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
  QFont f(mapFace(face, lf.lfPitchAndFamily));
  f.setPixelSize(std::max(1, pixelSize));
  int w = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
  f.setWeight(static_cast<QFont::Weight>(w));
  f.setItalic(lf.lfItalic != 0);
  f.setKerning(false);
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// The description's fields and its face name up to the terminator, as a lookup key.
std::string fontKey(const LOGFONTA& lf) {
  std::string key(reinterpret_cast<const char*>(&lf), offsetof(LOGFONTA, lfFaceName));
  key.append(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  return key;
}

// Controls make a new font handle for each paint from the same description, so the metrics
// and glyph pictures (a few milliseconds to build) are kept per description, not per handle,
// for the life of the process: a program uses a handful of descriptions.
FontCache& fontCache(FontObj* fo) {
  if (fo->cache) return *fo->cache;
  // Never destroyed: Qt's font data must not be released after the application has gone.
  static auto* byDescription = new std::unordered_map<std::string, std::shared_ptr<FontCache>>;
  std::shared_ptr<FontCache>& shared = (*byDescription)[fontKey(fo->lf)];
  if (shared) {
    fo->cache = shared;
    return *fo->cache;
  }
  auto c = std::make_shared<FontCache>();
  const LOGFONTA& lf = fo->lf;
  int px;
  if (lf.lfHeight < 0) {
    px = -lf.lfHeight;
  } else if (lf.lfHeight > 0) {
    // A positive height asks for the cell (ascent + descent): scale the character size to it.
    QFontMetricsF probe(makeQFont(lf, lf.lfHeight));
    const int cell = std::max(1, static_cast<int>(std::ceil(probe.ascent() + probe.descent())));
    px = std::max(1, static_cast<int>(std::lround(double(lf.lfHeight) * lf.lfHeight / cell)));
    while (px > 1) {
      QFontMetricsF m(makeQFont(lf, px));
      if (std::ceil(m.ascent() - 0.01) + std::ceil(m.descent() - 0.01) <= lf.lfHeight) break;
      --px;
    }
  } else {
    px = 12;
  }
  c->font = makeQFont(lf, px);
  QFontMetrics fm(c->font);
  // Whole pixels above and below the baseline, rounded up as Windows rounds its cell.
  QFontMetricsF fmf(c->font);
  c->ascent = static_cast<int>(std::ceil(fmf.ascent() - 0.01));
  c->descent = static_cast<int>(std::ceil(fmf.descent() - 0.01));
  c->height = c->ascent + c->descent;
  c->intLeading = std::max(0, c->height - px);
  c->extLeading = std::max(0, fm.leading());
  c->ave = std::max(1, fm.averageCharWidth());
  c->maxw = fm.maxWidth();
  c->ulPos = std::max(1, fm.underlinePos());
  c->ulThick = std::max(1, fm.lineWidth());
  c->soPos = fm.strikeOutPos();
  c->raw = QRawFont::fromFont(c->font);
  for (int b = 0; b < 256; ++b) {
    c->glyph[b] = 0;
    c->adv[b] = 0;
    c->drawn[b] = b >= 32;
    if (!c->drawn[b]) continue;
    const QChar ch(static_cast<char16_t>(win32::AnsiToCodePoint(static_cast<unsigned char>(b))));
    quint32 g = 0;
    int n = 1;
    if (c->raw.isValid() && c->raw.glyphIndexesForChars(&ch, 1, &g, &n)) c->glyph[b] = g;
    c->adv[b] = fm.horizontalAdvance(ch);
  }
  shared = c;
  fo->cache = std::move(c);
  return *fo->cache;
}

// ---- Painter ----

QTransform deviceTransform(HDC dc) {
  QTransform t = dc->world;
  if (!dc->origin.isNull()) t *= QTransform::fromTranslate(dc->origin.x(), dc->origin.y());
  return t;
}

bool drawable(HDC dc) { return dc && dc->surface && !dc->surface->isNull(); }

QPainter& painterOf(HDC dc) {
  QPainter& p = dc->painter;
  if (!p.isActive()) {
    p.begin(dc->surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setPen(Qt::NoPen);
    if (dc->hasClip) p.setClipRect(dc->clip);
    p.setTransform(deviceTransform(dc));
  }
  return p;
}

void endPainter(HDC dc) {
  if (dc && dc->painter.isActive()) dc->painter.end();
}

void syncTransform(HDC dc) {
  const QTransform t = deviceTransform(dc);
  dc->simple = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
               t.dy() == std::floor(t.dy());
  dc->ox = dc->simple ? static_cast<int>(t.dx()) : 0;
  dc->oy = dc->simple ? static_cast<int>(t.dy()) : 0;
  if (dc->painter.isActive()) dc->painter.setTransform(t);
}

// The device rectangle that drawing of the DC may touch.
QRect deviceBounds(HDC dc) {
  QRect b = dc->surface->rect();
  if (dc->hasClip) b &= dc->clip;
  return b;
}

// Direct access to an image's pixels, taken once per drawing call (QImage::scanLine checks
// for sharing on every call, which costs more than a short row). The painter must not be
// drawing on the image at the same time.
struct Pixels {
  uchar* base;
  qsizetype stride;
  explicit Pixels(QImage& img) : base(img.bits()), stride(img.bytesPerLine()) {}
  QRgb* line(int y) const { return reinterpret_cast<QRgb*>(base + y * stride); }
};

// Sets n pixels from p to v.
inline void fillRow(QRgb* p, int n, QRgb v) {
#ifdef __SSE2__
  const __m128i v4 = _mm_set1_epi32(static_cast<int>(v));
  for (; n >= 8; n -= 8, p += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v4);
  }
  if (n >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v4);
    n -= 4;
    p += 4;
  }
#endif
  for (; n > 0; --n) *p++ = v;
}

void fillDevice(HDC dc, const QRect& area, COLORREF c) {
  if (area.isEmpty()) return;
  endPainter(dc);
  const QRgb v = win32::ColorrefToRgb(c);
  const Pixels px(*dc->surface);
  const int w = area.width();
  for (int y = area.top(); y <= area.bottom(); ++y) fillRow(px.line(y) + area.left(), w, v);
}

// Fills a rectangle of logical coordinates (whole numbers on the whole-pixel path).
void fill(HDC dc, const QRectF& r, COLORREF c) {
  if (r.width() <= 0 || r.height() <= 0) return;
  if (dc->simple) {
    const QRect area(static_cast<int>(r.x()) + dc->ox, static_cast<int>(r.y()) + dc->oy,
                     static_cast<int>(r.width()), static_cast<int>(r.height()));
    fillDevice(dc, area & deviceBounds(dc), c);
    return;
  }
  painterOf(dc).fillRect(r, qcolor(c));
}

// ---- Object selection ----

void release(HGDIOBJ__* o) {
  if (!o) return;
  --o->selections;
  if (o->kind == HGDIOBJ__::Bitmap) static_cast<BitmapObj*>(o)->owner = nullptr;
  if (o->doomed && o->selections <= 0) destroy(o);
}

void hold(HGDIOBJ__* o) { ++o->selections; }

// A brush handle, or a system colour given as COLOR_xxx + 1.
bool brushColor(HBRUSH h, COLORREF* color) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v >= 1 && v <= 31) {
    *color = GetSysColor(static_cast<int>(v - 1));
    return true;
  }
  HGDIOBJ__* o = valid(h);
  if (!o || o->kind != HGDIOBJ__::Brush) return false;
  auto* b = static_cast<BrushObj*>(o);
  if (b->style == BS_NULL) return false;
  *color = b->color;
  return true;
}

// ---- Raster operations ----

// Result of a ternary raster operation on 24-bit colours: bit i of the code is the result for
// pattern bit (i >> 2), source bit (i >> 1) and destination bit (i & 1).
inline uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0xC0: return s & p;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x5A: return p ^ d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

bool ropUsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }

BOOL blit(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  dst = validDC(dst);
  if (!dst) return FALSE;
  const uint8_t code = static_cast<uint8_t>(rop >> 16);
  const bool useSrc = ropUsesSource(code);
  if (useSrc) {
    src = validDC(src);
    if (!src) return FALSE;
  }
  if (w < 0) { x += w; xs += w; w = -w; }
  if (h < 0) { y += h; ys += h; h = -h; }
  if (!drawable(dst) || w == 0 || h == 0) return TRUE;
  endPainter(dst);
  // The source as an image; a copy when it is the destination itself, so that overlapping
  // blocks read the pixels as they were before the call.
  QImage srcCopy;
  const QImage* simg = nullptr;
  int sox = 0, soy = 0;
  if (useSrc) {
    endPainter(src);
    if (drawable(src)) {
      sox = src->origin.x();
      soy = src->origin.y();
      if (src->surface == dst->surface) {
        srcCopy = src->surface->copy();
        simg = &srcCopy;
      } else {
        simg = src->surface;
      }
    }
  }
  uint32_t pat = 0;
  if (dst->brush && dst->brush->style != BS_NULL)
    pat = win32::ColorrefToRgb(dst->brush->color) & 0xFFFFFF;
  QImage& d = *dst->surface;
  const Pixels dpx(d);  // own the pixels before writing them
  const QTransform t = deviceTransform(dst);
  const QRect bounds = deviceBounds(dst);
  auto sample = [&](int sx, int sy) -> uint32_t {
    if (!simg) return 0;
    sx += sox;
    sy += soy;
    if (sx < 0 || sy < 0 || sx >= simg->width() || sy >= simg->height()) return 0;
    return reinterpret_cast<const QRgb*>(simg->constScanLine(sy))[sx] & 0xFFFFFF;
  };
  if (t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
      t.dy() == std::floor(t.dy())) {
    // Whole-pixel path, row by row: the source row is looked up once, and a plain copy of
    // the part that lies inside the source is a block move (32-bit images hold alpha 0xFF).
    const int dx = static_cast<int>(t.dx()), dy = static_cast<int>(t.dy());
    const QRect area = QRect(x + dx, y + dy, w, h) & bounds;
    if (area.isEmpty()) return TRUE;
    const int sw = simg ? simg->width() : 0, sh = simg ? simg->height() : 0;
    const int n = area.width();
    for (int py = area.top(); py <= area.bottom(); ++py) {
      QRgb* line = dpx.line(py) + area.left();
      const int sy = ys + (py - y - dy) + soy;
      const QRgb* srow = simg && sy >= 0 && sy < sh ? reinterpret_cast<const QRgb*>(simg->constScanLine(sy)) : nullptr;
      // Source column of the row's first pixel, and the run [lo, hi) that lies in the source.
      const int sx0 = xs + (area.left() - x - dx) + sox;
      const int lo = srow ? std::clamp(-sx0, 0, n) : n;
      const int hi = srow ? std::clamp(sw - sx0, lo, n) : n;
      if (code == 0xCC) {
        fillRow(line, lo, 0xFF000000u);
        if (hi > lo) std::memcpy(line + lo, srow + sx0 + lo, static_cast<size_t>(hi - lo) * sizeof(QRgb));
        fillRow(line + hi, n - hi, 0xFF000000u);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        const uint32_t s = i >= lo && i < hi ? srow[sx0 + i] & 0xFFFFFF : 0;
        line[i] = 0xFF000000u | rop3(code, pat, s, line[i] & 0xFFFFFF);
      }
    }
    return TRUE;
  }
  // Under a world transform every destination pixel whose centre falls in the transformed
  // block takes the source pixel at its inverse-mapped point.
  bool invertible = false;
  const QTransform inv = t.inverted(&invertible);
  if (!invertible) return TRUE;
  const QRect area = t.mapRect(QRectF(x, y, w, h)).toAlignedRect() & bounds;
  for (int py = area.top(); py <= area.bottom(); ++py) {
    QRgb* line = dpx.line(py);
    for (int px = area.left(); px <= area.right(); ++px) {
      const QPointF l = inv.map(QPointF(px + 0.5, py + 0.5));
      const double lx = l.x() - x, ly = l.y() - y;
      if (lx < 0 || ly < 0 || lx >= w || ly >= h) continue;
      const uint32_t s = sample(xs + static_cast<int>(lx), ys + static_cast<int>(ly));
      line[px] = 0xFF000000u | rop3(code, pat, s, line[px] & 0xFFFFFF);
    }
  }
  return TRUE;
}

// ---- Shapes ----

enum class Shape { Rect, Ellipse, Round };

QPainterPath shapePath(Shape s, const QRectF& r, double ew, double eh) {
  QPainterPath path;
  if (r.width() <= 0 || r.height() <= 0) return path;
  switch (s) {
    case Shape::Rect: path.addRect(r); break;
    case Shape::Ellipse: path.addEllipse(r); break;
    case Shape::Round: {
      const double rx = std::clamp(ew / 2, 0.0, r.width() / 2);
      const double ry = std::clamp(eh / 2, 0.0, r.height() / 2);
      if (rx <= 0 || ry <= 0) path.addRect(r);
      else path.addRoundedRect(r, rx, ry, Qt::AbsoluteSize);
      break;
    }
  }
  return path;
}

BOOL drawShape(HDC hdc, Shape s, int l, int t, int r, int b, int ew, int eh) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  if (!drawable(dc)) return TRUE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int extent = dc->graphicsMode == GM_ADVANCED ? 1 : 0;
  const bool hasPen = dc->pen && dc->pen->style != PS_NULL;
  const bool hasBrush = dc->brush && dc->brush->style != BS_NULL;
  QRectF box(l, t, r - l + extent, b - t + extent);
  if (!hasPen) box.adjust(0, 0, -1, -1);
  if (box.width() <= 0 || box.height() <= 0 || (!hasPen && !hasBrush)) return TRUE;
  QPainter& p = painterOf(dc);
  if (!hasPen) {
    if (s == Shape::Rect) p.fillRect(box, qcolor(dc->brush->color));
    else p.fillPath(shapePath(s, box, ew, eh), qcolor(dc->brush->color));
    return TRUE;
  }
  const int pw = std::max(1, dc->pen->width);
  const QRectF inner = box.adjusted(pw, pw, -pw, -pw);
  const QColor penColor = qcolor(dc->pen->color);
  if (s == Shape::Rect) {
    if (hasBrush) {
      p.fillRect(box, penColor);
      if (inner.width() > 0 && inner.height() > 0) p.fillRect(inner, qcolor(dc->brush->color));
    } else {
      QPainterPath ring = shapePath(s, box, 0, 0);
      ring.addPath(shapePath(s, inner, 0, 0));
      ring.setFillRule(Qt::OddEvenFill);
      p.fillPath(ring, penColor);
    }
    return TRUE;
  }
  const QPainterPath outer = shapePath(s, box, ew, eh);
  const QPainterPath in = shapePath(s, inner, ew - 2 * pw, eh - 2 * pw);
  if (hasBrush) {
    p.fillPath(outer, penColor);
    if (!in.isEmpty()) p.fillPath(in, qcolor(dc->brush->color));
  } else {
    QPainterPath ring = outer;
    ring.addPath(in);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, penColor);
  }
  return TRUE;
}

// ---- Text ----

// x positions of each character of s (xs[i] is where character i starts, xs[n] the end),
// starting at x0; with tabWidth > 0 a tab moves to the next multiple of tabWidth past tabOrigin.
int layoutRun(const FontCache& fc, const char* s, int n, int x0, int tabOrigin, int tabWidth,
              std::vector<int>* xs) {
  int x = x0;
  if (xs) xs->resize(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    if (xs) (*xs)[i] = x;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\t' && tabWidth > 0) {
      x = tabOrigin + ((x - tabOrigin) / tabWidth + 1) * tabWidth;
    } else {
      x += fc.adv[c];
    }
  }
  if (xs) (*xs)[n] = x;
  return x;
}

struct TextStyle {
  bool opaque;
  COLORREF text, bk;
  bool clip;
  QRectF clipRect;
};

// The 1-bit picture of a character, drawn once by Qt without anti-aliasing and trimmed to
// its ink.
const FontCache::Mask& glyphMask(const FontCache& fc, unsigned char c) {
  FontCache::Mask& m = fc.masks[c];
  if (m.made) return m;
  m.made = true;
  if (!fc.drawn[c] || c == ' ' || !fc.raw.isValid()) return m;
  const int pad = fc.height;  // room for overhangs on every side
  const int W = std::max(1, fc.adv[c]) + 2 * pad, H = fc.height + 2 * pad;
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(0);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(Qt::black);
    QGlyphRun run;
    run.setRawFont(fc.raw);
    run.setGlyphIndexes({fc.glyph[c]});
    run.setPositions({QPointF(0, 0)});
    p.drawGlyphRun(QPointF(pad, pad + fc.ascent), run);
  }
  int minX = W, minY = H, maxX = -1, maxY = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (qAlpha(img.pixel(x, y)) >= 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return m;
  m.x = minX - pad;
  m.y = minY - pad - fc.ascent;
  m.w = maxX - minX + 1;
  m.h = maxY - minY + 1;
  m.bits.assign(static_cast<size_t>(m.w) * m.h, 0);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      m.bits[static_cast<size_t>(y) * m.w + x] = qAlpha(img.pixel(minX + x, minY + y)) >= 128;
  return m;
}

// drawRun on the whole-pixel path: character pictures written straight into the surface.
void drawRunRaw(HDC dc, const FontObj* fo, const FontCache& fc, const char* s, int n,
                const std::vector<int>& xs, int top, const TextStyle& st,
                const std::vector<int>* marks) {
  const int ox = dc->ox, oy = dc->oy;
  QRect bounds = deviceBounds(dc);
  if (st.clip)
    bounds &= QRect(static_cast<int>(st.clipRect.x()) + ox, static_cast<int>(st.clipRect.y()) + oy,
                    static_cast<int>(st.clipRect.width()), static_cast<int>(st.clipRect.height()));
  if (bounds.isEmpty()) return;
  endPainter(dc);
  const int x0 = xs[0], x1 = xs[n];
  if (st.opaque && x1 > x0) fillDevice(dc, QRect(x0 + ox, top + oy, x1 - x0, fc.height) & bounds, st.bk);
  const QRgb color = win32::ColorrefToRgb(st.text);
  const int baseline = top + fc.ascent + oy;
  const Pixels px(*dc->surface);
  for (int i = 0; i < n; ++i) {
    const FontCache::Mask& m = glyphMask(fc, static_cast<unsigned char>(s[i]));
    if (m.w == 0) continue;
    const int gx = xs[i] + ox + m.x, gy = baseline + m.y;
    const QRect area = QRect(gx, gy, m.w, m.h) & bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      QRgb* line = px.line(y);
      const uint8_t* bits = m.bits.data() + static_cast<size_t>(y - gy) * m.w - gx;
      for (int x = area.left(); x <= area.right(); ++x)
        if (bits[x]) line[x] = color;
    }
  }
  if (x1 > x0) {
    if (fo->lf.lfUnderline)
      fillDevice(dc, QRect(x0 + ox, baseline + fc.ulPos, x1 - x0, fc.ulThick) & bounds, st.text);
    if (fo->lf.lfStrikeOut)
      fillDevice(dc, QRect(x0 + ox, baseline - fc.soPos, x1 - x0, fc.ulThick) & bounds, st.text);
  }
  if (marks)
    for (int i : *marks)
      if (i >= 0 && i < n)
        fillDevice(dc, QRect(xs[i] + ox, baseline + fc.ulPos, xs[i + 1] - xs[i], fc.ulThick) & bounds,
                   st.text);
}

// Draws a run whose cell box starts at (xs[0], top); underline marks characters whose index is
// in marks (prefix underlines).
void drawRun(HDC dc, const FontObj* fo, const FontCache& fc, const char* s, int n,
             const std::vector<int>& xs, int top, const TextStyle& st,
             const std::vector<int>* marks = nullptr) {
  const int x0 = xs[0], x1 = xs[n];
  if (dc->simple) {
    drawRunRaw(dc, fo, fc, s, n, xs, top, st, marks);
    return;
  }
  QPainter& p = painterOf(dc);
  const QRectF box(x0, top, x1 - x0, fc.height);
  const bool needClip = st.clip && !st.clipRect.contains(box.adjusted(-2, 0, 2, 0));
  if (needClip) {
    p.save();
    p.setClipRect(st.clipRect, Qt::IntersectClip);
  }
  if (st.opaque && x1 > x0) p.fillRect(box, qcolor(st.bk));
  const QColor color = qcolor(st.text);
  // Kept between calls so that a run costs no allocation once they have grown.
  static QList<quint32> glyphs;
  static QList<QPointF> positions;
  glyphs.resize(0);
  positions.resize(0);
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!fc.drawn[c] || c == ' ') continue;
    glyphs.append(fc.glyph[c]);
    positions.append(QPointF(xs[i] - x0, 0));
  }
  if (!glyphs.isEmpty() && fc.raw.isValid()) {
    QGlyphRun run;
    run.setRawFont(fc.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(color);
    p.drawGlyphRun(QPointF(x0, top + fc.ascent), run);
    p.setPen(Qt::NoPen);
  }
  const int baseline = top + fc.ascent;
  if (fo->lf.lfUnderline && x1 > x0)
    p.fillRect(QRectF(x0, baseline + fc.ulPos, x1 - x0, fc.ulThick), color);
  if (fo->lf.lfStrikeOut && x1 > x0)
    p.fillRect(QRectF(x0, baseline - fc.soPos, x1 - x0, fc.ulThick), color);
  if (marks)
    for (int i : *marks)
      if (i >= 0 && i < n)
        p.fillRect(QRectF(xs[i], baseline + fc.ulPos, xs[i + 1] - xs[i], fc.ulThick), color);
  if (needClip) p.restore();
}

FontObj* fontOf(HDC dc) {
  return dc->font ? dc->font : static_cast<FontObj*>(stockObject(SYSTEM_FONT));
}

BOOL textOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, int n,
             const INT* dx) {
  HDC dc = validDC(hdc);
  if (!dc || n < 0 || (n > 0 && !text)) return FALSE;
  if (!drawable(dc)) return TRUE;
  FontObj* fo = fontOf(dc);
  const FontCache& fc = fontCache(fo);
  if ((options & ETO_OPAQUE) && rect)
    fill(dc, QRectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
         dc->bkColor);
  const bool updateCP = dc->align & TA_UPDATECP;
  if (updateCP) {
    x = dc->pos.x;
    y = dc->pos.y;
  }
  std::vector<int> xs;
  int w;
  if (dx) {
    xs.resize(static_cast<size_t>(n) + 1);
    int cx = 0;
    for (int i = 0; i < n; ++i) {
      xs[i] = cx;
      cx += dx[i];
    }
    xs[n] = cx;
    w = cx;
  } else {
    w = layoutRun(fc, text, n, 0, 0, 0, &xs);
  }
  int left = x;
  if ((dc->align & TA_CENTER) == TA_CENTER) left = x - w / 2;
  else if (dc->align & TA_RIGHT) left = x - w;
  int top = y;
  if ((dc->align & TA_BASELINE) == TA_BASELINE) top = y - fc.ascent;
  else if (dc->align & TA_BOTTOM) top = y - fc.height;
  for (int& v : xs) v += left;
  TextStyle st{dc->bkMode == OPAQUE, dc->textColor, dc->bkColor, false, {}};
  if ((options & ETO_CLIPPED) && rect) {
    st.clip = true;
    st.clipRect = QRectF(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  drawRun(dc, fo, fc, text, n, xs, top, st);
  if (updateCP) {
    if ((dc->align & TA_CENTER) == TA_CENTER) {
    } else if (dc->align & TA_RIGHT) {
      dc->pos.x = x - w;
    } else {
      dc->pos.x = x + w;
    }
  }
  return TRUE;
}

// Line styles of cosmetic pens: lengths of the on and off pieces, starting with on.
const std::vector<int>& dashPattern(int style) {
  static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
      dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
  }
}

HDC newDC() {
  HDC dc = new HDC__;
  dc->brush = static_cast<BrushObj*>(stockObject(WHITE_BRUSH));
  dc->pen = static_cast<PenObj*>(stockObject(BLACK_PEN));
  dc->font = static_cast<FontObj*>(stockObject(SYSTEM_FONT));
  hold(dc->brush);
  hold(dc->pen);
  hold(dc->font);
  liveDCs().insert(dc);
  return dc;
}

std::function<HDC(HWND)>& windowDCGetter() {
  static std::function<HDC(HWND)> f;
  return f;
}
std::function<int(HWND, HDC)>& windowDCReleaser() {
  static std::function<int(HWND, HDC)> f;
  return f;
}

}  // namespace

// ===== Objects =====

HGDIOBJ GetStockObject(int index) { return stockObject(index); }

HBRUSH CreateSolidBrush(COLORREF color) { return track(new BrushObj(BS_SOLID, color & 0xFFFFFF)); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  return track(new PenObj(style, std::max(1, width), color & 0xFFFFFF));
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  return track(new FontObj(*lf));
}

BOOL DeleteObject(HGDIOBJ obj) {
  HGDIOBJ__* o = valid(obj);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selections > 0) {
    o->doomed = true;
    return TRUE;
  }
  destroy(o);
  return TRUE;
}

int GetObjectA(HGDIOBJ obj, int size, LPVOID buf) {
  HGDIOBJ__* o = valid(obj);
  if (!o) return 0;
  auto put = [&](const auto& v) -> int {
    const int n = static_cast<int>(sizeof(v));
    if (!buf) return n;
    const int k = std::min(n, size);
    if (k <= 0) return 0;
    std::memcpy(buf, &v, static_cast<size_t>(k));
    return k;
  };
  switch (o->kind) {
    case HGDIOBJ__::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      BITMAP bm{0, b->image.width(), b->image.height(), static_cast<LONG>(b->image.bytesPerLine()),
                1, 32, nullptr};
      return put(bm);
    }
    case HGDIOBJ__::Brush: {
      auto* b = static_cast<BrushObj*>(o);
      LOGBRUSH lb{b->style, b->color, 0};
      return put(lb);
    }
    case HGDIOBJ__::Pen: {
      auto* p = static_cast<PenObj*>(o);
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return put(lp);
    }
    case HGDIOBJ__::Font: return put(static_cast<FontObj*>(o)->lf);
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ obj) {
  HGDIOBJ__* o = valid(obj);
  if (!o) return 0;
  switch (o->kind) {
    case HGDIOBJ__::Bitmap: return OBJ_BITMAP;
    case HGDIOBJ__::Brush: return OBJ_BRUSH;
    case HGDIOBJ__::Pen: return OBJ_PEN;
    case HGDIOBJ__::Font: return OBJ_FONT;
  }
  return 0;
}

// ===== DCs and bitmaps =====

HDC CreateCompatibleDC(HDC) {
  HDC dc = newDC();
  dc->defaultBitmap = new BitmapObj(1, 1);
  dc->defaultBitmap->stock = true;  // belongs to the DC; freed with it
  dc->defaultBitmap->image.fill(0xFFFFFFFFu);
  track(dc->defaultBitmap);
  dc->bitmap = dc->defaultBitmap;
  dc->bitmap->owner = dc;
  hold(dc->bitmap);
  dc->surface = &dc->bitmap->image;
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  endPainter(dc);
  liveDCs().erase(dc);
  release(dc->brush);
  release(dc->pen);
  release(dc->font);
  release(dc->bitmap);
  if (BitmapObj* def = dc->defaultBitmap) {
    if (def->selections > 0) {  // lent to another DC: freed when that one lets it go
      def->stock = false;
      def->doomed = true;
    } else {
      destroy(def);
    }
  }
  delete dc;
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  // A zero size gives the smallest bitmap, as Windows does, rather than no bitmap.
  auto* b = new BitmapObj(std::max(1, width), std::max(1, height));
  if (b->image.isNull()) {
    delete b;
    return nullptr;
  }
  return track(b);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  HDC dc = validDC(hdc);
  HGDIOBJ__* o = valid(obj);
  if (!dc || !o) return nullptr;
  HGDIOBJ__* prev = nullptr;
  switch (o->kind) {
    case HGDIOBJ__::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      if (!dc->memory) return nullptr;
      if (b == dc->bitmap) return b;
      if (b->owner) return nullptr;  // a bitmap lives in one DC at a time
      endPainter(dc);
      prev = dc->bitmap;
      hold(b);
      b->owner = dc;
      dc->bitmap = b;
      dc->surface = &b->image;
      break;
    }
    case HGDIOBJ__::Brush:
      prev = dc->brush;
      hold(o);
      dc->brush = static_cast<BrushObj*>(o);
      break;
    case HGDIOBJ__::Pen:
      prev = dc->pen;
      hold(o);
      dc->pen = static_cast<PenObj*>(o);
      break;
    case HGDIOBJ__::Font:
      prev = dc->font;
      hold(o);
      dc->font = static_cast<FontObj*>(o);
      break;
  }
  // The previous object is handed back, so it must outlive its release unless it was doomed.
  const bool prevDies = prev && prev->doomed && prev->selections <= 1;
  release(prev);
  return prevDies ? nullptr : prev;
}

int GetDeviceCaps(HDC hdc, int index) {
  HDC dc = validDC(hdc);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return dc && drawable(dc) ? dc->surface->width() : 1920;
    case VERTRES: return dc && drawable(dc) ? dc->surface->height() : 1080;
    default: return 0;
  }
}

// ===== State =====

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  HDC dc = validDC(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->textColor;
  dc->textColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  HDC dc = validDC(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  HDC dc = validDC(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  HDC dc = validDC(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
  HDC dc = validDC(hdc);
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  const int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  HDC dc = validDC(hdc);
  return dc ? dc->bkMode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  HDC dc = validDC(hdc);
  if (!dc) return GDI_ERROR;
  const UINT old = dc->align;
  dc->align = align;
  return old;
}
UINT GetTextAlign(HDC hdc) {
  HDC dc = validDC(hdc);
  return dc ? dc->align : GDI_ERROR;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = POINT{dc->origin.x(), dc->origin.y()};
  dc->origin = QPoint(x, y);
  syncTransform(dc);
  return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  HDC dc = validDC(hdc);
  if (!dc || !pt) return FALSE;
  *pt = POINT{dc->origin.x(), dc->origin.y()};
  return TRUE;
}

// ===== World transforms =====

int SetGraphicsMode(HDC hdc, int mode) {
  HDC dc = validDC(hdc);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  if (mode == GM_COMPATIBLE && !dc->world.isIdentity()) return 0;
  const int old = dc->graphicsMode;
  dc->graphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC hdc) {
  HDC dc = validDC(hdc);
  return dc ? dc->graphicsMode : 0;
}

static QTransform toQ(const XFORM& x) { return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy); }

BOOL SetWorldTransform(HDC hdc, const XFORM* xf) {
  HDC dc = validDC(hdc);
  if (!dc || !xf || dc->graphicsMode != GM_ADVANCED) return FALSE;
  const QTransform t = toQ(*xf);
  if (!t.isInvertible()) return FALSE;
  dc->world = t;
  syncTransform(dc);
  return TRUE;
}
BOOL GetWorldTransform(HDC hdc, LPXFORM xf) {
  HDC dc = validDC(hdc);
  if (!dc || !xf) return FALSE;
  const QTransform& t = dc->world;
  *xf = XFORM{float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()),
              float(t.dy())};
  return TRUE;
}
BOOL ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  if (mode == MWT_IDENTITY) {
    dc->world.reset();
    syncTransform(dc);
    return TRUE;
  }
  if (!xf || dc->graphicsMode != GM_ADVANCED) return FALSE;
  QTransform t;
  if (mode == MWT_LEFTMULTIPLY) t = toQ(*xf) * dc->world;
  else if (mode == MWT_RIGHTMULTIPLY) t = dc->world * toQ(*xf);
  else return FALSE;
  if (!t.isInvertible()) return FALSE;
  dc->world = t;
  syncTransform(dc);
  return TRUE;
}

// ===== Lines and shapes =====

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->pos;
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x1, int y1) {
  HDC dc = validDC(hdc);
  if (!dc) return FALSE;
  const int x0 = dc->pos.x, y0 = dc->pos.y;
  dc->pos = POINT{x1, y1};
  if (!drawable(dc) || !dc->pen || dc->pen->style == PS_NULL) return TRUE;
  const int w = std::max(1, dc->pen->width);
  const int off = w / 2;
  const std::vector<int>& pattern = dashPattern(dc->pen->style);
  const bool opaqueGaps = dc->bkMode == OPAQUE;
  QPainter& p = painterOf(dc);
  const QColor on = qcolor(dc->pen->color), gap = qcolor(dc->bkColor);
  // Points are merged into runs along a row or column and filled as one rectangle each.
  bool haveRun = false;
  int rx = 0, ry = 0, rlen = 0, rdx = 0, rdy = 0;
  bool ron = true;
  auto flush = [&] {
    if (!haveRun) return;
    if (ron || opaqueGaps) {
      const int lx = rdx < 0 ? rx - (rlen - 1) : rx, ly = rdy < 0 ? ry - (rlen - 1) : ry;
      const int lw = rdy == 0 ? rlen : 1, lh = rdy == 0 ? 1 : rlen;
      p.fillRect(QRectF(lx - off, ly - off, lw + w - 1, lh + w - 1), ron ? on : gap);
    }
    haveRun = false;
  };
  auto plot = [&](int x, int y, bool isOn) {
    if (haveRun && isOn == ron) {
      const int ex = rx + rdx * rlen, ey = ry + rdy * rlen;
      if (x == ex && y == ey) {
        ++rlen;
        return;
      }
      if (rlen == 1 && std::abs(x - rx) + std::abs(y - ry) == 1) {
        rdx = x - rx;
        rdy = y - ry;
        ++rlen;
        return;
      }
    }
    flush();
    haveRun = true;
    rx = x;
    ry = y;
    rlen = 1;
    rdx = 1;
    rdy = 0;
    ron = isOn;
  };
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, x = x0, y = y0;
  size_t seg = 0;
  int left = pattern.empty() ? 0 : pattern[0];
  while (x != x1 || y != y1) {
    bool isOn = true;
    if (!pattern.empty()) {
      while (left == 0) {
        seg = (seg + 1) % pattern.size();
        left = pattern[seg];
      }
      isOn = seg % 2 == 0;
      --left;
    }
    plot(x, y, isOn);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  flush();
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) { return drawShape(hdc, Shape::Rect, l, t, r, b, 0, 0); }
BOOL Ellipse(HDC hdc, int l, int t, int r, int b) { return drawShape(hdc, Shape::Ellipse, l, t, r, b, 0, 0); }
BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  return drawShape(hdc, Shape::Round, l, t, r, b, ew, eh);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  HDC dc = validDC(hdc);
  if (!dc || !drawable(dc)) return CLR_INVALID;
  const QPointF d = deviceTransform(dc).map(QPointF(x + 0.5, y + 0.5));
  const QPoint pt(static_cast<int>(std::floor(d.x())), static_cast<int>(std::floor(d.y())));
  if (!deviceBounds(dc).contains(pt)) return CLR_INVALID;
  return win32::RgbToColorref(dc->surface->pixel(pt));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  HDC dc = validDC(hdc);
  if (!dc || !drawable(dc)) return CLR_INVALID;
  fill(dc, QRectF(x, y, 1, 1), color & 0xFFFFFF);
  return color & 0xFFFFFF;
}

// ===== Text =====

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  return textOut(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
  return textOut(hdc, x, y, options, rect, text, text ? static_cast<int>(count) : 0, dx);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  HDC dc = validDC(hdc);
  if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
  const FontCache& fc = fontCache(fontOf(dc));
  size->cx = layoutRun(fc, text, count, 0, 0, 0, nullptr);
  size->cy = fc.height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  HDC dc = validDC(hdc);
  if (!dc || !tm) return FALSE;
  FontObj* fo = fontOf(dc);
  const FontCache& fc = fontCache(fo);
  *tm = TEXTMETRICA{};
  tm->tmHeight = fc.height;
  tm->tmAscent = fc.ascent;
  tm->tmDescent = fc.descent;
  tm->tmInternalLeading = fc.intLeading;
  tm->tmExternalLeading = fc.extLeading;
  tm->tmAveCharWidth = fc.ave;
  tm->tmMaxCharWidth = fc.maxw;
  tm->tmWeight = fo->lf.lfWeight ? fo->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = fo->lf.lfItalic;
  tm->tmUnderlined = fo->lf.lfUnderline;
  tm->tmStruckOut = fo->lf.lfStrikeOut;
  tm->tmPitchAndFamily = fo->lf.lfPitchAndFamily;
  tm->tmCharSet = fo->lf.lfCharSet;
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
  HDC dc = validDC(hdc);
  if (!dc || !rc || (!text && count != 0)) return 0;
  const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  FontObj* fo = fontOf(dc);
  const FontCache& fc = fontCache(fo);
  const int lh = fc.height + ((format & DT_EXTERNALLEADING) ? fc.extLeading : 0);
  const bool single = format & DT_SINGLELINE;
  const bool calc = format & DT_CALCRECT;

  // The & prefixes: a single & marks the next character, && stands for one &.
  // Work buffers live between calls: painting a grid calls this thousands of times.
  static std::string s;
  static std::vector<int> marks;
  s.clear();
  marks.clear();
  if (format & DT_NOPREFIX) {
    s.assign(text, static_cast<size_t>(n));
  } else {
    s.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (text[i] == '&') {
        if (i + 1 < n && text[i + 1] == '&') {
          s += '&';
          ++i;
        } else if (i + 1 < n) {
          marks.push_back(static_cast<int>(s.size()));
        }
        continue;
      }
      s += text[i];
    }
  }
  const int len = static_cast<int>(s.size());
  const char* str = s.data();
  const int tabW = (format & DT_EXPANDTABS) ? 8 * fc.ave : 0;
  const int boxW = rc->right - rc->left;

  struct Line { int start, len, width; };
  static std::vector<Line> lines;
  lines.clear();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  auto addParagraph = [&](int a, int b) {
    if (!(format & DT_WORDBREAK) || single) {
      lines.push_back({a, b - a, layoutRun(fc, str + a, b - a, 0, 0, tabW, nullptr)});
      return;
    }
    int start = a;
    for (;;) {
      // Take words while they fit; the first word of a line is taken whatever its width.
      int end = start, endX = 0, i = start, x = 0;
      bool any = false;
      while (i < b) {
        int j = i;
        int xb = x;
        while (j < b && isBlank(str[j])) xb = layoutRun(fc, str + j, 1, xb, 0, tabW, nullptr), ++j;
        int k = j;
        int xw = xb;
        while (k < b && !isBlank(str[k])) xw += fc.adv[static_cast<unsigned char>(str[k])], ++k;
        if (k == j) {  // only blanks remain: they stay on this line
          end = b;
          endX = xb;
          i = b;
          break;
        }
        if (any && xw > boxW) break;
        any = true;
        end = k;
        endX = xw;
        x = xw;
        i = k;
      }
      lines.push_back({start, end - start, endX});
      if (i >= b) break;
      start = end;
      while (start < b && isBlank(str[start])) ++start;
      if (start >= b) break;
    }
  };
  if (single) {
    addParagraph(0, len);
  } else {
    int a = 0;
    for (int i = 0; i < len; ++i) {
      if (str[i] == '\r' || str[i] == '\n') {
        addParagraph(a, i);
        if (str[i] == '\r' && i + 1 < len && str[i + 1] == '\n') ++i;
        a = i + 1;
      }
    }
    if (a < len || lines.empty()) addParagraph(a, len);
  }
  if (len == 0 && !single) lines.clear();

  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const int total = single ? lh : static_cast<int>(lines.size()) * lh;
  int top = rc->top;
  if (single) {
    if (format & DT_VCENTER) top = rc->top + (rc->bottom - rc->top - lh) / 2;
    else if (format & DT_BOTTOM) top = rc->bottom - lh;
  }
  const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rc->top + lh : total;
  if (calc) {
    rc->right = rc->left + widest;
    rc->bottom = rc->top + total;
    return result;
  }
  if (!drawable(dc)) return result;
  TextStyle st{dc->bkMode == OPAQUE, dc->textColor, dc->bkColor, !(format & DT_NOCLIP),
               QRectF(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top)};
  static std::vector<int> xs, lineMarks;
  // Marks and lines both run in text order: one pass over the marks serves every line.
  size_t mi = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    int x = rc->left;
    if (format & DT_CENTER) x = rc->left + (boxW - l.width) / 2;
    else if (format & DT_RIGHT) x = rc->right - l.width;
    layoutRun(fc, str + l.start, l.len, x, x, tabW, &xs);
    lineMarks.clear();
    while (mi < marks.size() && marks[mi] < l.start) ++mi;
    for (size_t k = mi; k < marks.size() && marks[k] < l.start + l.len; ++k) lineMarks.push_back(marks[k] - l.start);
    drawRun(dc, fo, fc, str + l.start, l.len, xs, top + static_cast<int>(li) * lh, st, &lineMarks);
  }
  return result;
}

// ===== Block transfers =====

BOOL BitBlt(HDC hdc, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  return blit(hdc, x, y, w, h, src, xs, ys, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (ropUsesSource(static_cast<uint8_t>(rop >> 16))) return FALSE;
  return blit(hdc, x, y, w, h, nullptr, 0, 0, rop);
}

// ===== USER: fills, system colours, window DCs =====

DWORD GetSysColor(int index) {
  // The Windows 2000 classic scheme.
  static const COLORREF kColors[31] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
      RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};
  return index >= 0 && index < 31 ? kColors[index] : 0;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  HDC dc = validDC(hdc);
  COLORREF c;
  if (!dc || !rc) return 0;
  if (!brushColor(brush, &c)) return valid(brush) ? 1 : 0;
  if (drawable(dc)) fill(dc, QRectF(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top), c);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  HDC dc = validDC(hdc);
  COLORREF c;
  if (!dc || !rc) return 0;
  if (!brushColor(brush, &c)) return valid(brush) ? 1 : 0;
  if (!drawable(dc) || IsRectEmpty(rc)) return 1;
  const int l = rc->left, t = rc->top, r = rc->right, b = rc->bottom;
  fill(dc, QRectF(l, t, r - l, 1), c);
  if (b - t > 1) fill(dc, QRectF(l, b - 1, r - l, 1), c);
  fill(dc, QRectF(l, t + 1, 1, b - t - 2), c);
  if (r - l > 1) fill(dc, QRectF(r - 1, t + 1, 1, b - t - 2), c);
  return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  HDC dc = validDC(hdc);
  if (!dc || !rc) return FALSE;
  if (!drawable(dc) || IsRectEmpty(rc)) return TRUE;
  endPainter(dc);
  const Pixels px(*dc->surface);
  const QRect bounds = deviceBounds(dc);
  const int ox = dc->origin.x(), oy = dc->origin.y();
  auto flip = [&](int x, int y) {
    x += ox;
    y += oy;
    if (((x + y) & 1) || !bounds.contains(x, y)) return;
    px.line(y)[x] ^= 0x00FFFFFFu;
  };
  const int l = rc->left, t = rc->top, r = rc->right - 1, b = rc->bottom - 1;
  for (int x = l; x <= r; ++x) {
    flip(x, t);
    if (b != t) flip(x, b);
  }
  for (int y = t + 1; y < b; ++y) {
    flip(l, y);
    if (r != l) flip(r, y);
  }
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    HDC dc = newDC();
    dc->memory = false;
    dc->screen = true;
    return dc;
  }
  return windowDCGetter() ? windowDCGetter()(hwnd) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  HDC dc = validDC(hdc);
  if (!dc) return 0;
  if (dc->screen || !windowDCReleaser()) return DeleteDC(dc) ? 1 : 0;
  return windowDCReleaser()(hwnd, dc);
}

// ===== Bridge =====

namespace win32 {

HDC CreateImageDC(QImage* surface) {
  HDC dc = newDC();
  dc->memory = false;
  dc->surface = surface;
  return dc;
}

void FlushDC(HDC hdc) { endPainter(validDC(hdc)); }

void SetDCClip(HDC hdc, const QRect* deviceRect) {
  HDC dc = validDC(hdc);
  if (!dc) return;
  endPainter(dc);
  dc->hasClip = deviceRect != nullptr;
  if (deviceRect) dc->clip = *deviceRect;
}

QImage* BitmapImage(HBITMAP bitmap) {
  HGDIOBJ__* o = valid(bitmap);
  if (!o || o->kind != HGDIOBJ__::Bitmap) return nullptr;
  auto* b = static_cast<BitmapObj*>(o);
  endPainter(validDC(b->owner));
  return &b->image;
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  return track(new BitmapObj(image.convertToFormat(QImage::Format_RGB32)));
}

QFont QFontOf(HFONT font) {
  HGDIOBJ__* o = valid(font);
  if (!o || o->kind != HGDIOBJ__::Font) o = stockObject(DEFAULT_GUI_FONT);
  auto* fo = static_cast<FontObj*>(o);
  QFont f = fontCache(fo).font;
  f.setUnderline(fo->lf.lfUnderline != 0);
  f.setStrikeOut(fo->lf.lfStrikeOut != 0);
  return f;
}

void SetWindowDCProvider(std::function<HDC(HWND)> get, std::function<int(HWND, HDC)> release) {
  windowDCGetter() = std::move(get);
  windowDCReleaser() = std::move(release);
}

}  // namespace win32
