// What the tests of the two number dialogs share: a dialog made for one use with the
// application as owner, the taken numbers disabled as the map control does it, the dialog
// run modally with the user played through the scripted-answer hook and Qt's input, and an
// unexpected box failing the test.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"
#include "scripted.h"
#include "user_input.h"

// Traits: Dialog (the form class), kForm (its name), kCaption, kCount (numbers offered) and
// Panel(Dialog*) (the panel holding the number buttons).
template <class Traits>
struct NumberDialogTest : ::testing::Test {
  using Dialog = typename Traits::Dialog;
  std::vector<std::string> failures;
  std::unique_ptr<Dialog> dlg;

  void SetUp() override {
    win32::scripted::SetUnexpectedHandler([this](const std::string& m) { failures.push_back(m); });
    win32::scripted::Begin();
    dlg = std::make_unique<Dialog>(Application);
  }
  void TearDown() override {
    dlg.reset();
    win32::scripted::End();
    win32::scripted::SetUnexpectedHandler(nullptr);
    EXPECT_TRUE(failures.empty()) << failures.front();
  }
  // A fresh dialog for the next use.
  void Renew() {
    dlg.reset();  // the old one goes first: its name is taken while it lives
    dlg = std::make_unique<Dialog>(Application);
  }
  TRadioButton* Button(int number) {
    return static_cast<TRadioButton*>(Traits::Panel(dlg.get())->Controls((number - 1) % Traits::kCount));
  }
  // What the map control does before showing the dialog: the taken numbers' buttons off.
  void Take(const std::set<int>& numbers) {
    for (int n : numbers) Button(n)->SetEnabled(false);
  }
  QWidget* Widget(const std::string& name) { return user_input::FindWidget(Traits::kForm, name); }
  void Click(const std::string& name) { user_input::Click(Widget(name)); }
  // A key typed while the dialog is up goes to the control that has the focus.
  void Type(Qt::Key key) {
    ASSERT_NE(dlg->FocusedControl(), nullptr);
    user_input::Type(Widget(dlg->FocusedControl()->Name.str()), key);
  }
  // The numbers whose buttons are checked.
  std::vector<int> Checked() {
    std::vector<int> out;
    for (int n = 1; n <= Traits::kCount; ++n)
      if (Button(n)->GetChecked()) out.push_back(n);
    return out;
  }
  // Shows the dialog modally; user plays the user once it is up.
  TModalResult Run(std::function<void()> user) {
    win32::scripted::Push(win32::scripted::Form([user](void*) { user(); }, mrNone, Traits::kCaption));
    return dlg->ShowModal();
  }

  // One opening: the numbers taken, the number expected chosen (0: none), the key typed.
  struct Opening {
    const char* what;
    std::set<int> taken;
    int chosen;
    Qt::Key key;
    TModalResult result;
  };
  // Opening moves the focus from the panel to the first enabled number, which is chosen
  // and enables OK; with every number taken the focus goes on to Cancel and OK stays off.
  void CheckOpening(const Opening& c, const std::function<int()>& number) {
    SCOPED_TRACE(c.what);
    Renew();
    Take(c.taken);
    std::vector<int> checked;
    bool okEnabled = true;
    TWinControl* focused = nullptr;
    int seen = -1;
    TModalResult r = Run([&] {
      checked = Checked();
      seen = number();
      okEnabled = dlg->bOK->Enabled;
      focused = dlg->FocusedControl();
      Type(c.key);
    });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(seen, c.chosen);
    EXPECT_EQ(okEnabled, c.chosen != 0);
    EXPECT_EQ(focused, c.chosen ? static_cast<TWinControl*>(Button(c.chosen)) : dlg->bCancel);
    EXPECT_EQ(checked, c.chosen ? std::vector<int>{c.chosen} : std::vector<int>{});
    EXPECT_EQ(number(), c.chosen);
  }

