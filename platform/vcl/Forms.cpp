// Forms: top-level windows, the application object, message boxes.
//
// A form's window is a top-level widget holding an optional menu bar strip and a client
// widget (painted like any custom control) that the children live in. The frame the
// desktop draws is outside that widget, so the form keeps Width / Height as client size
// plus fixed frame metrics for its border style (the classic desktop's: caption 19,
// sizing frame 4, fixed frame 3, tool caption 16), which keeps layouts made for the
// original desktop intact.
//
// Activation is tracked here, not left to the window manager: a form becomes the active
// form when it is shown, when a modal form or message dialog it stood behind closes, or when
// the desktop activates its window. Each change fires OnDeactivate on the old and OnActivate
// on the new form, so "focus came back from a dialog" works on the offscreen platform too,
// and happens once whatever the desktop does with the focus afterwards. The application's
// message box, the exception box and the file dialogs are the system's windows, not forms of
// the program: the active form stays active while they are up and nothing is activated when
// they close.
#include "Forms.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <set>
#include <unistd.h>

#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "Menus.hpp"
#include "MenusQt.h"
#include "TypInfo.hpp"
#include "commdlg.h"
#include "gdi_qt.h"
#include "scripted.h"

namespace {

TCustomForm* gActive = nullptr;
std::set<TCustomForm*>& LiveForms() {
  static std::set<TCustomForm*> s;
  return s;
}
QEventLoop* gRunLoop = nullptr;
// The modal forms that are up, innermost last.
std::vector<TCustomForm*>& ModalStack() {
  static std::vector<TCustomForm*> s;
  return s;
}

void SetActiveForm(TCustomForm* f);

// The top-level window of a form.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TCustomForm* form) : QWidget(nullptr), form_(form) {}
  TCustomForm* form_;
  QWidget* client = nullptr;
  bool syncing = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    form_->Close();
  }
  void resizeEvent(QResizeEvent*) override {
    if (client) client->setGeometry(0, form_->MenuHeight(), width(), std::max(0, height() - form_->MenuHeight()));
    if (!syncing) NativeResized();
  }
  void changeEvent(QEvent* e) override {
    // The desktop activated this window. Behind a modal form or box no other form can become
    // active (late activations of windows shown earlier arrive while a dialog is up).
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && form_->Visible &&
        (ModalStack().empty() || ModalStack().back() == form_))
      SetActiveForm(form_);
    QWidget::changeEvent(e);
  }

 private:
  void NativeResized();
};

void SetActiveForm(TCustomForm* f) {
  if (gActive == f) return;
  TCustomForm* old = gActive;
  gActive = f;
  if (old) old->Perform(WM_USER + 0x7F01, 0, 0);  // deactivate
  if (f && gActive == f) f->Perform(WM_USER + 0x7F01, 1, 0);  // activate
}

// ---- Modal windows ----
// While a modal window is up (a modal form, a message box or dialog, a file dialog) the
// pointer over it is the default one, whatever the screen cursor was: the hourglass of a
// long read, or the pointer hidden by a drag on the map whose release opened the dialog.
// When it closes, the screen cursor it found comes back, unless the program set one
// meanwhile (a reading timer runs inside the modal loop and sets its own).
struct ModalPointer {
  TCursor cursor = crDefault;  // the screen cursor when the window opened
  unsigned sets = 0;           // the screen's count of settings once the default showed
};

ModalPointer ShowDefaultPointer() {
  ModalPointer p;
  p.cursor = Screen->Cursor;
  if (p.cursor != crDefault) Screen->Cursor = crDefault;
  p.sets = Screen->CursorSets();
  return p;
}

void RestorePointer(const ModalPointer& p) {
  if (Screen->CursorSets() == p.sets && Screen->Cursor != p.cursor) Screen->Cursor = p.cursor;
}

// Takes the innermost entry of a closing modal window off the stack (null for a box).
void PopModal(TCustomForm* f) {
  auto& stack = ModalStack();
  auto it = std::find(stack.rbegin(), stack.rend(), f);
  if (it != stack.rend()) stack.erase(std::next(it).base());
}

