// Controls: the control base classes of the class library.
//
// TControl        bounds, alignment, visibility, colour and font, mouse events.
// TWinControl     a windowed control: children, focus and tab order, keys, a window procedure.
// TGraphicControl a light control painted through its Canvas (no focus, no window handle).
// TCustomControl  a windowed control with its own Canvas and a virtual Paint.
//
// Each control keeps all of its state itself and works with no native widget. The native
// widget is created lazily (when the control is shown, or when Handle is asked for) by the
// back end behind Controls.cpp, which copies the control's state to it in one place
// (SyncNative) and defers that while the component is loading.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.hpp"
#include "Graphics.hpp"
#include "Screen.hpp"
#include "windows.h"

// ---- Window messages handled by the window procedure ---------------------------------------
#include "winmsg.h"
#ifndef WM_PAINT
#define WM_PAINT 0x000F
#endif
#ifndef WM_ERASEBKGND
#define WM_ERASEBKGND 0x0014
#endif
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010
#endif
#ifndef WM_QUIT
#define WM_QUIT 0x0012
#endif
#ifndef WM_SETFOCUS
#define WM_SETFOCUS 0x0007
#endif
#ifndef WM_KILLFOCUS
#define WM_KILLFOCUS 0x0008
#endif
#ifndef WM_SIZE
#define WM_SIZE 0x0005
#endif
#ifndef WM_KEYDOWN
#define WM_KEYDOWN 0x0100
#endif
#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#ifndef WM_CHAR
#define WM_CHAR 0x0102
#endif
#ifndef WM_SYSCOMMAND
#define WM_SYSCOMMAND 0x0112
#endif
#ifndef SC_RESTORE
#define SC_RESTORE 0xF120
#endif
#ifndef WM_MOUSEMOVE
#define WM_MOUSEMOVE 0x0200
#endif
#ifndef WM_LBUTTONDOWN
#define WM_LBUTTONDOWN 0x0201
#endif
#ifndef WM_LBUTTONUP
#define WM_LBUTTONUP 0x0202
#endif
#ifndef WM_LBUTTONDBLCLK
#define WM_LBUTTONDBLCLK 0x0203
#endif
#ifndef WM_RBUTTONDOWN
#define WM_RBUTTONDOWN 0x0204
#endif
#ifndef WM_RBUTTONUP
#define WM_RBUTTONUP 0x0205
#endif
#ifndef WM_MBUTTONDOWN
#define WM_MBUTTONDOWN 0x0207
#endif
#ifndef WM_MBUTTONUP
#define WM_MBUTTONUP 0x0208
#endif
#ifndef WM_USER
#define WM_USER 0x0400
#endif

// Mouse-message key state bits (wParam of the mouse messages).
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#endif

// Virtual key codes.
#ifndef VK_BACK
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#endif

// A window message as the window procedure sees it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// The window-painting calls of a control's window (BeginPaint gives a DC on the control's
// surface; the dirty rectangle is the whole client area or what InvalidateRect marked).
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint{0, 0, 0, 0};
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;
// Starts painting a control's window: a DC on its surface and the rectangle to paint.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Ends painting started by BeginPaint; the surface is shown.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Marks part (NULL: all) of a window's client area for the next WM_PAINT.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// The client rectangle of a window, from (0, 0).
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// Converts a client point of a window to screen coordinates.
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Converts a screen point to client coordinates of a window.
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// Sends a message to a window's window procedure at once and returns its result.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Raised for an operation the control's state does not allow (focusing a hidden control).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// ---- Control types ----------------------------------------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
typedef Set<TAnchorKind, akLeft, akBottom> TAnchors;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateValue { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef Set<TShiftStateValue, ssShift, ssDouble> TShiftState;

// What a control class does (fixed per class, set by its constructor).
enum TControlStyleValue {
  csAcceptsControls,  // children may be placed on it
  csCaptureMouse,     // keeps the mouse while a button is down
  csClickEvents,      // a press and release on it is a Click
  csSetCaption,       // setting Name also sets an unchanged Caption
  csOpaque,           // paints its whole client area (no background erase needed)
  csDoubleClicks,     // a double click is a DblClick
  csFramed,
  csNoStdEvents,      // mouse and key events are not turned into the On... events
  csReplicatable
};
typedef Set<TControlStyleValue, csAcceptsControls, csReplicatable> TControlStyle;
// What is happening to a control right now.
enum TControlStateValue { csLButtonDown, csClicked, csFocusing, csCreating, csAlignmentNeeded, csPainting };
typedef Set<TControlStateValue, csLButtonDown, csPainting> TControlState;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// The names of TAlign and TBorderStyle values in form descriptions, in value order.
const std::vector<AnsiString>& AlignNames();
const std::vector<AnsiString>& BorderStyleNames();

typedef std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> TMouseEvent;
typedef std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)> TMouseMoveEvent;
typedef std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> TKeyEvent;
typedef std::function<void(TObject* Sender, char& Key)> TKeyPressEvent;

