// Controls: the control base classes and their Qt back end.
//
// The component side (fields, layout, focus order, message dispatch) never needs a widget.
// The back end gives each control one widget, made lazily by EnsureNative: custom-painted
// controls get a PaintWidget that paints from a per-control back buffer (a QImage drawn on
// with the GDI stand-in), other controls the native widget their class makes. An event
// filter turns Qt input into the window messages the window procedure dispatches, so an
// overridden WndProc sees mouse, key and paint messages as it would on the desktop.
#include "Controls.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "ControlsQt.h"
#include "Forms.hpp"
#include "TypInfo.hpp"
#include "gdi_qt.h"
#include "scripted.h"
#include "winmsg.h"

namespace {

// ---- Back-end state kept beside each control ---------------------------------------------
struct BackBuffer {
  QImage image;
};
std::unordered_map<const TControl*, BackBuffer>& Buffers() {
  static std::unordered_map<const TControl*, BackBuffer> b;
  return b;
}
std::unordered_map<HWND, TWinControl*>& Windows() {
  static std::unordered_map<HWND, TWinControl*> w;
  return w;
}
TControl::TPopupHook& PopupHook() {
  static TControl::TPopupHook h;
  return h;
}

const char* const kControlProperty = "vclControl";
// Set on the parts of a control's widget that Qt gives the control's mouse to (WatchParts).
const char* const kPartOfProperty = "vclPartOf";
const char* const kHeaderPartProperty = "vclHeaderPart";

// Controls whose widget is a bare surface they paint on: nothing in it tells assistive
// technology what it shows.
bool PaintsItself(const TControl* c) {
  return dynamic_cast<const TCustomControl*>(c) || dynamic_cast<const TGraphicControl*>(c);
}

// Qt 6.4 passes no object names to assistive technology (AT-SPI), so the component's Name
// also goes out as the accessible description; a control that paints itself is named by
// its caption or text (kept up to date by SyncNative).
void SyncNameOf(TControl* c, QWidget* w) {
  const QString name = QString::fromStdString(c->Name.ToUtf8());
  w->setObjectName(name);
  w->setAccessibleDescription(name);
  if (PaintsItself(c)) w->setAccessibleName(QString::fromStdString(c->GetText().ToUtf8()));
}

// Qt's name for a cursor of the class library.
Qt::CursorShape CursorShape(TCursor c) {
  switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// The screen cursor: an override cursor over every window while it is not crDefault.
void ApplyScreenCursor(TCursor c) {
  if (!QGuiApplication::instance()) return;
  static bool overridden = false;
  if (overridden) {
    QGuiApplication::restoreOverrideCursor();
    overridden = false;
  }
  if (c != crDefault) {
    QGuiApplication::setOverrideCursor(QCursor(CursorShape(c)));
    overridden = true;
  }
}
const bool kScreenHookInstalled = [] {
  SetScreenCursorHook(ApplyScreenCursor);
  return true;
}();

LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}
int ParamX(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
int ParamY(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

WPARAM MouseKeys(TShiftState s) {
  WPARAM w = 0;
  if (s.Contains(ssLeft)) w |= MK_LBUTTON;
  if (s.Contains(ssRight)) w |= MK_RBUTTON;
  if (s.Contains(ssMiddle)) w |= MK_MBUTTON;
  if (s.Contains(ssShift)) w |= MK_SHIFT;
  if (s.Contains(ssCtrl)) w |= MK_CONTROL;
  return w;
}
TShiftState ShiftOfMouseKeys(WPARAM w) {
  TShiftState s;
  if (w & MK_LBUTTON) s << ssLeft;
  if (w & MK_RBUTTON) s << ssRight;
  if (w & MK_MBUTTON) s << ssMiddle;
  if (w & MK_SHIFT) s << ssShift;
  if (w & MK_CONTROL) s << ssCtrl;
  if (QGuiApplication::instance() && (QGuiApplication::keyboardModifiers() & Qt::AltModifier)) s << ssAlt;
  return s;
}
TShiftState KeyShift() {
  TShiftState s;
  if (!QGuiApplication::instance()) return s;
  Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
  if (m & Qt::ShiftModifier) s << ssShift;
  if (m & Qt::ControlModifier) s << ssCtrl;
  if (m & Qt::AltModifier) s << ssAlt;
  return s;
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// ---- Event routing from Qt to the window procedure ----------------------------------------
class EventRouter : public QObject {
 public:
  static EventRouter* Instance() {
    static EventRouter* r = new EventRouter;
    return r;
  }
  // Set while a re-issued key event passes through to the widget.
  bool passing = false;

  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (passing) return false;
    TControl* c = vclqt::ControlOf(obj);
    if (!c) return PartEvent(obj, ev);
    switch (ev->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        return Mouse(c, static_cast<QMouseEvent*>(ev));
      case QEvent::ContextMenu:
        return ContextMenu(c, static_cast<QContextMenuEvent*>(ev), obj);
      case QEvent::KeyPress:
        return Key(c, static_cast<QKeyEvent*>(ev), obj);
      case QEvent::KeyRelease: {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w) return false;
        WORD vk = vclqt::VirtualKeyOf(static_cast<QKeyEvent*>(ev)->key());
        if (!vk) return false;
        return w->Perform(WM_KEYUP, vk, 0) == 0;
      }
      case QEvent::FocusIn: {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w) {
          if (TCustomForm* f = w->GetParentForm())
            if (f != w || !f->ActiveControl) f->SetFocusedControl(w == f ? nullptr : w);
        }
        return false;
      }
      default:
        return false;
    }
  }

 private:
  // What Qt delivers to a part of a control: its mouse and its context menu request.
  bool PartEvent(QObject* obj, QEvent* ev) {
    QVariant v = obj->property(kPartOfProperty);
    if (!v.isValid()) return false;
    auto* c = static_cast<TControl*>(v.value<void*>());
    auto* part = static_cast<QWidget*>(obj);
    switch (ev->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(ev);
        if (obj->property(kHeaderPartProperty).toBool()) return HeaderMouse(c, e, part);
        return Mouse(c, e, part);
      }
      case QEvent::ContextMenu:
        return ContextMenu(c, static_cast<QContextMenuEvent*>(ev), obj);
      default:
        return false;
    }
  }
  static bool ContextMenu(TControl* c, QContextMenuEvent* e, QObject* target);
  bool Mouse(TControl* c, QMouseEvent* e, QWidget* part = nullptr);
  bool HeaderMouse(TControl* c, QMouseEvent* e, QWidget* header);
  static bool Key(TControl* c, QKeyEvent* e, QObject* target);
  bool HandedOn(QMouseEvent* e);