// A modal form or message dialog closed: the form it stood in front of is the active form
// again, or the main form when that one has gone. Nothing changes when another form was
// activated meanwhile. The desktop's own activation of that window, which may or may not
// follow, then finds it active already and fires nothing more.
void ReturnActivation(TCustomForm* before, TCustomForm* closing) {
  if (gActive != closing) return;
  TCustomForm* next = before && before != closing && LiveForms().count(before) && before->Visible ? before : nullptr;
  if (!next && (closing || before) && Application->MainForm && Application->MainForm != closing &&
      Application->MainForm->Visible)
    next = Application->MainForm;
  SetActiveForm(next);
}

// A file dialog shows the default pointer as the other modal windows do; the active form
// stays as it is (the dialog's answer is what the handler that opened it works on).
const bool kFileDialogHookInstalled = [] {
  SetFileDialogHook([](bool open) {
    static std::vector<ModalPointer> dialogs;  // the file dialogs up, innermost last
    if (open) {
      dialogs.push_back(ShowDefaultPointer());
    } else if (!dialogs.empty()) {
      ModalPointer p = dialogs.back();
      dialogs.pop_back();
      RestorePointer(p);
    }
  });
  return true;
}();

// The default title: the program file's name up to its first ".", letters after the first
// in lower case.
AnsiString DefaultTitle() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("Project1");
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
  return AnsiString::FromUtf8(name);
}

}  // namespace

