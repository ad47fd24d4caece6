// The standard controls. Each one keeps its state in the component; the Qt widget made
// by CreateNativeWidget only shows it (SyncNative copies the state over with its signals
// blocked) and hands the user's actions back to the same operations the program calls
// (Click, Toggle, SetChecked, UserSelect), so a control behaves the same with or without
// its widget.
#include "StdCtrls.hpp"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QPainter>
#include <algorithm>
#include <cctype>

#include "ControlsQt.h"
#include "Forms.hpp"
#include "MenusQt.h"
#include "gdi_qt.h"

namespace {

// Converts through UTF-8, the form AnsiString::ToUtf8 gives, so non-ASCII captions reach the Qt
// widgets intact.
QString Q(const AnsiString& s) { return QString::fromStdString(s.ToUtf8()); }

// Name tables are made on first use: a class's property table may be built while another
// unit is still being initialised.
const std::vector<AnsiString>& kLayoutNames() {
  static const std::vector<AnsiString> names = {"tlTop", "tlCenter", "tlBottom"};
  return names;
}
const std::vector<AnsiString>& kCheckStateNames() {
  static const std::vector<AnsiString> names = {"cbUnchecked", "cbChecked", "cbGrayed"};
  return names;
}
const std::vector<AnsiString>& kComboStyleNames() {
  static const std::vector<AnsiString> names = {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                                                  "csOwnerDrawVariable"};
  return names;
}

// Own sync bits of this unit's controls.
constexpr uint32_t syncState = syncOwn;        // checked state, item index
constexpr uint32_t syncItems = syncOwn << 1;   // the combo box's list
constexpr uint32_t syncLayout = syncOwn << 2;  // alignment, style, default button

// The accelerator character of a caption: the letter after a single &.
char AccelOf(const AnsiString& caption) {
  const std::string& s = caption.str();
  // Stops one short of the end, so a trailing & has no letter and yields 0. Example "Sa&&ve &As":
  // the & at 2 sees & at 3, skips to 4, then the & at 7 returns 'A'; "&file" returns 'F'.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') { ++i; continue; }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
  }
  return 0;
}

}  // namespace

// ---- TControlActionLink ---------------------------------------------------------------------
PUBLISHED(TControlActionLink) {}

// control_ is the client kept as a TControl so the setters below can forward to it.
TControlActionLink::TControlActionLink(TControl* AClient) : TBasicActionLink(AClient), control_(AClient) {}

void TControlActionLink::SetCaption(const AnsiString& Value) { control_->SetCaption(Value); }
void TControlActionLink::SetEnabled(bool Value) { control_->SetEnabled(Value); }
void TControlActionLink::SetVisible(bool Value) { control_->SetVisible(Value); }
void TControlActionLink::SetHint(const AnsiString& Value) { control_->SetHint(Value); }
// A plain control has no checked state, so the value goes only to OnChecked, which
// TButtonControl::SetAction installs; with no handler it is dropped.
void TControlActionLink::SetChecked(bool Value) {
  if (OnChecked) OnChecked(Value);
}

// Does nothing unless the action is a TCustomAction. Checked comes last, so OnChecked runs after
// caption, enabled, visible and hint are already applied.
void TControlActionLink::Refresh() {
  auto* a = dynamic_cast<TCustomAction*>(FAction);
  if (!a) return;
  SetCaption(a->GetCaption());
  SetEnabled(a->GetEnabled());
  SetVisible(a->GetVisible());
  SetHint(a->GetHint());
  SetChecked(a->GetChecked());
}

// ---- TCustomLabel ---------------------------------------------------------------------------
PUBLISHED(TCustomLabel) {}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csOpaque is in the style here, and SetTransparent takes it out or puts it back.
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks, csReplicatable};
  FWidth = 65;
  FHeight = 17;
  FParentColor = true;
  FColor = clBtnFace;
  InstallMenuShortCutFilter();  // answers Alt + the accelerator
}