  // The last mouse event routed (see HandedOn).
  struct MouseInput {
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    quint64 time = 0;
    QPointF screen;
    bool operator==(const MouseInput& o) const {
      return type == o.type && button == o.button && buttons == o.buttons && time == o.time && screen == o.screen;
    }
  };
  MouseInput last_;
};

// A mouse event that a widget leaves unaccepted (a push button's right press, say) Qt hands
// on to the parent widget as a copy: same time, buttons and screen point, no longer
// spontaneous. On the desktop a mouse message goes to the one window under the pointer (or
// the one that captured it); a parent learns of a right click only through the context
// menu request of the default handling. So the copy reaches no other control, nor the
// control a second time through the widget around its viewport.
bool EventRouter::HandedOn(QMouseEvent* e) {
  MouseInput in{e->type(), e->button(), e->buttons(), e->timestamp(), e->globalPosition()};
  if (!e->spontaneous() && in == last_) return true;
  last_ = in;
  return false;
}

// Qt asks for a context menu on the right press (on this desktop) and hands the request on
// to the parent widget when the control ignores it. Here a pop-up menu comes from the right
// release instead (DefaultHandler), and goes to the parent only when the control has none,
// as the desktop's default window procedure does; so Qt's request by mouse never opens a
// menu, else a right press that the control answers with a menu of its own would open its
// parent's too. A native widget without a PopupMenu keeps its own menu (an edit field's).
// The menu key opens the control's menu at its top-left corner.
bool EventRouter::ContextMenu(TControl* c, QContextMenuEvent* e, QObject* target) {
  bool painted = dynamic_cast<vclqt::PaintWidget*>(static_cast<QWidget*>(target)) != nullptr;
  if (!c->PopupMenu && !painted) return false;
  if (e->reason() == QContextMenuEvent::Keyboard) c->Perform(WM_USER + 0x7F00, 0, PointParam(0, 0));
  e->accept();
  return true;
}

bool EventRouter::Mouse(TControl* c, QMouseEvent* e, QWidget* part) {
  if (HandedOn(e)) return false;
  TShiftState shift = vclqt::ShiftOf(e->modifiers(), e->buttons());
  QPoint p = e->position().toPoint();
  // A part's point in the control's client pixels (a scroll area's widget is its client).
  if (part) p = part->mapTo(vclqt::Widget(c->NativeWidget()), p);
  UINT msg = WM_MOUSEMOVE;
  if (e->type() != QEvent::MouseMove) {
    bool down = e->type() != QEvent::MouseButtonRelease;
    bool dbl = e->type() == QEvent::MouseButtonDblClick;
    switch (e->button()) {
      case Qt::LeftButton: msg = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case Qt::MiddleButton: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
      default: return false;
    }
    // Pressing a focusable custom control focuses it, as clicking a window does.
    if (down && e->button() == Qt::LeftButton)
      if (auto* w = dynamic_cast<TWinControl*>(c))
        if (!w->Focused() && w->TabStop && w->CanFocus()) w->SetFocus();
  }
  c->Perform(msg, MouseKeys(shift), PointParam(p.x(), p.y()));
  // Native widgets still get the mouse; painted controls have nothing more to do.
  return dynamic_cast<vclqt::PaintWidget*>(c->NativeWidget() ? vclqt::Widget(c->NativeWidget()) : nullptr) != nullptr;
}

// A list's column header is a window of its own on the desktop: its clicks are its own, and
// its default handling of a right release asks the list for its context menu at that point.
bool EventRouter::HeaderMouse(TControl* c, QMouseEvent* e, QWidget* header) {
  if (HandedOn(e)) return false;
  if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::RightButton &&
      header->rect().contains(e->position().toPoint())) {
    QPoint p = header->mapTo(vclqt::Widget(c->NativeWidget()), e->position().toPoint());
    c->Perform(WM_USER + 0x7F00, 0, PointParam(p.x(), p.y()));
  }
  return false;
}

bool EventRouter::Key(TControl* c, QKeyEvent* e, QObject* target) {
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w) return false;
  WORD vk = vclqt::VirtualKeyOf(e->key());
  if (vk) {
    if (TCustomForm* f = w->GetParentForm(); f && f != w && f->KeyPreview) {
      WORD k = vk;
      f->KeyDown(k, vclqt::ShiftOf(e->modifiers(), Qt::NoButton));
      if (k == 0) return true;
    }
    if (w->Perform(WM_KEYDOWN, vk, 1) == 0) return true;
  }
  QString text = e->text();
  if (text.isEmpty()) return false;
  AnsiString a = AnsiString::FromUtf8(text.toStdString());
  if (a.Length() != 1) return false;
  char ch = a[1];
  LRESULT r = w->Perform(WM_CHAR, static_cast<unsigned char>(ch), 1);
  char now = static_cast<char>(r);
  if (now == 0) return true;
  if (now != ch) {
    // The handler changed the character: the widget gets the new one instead.
    QString t = QString::fromStdString(AnsiString(now).ToUtf8());
    QKeyEvent changed(QEvent::KeyPress, 0, e->modifiers(), t);
    EventRouter::Instance()->passing = true;
    QCoreApplication::sendEvent(target, &changed);
    EventRouter::Instance()->passing = false;
    return true;
  }
  return false;
}

// Qt gives the mouse of a scroll area (a list's rows, a tree's nodes, a memo's text) to the
// area's viewport, and that of a list's column header to the header's own viewport: widgets
// inside the control's widget that belong to no control. The viewport is the control's
// client area, so its mouse goes to the control's window procedure as the control's own;
// a header only asks for the control's context menu (HeaderMouse). Scroll bars are the
// frame's and keep the mouse to themselves, as on the desktop.
void WatchParts(TControl* c, QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  if (!area) return;
  auto watch = [c](QWidget* part, bool header) {
    part->setProperty(kPartOfProperty, QVariant::fromValue(static_cast<void*>(c)));
    part->setProperty(kHeaderPartProperty, header);
    part->installEventFilter(EventRouter::Instance());
    if (!header) part->setMouseTracking(true);
  };
  watch(area->viewport(), false);
  for (QHeaderView* h : area->findChildren<QHeaderView*>(Qt::FindDirectChildrenOnly)) watch(h->viewport(), true);
}

}  // namespace