// ---- TCustomForm ----------------------------------------------------------------------------
namespace {
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kBorderIconNames() {
  static const std::vector<AnsiString> names = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
  return names;
}
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kPositionNames() {
  static const std::vector<AnsiString> names = {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                                "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};
  return names;
}
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kWindowStateNames() {
  static const std::vector<AnsiString> names = {"wsNormal", "wsMinimized", "wsMaximized"};
  return names;
}
// Built on first use: classes register their tables while the program starts.
const std::vector<AnsiString>& kFormStyleNames() {
  static const std::vector<AnsiString> names = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
  return names;
}
}  // namespace

PUBLISHED(TCustomForm) {
  published.Publish("Caption")
      .Publish("Color")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Visible")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("ShowHint")
      .Int("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
      .Stored(false)
      .Int("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
      .Stored(false)
      .Enum("BorderStyle", &TCustomForm::FBorderStyle, &TCustomForm::SetBorderStyle, bsSizeable, BorderStyleNames())
      .SetOf("BorderIcons", &TCustomForm::FBorderIcons, &TCustomForm::SetBorderIcons,
             TBorderIcons{biSystemMenu, biMinimize, biMaximize}, kBorderIconNames())
      .Enum("Position", &TCustomForm::FPosition, &TCustomForm::SetPosition, poDesigned, kPositionNames())
      .Enum("WindowState", &TCustomForm::FWindowState, &TCustomForm::SetWindowState, wsNormal, kWindowStateNames())
      .Enum("FormStyle", &TCustomForm::FFormStyle, &TCustomForm::SetFormStyle, fsNormal, kFormStyleNames())
      .Bool("KeyPreview", &TCustomForm::FKeyPreview, &TCustomForm::SetKeyPreview, false)
      // Named in a form description, resolved once every component exists; the control
      // takes the focus when the form is shown.
      .Component("ActiveControl", &TCustomForm::FActiveControl, &TCustomForm::SetActiveControl)
      .Component("Menu", &TCustomForm::FMenu, &TCustomForm::SetMenu)
      .Int("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::PixelsPerInch)
      .Int("TextHeight", &TCustomForm::TextHeight, &TCustomForm::TextHeight)
      .Bool("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::OldCreateOrder)
      .Bool("Scaled", &TCustomForm::Scaled, &TCustomForm::Scaled, true)
      .Event("OnActivate", &TCustomForm::OnActivate)
      .Event("OnDeactivate", &TCustomForm::OnDeactivate)
      .Event("OnShow", &TCustomForm::OnShow)
      .Event("OnHide", &TCustomForm::OnHide)
      .Event("OnCreate", &TCustomForm::OnCreate)
      .Event("OnDestroy", &TCustomForm::OnDestroy)
      .Event("OnPaint", &TCustomForm::OnPaint)
      .Event("OnClose", &TCustomForm::OnClose)
      .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
      .Publish("OnClick")
      .Publish("OnDblClick")
      .Publish("OnMouseDown")
      .Publish("OnMouseMove")
      .Publish("OnMouseUp")
      .Publish("OnResize")
      .Publish("OnKeyDown")
      .Publish("OnKeyPress")
      .Publish("OnKeyUp");
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), Canvas(new TCanvas) {
  FVisible = false;
  FColor = clBtnFace;
  ControlStyle << csAcceptsControls;
  FWidth = 320;
  FHeight = 240;
  LiveForms().insert(this);
}

TCustomForm::~TCustomForm() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  LiveForms().erase(this);
  ModalStack().erase(std::remove(ModalStack().begin(), ModalStack().end(), this), ModalStack().end());
  if (gActive == this) gActive = nullptr;
  if (Application->FMainForm == this) Application->FMainForm = nullptr;
  FActiveControl = nullptr;
  FFocusedControl = nullptr;
  // The children's widgets live in this form's window: free them while it exists.
  Destroying();
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    RemoveControl(c);
    delete c;
  }
  DestroyNative();
  delete Canvas;
}

void TCustomForm::InitInheritedComponent(const char* FormDescription) {
  ReadForm(this, AnsiString(FormDescription));
  if (OnCreate) OnCreate(this);
}

void TCustomForm::FrameExtents(int& Side, int& Top, int& Bottom) const {
  switch (FBorderStyle) {
    case bsNone: Side = 0; Top = 0; Bottom = 0; break;
    case bsSingle:
    case bsDialog: Side = 3; Top = 3 + 19; Bottom = 3; break;
    case bsToolWindow: Side = 3; Top = 3 + 16; Bottom = 3; break;
    case bsSizeToolWin: Side = 4; Top = 4 + 16; Bottom = 4; break;
    case bsSizeable:
    default: Side = 4; Top = 4 + 19; Bottom = 4; break;
  }
}

int TCustomForm::MenuHeight() const { return FMenu ? FMenuHeight : 0; }

void TCustomForm::SetMenuBarHeight(int Height) {
  int cw = ClientWidth(), ch = ClientHeight();
  FMenuHeight = Height;
  // The window keeps its size; the client area gives up the strip.
  ClientResized(cw, ch);
  Changed(syncBounds);
}

TRect TCustomForm::ClientRect() const {
  int side, top, bottom;
  FrameExtents(side, top, bottom);
  return TRect(0, 0, std::max(0, FWidth - 2 * side), std::max(0, FHeight - top - bottom - MenuHeight()));
}

TPoint TCustomForm::ClientOrigin() const {
  int side, top, bottom;
  FrameExtents(side, top, bottom);
  return TPoint(side, top + MenuHeight());
}

void TCustomForm::SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
void TCustomForm::SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  // The client area keeps its size when the frame changes, as the designer stores it.
  int cw = ClientWidth(), ch = ClientHeight();
  FBorderStyle = Value;
  int side, top, bottom;
  FrameExtents(side, top, bottom);
  FWidth = cw + 2 * side;
  FHeight = ch + top + bottom + MenuHeight();
  Changed(syncAll);
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  Changed(syncOwn);
}
void TCustomForm::SetPosition(TPosition Value) { FPosition = Value; }
void TCustomForm::SetFormStyle(TFormStyle Value) {
  FFormStyle = Value;
  Changed(syncOwn);
}
void TCustomForm::SetKeyPreview(bool Value) { FKeyPreview = Value; }

void TCustomForm::SetWindowState(TWindowState Value) {
  FWindowState = Value;
  if (!NativeAllocated() || !FVisible) return;
  QWidget* w = vclqt::Widget(NativeWidget());
  switch (Value) {
    case wsMinimized: w->showMinimized(); break;
    case wsMaximized: w->showMaximized(); break;
    default: w->showNormal(); break;
  }
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (FMenu == Value) return;
  int cw = ClientWidth(), ch = ClientHeight();
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = Value;
  if (Value) Value->FreeNotification(this);
  if (Value && FMenuHeight == 0) FMenuHeight = 19;
  if (ComponentState.Contains(csLoading)) {
    // A form description gives the client size as designed: the window grows by the bar.
    int side, top, bottom;
    FrameExtents(side, top, bottom);
    FHeight = ch + top + bottom + MenuHeight();
  } else {
    // At run time the window keeps its size and the client area gives up the strip.
    ClientResized(cw, ch);
  }
  if (NativeAllocated()) vclmenus::AttachMenuBar(this, FMenu, vclqt::Widget(NativeWidget()));
  Changed(syncBounds);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FMenu && AComponent == reinterpret_cast<TComponent*>(FMenu)) {
    FMenu = nullptr;
    if (NativeAllocated() && !ComponentState.Contains(csDestroying))
      vclmenus::AttachMenuBar(this, nullptr, vclqt::Widget(NativeWidget()));
  }
}

void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (FModal && Value != mrNone && FModalLoop) static_cast<QEventLoop*>(FModalLoop)->quit();
}