// AdjustBounds runs before Invalidate so the repaint already uses the new size.
void TCustomLabel::SetText(const AnsiString& Value) {
  if (Value == FText) return;
  TGraphicControl::SetText(Value);
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // >> removes and << adds a style flag; without csOpaque the label no longer claims to cover its
  // whole rectangle.
  if (Value) ControlStyle >> csOpaque;
  else ControlStyle << csOpaque;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

// Drops the free notification of the old target first, then asks the new one for it, so
// Notification can clear the pointer when that control is destroyed.
void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this the label would keep a pointer to a destroyed control and DoAccel would call into
  // it.
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// With ShowAccelChar off the & is shown literally, so the label has no accelerator and returns 0.
char TCustomLabel::AccelChar() const { return FShowAccelChar ? AccelOf(FText) : 0; }

// Compares upper-case on both sides, so Alt+a and Alt+A match "&About". A false return leaves the
// key to other handlers: no accelerator, another letter, or a target that cannot take the focus.
bool TCustomLabel::DoAccel(char Key) {
  char a = AccelChar();
  if (!a || a != std::toupper(static_cast<unsigned char>(Key))) return false;
  if (!FFocusControl || !FFocusControl->CanFocus()) return false;
  FFocusControl->SetFocus();
  return true;
}

// One set of flags serves both measuring in AdjustBounds and drawing in Paint, so the auto-sized
// bounds fit the drawn text.
UINT TCustomLabel::TextFlags() const {
  UINT f = DT_EXPANDTABS;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (FAlignment == taRightJustify) f |= DT_RIGHT;
  else if (FAlignment == taCenter) f |= DT_CENTER;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

void TCustomLabel::AdjustBounds() {
  // While loading the other properties may still change; Loaded calls this again once all are
  // read.
  if (!FAutoSize || ComponentState.Contains(csLoading)) return;
  // Measure on a screen-compatible DC with the label's font, as the label will draw.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  // Width 0 lets DT_CALCRECT widen the rectangle to the text; a word-wrapped label keeps its width
  // and only the height is measured.
  RECT r{0, 0, FWordWrap ? FWidth : 0, 0};
  AnsiString text = FText;
  // An empty caption (or a trailing & line) still takes one line of height.
  if (text.IsEmpty() || (FShowAccelChar && text == "&")) text = " ";
  DrawTextA(dc, text.c_str(), -1, &r, TextFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Example: a right-justified label at FLeft 10, FWidth 100, text measuring 40 gives x = 10 + 100
  // - 40 = 70, so the right edge stays at 110; centred gives x = 10 + 60 / 2 = 40.
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = FLeft;
  // Keep the edge that the alignment holds still (not for word-wrapped labels).
  if (!FWordWrap) {
    if (FAlignment == taRightJustify) x = FLeft + FWidth - w;
    else if (FAlignment == taCenter) x = FLeft + (FWidth - w) / 2;
  }
  SetBounds(x, FTop, w, h);
}

// Applies the auto size that AdjustBounds skipped while loading.
void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

// A new font changes the text's measured size, so the bounds are recomputed before the repaint.
void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::Paint() {
  TRect rc = ClientRect();
  // A transparent label skips the fill and leaves whatever lies behind it visible.
  if (!FTransparent) {
    Canvas->Brush->Color = FColor;
    Canvas->Brush->Style = bsSolid;
    Canvas->FillRect(rc);
  }
  // bsClear keeps the text drawing below from filling its background.
  Canvas->Brush->Style = bsClear;
  HDC dc = Canvas->Handle;
  RECT r{rc.Left, rc.Top, rc.Right, rc.Bottom};
  UINT flags = TextFlags();
  AnsiString text = FText;
  if (FLayout != tlTop) {
    // Vertical placement: measure first, then move the rectangle down.
    RECT calc = r;
    DrawTextA(dc, text.c_str(), -1, &calc, flags | DT_CALCRECT);
    int th = calc.bottom - calc.top;
    // Example: a 17-pixel label with 13-pixel text gets an offset of 4 for tlBottom and 2 for
    // tlCenter.
    int off = FLayout == tlBottom ? (r.bottom - r.top) - th : ((r.bottom - r.top) - th) / 2;
    r.top += off;
  }
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, Canvas->Font->Handle());
  if (!FEnabled) {
    // Disabled text: embossed, a highlight copy one pixel down-right under a shadow copy.
    RECT hr{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextA(dc, text.c_str(), -1, &hr, flags);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
    DrawTextA(dc, text.c_str(), -1, &r, flags);
  } else {
    SetTextColor(dc, ColorToRGB(Font->Color));
    DrawTextA(dc, text.c_str(), -1, &r, flags);
  }
}

// ---- TLabel ---------------------------------------------------------------------------------
PUBLISHED(TLabel) {
  // Publish exposes an inherited property by name; the typed entries bind a getter and setter,
  // Enum ones with their name table.
  published
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .Enum("Alignment", &TLabel::GetAlignment, &TLabel::SetAlignment, taLeftJustify, AlignmentNames())
      .Bool("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize, true)
      .String("Caption", &TLabel::GetText, &TLabel::SetText)
      .Component("FocusControl", &TLabel::GetFocusControl, &TLabel::SetFocusControl)
      .Enum("Layout", &TLabel::GetLayout, &TLabel::SetLayout, tlTop, kLayoutNames())
      .Bool("ShowAccelChar", &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar, true)
      .Bool("Transparent", &TLabel::GetTransparent, &TLabel::SetTransparent, false)
      .Bool("WordWrap", &TLabel::GetWordWrap, &TLabel::SetWordWrap, false)
      .Event("OnClick", &TLabel::OnClick)
      .Event("OnDblClick", &TLabel::OnDblClick)
      .Event("OnMouseDown", &TLabel::OnMouseDown)
      .Event("OnMouseMove", &TLabel::OnMouseMove)
      .Event("OnMouseUp", &TLabel::OnMouseUp);
}

// Only adds the published table to TCustomLabel.
TLabel::TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}

// ---- TButtonControl -------------------------------------------------------------------------
PUBLISHED(TButtonControl) {}

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  // Clicks come from the button itself (mouse release inside, Space, dialog keys), not
  // from the generic mouse handling.
  ControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FTabStop = true;
  FColor = clBtnFace;
  FParentColor = false;
}

TButtonControl::~TButtonControl() = default;

// Returns nullptr while no action was ever linked or after the link was dropped.
TBasicAction* TButtonControl::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TButtonControl::SetAction(TBasicAction* Value) {
  // A null action removes the link altogether and stops notifications from the old action.
  if (!Value) {
    if (FActionLink) {
      if (TBasicAction* old = FActionLink->GetAction()) old->RemoveFreeNotification(this);
      FActionLink.reset();
    }
    return;
  }
  if (!FActionLink) {
    // The link is made once and kept when the action changes, so OnChecked is installed only here.
    FActionLink = std::make_unique<TControlActionLink>(this);
    FActionLink->OnChecked = [this](bool v) {
      // Raises ClicksDisabled while the action pushes its checked state in, so SetState and
      // SetChecked do not click; the old value is restored, not false, so an enclosing suppression
      // survives.
      bool was = ClicksDisabled;
      ClicksDisabled = true;
      ActionCheckedChanged(v);
      ClicksDisabled = was;
    };
  }
  // The old action's notification goes before switching, else its destruction would still reset a
  // link that now serves another action.
  if (TBasicAction* old = FActionLink->GetAction()) old->RemoveFreeNotification(this);
  FActionLink->SetAction(Value);
  Value->FreeNotification(this);
  // Copies the new action's caption, enabled, visible, hint and checked state onto the control at
  // once.
  FActionLink->Refresh();
}

void TButtonControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // Drops the link when its action is destroyed so GetAction and Click never reach a freed action.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->GetAction()) FActionLink.reset();
}

void TButtonControl::Loaded() {
  TWinControl::Loaded();
  // The action's state wins over what the description stored for the control.
  if (FActionLink) FActionLink->Refresh();
}

// At design time the action is not run, though an OnClick still is.
void TButtonControl::Click() {
  // An OnClick of the control's own comes first; otherwise the linked action runs.
  if (OnClick) OnClick(this);
  else if (FActionLink && !ComponentState.Contains(csDesigning)) FActionLink->Execute(this);
}

// ---- TButton --------------------------------------------------------------------------------
PUBLISHED(TButton) {
  published
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Component("Action", &TButton::GetAction, &TButton::SetAction)
      .Bool("Cancel", &TButton::GetCancel, &TButton::SetCancel, false)
      .String("Caption", &TButton::GetText, &TButton::SetText)
      .Bool("Default", &TButton::GetDefault, &TButton::SetDefault, false)
      .Int("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult, 0)
      .Publish("TabOrder")
      .Publish("TabStop")
      .Event("OnClick", &TButton::OnClick)
      .Event("OnEnter", &TButton::OnEnter)
      .Event("OnExit", &TButton::OnExit)
      .Event("OnKeyDown", &TButton::OnKeyDown)
      .Event("OnKeyPress", &TButton::OnKeyPress)
      .Event("OnKeyUp", &TButton::OnKeyUp)
      .Event("OnMouseDown", &TButton::OnMouseDown)
      .Event("OnMouseMove", &TButton::OnMouseMove)
      .Event("OnMouseUp", &TButton::OnMouseUp);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
}

// The widget's clicked connection captures this, so the widget is destroyed while the button still
// exists.
TButton::~TButton() { DestroyNative(); }

void TButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  // syncLayout makes SyncNative pass the flag to the Qt push button's setDefault.
  Changed(syncLayout);
}

void TButton::Click() {
  // A button with a modal result gives it to its form: a modal form closes on it.
  if (TCustomForm* form = GetParentForm()) form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

bool TButton::Press() {
  // Walks every ancestor up to the top; one disabled ancestor blocks the press. The false return
  // lets DialogKey go on to the base handling.
  if (!FVisible || !FEnabled) return false;
  for (TControl* c = FParent; c; c = c->Parent)
    if (!c->Enabled) return false;
  Click();
  return true;
}

// A focused button always takes Enter. The default button takes it only while the form's active
// control is not a focused TButton: with an edit focused the default button fires, with another
// button focused that one fires instead.
bool TButton::IsActiveForEnter() const {
  if (Focused()) return true;
  if (!FDefault) return false;
  TCustomForm* form = GetParentForm();
  return !(form && dynamic_cast<TButton*>(form->ActiveControl) && form->ActiveControl->Focused());
}

bool TButton::DialogKey(WORD Key, TShiftState Shift) {
  // Enter goes to the active button per IsActiveForEnter, Escape to a Cancel button; a press
  // refused by Press falls through to the base.
  if ((Key == VK_RETURN && IsActiveForEnter()) || (Key == VK_ESCAPE && FCancel)) return Press();
  return TButtonControl::DialogKey(Key, Shift);
}

TNativeWidget* TButton::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* b = new QPushButton(vclqt::Widget(ParentWidget));
  // Qt would otherwise treat a focused push button as default; Enter is left to DialogKey and
  // Default to SyncNative.
  b->setAutoDefault(false);
  // The widget's click takes the same path as a program's Click, modal result included.
  QObject::connect(b, &QPushButton::clicked, [this] { Click(); });
  return vclqt::Native(b);
}

void TButton::SyncNative(uint32_t What) {
  TButtonControl::SyncNative(What);
  // The cast gives null when no widget exists, so a button without its widget only keeps its
  // state.
  auto* b = qobject_cast<QPushButton*>(vclqt::Widget(NativeWidget()));
  if (!b) return;
  if (What & syncText) b->setText(Q(FText));
  if (What & syncLayout) b->setDefault(FDefault);
}

// ---- TCustomCheckBox ------------------------------------------------------------------------
PUBLISHED(TCustomCheckBox) {}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

// Equal states return early, so Toggle and SyncNative echoes produce no second click.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  // Only ClicksDisabled (set while an action pushes its state) or loading suppresses the click; a
  // program's SetState clicks like a user's.
  Changed(syncState);
  // The class library clicks on every change of state, typed or set by the program.
  if (!ClicksDisabled && !ComponentState.Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed(syncLayout);
}

// The cycle is unchecked, checked, then grayed when AllowGrayed else unchecked, then from grayed
// back to unchecked.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::ActionCheckedChanged(bool Value) { SetChecked(Value); }

TNativeWidget* TCustomCheckBox::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* b = new QCheckBox(vclqt::Widget(ParentWidget));
  // Tristate lets the box show cbGrayed; the user's toggles still go through Toggle, which only
  // reaches grayed when AllowGrayed is set.
  b->setTristate(true);
  // Every change of the box's state that SyncNative did not make is the user's: a click, the
  // Space key, or assistive technology toggling the box (which changes the state without a
  // click signal). Each toggles the model once, and that clicks.
  QObject::connect(b, &QCheckBox::stateChanged, [this] {
    Toggle();
    Changed(syncState);  // Qt changed its own box already; show the model's state
  });
  return vclqt::Native(b);
}