  // The arrow keys from the number chosen at opening: the numbers chosen in turn.
  std::vector<int> ArrowWalk(const std::vector<Qt::Key>& keys, const std::function<int()>& number) {
    std::vector<int> seen;
    TModalResult r = Run([&] {
      seen.push_back(number());
      for (Qt::Key k : keys) {
        Type(k);
        seen.push_back(number());
      }
      Type(Qt::Key_Return);
    });
    EXPECT_EQ(r, mrOk);
    return seen;
  }

  // The buttons and the panel: bounds, captions, tab orders, handlers.
  struct Place {
    TControl* control;
    int left, top, width, height;
    std::string caption;
    int tabOrder;
  };
  void CheckPlaces(const std::vector<Place>& places, TWinControl* parent) {
    for (const Place& c : places) {
      ASSERT_NE(c.control, nullptr);
      const std::string name = c.control->Name.str();
      EXPECT_EQ(c.control->Parent, parent) << name;
      EXPECT_EQ(c.control->BoundsRect(), TRect(c.left, c.top, c.left + c.width, c.top + c.height)) << name;
      EXPECT_EQ(c.control->GetCaption().str(), c.caption) << name;
      auto* w = dynamic_cast<TWinControl*>(c.control);
      ASSERT_NE(w, nullptr) << name;
      EXPECT_EQ(w->GetTabOrder(), c.tabOrder) << name;
      EXPECT_TRUE(w->TabStop) << name;
    }
  }
  // What both forms share: frame, font, OK and Cancel, the label's place, the panel's
  // bevels and the buttons' handlers.
  void CheckCommonForm(const char* label) {
    EXPECT_EQ(dlg->Name, Traits::kForm);
    EXPECT_EQ(dlg->GetCaption(), Traits::kCaption);
    EXPECT_EQ(dlg->BorderStyle, bsDialog);
    EXPECT_EQ(dlg->Color, clBtnFace);
    EXPECT_EQ(dlg->Position, poOwnerFormCenter);
    EXPECT_EQ(dlg->PixelsPerInch, 96);
    EXPECT_EQ(dlg->Font->GetName(), "Tahoma");
    EXPECT_EQ(dlg->Font->GetHeight(), -11);
    EXPECT_EQ(dlg->Font->GetCharset(), DEFAULT_CHARSET);
    EXPECT_EQ(dlg->Font->GetColor(), clWindowText);
    EXPECT_TRUE(static_cast<bool>(dlg->OnShow));
    EXPECT_EQ(dlg->Owner, static_cast<TComponent*>(Application));
    EXPECT_TRUE(dlg->bOK->GetDefault());
    EXPECT_FALSE(dlg->bOK->Enabled);
    EXPECT_EQ(dlg->bOK->GetModalResult(), mrOk);
    EXPECT_FALSE(dlg->bCancel->GetDefault());
    EXPECT_TRUE(dlg->bCancel->GetCancel());
    EXPECT_EQ(dlg->bCancel->GetModalResult(), mrCancel);
    for (TButton* b : {dlg->bOK, dlg->bCancel}) EXPECT_EQ(b->Anchors, (TAnchors{akRight, akBottom})) << b->Name.str();
    // The label keeps its place; its size follows the font it is drawn in.
    EXPECT_EQ(dlg->Label1->Parent, dlg.get());
    EXPECT_EQ(dlg->Label1->Left, 12);
    EXPECT_EQ(dlg->Label1->Top, 16);
    EXPECT_EQ(dlg->Label1->GetCaption(), label);
    TPanel* panel = Traits::Panel(dlg.get());
    EXPECT_EQ(panel->GetBevelInner(), bvRaised);
    EXPECT_EQ(panel->GetBevelOuter(), bvLowered);
    EXPECT_EQ(panel->GetCaption(), "");
    ASSERT_EQ(panel->ControlCount(), Traits::kCount);
    for (int n = 1; n <= Traits::kCount; ++n) {
      EXPECT_TRUE(static_cast<bool>(Button(n)->OnClick)) << n;
      EXPECT_FALSE(Button(n)->GetChecked()) << n;
      EXPECT_TRUE(Button(n)->Enabled) << n;
    }
  }
};