void TCustomForm::SetActiveControl(TWinControl* Value) {
  if (Value && (Value == this || !ContainsControl(Value))) throw EInvalidOperation("Invalid control for the active control");
  if (FVisible && Active() && Value && Value->CanFocus()) {
    Value->SetFocus();
    return;
  }
  FActiveControl = Value;
}

void TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (Control == this) Control = nullptr;
  if (FFocusedControl == Control) {
    FActiveControl = Control;
    return;
  }
  TWinControl* old = FFocusedControl;
  FFocusedControl = Control;
  FActiveControl = Control;
  if (old) old->DoExit();
  // An OnExit handler may have moved the focus elsewhere.
  if (Control && FFocusedControl == Control) {
    Control->DoEnter();
    if (Control->NativeAllocated() && FVisible) {
      QWidget* w = vclqt::Widget(Control->NativeWidget());
      if (!w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    }
  }
}

void TCustomForm::ControlRemoving(TControl* Control) {
  auto inside = [Control](TWinControl* c) {
    for (const TControl* p = c; p; p = p->Parent)
      if (p == Control) return true;
    return false;
  };
  if (FFocusedControl && inside(FFocusedControl)) FFocusedControl = nullptr;
  if (FActiveControl && inside(FActiveControl)) FActiveControl = nullptr;
}

bool TCustomForm::DialogKeyFrom(TWinControl* From, WORD Key, TShiftState Shift) {
  if (Key == VK_TAB) {
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
    TWinControl* cur = From == this ? FFocusedControl : From;
    SelectNext(cur, !Shift.Contains(ssShift), true);
    return true;
  }
  if (Key == VK_RETURN || Key == VK_ESCAPE) return DialogKey(Key, Shift);
  return false;
}

bool TCustomForm::DialogKey(WORD Key, TShiftState Shift) { return TWinControl::DialogKey(Key, Shift); }

bool TCustomForm::Active() const { return gActive == this; }

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (FModal) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->MainForm == this) {
    Hide();
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Hide(); Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  vclqt::EnsureQApplication();
  QTimer::singleShot(0, [this] {
    if (LiveForms().count(this)) delete this;
  });
}