void TCustomCheckBox::SyncNative(uint32_t What) {
  TButtonControl::SyncNative(What);
  // A null cast means no widget or a different one; the model's state stays as set.
  auto* b = qobject_cast<QCheckBox*>(vclqt::Widget(NativeWidget()));
  if (!b) return;
  if (What & syncText) b->setText(Q(FText));
  if (What & syncState) {
    // Blocks stateChanged while the box is set, else this write would come back as a user toggle
    // and flip the model again.
    QSignalBlocker block(b);
    // Maps cbChecked to Checked, cbGrayed to PartiallyChecked and everything else to Unchecked.
    b->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  // Caption left of the box: the box goes to the right end.
  if (What & syncLayout) b->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TCheckBox ------------------------------------------------------------------------------
PUBLISHED(TCheckBox) {
  published
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .Component("Action", &TCheckBox::GetAction, &TCheckBox::SetAction)
      .Enum("Alignment", &TCheckBox::GetAlignment, &TCheckBox::SetAlignment, taRightJustify, AlignmentNames())
      .Bool("AllowGrayed", &TCheckBox::GetAllowGrayed, &TCheckBox::SetAllowGrayed, false)
      .String("Caption", &TCheckBox::GetText, &TCheckBox::SetText)
      .Bool("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked, false)
      .Enum("State", &TCheckBox::GetState, &TCheckBox::SetState, cbUnchecked, kCheckStateNames())
      .Publish("TabOrder")
      .Publish("TabStop")
      .Event("OnClick", &TCheckBox::OnClick)
      .Event("OnEnter", &TCheckBox::OnEnter)
      .Event("OnExit", &TCheckBox::OnExit)
      .Event("OnKeyDown", &TCheckBox::OnKeyDown)
      .Event("OnKeyPress", &TCheckBox::OnKeyPress)
      .Event("OnKeyUp", &TCheckBox::OnKeyUp)
      .Event("OnMouseDown", &TCheckBox::OnMouseDown)
      .Event("OnMouseMove", &TCheckBox::OnMouseMove)
      .Event("OnMouseUp", &TCheckBox::OnMouseUp);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}

// ---- TRadioButton ---------------------------------------------------------------------------
PUBLISHED(TRadioButton) {
  published
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .Enum("Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment, taRightJustify, AlignmentNames())
      .String("Caption", &TRadioButton::GetText, &TRadioButton::SetText)
      .Bool("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked, false)
      .Publish("TabOrder")
      .Publish("TabStop")
      .Event("OnClick", &TRadioButton::OnClick)
      .Event("OnDblClick", &TRadioButton::OnDblClick)
      .Event("OnEnter", &TRadioButton::OnEnter)
      .Event("OnExit", &TRadioButton::OnExit)
      .Event("OnKeyDown", &TRadioButton::OnKeyDown)
      .Event("OnKeyPress", &TRadioButton::OnKeyPress)
      .Event("OnKeyUp", &TRadioButton::OnKeyUp)
      .Event("OnMouseDown", &TRadioButton::OnMouseDown)
      .Event("OnMouseMove", &TRadioButton::OnMouseMove)
      .Event("OnMouseUp", &TRadioButton::OnMouseUp);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
  // Only a checked radio button is a tab stop: SetChecked passes its value to SetTabStop.
  FTabStop = false;
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // The checked button becomes the tab stop and an unchecked one stops being one, so Tab enters
  // the group at its choice.
  SetTabStop(Value);
  Changed(syncState);
  // Unchecking stops here, without touching siblings and without a click, so the sibling loop
  // below cannot recurse further.
  if (!Value) return;
  // One choice per parent: the other radio buttons there go off (without clicking).
  if (FParent)
    for (int i = 0; i < FParent->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(FParent->Controls(i)); sibling && sibling != this)
        sibling->SetChecked(false);
  // Example: with A checked and B chosen, B turns on, A turns off silently and loses its tab stop,
  // then B clicks once.
  if (!ClicksDisabled && !ComponentState.Contains(csLoading)) Click();
}

void TRadioButton::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed(syncLayout);
}

void TRadioButton::DoEnter() {
  TButtonControl::DoEnter();
  // A radio button that gets the focus unchecked chooses itself: that is a click.
  if (!FChecked && !ComponentState.Contains(csLoading)) SetChecked(true);
}

// Adds nothing to the base handling of which keys the control keeps.
bool TRadioButton::WantsKey(WORD Key, TShiftState Shift) const { return TButtonControl::WantsKey(Key, Shift); }

void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
  // The base handler runs first, and an arrow key is then consumed here even when no other button
  // can take the focus.
  TButtonControl::KeyDown(Key, Shift);
  if (Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT && Key != VK_DOWN) return;
  if (!FParent) return;
  bool forward = Key == VK_RIGHT || Key == VK_DOWN;
  // The radio buttons of the parent in tab order; the focus moves to the next enabled one
  // in that direction, wrapping round.
  std::vector<TRadioButton*> group;
  for (TWinControl* c : FParent->GetTabOrderList())
    if (auto* r = dynamic_cast<TRadioButton*>(c); r && r->Parent == FParent) group.push_back(r);
  auto it = std::find(group.begin(), group.end(), this);
  if (it == group.end()) return;
  int n = static_cast<int>(group.size()), at = static_cast<int>(it - group.begin());
  for (int step = 1; step < n; ++step) {
    // The double modulo keeps the index positive when stepping back. Example: n = 3, at 0,
    // backwards, step 1 gives ((0 - 1) % 3 + 3) % 3 = 2, the last button.
    TRadioButton* r = group[static_cast<size_t>(((at + (forward ? step : -step)) % n + n) % n)];
    if (r->CanFocus()) {
      // Only the focus moves here; the target's DoEnter then checks it, which unchecks this one
      // and clicks.
      r->SetFocus();
      break;
    }
  }
  Key = 0;
}

TNativeWidget* TRadioButton::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* b = new QRadioButton(vclqt::Widget(ParentWidget));
  b->setAutoExclusive(false);  // the component keeps the group itself
  // As for the check box: any change SyncNative did not make (a click, assistive technology
  // toggling it) chooses this button; one that is chosen already stays so.
  QObject::connect(b, &QRadioButton::toggled, [this] {
    // If the user clicks the chosen button Qt unchecks it; SetChecked(true) changes nothing, and
    // the sync puts Qt's mark back.
    SetChecked(true);
    Changed(syncState);
  });
  return vclqt::Native(b);
}

void TRadioButton::SyncNative(uint32_t What) {
  TButtonControl::SyncNative(What);
  auto* b = qobject_cast<QRadioButton*>(vclqt::Widget(NativeWidget()));
  if (!b) return;
  if (What & syncText) b->setText(Q(FText));
  if (What & syncState) {
    QSignalBlocker block(b);
    // Blocks toggled so the sync's own write is not taken for a user's choice.
    b->setChecked(FChecked);
  }
  // Right-to-left puts the caption on the left, as for the check box.
  if (What & syncLayout) b->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TCustomGroupBox ------------------------------------------------------------------------
PUBLISHED(TCustomGroupBox) {}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                               csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
  FParentColor = true;
}

void TCustomGroupBox::SetText(const AnsiString& Value) {
  if (Value == FText) return;
  TCustomControl::SetText(Value);
  // The caption is painted by Paint, so a new one only needs a repaint.
  Invalidate();
}

void TCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
  // Below the caption line and inside the 2-pixel etched frame.
  int th = Font->Height < 0 ? -Font->Height : 13;
  // Example: with Font->Height -11, children start 2 in from the left and 11 + 2 = 13 below the
  // top. The max calls keep right and bottom from passing left and top when the box is smaller
  // than its frame.
  Rect = TRect(Rect.Left + 2, Rect.Top + th + 2, std::max(Rect.Left + 2, Rect.Right - 2),
               std::max(Rect.Top + th + 2, Rect.Bottom - 2));
  TCustomControl::AlignControls(AControl, Rect);
}

void TCustomGroupBox::Paint() {
  TRect r(0, 0, FWidth, FHeight);
  Canvas->Brush->Color = FColor;
  Canvas->Brush->Style = bsSolid;
  Canvas->FillRect(r);
  HDC dc = Canvas->Handle;
  SelectObject(dc, Canvas->Font->Handle());
  SIZE ext{0, 0};
  GetTextExtentPoint32A(dc, "0", 1, &ext);
  // The frame's top line runs through the middle of the caption's height.
  int top = ext.cy / 2;
  // The etched frame: shadow line with a highlight line inside it.
  TRect frame(0, top, FWidth, FHeight);
  Canvas->Brush->Color = clBtnShadow;
  Canvas->FrameRect(frame);
  TRect inner(1, top + 1, FWidth, FHeight);
  Canvas->Brush->Color = clBtnHighlight;
  Canvas->FrameRect(inner);
  Canvas->Brush->Color = clBtnShadow;
  // The second shadow frame, one pixel smaller, goes over the highlight frame's inner lines, so
  // the highlight shows only outside it.
  Canvas->FrameRect(TRect(0, top, FWidth - 1, FHeight - 1));
  if (!FText.IsEmpty()) {
    // The caption starts 8 pixels in; DT_CALCRECT shrinks the rectangle to the text's width.
    RECT tr{8, 0, FWidth - 8, ext.cy};
    DrawTextA(dc, FText.c_str(), -1, &tr, DT_SINGLELINE | DT_CALCRECT);
    // The caption's background, one pixel wider each side, is filled over the frame's top line so
    // the line stops at the text.
    TRect back(tr.left - 1, 0, tr.right + 1, tr.bottom);
    Canvas->Brush->Color = FColor;
    Canvas->FillRect(back);
    SetBkMode(dc, TRANSPARENT);
    // A disabled box draws its caption in clGrayText.
    SetTextColor(dc, ColorToRGB(FEnabled ? TColor(Font->Color) : clGrayText));
    DrawTextA(dc, FText.c_str(), -1, &tr, DT_SINGLELINE);
  }
}

PUBLISHED(TGroupBox) {
  published
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .String("Caption", &TGroupBox::GetText, &TGroupBox::SetText)
      .Publish("TabOrder")
      .Publish("TabStop")
      .Event("OnClick", &TGroupBox::OnClick)
      .Event("OnEnter", &TGroupBox::OnEnter)
      .Event("OnExit", &TGroupBox::OnExit);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}

// ---- TCustomComboBox ------------------------------------------------------------------------
namespace {

// The combo box's list: every change goes back to the control.
class TComboItems : public TStringList {
 public:
  explicit TComboItems(TCustomComboBox* Combo) : combo_(Combo) {}
  std::function<void()> OnListChanged;

 protected:
  // A change inside an update is not passed on; only a Changed with an update count of zero
  // reaches the control.
  void Changed() override {
    TStringList::Changed();
    if (UpdateCount() == 0 && OnListChanged) OnListChanged();
  }

 private:
  TCustomComboBox* combo_;
};

// Draws the items of an owner-drawn combo box through the control's DrawItem.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(TCustomComboBox* combo, QObject* parent) : QStyledItemDelegate(parent), combo_(combo) {}
  // Qt's painter cannot take GDI calls, so the item is drawn into an image through a DC and the
  // image is then painted at the item's place.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QRect r = option.rect;
    QImage img(r.size(), QImage::Format_RGB32);
    HDC dc = win32::CreateImageDC(&img);
    TCanvas* cv = combo_->GetCanvas();
    // The combo's one canvas is lent to the DC for this item and its handle cleared afterwards,
    // before the DC is deleted.
    cv->Handle = dc;
    cv->Font->Assign(combo_->Font);
    TOwnerDrawState st;
    if (option.state & QStyle::State_Selected) st << odSelected;
    if (option.state & QStyle::State_HasFocus) st << odFocused;
    // DrawItem gets a rectangle at 0,0 because it draws into the item's own image, not the list.
    combo_->DrawItem(index.row(), TRect(0, 0, r.width(), r.height()), st);
    cv->Handle = nullptr;
    // Flushes the drawing into the image before the DC goes and the image is painted.
    win32::FlushDC(dc);
    DeleteDC(dc);
    painter->drawImage(r.topLeft(), img);
  }
  // Width stays Qt's own; the height of every item is the control's ItemHeight.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(combo_->GetItemHeight());
    return s;
  }

 private:
  TCustomComboBox* combo_;
};

}  // namespace

