// CSpin: the compiler's sample spin edit.
//
// TCSpinButton  a pair of up and down buttons, one above the other (OnUpClick, OnDownClick).
// TCSpinEdit    an edit box for a whole number with a TCSpinButton at its right edge. The
//               buttons and the Up and Down keys call the virtual UpClick / DownClick, which
//               step Value by Increment inside MinValue..MaxValue (both 0: no limits). On
//               leaving, the text is read again as a whole number (its minimum when it is
//               not one) and brought into range.
#pragma once
#include <functional>

#include "Controls.hpp"
#include "EditCtrls.hpp"

class TCSpinButton : public TCustomControl {
  CLASS_INFO(TCSpinButton, TCustomControl)

 public:
  explicit TCSpinButton(TComponent* AOwner);

  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

  // Which button is held down (0 none, 1 up, 2 down); it is drawn pressed.
  int Pressed() const { return FPressed; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint() override;
  void SyncNative(uint32_t What) override;

 private:
  int FPressed = 0;
};

class TCSpinEdit : public TCustomEdit {
  CLASS_INFO(TCSpinEdit, TCustomEdit)

 public:
  explicit TCSpinEdit(TComponent* AOwner);
  ~TCSpinEdit() override;

  const int& MinValue = FMinValue;
  const int& MaxValue = FMaxValue;
  const int& Increment = FIncrement;
  const bool& EditorEnabled = FEditorEnabled;
  TCSpinButton* const& Button = FButton;

  // The number in the text; a text that is not a whole number reads as MinValue and is
  // replaced by it.
  virtual int GetValue();
  // Writes CheckValue(Value) as the text.
  virtual void SetValue(int Value);
  void SetMinValue(int Value);
  void SetMaxValue(int Value);
  void SetIncrement(int Value) { FIncrement = Value; }
  // False: the user cannot type into the box; the buttons and keys still step.
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }

  // One step up or down (the button pair and the Up / Down keys call these). Read-only:
  // the default beep and nothing else.
  virtual void UpClick(TObject* Sender);
  virtual void DownClick(TObject* Sender);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

  // Tests observe the beep here (null: MessageBeep).
  static void SetBeepHook(std::function<void(UINT)> Hook);

 protected:
  // Value brought into MinValue..MaxValue (no limits while both are 0).
  virtual int CheckValue(int NewValue);
  // Characters the box accepts: digits, signs and control keys.
  virtual bool IsValidChar(char Key);
  void DoExit() override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;
  void SyncNative(uint32_t What) override;
  // Sounds the default beep (through the hook in tests).
  static void Beep();

  int FMinValue = 0;
  int FMaxValue = 0;
  int FIncrement = 1;
  bool FEditorEnabled = true;

 private:
  void PlaceButton();
  TCSpinButton* FButton = nullptr;
};

// Makes TCSpinEdit known to form descriptions (done at start-up as well).
void RegisterCSpinClasses();