void TCustomForm::PlaceOnScreen() {
  if (FPlaced) return;
  FPlaced = true;
  auto centreOver = [this](int x, int y, int w, int h) {
    SetBounds(x + (w - FWidth) / 2, y + (h - FHeight) / 2, FWidth, FHeight);
  };
  auto centreOnScreen = [&] {
    vclqt::EnsureQApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    centreOver(r.x(), r.y(), r.width(), r.height());
  };
  auto centreOverForm = [&](TCustomForm* f) {
    if (!f || f == this) return centreOnScreen();
    // Over the window where it is now (the user may have moved it).
    if (f->NativeAllocated() && vclqt::Widget(f->NativeWidget())->isVisible()) {
      QRect g = vclqt::Widget(f->NativeWidget())->frameGeometry();
      centreOver(g.x(), g.y(), f->Width, f->Height);
    } else {
      centreOver(f->Left, f->Top, f->Width, f->Height);
    }
  };
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: centreOnScreen(); break;
    case poMainFormCenter: centreOverForm(Application->MainForm); break;
    case poOwnerFormCenter: {
      auto* owner = dynamic_cast<TCustomForm*>(Owner);
      centreOverForm(owner ? owner : Application->MainForm);
      break;
    }
    default: break;
  }
}

void TCustomForm::SetVisible(bool Value) {
  if (Value == FVisible && (!Value || (NativeAllocated() && vclqt::Widget(NativeWidget())->isVisible()))) return;
  if (ComponentState.Contains(csLoading)) {
    FVisible = Value;
    return;
  }
  if (Value) {
    FVisible = true;
    PlaceOnScreen();
    DoShow();
    if (!FVisible) return;  // OnShow hid it again
    QWidget* w = vclqt::WidgetOf(this);
    SyncNative(syncBounds);
    switch (FWindowState) {
      case wsMinimized: w->showMinimized(); break;
      case wsMaximized: w->showMaximized(); break;
      default: w->show(); break;
    }
    if (QGuiApplication::platformName() != "offscreen") {
      w->raise();
      w->activateWindow();
    }
    SetActiveForm(this);
    // The first focusable control takes the focus unless one was chosen.
    TWinControl* first = FActiveControl && FActiveControl->CanFocus() ? FActiveControl : FindNextControl(nullptr, true, true);
    if (first && !FFocusedControl) SetFocusedControl(first);
  } else {
    FVisible = false;
    DoHide();
    HideNative();
    if (gActive == this) {
      // The main form (or another shown form) becomes the active one.
      TCustomForm* next = nullptr;
      if (Application->MainForm && Application->MainForm != this && Application->MainForm->Visible)
        next = Application->MainForm;
      SetActiveForm(next);
    }
  }
}

void TCustomForm::HideNative() {
  if (NativeAllocated()) vclqt::Widget(NativeWidget())->hide();
}

TModalResult TCustomForm::ShowModal() {
  if (FVisible || !FEnabled || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  std::optional<win32::scripted::Answer> answer =
      win32::scripted::Take(win32::scripted::Kind::ModalForm, GetText().ToUtf8(), ClassName().ToUtf8());
  if (answer && answer->unexpected) return mrCancel;
  vclqt::EnsureQApplication();
  TCustomForm* before = gActive;
  const ModalPointer pointer = ShowDefaultPointer();
  FModal = true;
  FModalResult = mrNone;
  QWidget* w = vclqt::WidgetOf(this);
  w->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  ModalStack().push_back(this);
  SetVisible(true);
  if (answer) {
    // The script plays the user: it runs once the form is up, then the form closes with
    // the scripted result if the callback left it open.
    win32::scripted::Answer a = *answer;
    QTimer::singleShot(0, &loop, [this, a] {
      if (a.onShow && FModalResult == mrNone) a.onShow(this);
      if (FModal && FModalResult == mrNone) SetModalResult(a.result != mrNone ? a.result : mrCancel);
    });
  }
  for (;;) {
    if (FModalResult == mrNone && !Application->Terminated) loop.exec();
    if (Application->Terminated) {
      if (FModalResult == mrNone) FModalResult = mrCancel;
      break;
    }
    TCloseAction action = CloseQuery() ? caHide : caNone;
    if (action != caNone) DoClose(action);
    if (action == caNone) {
      FModalResult = mrNone;
      continue;
    }
    break;
  }
  FModalLoop = nullptr;
  PopModal(this);
  FModal = false;
  FVisible = false;
  DoHide();
  HideNative();
  w->setWindowModality(Qt::NonModal);
  RestorePointer(pointer);
  ReturnActivation(before, this);
  return FModalResult;
}

void TCustomForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_USER + 0x7F01:
      if (Message.WParam) Activate();
      else Deactivate();
      return;
    case WM_SYSCOMMAND:
      if ((Message.WParam & 0xFFF0) == SC_RESTORE) {
        FWindowState = wsNormal;
        if (NativeAllocated()) {
          QWidget* w = vclqt::Widget(NativeWidget());
          if (FVisible) {
            w->showNormal();
            if (QGuiApplication::platformName() != "offscreen") {
              w->raise();
              w->activateWindow();
            }
          }
        }
        return;
      }
      break;
    case WM_CLOSE:
      Close();
      return;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  if (FVisible && !FModal) {
    FVisible = false;
    SetVisible(true);
  }
}