struct TComboBackend {
  // Gives null when the combo has no widget or it is not a QComboBox, so callers skip the widget.
  static QComboBox* Box(TCustomComboBox* c) { return qobject_cast<QComboBox*>(vclqt::Widget(c->NativeWidget())); }
};

PUBLISHED(TCustomComboBox) {}

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), Items(new TComboItems(this)), Canvas(new TCanvas) {
  ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFramed};
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  // Every reported change of the list reaches ItemsChanged.
  static_cast<TComboItems*>(Items)->OnListChanged = [this] { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
  // The widget goes first: its signal handlers and its delegate use this combo.
  DestroyNative();
  // Unhooked before the list is deleted, so its last changes cannot call ItemsChanged on a combo
  // that is being destroyed.
  static_cast<TComboItems*>(Items)->OnListChanged = nullptr;
  delete Items;
  delete Canvas;
}

// Copies the given list; the combo keeps its own Items object.
void TCustomComboBox::SetItems(TStrings* Value) { Items->Assign(Value); }

void TCustomComboBox::ItemsChanged() {
  // Example: with five items and index 4, deleting two leaves three, so the index falls to -1; the
  // edit text is kept.
  if (FItemIndex >= Items->Count()) FItemIndex = -1;
  Changed(syncItems | syncState);
}

