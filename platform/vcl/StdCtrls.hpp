// StdCtrls: the standard controls of the class library.
//
// TLabel        a caption painted on its parent (alignment, word wrap, & accelerators).
// TButton       a push button: Default (Enter), Cancel (Escape), ModalResult.
// TCheckBox     a check box with its caption left or right of the box.
// TRadioButton  one of a group of exclusive choices (the siblings in the same parent).
// TGroupBox     a framed, captioned container.
// TComboBox     a drop-down list (or an editable one) of Items.
// TEdit, TMemo  come from EditCtrls.hpp.
//
// Each control keeps its state itself; a native widget shows it once the control has a
// window, and what the user does there comes back through the same operations.
#pragma once
#include <functional>
#include <memory>

#include "ActnList.hpp"
#include "Controls.hpp"
#include "EditCtrls.hpp"

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight { lrLeftJustify = taLeftJustify, lrRightJustify = taRightJustify };

// The link between a control and its action: the action's caption, enabled, visible,
// hint and (for check boxes) checked state are pushed into the control.
class TControlActionLink : public TBasicActionLink {
  CLASS_INFO(TControlActionLink, TBasicActionLink)

 public:
  explicit TControlActionLink(TControl* AClient);
  void SetCaption(const AnsiString& Value) override;
  void SetEnabled(bool Value) override;
  void SetVisible(bool Value) override;
  void SetHint(const AnsiString& Value) override;
  void SetChecked(bool Value) override;
  // Copies everything the action shows into the client at once (on linking).
  void Refresh();
  // Set by the client for the checked state (check boxes); null: not shown.
  std::function<void(bool)> OnChecked;

 private:
  TControl* control_;
};

// ---- TLabel ----------------------------------------------------------------------------------
class TCustomLabel : public TGraphicControl {
  CLASS_INFO(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(TComponent* AOwner);

  void SetText(const AnsiString& Value) override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // The control that takes the focus when the caption's & accelerator is pressed.
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  // The accelerator letter of the caption (upper case; 0 when none).
  char AccelChar() const;
  // Acts on Alt + the accelerator: focuses FocusControl when it can take the focus.
  bool DoAccel(char Key);

  // Resizes the label to its text (keeping the edge its alignment holds still).
  void AdjustBounds();
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Paint() override;
  void FontChanged() override;
  // DrawText flags for the label's settings.
  UINT TextFlags() const;

  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FTransparent = false;
  bool FWordWrap = false;
  TTextLayout FLayout = tlTop;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  CLASS_INFO(TLabel, TCustomLabel)

 public:
  explicit TLabel(TComponent* AOwner);
};

// ---- Buttons ---------------------------------------------------------------------------------
// Common base of buttons and check boxes: the action link and the switch that keeps a
// programmatic change from counting as a click.
class TButtonControl : public TWinControl {
  CLASS_INFO(TButtonControl, TWinControl)

 public:
  explicit TButtonControl(TComponent* AOwner);
  ~TButtonControl() override;

  // The linked action (null: none). Linking shows its caption, enabled and checked state;
  // a click then runs it (unless the control has an OnClick of its own).
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  void Click() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

  // While set, changing the checked state does not click (the action pushes its state).
  bool ClicksDisabled = false;

 protected:
  virtual void ActionCheckedChanged(bool Value) {}
  std::unique_ptr<TControlActionLink> FActionLink;
};

class TButton : public TButtonControl {
  CLASS_INFO(TButton, TButtonControl)

 public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;

  // Enter presses the default button (unless another button has the focus).
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  // Escape presses the cancel button.
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // Pressing the button sets its form's ModalResult to this (a modal form then closes).
  int GetModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }

  // The form's ModalResult, then the action or OnClick.
  void Click() override;
  // Presses the button as Enter, Escape or Space would (if it is enabled and visible).
  bool Press();
  // Whether Enter presses this button now: it has the focus, or it is the default button
  // and no other button has the focus.
  bool IsActiveForEnter() const;

 protected:
  // Enter (while active) and Escape (the cancel button) press the button.
  bool DialogKey(WORD Key, TShiftState Shift) override;
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};

class TCustomCheckBox : public TButtonControl {
  CLASS_INFO(TCustomCheckBox, TButtonControl)

