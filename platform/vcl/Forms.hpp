// Forms: top-level windows (TForm), the application object and the message loop.
#pragma once
#include <functional>
#include <new>

#include "Controls.hpp"
#include "Screen.hpp"

// Message box flags and results (the window manager's values).
#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_OKCANCEL
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#endif
#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010L
#endif
#ifndef MB_ICONQUESTION
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#endif
#ifndef MB_ICONERROR
#define MB_ICONERROR MB_ICONHAND
#endif
#ifndef MB_ICONSTOP
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#endif
#ifndef MB_DEFBUTTON1
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#endif
#ifndef MB_TYPEMASK
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#endif
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif

// The modal results (equal to the ID... values of the same buttons).
typedef int TModalResult;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
typedef std::function<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef std::function<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;

typedef TBorderStyle TFormBorderStyle;
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
typedef Set<TBorderIcon, biSystemMenu, biHelp> TBorderIcons;
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TMainMenu;  // Menus.hpp

// ---- TCustomForm / TForm ------------------------------------------------------------------
// A top-level window. Its Width and Height include a frame of fixed size (by BorderStyle:
// the classic desktop metrics), so ClientWidth / ClientHeight are what children see; the
// menu bar, when there is one, takes its height from the client area.
class TCustomForm : public TWinControl {
  CLASS_INFO(TCustomForm, TWinControl)

 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  const TFormBorderStyle& BorderStyle = FBorderStyle;
  const TBorderIcons& BorderIcons = FBorderIcons;
  const TPosition& Position = FPosition;
  const TWindowState& WindowState = FWindowState;
  const TFormStyle& FormStyle = FFormStyle;
  const TModalResult& ModalResult = FModalResult;
  TWinControl* const& ActiveControl = FActiveControl;
  TMainMenu* const& Menu = FMenu;
  const bool& KeyPreview = FKeyPreview;
  int PixelsPerInch = 96;
  int TextHeight = 13;
  bool OldCreateOrder = false;
  bool Scaled = true;

  void SetBorderStyle(TFormBorderStyle Value);
  void SetBorderIcons(TBorderIcons Value);
  void SetPosition(TPosition Value);
  void SetWindowState(TWindowState Value);
  void SetFormStyle(TFormStyle Value);
  // Setting a result other than mrNone on a modal form closes it.
  void SetModalResult(TModalResult Value);
  void SetActiveControl(TWinControl* Value);
  void SetMenu(TMainMenu* Value);
  void SetKeyPreview(bool Value);

  // Shows the form modally: runs a nested message loop (timers keep running) until
  // ModalResult is set, then hides the form and returns the result. The pointer is the
  // default one while it is up; the screen cursor comes back afterwards, and the form it
  // stood in front of is activated again.
  virtual TModalResult ShowModal();
  // Asks OnCloseQuery, then OnClose with the close action (caHide; for the main form the
  // application ends unless the action is caNone).
  void Close();
  // Frees the form from the message loop (after the current event).
  void Release();
  bool CloseQuery();
  // Whether the form is the application's active form.
  bool Active() const;
  bool Modal() const { return FModal; }
  // Moves the focus within the form: the control losing it gets DoExit, then the control
  // gaining it DoEnter (null: the form itself).
  void SetFocusedControl(TWinControl* Control);
  // The control that has the focus within the form (null: none or the form itself).
  TWinControl* FocusedControl() const { return FFocusedControl; }
  // Back end: a key the focused control From did not take; Tab moves the focus, Enter and
  // Escape go to the default and cancel buttons. True when it was used.
  bool DialogKeyFrom(TWinControl* From, WORD Key, TShiftState Shift);
  // Back end: a control is leaving the form (focus and ActiveControl let go of it).
  void ControlRemoving(TControl* Control);
  // Back end: the widget the children are in.
  TNativeWidget* ClientNative() const { return NativeClientWidget(); }

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void SetClientWidth(int Value) override;
  void SetClientHeight(int Value) override;
  void SetVisible(bool Value) override;
  void WndProc(TMessage& Message) override;
  void Loaded() override;

  // Frame sizes for the border style: left/right, top (caption included), bottom.
  void FrameExtents(int& Side, int& Top, int& Bottom) const;
  // Height of the menu bar strip at the top of the client area (0 without a menu).
  int MenuHeight() const;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  // Reads a form description compiled into the program into this form (its components,
  // properties and event bindings) and then fires OnCreate. A form class calls it first
  // thing in its constructor.
  void InitInheritedComponent(const char* FormDescription);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  TNativeWidget* NativeClientWidget() const override;
  void SyncNative(uint32_t What) override;
  bool DialogKey(WORD Key, TShiftState Shift) override;
  void PaintWindow(HDC DC) override;

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  TFormStyle FFormStyle = fsNormal;
  TModalResult FModalResult = mrNone;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TMainMenu* FMenu = nullptr;
  bool FKeyPreview = false;
  bool FModal = false;
  bool FPlaced = false;
  int FMenuHeight = 0;
  HWND FTopHandle = nullptr;

 private:
  friend class TApplication;
  friend struct TFormBackend;
  void PlaceOnScreen();
  void HideNative();
  void* FModalLoop = nullptr;

 public:
  // Canvas on the form's client area while it paints (OnPaint).
  TCanvas* const Canvas;
  // The menu unit gives the form its menu bar widget height.
  void SetMenuBarHeight(int Height);
};

class TForm : public TCustomForm {
  CLASS_INFO(TForm, TCustomForm)

 public:
  explicit TForm(TComponent* AOwner);
};

// ---- TApplication ---------------------------------------------------------------------------
class TApplication : public TComponent {
  CLASS_INFO(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // The title: by default the program file's name up to its first ".", every letter after
  // the first in lower case.
  const AnsiString& Title = FTitle;
  void SetTitle(const AnsiString& Value);
  TCustomForm* const& MainForm = FMainForm;
  const bool& Terminated = FTerminated;

  void Initialize();
  // Creates a form owned by the application; the first one becomes the main form. The
  // reference is set before the form's constructor runs, as the class library does.
  template <class T>
  void CreateForm(T*& Reference) {
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      Reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    if (!FMainForm) FMainForm = Reference;
  }
  // Shows the main form and runs the message loop until it closes or Terminate is called.
  void Run();
  // Processes the pending messages (input, paints, posted messages, due timers) and returns.
  void ProcessMessages();
  // Ends the message loop (and any modal loop) soon.
  void Terminate();
  // A modal message box: Text under Caption with the MB_ buttons, icon and default button of
  // Flags; returns the ID of the button pressed (IDCANCEL when closed by its frame). Modal as
  // a form is: the default pointer over it, the active form deactivated while it is up and
  // activated again when it closes.
  int MessageBox(const char* Text, const char* Caption, int Flags = MB_OK);
  // The standard exception box: the message under Title with the error icon.
  void ShowException(Exception* E);
  // Shows the exception being handled (call it from a catch block).
  void HandleException(TObject* Sender);
  HWND Handle();
  // The full path of the program file.
  AnsiString ExeName() const;

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

 private:
  friend class TCustomForm;
  AnsiString FTitle;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FRunning = false;
};

// The one application object, made on first use: Application->Run() and so on.
class TApplicationRef {
 public:
  TApplication* operator->() const { return Get(); }
  TApplication& operator*() const { return *Get(); }
  operator TApplication*() const { return Get(); }
  static TApplication* Get();
};
extern TApplicationRef Application;
// The application's active form (null when none is shown).
TCustomForm* ActiveForm();
