#include "ValEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "TypInfo.hpp"

// Own properties first, in the order a form stores and reads them: the decimals before the
// bounds (so the bounds are rounded with the final count) and both bounds before the number.
PUBLISHED(TValEdit) {
  published.Int("DecPlaces", &TValEdit::FDecPlaces, &TValEdit::SetDecPlc, 0)
      .Float("MaxValue", &TValEdit::FMaxValue, &TValEdit::SetMaxVal)
      .Float("MinValue", &TValEdit::FMinValue, &TValEdit::SetMinVal)
      .Float("Value", &TValEdit::FValue, &TValEdit::SetValue);
  // Exactly these of the edit base; its text, length, case, password, border, selection and
  // visibility settings stay unpublished.
  for (const char* name :
       {"TabStop",    "Anchors",    "AutoSelect", "AutoSize",   "Color",       "Constraints", "Ctl3D",
        "DragCursor", "DragMode",   "Enabled",    "Font",       "ParentColor", "ParentCtl3D", "ParentFont",
        "ParentShowHint", "PopupMenu", "ReadOnly", "ShowHint",  "TabOrder",    "OnChange",    "OnClick",
        "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",  "OnEnter",     "OnExit",      "OnKeyDown",
        "OnKeyPress", "OnKeyUp",    "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"})
    published.Publish(name);
}

// The text is left as the base made it (empty) until something formats the number.
TValEdit::TValEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

// Computed in extended precision: x * 10^d + 0.5 is taken to a double, its floor divided by
// 10^d. Halves go up (2.5 -> 3, -2.5 -> -2). When x * 10^d is beyond the double range, x has
// no digits at that scale to round away and is returned as it is.
double TValEdit::RoundValue(double x) const {
  const long double p = std::pow(10.0, FDecPlaces);
  const double t = static_cast<double>(static_cast<long double>(x) * p + 0.5L);
  if (!std::isfinite(t)) return x;
  return static_cast<double>(static_cast<long double>(std::floor(t)) / p);
}

// The comparisons use the unrounded x and a bound is returned as stored. Equal bounds mean
// no bounds; with MinValue above MaxValue everything below MinValue gives MinValue and the
// rest MaxValue.
double TValEdit::CheckValue(double x) const {
  if (FMaxValue == FMinValue) return RoundValue(x);
  if (x < FMinValue) return FMinValue;
  if (x > FMaxValue) return FMaxValue;
  return RoundValue(x);
}

// An unchanged number leaves the text alone; while the box is being edited the user's
// text stays as typed. Not a number is refused: Value stays a number, as its text shows it.
void TValEdit::SetValue(double x) {
  if (std::isnan(x)) return;
  const double v = CheckValue(x);
  if (v == FValue) return;
  FValue = v;
  if (!FEditing) Update();
}

AnsiString TValEdit::ValAsText() const {
  return FormatFloat(AnsiString("0." + std::string(static_cast<size_t>(FDecPlaces), '0')), FValue);
}

int TValEdit::GetValInt() const {
  // Truncation toward zero; numbers beyond the int range (an unbounded box may hold any)
  // stop at its ends rather than wrapping.
  if (std::isnan(FValue)) return 0;
  if (FValue >= 2147483647.0) return INT_MAX;
  if (FValue <= -2147483648.0) return INT_MIN;
  return static_cast<int>(FValue);
}

void TValEdit::SetValInt(int i) { SetValue(i); }

// Each setter checks Value against its own bound only.
void TValEdit::SetMaxVal(double x) {
  const double v = RoundValue(x);
  if (v == FMaxValue) return;
  FMaxValue = v;
  if (FValue > v) SetValue(v);
}

void TValEdit::SetMinVal(double x) {
  const double v = RoundValue(x);
  if (v == FMinValue) return;
  FMinValue = v;
  if (FValue < v) SetValue(v);
}

// Does not check the order of the bounds. Before loading only the bounds are stored.
void TValEdit::SetMinMax(double AMin, double AMax) {
  const double lo = RoundValue(AMin);
  const double hi = RoundValue(AMax);
  if (lo != FMinValue) FMinValue = lo;
  if (hi != FMaxValue) FMaxValue = hi;
  if (FLoaded) SetValue(FValue);
}

// A loaded box rounds its bounds and number again and rewrites the text, even while it is
// being edited; before loading only the count is stored (the stored bounds and number come
// after it). Counts below 0 are taken as 0 and above kMaxDecPlaces as kMaxDecPlaces: a
// negative count has no meaning, and the number pattern holds at most that many decimals.
void TValEdit::SetDecPlc(int n) {
  n = std::clamp(n, 0, kMaxDecPlaces);
  if (n == FDecPlaces) return;
  FDecPlaces = n;
  if (!FLoaded) return;
  FMaxValue = RoundValue(FMaxValue);
  FMinValue = RoundValue(FMinValue);
  FValue = RoundValue(FValue);
  Update();
}

bool TValEdit::IsValidChar(char c) {
  if (c == DecimalSeparator) return true;
  switch (c) {
    case '+': case '-': case '.': case 27: case 13: return true;
    default: return c >= '0' && c <= '9';
  }
}

// Accepted characters go through the base key handling (and so reach OnKeyPress). Other
// printable characters are kept out of the text; other control characters (Backspace,
// copy, cut, paste) still do their editing, without OnKeyPress.
void TValEdit::KeyPress(char& Key) {
  if (IsValidChar(Key)) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  if (static_cast<unsigned char>(Key) >= 32) Key = 0;
}

// Every change of the text that converts sets the number (bounded and rounded); a text that
// does not convert leaves the number as it was. OnChange fires either way.
//
// The text that Update writes is Value itself, so it is not read back. Reading it back
// could not give a new number in range, but with the bounds in the wrong order it would:
// Value = MinValue reads back as above MinValue, so as MaxValue, whose text reads back as
// below MinValue, and so on without end.
void TValEdit::Change() {
  const bool ownText = FFormatting;
  FFormatting = false;  // a text set from OnChange is read as usual
  if (!ownText) {
    try {
      SetValue(StrToFloat(Text));
    } catch (const std::exception&) {
    }
  }
  TCustomEdit::Change();
}

void TValEdit::Update() {
  FFormatting = true;
  try {
    SetText(ValAsText());
  } catch (...) {
    FFormatting = false;
    throw;
  }
  FFormatting = false;
}

void TValEdit::Loaded() {
  TCustomEdit::Loaded();
  Update();
  FLoaded = true;
}

void TValEdit::DoEnter() {
  TCustomEdit::DoEnter();
  FEditing = true;
}

// Leaving shows the number again: the last text that converted, bounded and rounded.
void TValEdit::DoExit() {
  TCustomEdit::DoExit();
  FEditing = false;
  Update();
}

namespace Valedit {
void Register() { RegisterComponents("Tessary", {TValEdit::StaticClass()}); }
}  // namespace Valedit
