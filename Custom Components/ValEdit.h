// ValEdit: a single-line edit box that holds one floating-point number, keeps it within a
// range, rounds it to a fixed number of decimals and shows it with exactly that many.
// While the box has the focus the text stays as typed and only the number follows it;
// when the focus leaves, the text is written again from the number.
#pragma once
#include "EditCtrls.hpp"
#include "SysUtils.hpp"

class TValEdit : public TCustomEdit {
  CLASS_INFO(TValEdit, TCustomEdit)

 public:
  // Highest number of decimals the box keeps; counts outside 0..kMaxDecPlaces are
  // brought to the nearest end of that range.
  static constexpr int kMaxDecPlaces = 222;

  explicit TValEdit(TComponent* AOwner);

  // The bounds, the number and the decimals (read-only views; write through the setters).
  // Equal bounds mean no bounds at all.
  const double& MinValue = FMinValue;
  const double& MaxValue = FMaxValue;
  const double& Value = FValue;
  const int& DecPlaces = FDecPlaces;

  // Value := CheckValue(x); the text is written again unless the box is being edited. A NaN
  // changes nothing.
  void SetValue(double x);
  // x bounded and rounded (changes nothing).
  double CheckValue(double x) const;
  // x rounded to DecPlaces decimals, halves toward plus infinity (changes nothing).
  double RoundValue(double x) const;
  // Value in the box's text format: DecPlaces decimals after the locale's separator.
  AnsiString ValAsText() const;
  // Value truncated toward zero (held at the int range).
  int GetValInt() const;
  void SetValInt(int i);
  // Both bounds at once; Value is checked again only once the box is loaded.
  void SetMinMax(double AMin, double AMax);
  void SetMinVal(double x);
  void SetMaxVal(double x);
  void SetDecPlc(int n);
  // The characters the box accepts from the keyboard: digits, signs, ".", the locale's
  // decimal separator, Escape and Enter.
  virtual bool IsValidChar(char c);

  // Writes the text from Value and does nothing else.
  void Update() override;
  void Loaded() override;
  void KeyPress(char& Key) override;

 protected:
  void Change() override;
  void DoEnter() override;
  void DoExit() override;

 private:
  double FMinValue = 0;
  double FMaxValue = 0;
  double FValue = 0;
  int FDecPlaces = 0;
  bool FLoaded = false;
  bool FEditing = false;
  // True while Update writes the text from Value (that text is not read back).
  bool FFormatting = false;
};

namespace Valedit {
// Puts TValEdit on the palette page "Tessary".
void Register();
}  // namespace Valedit