class TWinControl;
class TDragObject;
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
class TCustomForm;
class TPopupMenu;  // Menus.hpp

// Opaque native widget of a control; only platform .cpp files look inside (ControlsQt.h).
struct TNativeWidget;

// What SyncNative copies to the native widget.
enum TSyncItem : uint32_t {
  syncBounds = 1u << 0,
  syncVisible = 1u << 1,
  syncEnabled = 1u << 2,
  syncColor = 1u << 3,
  syncFont = 1u << 4,
  syncText = 1u << 5,
  syncCursor = 1u << 6,
  syncHint = 1u << 7,
  syncZOrder = 1u << 8,
  syncFocus = 1u << 9,
  syncOwn = 1u << 16,  // first bit a subclass may use for its own state
  syncAll = 0xFFFFFFFFu
};

// Size limits of a control (0: no limit); SetBounds keeps the size within them.
class TSizeConstraints : public TPersistent {
  CLASS_INFO(TSizeConstraints, TPersistent)

 public:
  TSizeConstraints() = default;
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  void SetMinWidth(int Value) { MinWidth = Value; Change(); }
  void SetMinHeight(int Value) { MinHeight = Value; Change(); }
  void SetMaxWidth(int Value) { MaxWidth = Value; Change(); }
  void SetMaxHeight(int Value) { MaxHeight = Value; Change(); }
  // Brings a width and height within the limits.
  void Apply(int& W, int& H) const;
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  void Change() { if (OnChange) OnChange(this); }
};

// ---- TControl ---------------------------------------------------------------------------------
class TControl : public TComponent {
  CLASS_INFO(TControl, TComponent)

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Read-only views of the state; change it through the setters.
  const int& Left = FLeft;
  const int& Top = FTop;
  const int& Width = FWidth;
  const int& Height = FHeight;
  const TAlign& Align = FAlign;
  const TAnchors& Anchors = FAnchors;
  const bool& Visible = FVisible;
  const bool& Enabled = FEnabled;
  const TColor& Color = FColor;
  const bool& ParentColor = FParentColor;
  const bool& ParentFont = FParentFont;
  const TCursor& Cursor = FCursor;
  const AnsiString& Hint = FHint;
  const bool& ShowHint = FShowHint;
  TPopupMenu* const& PopupMenu = FPopupMenu;
  TWinControl* const& Parent = FParent;
  // The control's font: change it in place (Font->Color = ...); that clears ParentFont.
  TFont* const Font;
  TSizeConstraints* const Constraints;
  TControlStyle ControlStyle;
  TControlState ControlState;

  // Bounds in the parent's client pixels. Every bounds setter goes through SetBounds.
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const;
  void SetBoundsRect(const TRect& R);

  // Client area, from (0, 0): the whole control unless a subclass keeps a frame.
  virtual TRect ClientRect() const;
  int ClientWidth() const;
  int ClientHeight() const;
  virtual void SetClientWidth(int Value);
  virtual void SetClientHeight(int Value);
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;
  // Where the client area's (0, 0) lies inside the control's box (frame, menu bar).
  virtual TPoint ClientOrigin() const;

