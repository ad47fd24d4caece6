// The sample spin edit: an edit box for a whole number and its up/down button pair.
#include "CSpin.hpp"

#include <QLineEdit>
#include <algorithm>

#include "ControlsQt.h"
#include "TypInfo.hpp"
#include "shell.h"

namespace {
constexpr int kButtonWidth = 15;

std::function<void(UINT)>& BeepHookRef() {
  static std::function<void(UINT)> hook;
  return hook;
}
}  // namespace

// ---- TCSpinButton -------------------------------------------------------------------------

PUBLISHED(TCSpinButton) {
  published.Event("OnUpClick", &TCSpinButton::OnUpClick).Event("OnDownClick", &TCSpinButton::OnDownClick);
}

TCSpinButton::TCSpinButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = kButtonWidth;
  FHeight = 21;
  FColor = clBtnFace;
  FTabStop = false;
  ControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
}

void TCSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The upper half steps up, the lower half down; a double click steps twice, as two
  // presses do.
  FPressed = Y < ClientHeight() / 2 ? 1 : 2;
  Invalidate();
  if (FPressed == 1) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

void TCSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft && FPressed) {
    FPressed = 0;
    Invalidate();
  }
}

void TCSpinButton::Paint() {
  TCanvas* cv = Canvas;
  const int w = ClientWidth(), h = ClientHeight();
  const int half = h / 2;
  // One-pixel edge: light colour along the top and left, dark along the bottom and right.
  auto edge = [&](const TRect& r, TColor light, TColor dark) {
    cv->Brush->Color = light;
    cv->FillRect(TRect(r.Left, r.Top, r.Right, r.Top + 1));
    cv->FillRect(TRect(r.Left, r.Top, r.Left + 1, r.Bottom));
    cv->Brush->Color = dark;
    cv->FillRect(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    cv->FillRect(TRect(r.Right - 1, r.Top, r.Right, r.Bottom));
  };
  // Two classic buttons with the raised two-pixel edge (sunken while pressed), each with a
  // small black triangle, as the arrow buttons of a scroll bar.
  auto button = [&](int top, int bottom, bool pressed, bool up) {
    cv->Brush->Color = clBtnFace;
    cv->FillRect(TRect(0, top, w, bottom));
    const TRect outer(0, top, w, bottom), inner(1, top + 1, w - 1, bottom - 1);
    if (pressed) {
      edge(outer, cl3DDkShadow, clBtnHighlight);
      edge(inner, clBtnShadow, cl3DLight);
    } else {
      edge(outer, clBtnHighlight, cl3DDkShadow);
      edge(inner, cl3DLight, clBtnShadow);
    }
    cv->Brush->Color = Enabled ? clBtnText : clGrayText;
    int cx = w / 2 + (pressed ? 1 : 0), cy = (top + bottom) / 2 + (pressed ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
      int y = up ? cy - 1 + i : cy + 1 - i;
      cv->FillRect(TRect(cx - i, y, cx + i + 1, y + 1));
    }
  };
  button(0, half, FPressed == 1, true);
  button(half, h, FPressed == 2, false);
}

void TCSpinButton::SyncNative(uint32_t What) {
  TCustomControl::SyncNative(What);
  // The buttons sit inside the edit's widget, whose I-beam they would inherit; they are
  // buttons, with the arrow, unless their Cursor says otherwise.
  if ((What & syncCursor) && Cursor == crDefault)
    if (QWidget* w = vclqt::Widget(NativeWidget())) w->setCursor(Qt::ArrowCursor);
}

// ---- TCSpinEdit ---------------------------------------------------------------------------

PUBLISHED(TCSpinEdit) {
  for (const char* name : {"Align", "Anchors", "AutoSelect", "Color", "Enabled", "Font", "MaxLength",
                           "ParentColor", "ParentFont", "ReadOnly", "ShowHint", "TabOrder", "TabStop", "Visible",
                           "OnChange", "OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress",
                           "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp"})
    published.Publish(name);
  published
      .Bool("EditorEnabled", [](TCSpinEdit* e) { return e->EditorEnabled; }, &TCSpinEdit::SetEditorEnabled, true)
      .Int("Increment", [](TCSpinEdit* e) { return e->Increment; }, &TCSpinEdit::SetIncrement, 1)
      .Int("MaxValue", [](TCSpinEdit* e) { return e->MaxValue; }, &TCSpinEdit::SetMaxValue, 0)
      .Int("MinValue", [](TCSpinEdit* e) { return e->MinValue; }, &TCSpinEdit::SetMinValue, 0)
      .Int("Value", &TCSpinEdit::GetValue, &TCSpinEdit::SetValue, 0);
}

TCSpinEdit::TCSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  FWidth = 47;
  FButton = new TCSpinButton(this);
  FButton->OnUpClick = [this](TObject* Sender) { UpClick(Sender); };
  FButton->OnDownClick = [this](TObject* Sender) { DownClick(Sender); };
  FButton->SetParent(this);
  PlaceButton();
  FText = "0";
}

