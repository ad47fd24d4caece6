#include "CSpinMins.h"

#include <algorithm>
#include <climits>

#include "SysUtils.hpp"
#include "TypInfo.hpp"

// The bounds before the value, so a form sets the range first.
PUBLISHED(TCSpinMins) {
  published.Int("MaxValue", &TCSpinMins::FMaxSeconds, &TCSpinMins::SetMaxValue, 0)
      .Int("MinValue", &TCSpinMins::FMinSeconds, &TCSpinMins::SetMinValue, 0)
      .Int("Value", &TCSpinMins::FSeconds, &TCSpinMins::SetValue, 0);
}

// The text stays the base's "0" until the first value, bound change or step.
TCSpinMins::TCSpinMins(TComponent* AOwner) : TCSpinEdit(AOwner) {}

// Always clamps: the maximum first, then the minimum.
int TCSpinMins::CheckValue(int v) {
  int t = v > FMaxSeconds ? FMaxSeconds : v;
  return t < FMinSeconds ? FMinSeconds : t;
}

// Whole minutes (truncated toward zero), ":", then the seconds with the sign of the value
// in at least two digits: 65 -> "1:05", 3725 -> "62:05", -65 -> "-1:-05", -30 -> "0:-30".
void TCSpinMins::SetValue(int v) {
  FSeconds = CheckValue(v);
  SetText(IntToStr(FSeconds / 60) + ":" + FormatFloat("00", FSeconds % 60));
}

void TCSpinMins::SetMaxValue(int v) {
  FMaxSeconds = v;
  SetValue(FSeconds);
}

void TCSpinMins::SetMinValue(int v) {
  FMinSeconds = v;
  SetValue(FSeconds);
}

void TCSpinMins::Step(long long Delta) {
  if (FReadOnly) {
    Beep();
    return;
  }
  // A step past the int range stops at its end (and then at the bound) instead of wrapping.
  SetValue(static_cast<int>(std::clamp<long long>(FSeconds + Delta, INT_MIN, INT_MAX)));
}

void TCSpinMins::UpClick(TObject*) { Step(FIncrement); }
void TCSpinMins::DownClick(TObject*) { Step(-static_cast<long long>(FIncrement)); }

// Leaving the box fires OnExit and shows the minutes and seconds of Value again, replacing
// whatever was typed; the typed text is never read back, so Value does not change. The
// base's own exit handling (which reads the text as a whole number) is not used: a
// minutes-and-seconds text is not one.
void TCSpinMins::DoExit() {
  TCustomEdit::DoExit();
  SetValue(FSeconds);
}

namespace Cspinmins {
void Register() { RegisterComponents("Tessary", {TCSpinMins::StaticClass()}); }
}  // namespace Cspinmins