TNativeWidget* TCustomForm::CreateNativeWidget(TNativeWidget*) {
  auto* top = new FormWindow(this);
  top->client = new vclqt::PaintWidget(this, top);
  top->client->setGeometry(0, MenuHeight(), std::max(0, ClientWidth()), std::max(0, ClientHeight()));
  top->client->setObjectName(QString::fromStdString((Name + "Client").ToUtf8()));
  top->client->setFocusPolicy(Qt::ClickFocus);
  if (FMenu) vclmenus::AttachMenuBar(this, FMenu, top);
  return vclqt::Native(top);
}

TNativeWidget* TCustomForm::NativeClientWidget() const {
  if (!NativeAllocated()) return nullptr;
  return vclqt::Native(static_cast<FormWindow*>(vclqt::Widget(NativeWidget()))->client);
}

void TCustomForm::SyncNative(uint32_t What) {
  auto* w = static_cast<FormWindow*>(vclqt::Widget(NativeWidget()));
  if (!w) return;
  w->syncing = true;
  if (What & syncText) w->setWindowTitle(QString::fromStdString(GetText().ToUtf8()));
  if (What & (syncBounds | syncOwn)) {
    Qt::WindowFlags flags = Qt::Window;
    switch (FBorderStyle) {
      case bsNone: flags |= Qt::FramelessWindowHint; break;
      case bsDialog: flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint; break;
      case bsToolWindow:
      case bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint; break;
      default:
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (FBorderIcons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FBorderIcons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable) flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() != flags) {
      bool shown = w->isVisible();
      w->setWindowFlags(flags);
      if (shown) w->show();
    }
    int side, top, bottom;
    FrameExtents(side, top, bottom);
    int cw = std::max(0, ClientWidth()), ch = std::max(0, ClientHeight()) + MenuHeight();
    bool fixed = FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin;
    if (fixed) {
      w->setFixedSize(cw, ch);
    } else {
      int extraW = 2 * side, extraH = top + bottom;
      w->setMinimumSize(Constraints->MinWidth ? std::max(0, Constraints->MinWidth - extraW) : 0,
                        Constraints->MinHeight ? std::max(0, Constraints->MinHeight - extraH) : 0);
      w->setMaximumSize(Constraints->MaxWidth ? std::max(0, Constraints->MaxWidth - extraW) : QWIDGETSIZE_MAX,
                        Constraints->MaxHeight ? std::max(0, Constraints->MaxHeight - extraH) : QWIDGETSIZE_MAX);
      w->resize(cw, ch);
    }
    w->move(FLeft, FTop);
    if (w->client) w->client->setGeometry(0, MenuHeight(), cw, std::max(0, ClientHeight()));
  }
  if (What & syncEnabled) w->setEnabled(FEnabled);
  if (What & syncFont) w->setFont(win32::QFontOf(Font->Handle()));
  if (What & syncCursor) {
    // The form's own cursor shows over its client area; crDefault is the arrow.
    vclqt::Widget(NativeClientWidget())->setCursor(QCursor(vclqt::CursorShapeOf(Cursor)));
  }
  if (What & (syncColor | syncText)) w->update();
  w->syncing = false;
}

void TCustomForm::PaintWindow(HDC DC) {
  if (!OnPaint) return;
  Canvas->Handle = DC;
  Canvas->Font->Assign(Font);
  OnPaint(this);
  Canvas->Handle = nullptr;
}

