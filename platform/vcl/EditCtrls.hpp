// EditCtrls: the edit controls of the class library.
//
// TCustomEdit  a single-line edit box: text, selection, length limit, read-only, and the
//              two hooks descendants build on: Change (every text change) and KeyPress
//              (each typed character, by reference, before the box takes it).
// TEdit        TCustomEdit with its properties published.
// TMemo        a multi-line edit box with its Lines.
//
// The text and selection live in the component; a native line edit (or text edit for the
// memo) shows them once the control has a window, and what the user does there comes back
// through the same paths as typing into a box without one.
#pragma once
#include "Controls.hpp"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
  CLASS_INFO(TCustomEdit, TWinControl)

 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  // The whole text. Setting a different text runs Change (and so OnChange); setting the
  // same text changes nothing. A program-set text is not cut to MaxLength.
  AnsiString GetText() const override;
  void SetText(const AnsiString& Value) override;
  // Text is a property in the class library; here a readable view of the same string.
  const AnsiString& Text = FText;

  // Longest text the user may type (0: no limit).
  int GetMaxLength() const { return FMaxLength; }
  virtual void SetMaxLength(int Value);
  // The user cannot change the text (the program still can).
  bool GetReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool Value);
  // Select the whole text when the box gains the focus.
  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value) { FHideSelection = Value; }
  TEditCharCase GetCharCase() const { return FCharCase; }
  // Converts the current text too.
  void SetCharCase(TEditCharCase Value);
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

  // Selection: SelStart is the 0-based caret position, SelLength the number of selected
  // characters after it. Both are clipped to the text.
  int GetSelStart() const { return FSelStart; }
  void SetSelStart(int Value);
  int GetSelLength() const { return FSelLength; }
  void SetSelLength(int Value);
  AnsiString GetSelText() const;
  // Replaces the selection with Value (as typing or pasting does) and puts the caret after it.
  void SetSelText(const AnsiString& Value);
  void SelectAll();
  void ClearSelection();
  void Clear();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  // Set when the user changes the text, cleared when the program sets it.
  bool Modified = false;

  TNotifyEvent OnChange;

  // Takes one typed character as the window's character message does: KeyPress sees it
  // first (and may change or swallow it); what is left is then entered into the text
  // (Backspace deletes, printable characters replace the selection, Ctrl+C/X/V copy, cut
  // and paste). The native widget routes its typing through here.
  void TypeChar(char Key);

  void WndProc(TMessage& Message) override;

 protected:
  // Runs on every change of the text, typed, pasted or set by the program; fires OnChange.
  virtual void Change();
  void DoEnter() override;
  bool WantsKey(WORD Key, TShiftState Shift) const override;

  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;
  // Whether Enter (13) is text for this box (a memo) or a dialog key.
  virtual bool MultiLine() const { return false; }

  // Applies CharCase to a text.
  AnsiString CaseOf(const AnsiString& S) const;
  // The text changed by the user's editing: store, mark modified, run Change.
  void UserEdited(const AnsiString& NewText, int NewSelStart);

  int FMaxLength = 0;
  bool FReadOnly = false;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  TEditCharCase FCharCase = ecNormal;
  char FPasswordChar = 0;
  TBorderStyle FBorderStyle = bsSingle;
  int FSelStart = 0;
  int FSelLength = 0;

 private:
  friend struct TEditBackend;
  bool FSyncingFromNative = false;
};

class TEdit : public TCustomEdit {
  CLASS_INFO(TEdit, TCustomEdit)

 public:
  explicit TEdit(TComponent* AOwner);
};

class TMemo : public TCustomEdit {
  CLASS_INFO(TMemo, TCustomEdit)

 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  // The text as lines; changing them changes Text (and runs Change), and setting Text
  // changes them.
  TStrings* const Lines;
  void SetLines(TStrings* Value);

  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }

 protected:
  void Change() override;
  bool MultiLine() const override { return true; }
  bool WantsKey(WORD Key, TShiftState Shift) const override;
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;

 private:
  friend class TMemoLines;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FLinesUpdating = false;
};