void TCustomComboBox::SetItemIndex(int Value) {
  // A description may give the index before the items: applied once all are read.
  if (ComponentState.Contains(csLoading)) {
    // The value is held until Loaded, where the range check below runs against the full list.
    FLoadedIndex = Value;
    return;
  }
  // Any value outside -1..Count()-1, such as -5 or Count(), becomes -1.
  if (Value < -1 || Value >= Items->Count()) Value = -1;
  if (FItemIndex == Value) return;
  FItemIndex = Value;
  // Setting -1 leaves the edit text as it was; a real index copies its item into it.
  if (Value >= 0) FEditText = Items->Strings[Value];
  Changed(syncState);
}

AnsiString TCustomComboBox::GetText() const {
  // Editable styles return what the edit field holds, which may match no item; the list styles
  // return the selected item or an empty text.
  if (FStyle == csDropDown || FStyle == csSimple) return FEditText;
  return FItemIndex >= 0 ? AnsiString(Items->Strings[FItemIndex]) : AnsiString();
}

void TCustomComboBox::SetText(const AnsiString& Value) {
  if (FStyle == csDropDown || FStyle == csSimple) {
    if (FEditText == Value) return;
    FEditText = Value;
    // The index follows the text, -1 when no item equals it; no change event is raised.
    FItemIndex = Items->IndexOf(Value);
    Changed(syncState);
    return;
  }
  // A list without an edit field can only show one of its items.
  SetItemIndex(Items->IndexOf(Value));
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // While loading, or with no widget yet, the style is only stored; CreateNativeWidget reads it
  // when the widget is made.
  if (NativeAllocated() && !ComponentState.Contains(csLoading)) {
    // The edit field comes and goes with the style: make the widget anew.
    TWinControl* p = FParent;
    DestroyNative();
    // The widget is made again only when the parent has one; otherwise it comes with the parent's.
    if (p && p->NativeAllocated()) EnsureNative();
  }
}