// ---- Qt helpers -------------------------------------------------------------------------------
namespace vclqt {

namespace {
// The application object made here (a test program makes its own, and frees it itself).
QApplication* gMadeApplication = nullptr;
}  // namespace

void EnsureQApplication() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "kelo";
    static char* argv[] = {name, nullptr};
    gMadeApplication = new QApplication(argc, argv);
  }
  EnsureClassicStyle();
}

void ReleaseQApplication() {
  if (!gMadeApplication || QCoreApplication::instance() != gMadeApplication) return;
  delete gMadeApplication;
  gMadeApplication = nullptr;
}

QWidget* WidgetOf(TControl* control) { return control ? Widget(control->EnsureNative()) : nullptr; }

QColor QColorOf(TColor c) { return QColor(win32::ColorrefToRgb(ColorToRGB(c))); }

Qt::CursorShape CursorShapeOf(TCursor cursor) { return CursorShape(cursor); }

TControl* ControlOf(const QObject* widget) {
  if (!widget) return nullptr;
  QVariant v = widget->property(kControlProperty);
  return v.isValid() ? static_cast<TControl*>(v.value<void*>()) : nullptr;
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s;
  if (mods & Qt::ShiftModifier) s << ssShift;
  if (mods & Qt::ControlModifier) s << ssCtrl;
  if (mods & Qt::AltModifier) s << ssAlt;
  if (buttons & Qt::LeftButton) s << ssLeft;
  if (buttons & Qt::RightButton) s << ssRight;
  if (buttons & Qt::MiddleButton) s << ssMiddle;
  return s;
}

WORD VirtualKeyOf(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<WORD>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Comma: return 0xBC;
    default: return 0;
  }
}

QImage* BackingImage(TControl* control) {
  BackBuffer& b = Buffers()[control];
  QSize want(std::max(1, control->ClientWidth()), std::max(1, control->ClientHeight()));
  if (b.image.size() != want) {
    // The old picture stays where it was: a control that never erases keeps it.
    QImage fresh(want, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!b.image.isNull()) {
      QPainter p(&fresh);
      p.drawImage(0, 0, b.image);
    }
    b.image = fresh;
  }
  return &b.image;
}

PaintWidget::PaintWidget(TControl* control, QWidget* parent) : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void PaintWidget::paintEvent(QPaintEvent* e) {
  bool erase = true;
  if (auto* w = dynamic_cast<TWinControl*>(control_)) erase = w->FEraseNeeded || !w->FEverPainted;
  PaintIntoBackBuffer(control_, e->rect(), erase);
  QPainter p(this);
  p.drawImage(e->rect().topLeft(), *BackingImage(control_), e->rect());
}

void PaintIntoBackBuffer(TControl* control, const QRect& dirty, bool erase) {
  QImage* img = BackingImage(control);
  HDC dc = win32::CreateImageDC(img);
  QRect clip = dirty.intersected(img->rect());
  win32::SetDCClip(dc, &clip);
  auto* w = dynamic_cast<TWinControl*>(control);
  if (w) {
    w->FPaintDC = dc;
    w->FDirty = RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
    w->FEraseNeeded = false;
    w->FEverPainted = true;
  }
  control->ControlState << csPainting;
  if (erase) control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  control->Perform(WM_PAINT, w ? 0 : reinterpret_cast<WPARAM>(dc), 0);
  control->ControlState >> csPainting;
  if (w) {
    w->FPaintDC = nullptr;
    w->FDirty = RECT{0, 0, 0, 0};
  }
  win32::FlushDC(dc);
  DeleteDC(dc);
}

}  // namespace vclqt