namespace {
void FormWindow::NativeResized() {
  int side, top, bottom;
  form_->FrameExtents(side, top, bottom);
  int w = width() + 2 * side, h = height() - form_->MenuHeight() + top + bottom + form_->MenuHeight();
  if (w == form_->Width && h == form_->Height) return;
  // The user resized the window: the form follows without pushing the size back.
  syncing = true;
  form_->SetBounds(form_->Left, form_->Top, w, h);
  syncing = false;
}
}  // namespace

PUBLISHED(TForm) {}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

TCustomForm* ActiveForm() { return gActive; }

// ---- Message boxes --------------------------------------------------------------------------
namespace vclqt {

namespace {

int ShowBox(win32::scripted::Kind kind, TCustomForm* owner, const AnsiString& text, const AnsiString& caption,
            BoxIcon icon, const std::vector<BoxButton>& buttons, int defaultResult, int escapeResult) {
  if (std::optional<win32::scripted::Answer> a = win32::scripted::Take(kind, caption.ToUtf8(), text.ToUtf8())) {
    if (a->onShow && !a->unexpected) a->onShow(nullptr);
    if (a->cancel || a->unexpected) return escapeResult;
    for (const BoxButton& b : buttons)
      if (b.result == a->result) return a->result;
    win32::scripted::Fail("The answer " + std::to_string(a->result) + " is not a button of the box \"" +
                          caption.ToUtf8() + "\": " + text.ToUtf8());
    return escapeResult;
  }
  EnsureQApplication();
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption.ToUtf8()));
  box.setText(QString::fromStdString(text.ToUtf8()));
  switch (icon) {
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const BoxButton& b : buttons) {
    QAbstractButton* btn = box.addButton(static_cast<QMessageBox::StandardButton>(b.qtButton));
    made.push_back({btn, b.result});
    if (b.result == defaultResult) box.setDefaultButton(static_cast<QPushButton*>(btn));
    if (b.result == escapeResult) box.setEscapeButton(btn);
  }
  if (owner && owner->NativeAllocated()) box.setParent(Widget(owner->NativeWidget()), box.windowFlags());
  box.exec();
  for (auto& [btn, result] : made)
    if (box.clickedButton() == btn) return result;
  return escapeResult;
}

// A box up, until it is gone, however it goes: the default pointer shows, and a null entry
// on the modal stack keeps the desktop from activating any form behind it. A box that is a
// form of the program also makes the active form step back, so that no form is active.
class BoxUp {
 public:
  explicit BoxUp(BoxWindow window) : before(ActiveForm()), pointer_(ShowDefaultPointer()) {
    ModalStack().push_back(nullptr);
    if (window == BoxWindow::ProgramForm) SetActiveForm(nullptr);
  }
  ~BoxUp() {
    PopModal(nullptr);
    RestorePointer(pointer_);
  }
  BoxUp(const BoxUp&) = delete;
  BoxUp& operator=(const BoxUp&) = delete;
  TCustomForm* const before;  // the form active when the box opened

 private:
  const ModalPointer pointer_;
};

}  // namespace

// A box that is a form of the program is modal like any form: the active form steps back
// while it is up and is activated again when it closes. A system box leaves the active form
// as it is; the desktop's activation of that form's window once the box is gone finds it
// active already and fires nothing.
int RunMessageBox(int scriptedKind, BoxWindow window, const AnsiString& text, const AnsiString& caption,
                  BoxIcon icon, const std::vector<BoxButton>& buttons, int defaultResult, int escapeResult) {
  TCustomForm* before = nullptr;
  int result = escapeResult;
  {
    BoxUp up(window);
    before = up.before;
    result = ShowBox(static_cast<win32::scripted::Kind>(scriptedKind), before, text, caption, icon, buttons,
                     defaultResult, escapeResult);
  }
  if (window == BoxWindow::ProgramForm) ReturnActivation(before, nullptr);
  return result;
}

}  // namespace vclqt