void TCustomComboBox::SetDropDownCount(int Value) {
  // Not checked here; SyncNative shows at least one visible item.
  FDropDownCount = Value;
  Changed(syncLayout);
}

void TCustomComboBox::SetItemHeight(int Value) {
  // Zero or negative heights are ignored and the old height stays.
  if (Value <= 0) return;
  FItemHeight = Value;
  Changed(syncLayout);
}

// Sorting belongs to the list, so the combo has no field for it.
bool TCustomComboBox::GetSorted() const { return static_cast<TStringList*>(Items)->GetSorted(); }

void TCustomComboBox::SetSorted(bool Value) { static_cast<TStringList*>(Items)->SetSorted(Value); }

void TCustomComboBox::SetDroppedDown(bool Value) {
  if (FDroppedDown == Value) return;
  FDroppedDown = Value;
  // Without a widget only the flag changes.
  if (QComboBox* b = TComboBackend::Box(this)) {
    if (Value) b->showPopup();
    else b->hidePopup();
  }
}

void TCustomComboBox::UserSelect(int Index) {
  // An out-of-range index from the widget is ignored.
  if (Index < 0 || Index >= Items->Count()) return;
  // No equal-index check: choosing the item already selected still clicks and selects again.
  FItemIndex = Index;
  FEditText = Items->Strings[Index];
  Changed(syncState);
  Click();
  Select();
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  // Without OnSelect a selection reports itself through OnChange.
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // OnDrawItem is used only for the owner-draw styles; every other case draws the default look.
  if ((FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) && OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // The default drawing: the item's background (highlight when selected), its text 2
  // pixels in.
  bool sel = State.Contains(odSelected);
  Canvas->Brush->Color = sel ? clHighlight : FColor;
  Canvas->Brush->Style = bsSolid;
  Canvas->FillRect(Rect);
  Canvas->Font->Color = sel ? clHighlightText : TColor(Font->Color);
  // An index outside the list gets only its background.
  if (Index >= 0 && Index < Items->Count()) Canvas->TextOut(Rect.Left + 2, Rect.Top, Items->Strings[Index]);
}

bool TCustomComboBox::WantsKey(WORD Key, TShiftState Shift) const { return TWinControl::WantsKey(Key, Shift); }

void TCustomComboBox::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // With Alt held or the list open, the keys are left to the list itself.
  if (Shift.Contains(ssAlt) || FDroppedDown) return;
  int n = Items->Count();
  if (n == 0) return;
  int to = -2;
  switch (Key) {
    case VK_UP:
    // From no selection (-1) both Up and Down land on item 0, since max(0, -2) and min(n - 1, 0)
    // are both 0.
    case VK_LEFT: to = std::max(0, FItemIndex - 1); break;
    case VK_DOWN:
    case VK_RIGHT: to = std::min(n - 1, FItemIndex + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page moves one fewer than DropDownCount, at least 1: with 8 visible items Page Down moves
    // by 7.
    case VK_PRIOR: to = std::max(0, FItemIndex - std::max(1, FDropDownCount - 1)); break;
    case VK_NEXT: to = std::min(n - 1, FItemIndex + std::max(1, FDropDownCount - 1)); break;
    default: return;
  }
  // Left and Right move the caret of an editable box instead.
  if ((FStyle == csDropDown || FStyle == csSimple) && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_HOME || Key == VK_END))
    return;
  // The key is consumed even at either end, where the index does not change and no selection event
  // fires.
  Key = 0;
  if (to != FItemIndex) UserSelect(to);
}