// ---- TSizeConstraints ---------------------------------------------------------------------
PUBLISHED(TSizeConstraints) {
  published.Int("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0)
      .Int("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0)
      .Int("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0)
      .Int("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0);
}

void TSizeConstraints::Apply(int& W, int& H) const {
  if (MaxWidth > 0 && W > MaxWidth) W = MaxWidth;
  if (MinWidth > 0 && W < MinWidth) W = MinWidth;
  if (MaxHeight > 0 && H > MaxHeight) H = MaxHeight;
  if (MinHeight > 0 && H < MinHeight) H = MinHeight;
}

void TSizeConstraints::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
    MinWidth = s->MinWidth;
    MinHeight = s->MinHeight;
    MaxWidth = s->MaxWidth;
    MaxHeight = s->MaxHeight;
    Change();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TControl -----------------------------------------------------------------------------
// Made on first use: property tables are built while units are still being initialised.
const std::vector<AnsiString>& AlignNames() {
  static const std::vector<AnsiString> names = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
  return names;
}
const std::vector<AnsiString>& BorderStyleNames() {
  static const std::vector<AnsiString> names = {"bsNone",   "bsSingle",     "bsSizeable",
                                                "bsDialog", "bsToolWindow", "bsSizeToolWin"};
  return names;
}

namespace {
// Form descriptions may name cursors (Cursor = crHandPoint); the table is there before any
// form is read.
const bool kCursorIdentsRegistered = [] {
  RegisterIntegerIdents("TCursor", {{crDefault, "crDefault"},     {crNone, "crNone"},
                                    {crArrow, "crArrow"},         {crCross, "crCross"},
                                    {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
                                    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},
                                    {crSizeWE, "crSizeWE"},       {crUpArrow, "crUpArrow"},
                                    {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
                                    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},
                                    {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
                                    {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
                                    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
                                    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}});
  return true;
}();
}  // namespace

namespace {
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kAnchorNames() {
  static const std::vector<AnsiString> names = {"akLeft", "akTop", "akRight", "akBottom"};
  return names;
}
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kDragModeNames() {
  static const std::vector<AnsiString> names = {"dmManual", "dmAutomatic"};
  return names;
}
}  // namespace

namespace {
// PopupMenu names a TPopupMenu (a class of the menu unit) by its component name.
TComponent* PopupOf(TControl* c) { return reinterpret_cast<TComponent*>(c->PopupMenu); }
void SetPopupOf(TControl* c, TComponent* v) {
  if (v) {
    TClassInfo* popup = GetClass("TPopupMenu");
    if (!popup || !v->ClassType()->InheritsFrom(popup))
      throw EReadError("PopupMenu must name a TPopupMenu, not " + v->ClassName());
  }
  c->SetPopupMenu(reinterpret_cast<TPopupMenu*>(v));
}
}  // namespace

// A control publishes its bounds, cursor and hint; the rest is declared here and published
// by the classes that show it.
PUBLISHED(TControl) {
  published.Int("Left", &TControl::FLeft, &TControl::SetLeft)
      .Int("Top", &TControl::FTop, &TControl::SetTop)
      .Int("Width", &TControl::FWidth, &TControl::SetWidth)
      .Int("Height", &TControl::FHeight, &TControl::SetHeight)
      .Ident("Cursor", "TCursor", &TControl::FCursor, &TControl::SetCursor, crDefault)
      .String("Hint", &TControl::FHint, &TControl::SetHint)
      .Int("HelpContext", &TControl::HelpContext, &TControl::HelpContext, 0).Hidden()
      .Enum("Align", &TControl::FAlign, &TControl::SetAlign, alNone, AlignNames()).Hidden()
      .SetOf("Anchors", &TControl::FAnchors, &TControl::SetAnchors, TAnchors{akLeft, akTop}, kAnchorNames()).Hidden()
      .Object("Constraints", &TControl::Constraints).Hidden()
      .String("Caption", &TControl::GetText, &TControl::SetText).Hidden()
      .Ident("Color", "TColor", &TControl::FColor, &TControl::SetColor, clWindow).Hidden()
      // A colour or font taken from the parent is not the control's own: not stored.
      .Stored([](TControl* c) { return !c->FParentColor && c->FColor != clWindow; })
      .Object("Font", &TControl::Font).Hidden()
      .Stored([](TControl* c) { return !c->FParentFont; })
      .Bool("ParentColor", &TControl::FParentColor, &TControl::SetParentColor, false).Hidden()
      .Bool("ParentFont", &TControl::FParentFont, &TControl::SetParentFont, true).Hidden()
      .Bool("ShowHint", &TControl::FShowHint, &TControl::SetShowHint, false).Hidden()
      .Component("PopupMenu", PopupOf, SetPopupOf).Hidden()
      .Bool("Visible", &TControl::FVisible, &TControl::SetVisible, true).Hidden()
      .Bool("Enabled", &TControl::FEnabled, &TControl::SetEnabled, true).Hidden()
      .Event("OnClick", &TControl::OnClick).Hidden()
      .Event("OnDblClick", &TControl::OnDblClick).Hidden()
      .Event("OnMouseDown", &TControl::OnMouseDown).Hidden()
      .Event("OnMouseMove", &TControl::OnMouseMove).Hidden()
      .Event("OnMouseUp", &TControl::OnMouseUp).Hidden()
      .Event("OnResize", &TControl::OnResize).Hidden()
      .Bool("AutoSize", &TControl::AutoSize, &TControl::AutoSize, false).Hidden()
      .Ident("DragCursor", "TCursor", &TControl::DragCursor, &TControl::DragCursor, crDrag).Hidden()
      .Enum("DragMode", &TControl::DragMode, &TControl::DragMode, dmManual, kDragModeNames()).Hidden()
      .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::ParentShowHint, true).Hidden()
      .Event("OnDragDrop", &TControl::OnDragDrop).Hidden()
      .Event("OnDragOver", &TControl::OnDragOver).Hidden()
      .Event("OnEndDrag", &TControl::OnEndDrag).Hidden()
      .Event("OnStartDrag", &TControl::OnStartDrag).Hidden();
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), Font(new TFont), Constraints(new TSizeConstraints) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  Font->OnChange = [this](TObject*) {
    if (!FSettingFont) FParentFont = false;
    FontChanged();
  };
  Constraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
  DestroyNative();
  Buffers().erase(this);
  Font->OnChange = nullptr;
  delete Font;
  delete Constraints;
}

void TControl::SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
void TControl::SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
void TControl::SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
void TControl::SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Constraints->Apply(AWidth, AHeight);
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  if (ALeft == FLeft && ATop == FTop && !sized) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(syncBounds);
  if (FParent && !ComponentState.Contains(csLoading) && FAlign != alNone) FParent->Realign();
  if (sized && !ComponentState.Contains(csLoading)) Resize();
}

TRect TControl::BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
void TControl::SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

TRect TControl::ClientRect() const { return TRect(0, 0, FWidth, FHeight); }
int TControl::ClientWidth() const { TRect r = ClientRect(); return r.Right - r.Left; }
int TControl::ClientHeight() const { TRect r = ClientRect(); return r.Bottom - r.Top; }
void TControl::SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }
TPoint TControl::ClientOrigin() const { return TPoint(0, 0); }

TPoint TControl::ClientToScreen(const TPoint& P) const {
  if (FNative) {
    QWidget* client = vclqt::Widget(NativeClientWidget());
    if (client && client->isVisible()) {
      QPoint g = client->mapToGlobal(QPoint(P.x, P.y));
      return TPoint(g.x(), g.y());
    }
  }
  TPoint o = ClientOrigin();
  TPoint here(P.x + FLeft + o.x, P.y + FTop + o.y);
  return FParent ? FParent->ClientToScreen(here) : here;
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  TPoint o = ClientToScreen(TPoint(0, 0));
  return TPoint(P.x - o.x, P.y - o.y);
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  if (FParent && !ComponentState.Contains(csLoading)) FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value) { FAnchors = Value; }

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(syncVisible);
  if (FParent && FAlign != alNone && !ComponentState.Contains(csLoading)) FParent->Realign();
}

void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Showing() const {
  const TControl* c = this;
  while (c) {
    if (!c->FVisible) return false;
    if (!c->FParent) return dynamic_cast<const TCustomForm*>(c) != nullptr;
    c = c->FParent;
  }
  return false;
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(syncEnabled);
  Invalidate();
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  Changed(syncColor);
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->FControls) c->ParentColorChanged();
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value && FParent) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  SetColor(FParent->FColor);
  FParentColor = true;
}