// ---- TApplication ---------------------------------------------------------------------------
PUBLISHED(TApplication) {}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FTitle(DefaultTitle()) {}
TApplication::~TApplication() = default;

TApplication* TApplicationRef::Get() {
  static TApplication* app = new TApplication(nullptr);
  return app;
}
TApplicationRef Application;

void TApplication::SetTitle(const AnsiString& Value) { FTitle = Value; }

void TApplication::Initialize() { vclqt::EnsureQApplication(); }

void TApplication::Run() {
  vclqt::EnsureQApplication();
  FRunning = true;
  if (FMainForm && !FMainForm->Visible) FMainForm->Show();
  while (!FTerminated) {
    QEventLoop loop;
    gRunLoop = &loop;
    loop.exec();
    gRunLoop = nullptr;
  }
  FRunning = false;
  // The forms go when the loop ends, while the desktop connection is still there; then the
  // application object the platform made for the program, so that the program ends with
  // nothing held.
  FMainForm = nullptr;
  DestroyComponents();
  vclqt::ReleaseQApplication();
}

void TApplication::ProcessMessages() {
  vclqt::EnsureQApplication();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  FTerminated = true;
  if (gRunLoop) gRunLoop->quit();
  for (TCustomForm* f : LiveForms())
    if (f->FModalLoop) static_cast<QEventLoop*>(f->FModalLoop)->quit();
}

int TApplication::MessageBox(const char* Text, const char* Caption, int Flags) {
  using vclqt::BoxButton;
  std::vector<BoxButton> b;
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}}; break;
    case MB_ABORTRETRYIGNORE: b = {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}}; break;
    case MB_YESNOCANCEL: b = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}}; break;
    case MB_YESNO: b = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}}; break;
    case MB_RETRYCANCEL: b = {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}}; break;
    default: b = {{IDOK, QMessageBox::Ok}}; break;
  }
  vclqt::BoxIcon icon = vclqt::BoxIcon::None;
  switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND: icon = vclqt::BoxIcon::Error; break;
    case MB_ICONQUESTION: icon = vclqt::BoxIcon::Question; break;
    case MB_ICONEXCLAMATION: icon = vclqt::BoxIcon::Warning; break;
    case MB_ICONASTERISK: icon = vclqt::BoxIcon::Information; break;
    default: break;
  }
  size_t def = static_cast<size_t>((Flags & MB_DEFMASK) >> 8);
  if (def >= b.size()) def = 0;
  // Escape (or the frame's close box) answers Cancel; a box without one can only be
  // closed when it has a single button (IDOK) or Yes/No/Abort boxes give their last button.
  int escape = b.back().result;
  for (const BoxButton& x : b)
    if (x.result == IDCANCEL) escape = IDCANCEL;
  if ((Flags & MB_TYPEMASK) == MB_YESNO) escape = IDNO;
  return vclqt::RunMessageBox(static_cast<int>(win32::scripted::Kind::MessageBox), vclqt::BoxWindow::System,
                              Text ? Text : "", Caption ? Caption : "", icon, b, b[def].result, escape);
}

void TApplication::ShowException(Exception* E) {
  AnsiString msg = E ? E->Message : AnsiString();
  // A message that does not end in punctuation gets a full stop.
  if (!msg.IsEmpty() && static_cast<unsigned char>(msg[msg.Length()]) > '.') msg += ".";
  vclqt::RunMessageBox(static_cast<int>(win32::scripted::Kind::ExceptionBox), vclqt::BoxWindow::System, msg, FTitle,
                       vclqt::BoxIcon::Error, {{IDOK, QMessageBox::Ok}}, IDOK, IDOK);
}

void TApplication::HandleException(TObject*) {
  if (!std::current_exception()) return;
  try {
    throw;
  } catch (Exception& e) {
    ShowException(&e);
  }
}

HWND TApplication::Handle() { return FMainForm ? FMainForm->Handle() : nullptr; }

AnsiString TApplication::ExeName() const {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? AnsiString::FromUtf8(std::string(buf, static_cast<size_t>(n))) : AnsiString();
}