void TCustomComboBox::Loaded() {
  TWinControl::Loaded();
  // -2 means no index was given while loading; the field is reset before SetItemIndex so the index
  // is applied, not held again.
  if (FLoadedIndex != -2) {
    int i = FLoadedIndex;
    FLoadedIndex = -2;
    SetItemIndex(i);
  }
  // Pushes items, index, edit text and visible count to the widget in one sync.
  Changed(syncItems | syncState | syncLayout);
}

TNativeWidget* TCustomComboBox::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* b = new QComboBox(vclqt::Widget(ParentWidget));
  // csDropDown and csSimple get an edit field; the list styles show only items.
  bool editable = FStyle == csDropDown || FStyle == csSimple;
  b->setEditable(editable);
  // The delegate is a child of the box and goes with it.
  if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) b->setItemDelegate(new OwnerDrawDelegate(this, b));
  QObject::connect(b, QOverload<int>::of(&QComboBox::activated), [this](int i) {
    // activated follows the popup closing, so the flag is cleared before the selection events run.
    FDroppedDown = false;
    UserSelect(i);
  });
  if (editable) {
    QObject::connect(b, &QComboBox::editTextChanged, [this](const QString& t) {
      // The widget hands back UTF-8; Q converts the other way.
      AnsiString a = AnsiString::FromUtf8(t.toStdString());
      // A text equal to the model's, such as one set by the program, raises no OnChange.
      if (a == FEditText) return;
      FEditText = a;
      FItemIndex = Items->IndexOf(a);
      // Typing raises OnChange only, not OnClick or OnSelect.
      Change();
    });
  }
  return vclqt::Native(b);
}