void TControl::SetFont(TFont* Value) { Font->Assign(Value); }

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FParent) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FSettingFont = true;
  Font->Assign(FParent->Font);
  FSettingFont = false;
}

void TControl::FontChanged() {
  Changed(syncFont);
  Invalidate();
}

void TControl::SetCursor(TCursor Value) {
  FCursor = Value;
  Changed(syncCursor);
}

void TControl::SetHint(const AnsiString& Value) {
  FHint = Value;
  Changed(syncHint);
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  Changed(syncHint);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  if (FPopupMenu) RemoveFreeNotification(reinterpret_cast<TComponent*>(FPopupMenu));
  FPopupMenu = Value;
  if (Value) reinterpret_cast<TComponent*>(Value)->FreeNotification(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

AnsiString TControl::GetText() const { return FText; }

void TControl::SetText(const AnsiString& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed(syncText);
  TextChanged();
  Invalidate();
}

void TControl::Invalidate() {
  if (!FNative) return;
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->FEraseNeeded = true;
  vclqt::Widget(FNative)->update();
}

void TControl::Repaint() {
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->FEraseNeeded = true;
  if (FNative && vclqt::Widget(FNative)->isVisible()) {
    vclqt::Widget(FNative)->repaint();
    return;
  }
  // No window on screen: paint into the back buffer now all the same.
  if (!FNative || dynamic_cast<vclqt::PaintWidget*>(vclqt::Widget(FNative)))
    vclqt::PaintIntoBackBuffer(this, QRect(0, 0, std::max(1, ClientWidth()), std::max(1, ClientHeight())), true);
}

void TControl::Update() {
  if (FNative && vclqt::Widget(FNative)->isVisible()) {
    QWidget* w = vclqt::Widget(FNative);
    QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
    w->repaint(w->visibleRegion());
  }
}

void TControl::BringToFront() {
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::find(v.begin(), v.end(), this));
    v.push_back(this);
  }
  if (FNative) vclqt::Widget(FNative)->raise();
}

void TControl::SendToBack() {
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::find(v.begin(), v.end(), this));
    v.insert(v.begin(), this);
  }
  if (FNative) vclqt::Widget(FNative)->lower();
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { DefaultHandler(Message); }

void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      // A light control shows its parent's background where it does not paint.
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      TColor bg = FColor;
      if (dynamic_cast<TGraphicControl*>(this) && FParent) bg = FParent->FColor;
      if (!ControlStyle.Contains(csOpaque) && dc) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(bg));
        RECT r{0, 0, ClientWidth(), ClientHeight()};
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      Message.Result = 1;
      break;
    }
    case WM_PAINT: {
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      if (auto* w = dynamic_cast<TWinControl*>(this); w && !dc) dc = w->FPaintDC;
      if (dc) PaintWindow(dc);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      TMouseButton b = Message.Msg == WM_RBUTTONDOWN ? mbRight : Message.Msg == WM_MBUTTONDOWN ? mbMiddle : mbLeft;
      TShiftState s = ShiftOfMouseKeys(Message.WParam);
      if (Message.Msg == WM_LBUTTONDBLCLK) s << ssDouble;
      if (b == mbLeft) ControlState << csLButtonDown << csClicked;
      if (Message.Msg == WM_LBUTTONDBLCLK && ControlStyle.Contains(csDoubleClicks)) DblClick();
      MouseDown(b, s, ParamX(Message.LParam), ParamY(Message.LParam));
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      TMouseButton b = Message.Msg == WM_RBUTTONUP ? mbRight : Message.Msg == WM_MBUTTONUP ? mbMiddle : mbLeft;
      int x = ParamX(Message.LParam), y = ParamY(Message.LParam);
      bool clicked = b == mbLeft && ControlState.Contains(csClicked);
      if (b == mbLeft) ControlState >> csLButtonDown >> csClicked;
      // The right release over the control asks for its context menu first (the desktop's
      // default handling of the release), then the control sees the release.
      if (b == mbRight && x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight())
        Perform(WM_USER + 0x7F00, 0, PointParam(x, y));
      MouseUp(b, ShiftOfMouseKeys(Message.WParam), x, y);
      if (clicked && ControlStyle.Contains(csClickEvents) && x >= 0 && y >= 0 && x < FWidth && y < FHeight) Click();
      break;
    }
    case WM_MOUSEMOVE:
      MouseMove(ShiftOfMouseKeys(Message.WParam), ParamX(Message.LParam), ParamY(Message.LParam));
      break;
    case WM_USER + 0x7F00: {
      // A context menu request at a client point: this control's PopupMenu, or else the
      // parent's request at the same place.
      int x = ParamX(Message.LParam), y = ParamY(Message.LParam);
      if (FPopupMenu) {
        ContextPopup(x, y);
      } else if (FParent) {
        TPoint o = ClientOrigin();
        FParent->Perform(WM_USER + 0x7F00, 0, PointParam(x + FLeft + o.x, y + FTop + o.y));
      }
      break;
    }
    case WM_QUIT:
      if (Application) Application->Terminate();
      break;
    default:
      break;
  }
}

void TControl::PaintWindow(HDC) {}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown && !ControlStyle.Contains(csNoStdEvents)) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove && !ControlStyle.Contains(csNoStdEvents)) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp && !ControlStyle.Contains(csNoStdEvents)) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::ContextPopup(int X, int Y) {
  if (!FPopupMenu || !PopupHook()) return;
  TPoint p = ClientToScreen(TPoint(X, Y));
  PopupHook()(FPopupMenu, p.x, p.y, this);
}

void TControl::SetPopupHook(TPopupHook Hook) { PopupHook() = std::move(Hook); }