TCSpinEdit::~TCSpinEdit() = default;

void TCSpinEdit::SetBeepHook(std::function<void(UINT)> Hook) { BeepHookRef() = std::move(Hook); }

void TCSpinEdit::Beep() {
  if (BeepHookRef()) BeepHookRef()(0);
  else MessageBeep(0);
}

int TCSpinEdit::CheckValue(int NewValue) {
  if (FMinValue == 0 && FMaxValue == 0) return NewValue;
  if (NewValue < FMinValue) return FMinValue;
  if (NewValue > FMaxValue) return FMaxValue;
  return NewValue;
}

int TCSpinEdit::GetValue() {
  int v = 0;
  if (TryStrToInt(FText.Trim(), v)) return v;
  // What is not a number is put right in the box as well, so the box shows the value read.
  SetText(IntToStr(FMinValue));
  return FMinValue;
}

void TCSpinEdit::SetValue(int Value) { SetText(IntToStr(CheckValue(Value))); }

void TCSpinEdit::SetMinValue(int Value) { FMinValue = Value; }
void TCSpinEdit::SetMaxValue(int Value) { FMaxValue = Value; }

void TCSpinEdit::UpClick(TObject*) {
  if (FReadOnly) {
    Beep();
    return;
  }
  // Stepping past the largest int stays at it rather than wrapping round.
  long long next = static_cast<long long>(GetValue()) + FIncrement;
  SetValue(static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
}

void TCSpinEdit::DownClick(TObject*) {
  if (FReadOnly) {
    Beep();
    return;
  }
  long long next = static_cast<long long>(GetValue()) - FIncrement;
  SetValue(static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
}

bool TCSpinEdit::IsValidChar(char Key) {
  unsigned char c = static_cast<unsigned char>(Key);
  bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || (c < 32 && c != 13);
  // With the editor disabled nothing that would change the text gets through.
  if (ok && !FEditorEnabled && (c >= 32 || c == 8 || c == 22 || c == 24)) ok = false;
  return ok;
}

void TCSpinEdit::KeyPress(char& Key) {
  if (!IsValidChar(Key)) {
    Key = 0;
    Beep();
  }
  if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TCSpinEdit::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_UP) {
    UpClick(this);
    Key = 0;
  } else if (Key == VK_DOWN) {
    DownClick(this);
    Key = 0;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

bool TCSpinEdit::WantsKey(WORD Key, TShiftState Shift) const {
  if (Key == VK_UP || Key == VK_DOWN) return true;
  return TCustomEdit::WantsKey(Key, Shift);
}

void TCSpinEdit::DoExit() {
  TCustomEdit::DoExit();
  // The text is read again as a whole number (the minimum when it is not one) and shown
  // in range.
  int checked = CheckValue(GetValue());
  if (FText != IntToStr(checked)) SetValue(checked);
}

void TCSpinEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceButton();
}

void TCSpinEdit::PlaceButton() {
  if (!FButton) return;
  // Inside the edit's sunken border, at its right edge.
  int inset = FBorderStyle == bsSingle ? 2 : 0;
  FButton->SetBounds(FWidth - kButtonWidth - inset, inset, kButtonWidth, std::max(0, FHeight - 2 * inset));
}

void TCSpinEdit::SyncNative(uint32_t What) {
  TCustomEdit::SyncNative(What);
  if (auto* le = qobject_cast<QLineEdit*>(vclqt::Widget(NativeWidget()))) le->setTextMargins(0, 0, kButtonWidth, 0);
}

void RegisterCSpinClasses() { RegisterClasses({TCSpinEdit::StaticClass()}); }

namespace {
const bool registered = (RegisterCSpinClasses(), true);
}