void TCustomComboBox::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  QComboBox* b = TComboBackend::Box(this);
  if (!b) return;
  // Blocks the box's signals for the whole sync, so clearing, adding and setting the index do not
  // come back as activated or editTextChanged.
  QSignalBlocker block(b);
  if (What & syncItems) {
    // The list is rebuilt in full on every item change.
    b->clear();
    for (int i = 0; i < Items->Count(); ++i) b->addItem(Q(Items->Strings[i]));
  }
  if (What & (syncState | syncItems)) {
    // Setting the index also replaces an editable box's text, so the model's edit text is written
    // back afterwards; -1 leaves no item selected.
    b->setCurrentIndex(FItemIndex);
    if (b->isEditable()) b->setEditText(Q(FEditText));
  }
  if (What & syncLayout) b->setMaxVisibleItems(std::max(1, FDropDownCount));
}

PUBLISHED(TComboBox) {
  published
      .Publish("Anchors")
      .Publish("Constraints")
      .Publish("Enabled")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("Visible")
      .Publish("Color")
      .Publish("ParentColor")
      .Enum("Style", &TComboBox::GetStyle, &TComboBox::SetStyle, csDropDown, kComboStyleNames())
      .Int("DropDownCount", &TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount, 8)
      .Int("ItemHeight", &TComboBox::GetItemHeight, &TComboBox::SetItemHeight, 16)
      .Int("MaxLength", &TComboBox::GetMaxLength, &TComboBox::SetMaxLength, 0)
      .Bool("Sorted", &TComboBox::GetSorted, &TComboBox::SetSorted, false)
      .Publish("TabOrder")
      .Publish("TabStop")
      .String("Text", &TComboBox::GetText, &TComboBox::SetText)
      .Object("Items", [](TComboBox* c) { return c->Items; })
      .Int("ItemIndex", &TComboBox::GetItemIndex, &TComboBox::SetItemIndex, -1)
      .Event("OnChange", &TComboBox::OnChange)
      .Event("OnClick", &TComboBox::OnClick)
      .Event("OnCloseUp", &TComboBox::OnCloseUp)
      .Event("OnDrawItem", &TComboBox::OnDrawItem)
      .Event("OnDropDown", &TComboBox::OnDropDown)
      .Event("OnEnter", &TComboBox::OnEnter)
      .Event("OnExit", &TComboBox::OnExit)
      .Event("OnKeyDown", &TComboBox::OnKeyDown)
      .Event("OnKeyPress", &TComboBox::OnKeyPress)
      .Event("OnKeyUp", &TComboBox::OnKeyUp)
      .Event("OnSelect", &TComboBox::OnSelect);
}

// Only adds the published table to TCustomComboBox.
TComboBox::TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

void RegisterStdCtrlsClasses() {
  // Registers the classes in one call, so descriptions can make these controls by class name.
  RegisterClasses({TLabel::StaticClass(), TButton::StaticClass(), TCheckBox::StaticClass(),
                   TRadioButton::StaticClass(), TGroupBox::StaticClass(), TComboBox::StaticClass(),
                   TEdit::StaticClass(), TMemo::StaticClass()});
}

namespace {
// Runs while this unit is initialised, through the comma expression; the name tables above are
// made on first use for that reason.
const bool registered = (RegisterStdCtrlsClasses(), true);
}