TNativeWidget* TControl::EnsureNative() {
  if (FNative) return FNative;
  vclqt::EnsureQApplication();
  TNativeWidget* parentWidget = nullptr;
  if (FParent) {
    FParent->EnsureNative();
    if (FNative) return FNative;  // the parent made its children's widgets
    parentWidget = FParent->NativeClientWidget();
  }
  TNativeWidget* made = CreateNativeWidget(parentWidget);
  FNative = made;
  QWidget* w = vclqt::Widget(made);
  w->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
  SyncNameOf(this, w);
  w->installEventFilter(EventRouter::Instance());
  // A window gets mouse moves while no button is held too (hover, cursor shapes).
  w->setMouseTracking(true);
  if (QWidget* client = vclqt::Widget(NativeClientWidget()); client && client != w) {
    client->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    client->installEventFilter(EventRouter::Instance());
    client->setMouseTracking(true);
  }
  WatchParts(this, w);
  if (auto* wc = dynamic_cast<TWinControl*>(this)) {
    wc->FHandle = win32::RegisterTopLevelWindow(
        dynamic_cast<TCustomForm*>(this) ? ClassName().c_str() : "",
        win32::WindowHooks{[wc](UINT msg, WPARAM wp, LPARAM lp) { wc->Perform(msg, wp, lp); },
                           [wc] {
                             if (QWidget* top = wc->FNative ? vclqt::Widget(wc->FNative)->window() : nullptr) {
                               top->showNormal();
                               top->raise();
                               top->activateWindow();
                             }
                           },
                           [wc] { return wc->GetText().str(); }, w});
    Windows()[wc->FHandle] = wc;
  }
  FPendingSync = 0;
  SyncNative(syncAll);
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* c : wc->FControls) c->EnsureNative();
  return FNative;
}

void TControl::DestroyNative() {
  if (!FNative) return;
  // The widgets of the children go with this one.
  std::function<void(TControl*)> forget = [&](TControl* c) {
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      for (TControl* child : wc->FControls) forget(child);
      if (wc->FHandle) {
        Windows().erase(wc->FHandle);
        win32::UnregisterTopLevelWindow(wc->FHandle);
        wc->FHandle = nullptr;
      }
    }
    if (c != this) c->FNative = nullptr;
  };
  forget(this);
  QWidget* w = vclqt::Widget(FNative);
  FNative = nullptr;
  w->removeEventFilter(EventRouter::Instance());
  w->setProperty(kControlProperty, QVariant());
  delete w;
}

void TControl::Changed(uint32_t What) {
  if (!FNative) return;
  if (ComponentState.Contains(csLoading)) {
    FPendingSync |= What;
    return;
  }
  SyncNative(What);
}

TNativeWidget* TControl::CreateNativeWidget(TNativeWidget* ParentWidget) {
  return vclqt::Native(new vclqt::PaintWidget(this, vclqt::Widget(ParentWidget)));
}

void TControl::SyncNative(uint32_t What) {
  QWidget* w = vclqt::Widget(FNative);
  if (!w) return;
  if (What & syncBounds) w->setGeometry(FLeft, FTop, std::max(0, FWidth), std::max(0, FHeight));
  if (What & syncEnabled) w->setEnabled(FEnabled);
  if (What & syncFont) w->setFont(win32::QFontOf(Font->Handle()));
  if (What & syncCursor) {
    if (FCursor == crDefault) w->unsetCursor();
    else w->setCursor(QCursor(CursorShape(FCursor)));
  }
  if (What & syncHint) {
    bool show = FShowHint;
    w->setToolTip(show ? QString::fromStdString(FHint.ToUtf8()) : QString());
  }
  if (What & syncText) {
    if (PaintsItself(this)) w->setAccessibleName(QString::fromStdString(GetText().ToUtf8()));
    w->update();
  }
  if (What & syncVisible) w->setVisible(FVisible);
}

void TControl::SetName(const AnsiString& NewName) {
  TComponent::SetName(NewName);
  if (FNative) SyncNameOf(this, vclqt::Widget(FNative));
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
  }
  if (FNative && FPendingSync) {
    uint32_t p = FPendingSync;
    FPendingSync = 0;
    SyncNative(p);
  }
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == reinterpret_cast<TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
}

// ---- TWinControl --------------------------------------------------------------------------
PUBLISHED(TWinControl) {
  // Every window control publishes its help topic; graphic controls keep it unpublished.
  published.Publish("HelpContext")
      .Int("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder, -1).Hidden()
      .Bool("TabStop", &TWinControl::FTabStop, &TWinControl::SetTabStop, false).Hidden()
      .Event("OnEnter", &TWinControl::OnEnter).Hidden()
      .Event("OnExit", &TWinControl::OnExit).Hidden()
      .Event("OnKeyDown", &TWinControl::OnKeyDown).Hidden()
      .Event("OnKeyPress", &TWinControl::OnKeyPress).Hidden()
      .Event("OnKeyUp", &TWinControl::OnKeyUp).Hidden()
      .Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::Ctl3D, true).Hidden()
      .Bool("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::ParentCtl3D, true).Hidden();
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  Destroying();
  // Children go with their parent window.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    RemoveControl(c);
    delete c;
  }
  DestroyNative();
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* AControl) {
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
  if (AControl->FParentFont) AControl->ParentFontChanged();
  if (AControl->FParentColor) AControl->ParentColorChanged();
  if (FNative) {
    // The child's widget moves into this window.
    if (AControl->FNative && vclqt::Widget(AControl->FNative)->parentWidget() != vclqt::Widget(NativeClientWidget())) {
      AControl->DestroyNative();
    }
    AControl->EnsureNative();
  } else if (AControl->FNative) {
    AControl->DestroyNative();
  }
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  if (TCustomForm* f = GetParentForm()) f->ControlRemoving(AControl);
  FControls.erase(it);
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AControl), FTabList.end());
  AControl->FParent = nullptr;
  if (AControl->FNative) AControl->DestroyNative();
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::DisableAlign() { ++FAlignLevel; }
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0 || FAligning || ComponentState.Contains(csLoading) || ComponentState.Contains(csDestroying))
    return;
  TRect r = ClientRect();
  r = TRect(0, 0, r.Right - r.Left, r.Bottom - r.Top);
  FAligning = true;
  AlignControls(nullptr, r);
  FAligning = false;
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // alTop from the top down, alBottom from the bottom up, then alLeft, alRight and one
  // alClient filling the rest; within one alignment the controls keep their order.
  auto list = [&](TAlign a) {
    std::vector<TControl*> v;
    for (TControl* c : FControls)
      if (c->FAlign == a && c->FVisible) v.push_back(c);
    std::stable_sort(v.begin(), v.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->FTop < y->FTop;
        case alBottom: return x->FTop + x->FHeight > y->FTop + y->FHeight;
        case alLeft: return x->FLeft < y->FLeft;
        case alRight: return x->FLeft + x->FWidth > y->FLeft + y->FWidth;
        default: return false;
      }
    });
    return v;
  };
  for (TControl* c : list(alTop)) {
    c->SetBounds(Rect.Left, Rect.Top, Rect.Right - Rect.Left, c->FHeight);
    Rect.Top += c->FHeight;
  }
  for (TControl* c : list(alBottom)) {
    c->SetBounds(Rect.Left, Rect.Bottom - c->FHeight, Rect.Right - Rect.Left, c->FHeight);
    Rect.Bottom -= c->FHeight;
  }
  for (TControl* c : list(alLeft)) {
    c->SetBounds(Rect.Left, Rect.Top, c->FWidth, std::max(0, Rect.Bottom - Rect.Top));
    Rect.Left += c->FWidth;
  }
  for (TControl* c : list(alRight)) {
    c->SetBounds(Rect.Right - c->FWidth, Rect.Top, c->FWidth, std::max(0, Rect.Bottom - Rect.Top));
    Rect.Right -= c->FWidth;
  }
  for (TControl* c : list(alClient))
    c->SetBounds(Rect.Left, Rect.Top, std::max(0, Rect.Right - Rect.Left), std::max(0, Rect.Bottom - Rect.Top));
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  int ow = ClientWidth(), oh = ClientHeight();
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (ClientWidth() != ow || ClientHeight() != oh) ClientResized(ow, oh);
}

