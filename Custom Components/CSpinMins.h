// CSpinMins: a spin edit whose value is a whole number of seconds, shown as minutes, a
// colon and two-digit seconds ("62:05"), and stepped by its spin buttons.
#pragma once
#include "CSpin.hpp"

class TCSpinMins : public TCSpinEdit {
  CLASS_INFO(TCSpinMins, TCSpinEdit)

 public:
  explicit TCSpinMins(TComponent* AOwner);

  // The value and its bounds, in seconds (read-only views; write through the setters).
  // They take the place of the base's whole-number value and bounds.
  const int& Value = FSeconds;
  const int& MaxValue = FMaxSeconds;
  const int& MinValue = FMinSeconds;

  int GetValue() override { return FSeconds; }
  // Value := CheckValue(v), and the text is written from it every time.
  void SetValue(int v) override;
  // Each stores its bound without comparing, then sets Value again (clamped, text rewritten).
  void SetMaxValue(int v);
  void SetMinValue(int v);
  // v held within MinValue..MaxValue; equal bounds hold it at that one value, and with
  // MinValue above MaxValue the result is MinValue.
  int CheckValue(int v) override;

  // One step of Increment seconds up or down; read-only: the default beep and nothing else.
  void UpClick(TObject* Sender) override;
  void DownClick(TObject* Sender) override;

 protected:
  void DoExit() override;

 private:
  void Step(long long Delta);
  int FSeconds = 0;
  int FMaxSeconds = 0;
  int FMinSeconds = 0;
};

namespace Cspinmins {
// Puts TCSpinMins on the palette page "Tessary".
void Register();
}  // namespace Cspinmins