  void SetAlign(TAlign Value);
  void SetAnchors(TAnchors Value);

  virtual void SetVisible(bool Value);
  void Show();
  void Hide();
  // Visible here and in every parent up to a shown form.
  bool Showing() const;
  virtual void SetEnabled(bool Value);

  void SetColor(TColor Value);
  void SetParentColor(bool Value);
  void SetFont(TFont* Value);  // copies Value into Font
  void SetParentFont(bool Value);
  void SetCursor(TCursor Value);
  void SetHint(const AnsiString& Value);
  void SetShowHint(bool Value);
  void SetPopupMenu(TPopupMenu* Value);

  virtual void SetParent(TWinControl* AParent);
  // The form this control is on (itself for a form), or null.
  TCustomForm* GetParentForm() const;

  // Caption and Text are the same string; a subclass may keep it in its own widget.
  virtual AnsiString GetText() const;
  virtual void SetText(const AnsiString& Value);
  AnsiString GetCaption() const { return GetText(); }
  void SetCaption(const AnsiString& Value) { SetText(Value); }

  // Invalidate asks for a paint later; Repaint and Refresh paint now; Update paints what
  // is pending now.
  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  virtual void Update();

  void BringToFront();
  void SendToBack();

  // Calls the control's window procedure with the message at once; returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The window procedure. An override handles what it wants and passes every other
  // message to the inherited WndProc.
  virtual void WndProc(TMessage& Message);

  // Mouse handling, X and Y in client pixels; each fires its event.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  virtual void Resize();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnResize;

  // Back end: the native widget, made on demand (null until then).
  TNativeWidget* NativeWidget() const { return FNative; }
  bool NativeAllocated() const { return FNative != nullptr; }
  TNativeWidget* EnsureNative();
  void DestroyNative();
  // Marks native state out of date (TSyncItem bits): synced at once, or at Loaded while
  // the component is loading.
  void Changed(uint32_t What);

  // Help topic of the control (kept, not used).
  int HelpContext = 0;

  // Drag-and-drop, automatic sizing and hint inheritance settings: kept and stored in
  // form descriptions so a control can publish them, but nothing here drags, sizes
  // itself from them or shows hints by them.
  bool AutoSize = false;
  TCursor DragCursor = crDrag;
  TDragMode DragMode = dmManual;
  bool ParentShowHint = true;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

  void Loaded() override;
  // Renames the control; its widget's object name and accessible description follow.
  void SetName(const AnsiString& NewName) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

  // The menu unit's hook that pops a TPopupMenu up at a screen point.
  using TPopupHook = std::function<void(TPopupMenu* Menu, int ScreenX, int ScreenY, TControl* Sender)>;
  static void SetPopupHook(TPopupHook Hook);

 protected:
  // Makes this control's native widget inside ParentWidget (null: a top-level window). The
  // base makes a plain widget that paints through the window procedure.
  virtual TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget);
  // Copies the marked parts of the state (TSyncItem bits) to the native widget.
  virtual void SyncNative(uint32_t What);
  // The widget that children go into (a form's client widget).
  virtual TNativeWidget* NativeClientWidget() const { return FNative; }
  // The default painting of WM_PAINT onto DC (client area at 0, 0).
  virtual void PaintWindow(HDC DC);
  // The right button was released over the control: pops PopupMenu up.
  virtual void ContextPopup(int X, int Y);
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();
  virtual void FontChanged();
  virtual void TextChanged() {}
  // The default handling of a message (what the base WndProc ends in).
  virtual void DefaultHandler(TMessage& Message);

  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  bool FParentFont = true;
  TCursor FCursor = crDefault;
  AnsiString FHint;
  bool FShowHint = false;
  TPopupMenu* FPopupMenu = nullptr;
  TWinControl* FParent = nullptr;
  AnsiString FText;

 private:
  friend class TWinControl;
  friend class TCustomForm;
  friend struct TControlBackend;
  TNativeWidget* FNative = nullptr;
  uint32_t FPendingSync = 0;
  bool FSettingFont = false;
};