void TWinControl::ClientResized(int OldClientWidth, int OldClientHeight) {
  if (ComponentState.Contains(csLoading) || ComponentState.Contains(csDestroying)) return;
  int dx = ClientWidth() - OldClientWidth, dy = ClientHeight() - OldClientHeight;
  for (TControl* c : FControls) {
    if (c->FAlign != alNone) continue;
    int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
    bool al = c->FAnchors.Contains(akLeft), ar = c->FAnchors.Contains(akRight);
    bool at = c->FAnchors.Contains(akTop), ab = c->FAnchors.Contains(akBottom);
    if (al && ar) w += dx;
    else if (ar) l += dx;
    else if (!al) l += dx / 2;
    if (at && ab) h += dy;
    else if (ab) t += dy;
    else if (!at) t += dy / 2;
    if (l != c->FLeft || t != c->FTop || w != c->FWidth || h != c->FHeight) c->SetBounds(l, t, w, h);
  }
  Realign();
  if (FNative) {
    FEraseNeeded = true;
    vclqt::Widget(FNative)->update();
  }
}

HWND TWinControl::Handle() {
  EnsureNative();
  return FHandle;
}

bool TWinControl::Focused() const {
  TCustomForm* f = GetParentForm();
  if (!f) return false;
  if (f == this) return f->Active() && !f->FocusedControl();
  return f->Active() && f->FocusedControl() == this;
}