 public:
  explicit TCustomCheckBox(TComponent* AOwner);

  bool GetChecked() const { return FState == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const { return FState; }
  // A change of state clicks (OnClick or the action), as a user's toggle does, unless
  // ClicksDisabled; nothing clicks while the form is being read.
  void SetState(TCheckBoxState Value);
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // taRightJustify (default): the caption right of the box; taLeftJustify: left of it.
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  // What a click of the user or the Space key does: the next state in turn.
  virtual void Toggle();

 protected:
  void ActionCheckedChanged(bool Value) override;
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  CLASS_INFO(TCheckBox, TCustomCheckBox)

 public:
  explicit TCheckBox(TComponent* AOwner);
};

class TRadioButton : public TButtonControl {
  CLASS_INFO(TRadioButton, TButtonControl)

 public:
  explicit TRadioButton(TComponent* AOwner);

  bool GetChecked() const { return FChecked; }
  // Checking unchecks the other radio buttons of the same parent and clicks. Checking makes
  // the button a tab stop and unchecking takes that away, so Tab enters a group at its
  // checked button and leaves it; a button starts as no tab stop.
  void SetChecked(bool Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  // Receiving the focus unchecked checks the button (and so clicks).
  void DoEnter() override;
  // Arrows move to the previous / next enabled radio button of the parent (wrapping).
  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;

 protected:
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;

 private:
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};

// ---- TGroupBox -------------------------------------------------------------------------------
class TCustomGroupBox : public TCustomControl {
  CLASS_INFO(TCustomGroupBox, TCustomControl)

 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void SetText(const AnsiString& Value) override;
  // Aligned children go inside the frame, below the caption.
  void AlignControls(TControl* AControl, TRect& Rect) override;

 protected:
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  CLASS_INFO(TGroupBox, TCustomGroupBox)

 public:
  explicit TGroupBox(TComponent* AOwner);
};

// ---- TComboBox -------------------------------------------------------------------------------
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TOwnerDrawStateValue { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odComboBoxEdit };
typedef Set<TOwnerDrawStateValue, odSelected, odComboBoxEdit> TOwnerDrawState;
typedef std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)> TDrawItemEvent;

class TCustomComboBox : public TWinControl {
  CLASS_INFO(TCustomComboBox, TWinControl)

 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  // The list. Changing it keeps ItemIndex on the same position while it exists.
  TStrings* const Items;
  void SetItems(TStrings* Value);  // copies Value

  // The selected item (-1: none). Setting it selects without any event.
  int GetItemIndex() const { return FLoadedIndex != -2 ? FLoadedIndex : FItemIndex; }
  void SetItemIndex(int Value);
  // The selected item's text (a drop-down list); setting it selects the item of that
  // text (or none). An editable combo box keeps any text.
  AnsiString GetText() const override;
  void SetText(const AnsiString& Value) override;

  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  int GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  int GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  int GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value; }
  bool GetSorted() const;
  void SetSorted(bool Value);
  bool GetDroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool Value);

  // What the user's choice of an item does: selects it, then Click, then Select (OnSelect,
  // or Change when there is no OnSelect).
  void UserSelect(int Index);
  // Draws item Index into Rect of Canvas: OnDrawItem when the style is owner-drawn and
  // there is one, otherwise the default (highlight when selected, text 2 pixels in).
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  TCanvas* GetCanvas() const { return Canvas; }

  void KeyDown(WORD& Key, TShiftState Shift) override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;
  void Loaded() override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

 protected:
  virtual void Change();
  virtual void Select();
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;
  void ItemsChanged();

  TCanvas* Canvas;
  int FItemIndex = -1;
  int FLoadedIndex = -2;  // an index read before the items (-2: none)
  TComboBoxStyle FStyle = csDropDown;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  int FMaxLength = 0;
  bool FDroppedDown = false;
  AnsiString FEditText;
  bool FSyncing = false;

 private:
  friend struct TComboBackend;
};

class TComboBox : public TCustomComboBox {
  CLASS_INFO(TComboBox, TCustomComboBox)

 public:
  explicit TComboBox(TComponent* AOwner);
};

// Registers the unit's classes (idempotent).
void RegisterStdCtrlsClasses();