// ---- TWinControl ------------------------------------------------------------------------------
class TWinControl : public TControl {
  CLASS_INFO(TWinControl, TControl)

 public:
  // Three-dimensional look settings: kept and stored in form descriptions; the look
  // itself is always the flat-framed one of this desktop.
  bool Ctl3D = true;
  bool ParentCtl3D = true;

  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  const bool& TabStop = FTabStop;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
  bool ContainsControl(const TControl* Control) const;
  // Lays out the aligned children inside Rect: alTop, alBottom, alLeft, alRight, alClient.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void Realign();
  void DisableAlign();
  void EnableAlign();

  // The window handle; makes the native widget on first use.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }

  // Focus. A control can take the focus while it and its parents are shown and enabled.
  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();
  int GetTabOrder() const;
  void SetTabOrder(int Value);
  void SetTabStop(bool Value);
  // The descendants in tab order (depth first).
  std::vector<TWinControl*> GetTabOrderList() const;
  // The next (or previous) focusable descendant after CurControl, wrapping round.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  // Keys, by reference: a handler may change the key or swallow it (set it to 0) before
  // the control takes it.
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Whether the control takes this key itself, so it is not a dialog key (Tab, Enter,
  // Escape, arrows) for its form.
  virtual bool WantsKey(WORD Key, TShiftState Shift) const;
  virtual void DoEnter();
  virtual void DoExit();

  // Sends Message to every child.
  void Broadcast(TMessage& Message);
  void WndProc(TMessage& Message) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // Back end for BeginPaint / EndPaint / InvalidateRect on this window.
  HDC BeginPaintDC(RECT* Dirty);
  void EndPaintDC();
  void InvalidateClient(const RECT* R, bool Erase);
  // Back-end paint state (platform code only): the DC and dirty rectangle of the paint in
  // progress, and whether the next paint erases first.
  HDC FPaintDC = nullptr;
  RECT FDirty{0, 0, 0, 0};
  bool FEraseNeeded = true;
  bool FEverPainted = false;
  bool FOwnPaintDC = false;

 protected:
  friend class TControl;
  friend struct TControlBackend;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void SyncNative(uint32_t What) override;
  void ParentFontChanged() override;
  void ParentColorChanged() override;
  void FontChanged() override;
  void DefaultHandler(TMessage& Message) override;
  void Loaded() override;
  // Moves anchored children and realigns after the client size changed.
  void ClientResized(int OldClientWidth, int OldClientHeight);
  // Puts the children read from a description at the tab order places it gave them.
  void FixupTabList();
  // A dialog key (Enter, Escape, Ctrl+Tab) that the focused control and the form did not
  // take: a child that answers it (a default or cancel button clicks itself, a page control
  // holding the focus turns its page) returns true. The base asks the children in turn.
  virtual bool DialogKey(WORD Key, TShiftState Shift);

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  // The tab order a description gave while it was read (-1: none); see FixupTabList.
  int FReadTabOrder = -1;
  int FAlignLevel = 0;
  bool FAligning = false;
  HWND FHandle = nullptr;
};

// ---- TGraphicControl --------------------------------------------------------------------------
// Paints through Canvas (in this stand-in on a light widget of its own); takes no focus.
class TGraphicControl : public TControl {
  CLASS_INFO(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // Draws on the control's surface; valid inside Paint.
  TCanvas* const Canvas;

 protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;
};

// ---- TCustomControl ---------------------------------------------------------------------------
// A windowed control that paints itself through its own Canvas.
class TCustomControl : public TWinControl {
  CLASS_INFO(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // Draws on the control's surface; valid inside Paint.
  TCanvas* const Canvas;

 protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;
};

// ---- Tools ------------------------------------------------------------------------------------
// Paints Control and its children into Bitmap (resized to the control) as they appear on
// screen, without showing a window. Tests read pixels back from the bitmap.
void PaintControlToBitmap(TControl* Control, TBitmap* Bitmap);
// The control whose window handle is H, or null.
TWinControl* FindControl(HWND H);