bool TWinControl::CanFocus() const {
  if (!Showing()) return false;
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

void TWinControl::SetFocus() {
  TCustomForm* f = GetParentForm();
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (f && f != this) f->SetFocusedControl(this);
  if (FNative) {
    QWidget* w = vclqt::Widget(FNative);
    if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
  }
}

int TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
  // A description gives each child's place in the tab order in the order the children are
  // written: the places are taken once all siblings exist (FixupTabList).
  if (ComponentState.Contains(csReading)) {
    FReadTabOrder = Value;
    return;
  }
  if (!FParent) return;
  auto& v = FParent->FTabList;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  if (Value < 0 || Value > static_cast<int>(v.size())) Value = static_cast<int>(v.size());
  v.insert(v.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  if (FNative) vclqt::Widget(FNative)->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

std::vector<TWinControl*> TWinControl::GetTabOrderList() const {
  std::vector<TWinControl*> out;
  for (TWinControl* c : FTabList) {
    out.push_back(c);
    auto sub = c->GetTabOrderList();
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const {
  std::vector<TWinControl*> list = GetTabOrderList();
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  for (int step = 1; step <= n; ++step) {
    int i = ((start + (GoForward ? step : -step)) % n + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == CurControl && step < n) continue;
    if ((!CheckTabStop || c->FTabStop) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop)) c->SetFocus();
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::WantsKey(WORD Key, TShiftState) const {
  switch (Key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
      return false;
    default:
      return true;
  }
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::DialogKey(WORD Key, TShiftState Shift) {
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FVisible && w->FEnabled && w->DialogKey(Key, Shift))
      return true;
  return false;
}

void TWinControl::Broadcast(TMessage& Message) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::WndProc(TMessage& Message) { TControl::WndProc(Message); }

void TWinControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN: {
      WORD key = static_cast<WORD>(Message.WParam);
      TShiftState shift = KeyShift();
      KeyDown(key, shift);
      if (key != 0 && !WantsKey(key, shift)) {
        // The form takes Tab, Shift+Tab, Enter and Escape. A Tab it leaves (Ctrl+Tab,
        // Ctrl+Shift+Tab) goes on to its controls in turn: a page control holding the focus
        // turns its page.
        if (TCustomForm* f = GetParentForm()) {
          if (f->DialogKeyFrom(this, key, shift)) key = 0;
          else if (key == VK_TAB && static_cast<TWinControl*>(f)->DialogKey(key, shift)) key = 0;
        }
      }
      Message.Result = key;
      break;
    }
    case WM_KEYUP: {
      WORD key = static_cast<WORD>(Message.WParam);
      KeyUp(key, KeyShift());
      Message.Result = key;
      break;
    }
    case WM_CHAR: {
      char ch = static_cast<char>(Message.WParam);
      KeyPress(ch);
      Message.Result = static_cast<unsigned char>(ch);
      break;
    }
    case WM_SETFOCUS:
      SetFocus();
      break;
    default:
      TControl::DefaultHandler(Message);
  }
}

void TWinControl::SyncNative(uint32_t What) {
  TControl::SyncNative(What);
  QWidget* w = vclqt::Widget(NativeWidget());
  if (!w) return;
  if (What == syncAll) w->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::ParentFontChanged() { TControl::ParentFontChanged(); }
void TWinControl::ParentColorChanged() { TControl::ParentColorChanged(); }

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  FixupTabList();
  Realign();
}

void TWinControl::FixupTabList() {
  // Each child read with a tab order in range moves to that place, lowest place first.
  size_t n = FTabList.size();
  std::vector<TWinControl*> places(n, nullptr);
  for (TWinControl* c : FTabList)
    if (c->FReadTabOrder >= 0 && static_cast<size_t>(c->FReadTabOrder) < n) places[static_cast<size_t>(c->FReadTabOrder)] = c;
  for (TWinControl* c : FTabList) c->FReadTabOrder = -1;
  for (size_t i = 0; i < n; ++i) {
    TWinControl* c = places[i];
    if (!c) continue;
    FTabList.erase(std::find(FTabList.begin(), FTabList.end(), c));
    FTabList.insert(FTabList.begin() + static_cast<std::ptrdiff_t>(i), c);
  }
}

HDC TWinControl::BeginPaintDC(RECT* Dirty) {
  if (FPaintDC) {
    if (Dirty) *Dirty = FDirty;
    return FPaintDC;
  }
  // Painting outside WM_PAINT: a DC on the back buffer for the whole client area.
  QImage* img = vclqt::BackingImage(this);
  FPaintDC = win32::CreateImageDC(img);
  FOwnPaintDC = true;
  if (Dirty) *Dirty = RECT{0, 0, img->width(), img->height()};
  return FPaintDC;
}

void TWinControl::EndPaintDC() {
  if (!FOwnPaintDC) return;
  win32::FlushDC(FPaintDC);
  DeleteDC(FPaintDC);
  FPaintDC = nullptr;
  FOwnPaintDC = false;
  InvalidateClient(nullptr, false);
}

void TWinControl::InvalidateClient(const RECT* R, bool Erase) {
  if (Erase) FEraseNeeded = true;
  if (!FNative) return;
  // A control whose client area is a widget of its own inside its frame (a grid with its
  // border and scroll bars) paints there: client coordinates belong to that widget.
  QWidget* w = vclqt::Widget(FNative);
  QWidget* client = vclqt::Widget(NativeClientWidget());
  if (!client) client = w;
  if (R) {
    client->update(ToQRect(*R));
  } else {
    w->update();
    if (client != w) client->update();
  }
}

// ---- TGraphicControl / TCustomControl ---------------------------------------------------
PUBLISHED(TGraphicControl) {}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), Canvas(new TCanvas) {}
TGraphicControl::~TGraphicControl() { delete Canvas; }
void TGraphicControl::Paint() {}
void TGraphicControl::PaintWindow(HDC DC) {
  Canvas->Handle = DC;
  Canvas->Font->Assign(Font);
  Paint();
  Canvas->Handle = nullptr;
}

PUBLISHED(TCustomControl) {}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), Canvas(new TCanvas) {}
TCustomControl::~TCustomControl() {
  DestroyNative();
  delete Canvas;
}
void TCustomControl::Paint() {}
void TCustomControl::PaintWindow(HDC DC) {
  Canvas->Handle = DC;
  Canvas->Font->Assign(Font);
  Paint();
  Canvas->Handle = nullptr;
}

// ---- Window calls on controls -------------------------------------------------------------
TWinControl* FindControl(HWND H) {
  auto it = Windows().find(H);
  return it == Windows().end() ? nullptr : it->second;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  TWinControl* c = FindControl(hWnd);
  if (!c || !lpPaint) return nullptr;
  lpPaint->fErase = FALSE;
  lpPaint->hdc = c->BeginPaintDC(&lpPaint->rcPaint);
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT*) {
  TWinControl* c = FindControl(hWnd);
  if (!c) return FALSE;
  c->EndPaintDC();
  return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  TWinControl* c = FindControl(hWnd);
  if (!c) return FALSE;
  c->InvalidateClient(lpRect, bErase != FALSE);
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  TWinControl* c = FindControl(hWnd);
  if (!c || !lpRect) return FALSE;
  *lpRect = RECT{0, 0, c->ClientWidth(), c->ClientHeight()};
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  TWinControl* c = FindControl(hWnd);
  if (!c || !lpPoint) return FALSE;
  TPoint p = c->ClientToScreen(TPoint(lpPoint->x, lpPoint->y));
  lpPoint->x = p.x;
  lpPoint->y = p.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  TWinControl* c = FindControl(hWnd);
  if (!c || !lpPoint) return FALSE;
  TPoint p = c->ScreenToClient(TPoint(lpPoint->x, lpPoint->y));
  lpPoint->x = p.x;
  lpPoint->y = p.y;
  return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* c = FindControl(hWnd);
  return c ? c->Perform(Msg, wParam, lParam) : 0;
}

namespace {
// GetDC(window) gives a DC on the window's back buffer; ReleaseDC shows what was drawn.
const bool kWindowDCProvider = [] {
  win32::SetWindowDCProvider(
      [](HWND h) -> HDC {
        TWinControl* c = FindControl(h);
        return c ? win32::CreateImageDC(vclqt::BackingImage(c)) : nullptr;
      },
      [](HWND h, HDC dc) -> int {
        TWinControl* c = FindControl(h);
        if (!c) return 0;
        win32::FlushDC(dc);
        DeleteDC(dc);
        if (c->NativeAllocated()) vclqt::Widget(c->NativeWidget())->update();
        return 1;
      });
  return true;
}();
}  // namespace

// ---- Tools --------------------------------------------------------------------------------
void PaintControlToBitmap(TControl* Control, TBitmap* Bitmap) {
  Bitmap->SetWidth(Control->Width);
  Bitmap->SetHeight(Control->Height);
  QImage* target = win32::BitmapImage(Bitmap->Handle());
  if (!target) return;
  target->fill(QColor(win32::ColorrefToRgb(ColorToRGB(clBtnFace))));
  QWidget* w = vclqt::WidgetOf(Control);
  // Children of a window follow the component order: lay out and polish them first.
  w->ensurePolished();
  QWidget* client = vclqt::Widget(Control->EnsureNative());
  if (auto* f = dynamic_cast<TCustomForm*>(Control)) {
    (void)f;
    client = vclqt::Widget(f->ClientNative());
  }
  TPoint o = Control->ClientOrigin();
  QPainter p(target);
  client->render(&p, QPoint(o.x, o.y), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
}
