// Standard controls: a form read from a description shows every control offscreen; check
// box, radio button and combo box events for program and user changes (assistive technology's
// toggles and presses among them); buttons with modal results, Enter and Escape; labels
// sizing to their caption and focusing by accelerator.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "ActnList.hpp"
#include "ControlsQt.h"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "Menus.hpp"
#include "StdCtrls.hpp"
#include "TypInfo.hpp"
#include "scripted.h"

namespace {

namespace sc = win32::scripted;

// Shared log that Clicked, Changed and the OnSelect lambda append to; Fixture::SetUp clears it and
// each case clears it again before acting, so a comparison sees only the entries from that one
// action.
std::vector<std::string> gLog;

// A form holding one of each standard control, as the program's dialogs use them.
class TAllForm : public TForm {
  CLASS_INFO(TAllForm, TForm)

 public:
  // The fields below start null and are filled from the description text read here, which is why
  // every test can use f.bOK, f.cbFreq and the others right after constructing the form.
  TAllForm(TComponent* AOwner, const char* text) : TForm(AOwner) { InitInheritedComponent(text); }
  TLabel* lCaption = nullptr;
  TButton* bOK = nullptr;
  TButton* bCancel = nullptr;
  TCheckBox* cbSkipped = nullptr;
  TPanel* pZones = nullptr;
  TRadioButton* rbZone1 = nullptr;
  TRadioButton* rbZone2 = nullptr;
  TRadioButton* rbZone3 = nullptr;
  TGroupBox* gbGroup = nullptr;
  TComboBox* cbFreq = nullptr;
  TEdit* fDescription = nullptr;
  // OnClick target for the check box and the three radio buttons in kAllForm; it logs "click "
  // plus the sender's Name, e.g. "click rbZone2", which is what the cases compare against.
  void Clicked(TObject* Sender) { gLog.push_back("click " + static_cast<TComponent*>(Sender)->Name.str()); }
  // OnChange target of cbFreq; each call logs "change cbFreq", so a case that expects no event
  // expects an empty log.
  void Changed(TObject* Sender) { gLog.push_back("change " + static_cast<TComponent*>(Sender)->Name.str()); }
};
// The field and method names here are the ones the descriptions refer to (object names and
// "OnClick = Clicked"); kRadioGroupForm's rbA, rbB, rbC, eFirst and eSecond have no field, so that
// test reaches them through FindComponent.
PUBLISHED(TAllForm) {
  published.Field("lCaption", &TAllForm::lCaption)
      .Field("bOK", &TAllForm::bOK)
      .Field("bCancel", &TAllForm::bCancel)
      .Field("cbSkipped", &TAllForm::cbSkipped)
      .Field("pZones", &TAllForm::pZones)
      .Field("rbZone1", &TAllForm::rbZone1)
      .Field("rbZone2", &TAllForm::rbZone2)
      .Field("rbZone3", &TAllForm::rbZone3)
      .Field("gbGroup", &TAllForm::gbGroup)
      .Field("cbFreq", &TAllForm::cbFreq)
      .Field("fDescription", &TAllForm::fDescription)
      .Method("Clicked", &TAllForm::Clicked)
      .Method("Changed", &TAllForm::Changed);
}

// Numbers the tests rely on: cbSkipped's Alignment taLeftJustify is seen as a right-to-left check
// box, cbFreq's ItemIndex 2 selects "5 Seconds", bOK is Default with ModalResult 1 (mrOk), and
// bCancel is Cancel with ModalResult 2 (mrCancel).
const char* kAllForm = R"(object AllForm: TAllForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Standard controls'
  ClientWidth = 420
  ClientHeight = 200
  Color = clBtnFace
  object lCaption: TLabel
    Left = 12
    Top = 16
    Caption = '&Description:'
    FocusControl = fDescription
  end
  object fDescription: TEdit
    Left = 120
    Top = 12
    Width = 221
    Height = 21
    TabOrder = 0
  end
  object cbSkipped: TCheckBox
    Left = 62
    Top = 44
    Width = 97
    Height = 17
    Alignment = taLeftJustify
    Caption = 'Skipped:'
    TabOrder = 1
    OnClick = Clicked
  end
  object pZones: TPanel
    Left = 12
    Top = 70
    Width = 287
    Height = 35
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 2
    TabStop = True
    object rbZone1: TRadioButton
      Left = 8
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 1'
      TabOrder = 0
      TabStop = True
      OnClick = Clicked
    end
    object rbZone2: TRadioButton
      Left = 100
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 2'
      TabOrder = 1
      TabStop = True
      OnClick = Clicked
    end
    object rbZone3: TRadioButton
      Left = 190
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 3'
      TabOrder = 2
      TabStop = True
      OnClick = Clicked
    end
  end
  object gbGroup: TGroupBox
    Left = 310
    Top = 44
    Width = 100
    Height = 61
    Caption = 'Group'
    TabOrder = 3
  end
  object cbFreq: TComboBox
    Left = 12
    Top = 116
    Width = 113
    Style = csOwnerDrawFixed
    ItemHeight = 16
    ItemIndex = 2
    Items.Strings = (
      '1 Second'
      '2 Seconds'
      '5 Seconds')
    TabOrder = 4
    OnChange = Changed
  end
  object bOK: TButton
    Left = 222
    Top = 160
    Width = 90
    Height = 24
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 5
  end
  object bCancel: TButton
    Left = 322
    Top = 160
    Width = 90
    Height = 24
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 6
  end
end
)";

// Fails a test in TearDown if the scripted layer reported anything unexpected while it ran, in
// addition to the test's own expectations.
struct Fixture : ::testing::Test {
  std::vector<std::string> failures;
  void SetUp() override {
    gLog.clear();
    // The handler captures this, so it is only valid while this fixture lives; TearDown removes it
    // before the fixture goes away.
    sc::SetUnexpectedHandler([this](const std::string& m) { failures.push_back(m); });
  }
  void TearDown() override {
    // Cleared before the check so that a message arriving after this test cannot reach a handler
    // that captured a destroyed fixture.
    sc::SetUnexpectedHandler(nullptr);
    EXPECT_TRUE(failures.empty());
  }
};

template <class W>
W* WidgetNamed(TForm& f, const char* name) {
  // Searches the form's native widget tree by object name; it returns null when no widget has that
  // name or the widget is not a W, so a wrong name shows up as a null dereference unless the
  // caller asserts first.
  return vclqt::Widget(f.NativeWidget())->findChild<W*>(name);
}

TEST_F(Fixture, FormDescriptionShowsEveryControlOffscreen) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  struct Case {
    const char* name;
    const char* qtClass;  // null: painted by the control itself
  };
  // rbZone2 stands for all three radio buttons; lCaption, pZones and gbGroup only need a visible
  // widget of that name.
  const Case cases[] = {{"lCaption", nullptr},       {"fDescription", "QLineEdit"}, {"cbSkipped", "QCheckBox"},
                        {"pZones", nullptr},         {"rbZone2", "QRadioButton"},   {"gbGroup", nullptr},
                        {"cbFreq", "QComboBox"},     {"bOK", "QPushButton"},        {"bCancel", "QPushButton"}};
  for (const Case& c : cases) {
    QWidget* w = WidgetNamed<QWidget>(f, c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_TRUE(w->isVisible()) << c.name;
    // Only controls backed by a native class are checked for it; a null qtClass skips the check.
    if (c.qtClass) {
      EXPECT_TRUE(w->inherits(c.qtClass)) << c.name;
    }
  }
  // Properties from the description reach the widgets.
  EXPECT_EQ(WidgetNamed<QPushButton>(f, "bOK")->text().toStdString(), "OK");
  EXPECT_TRUE(WidgetNamed<QPushButton>(f, "bOK")->isDefault());
  // A check box with its caption on the left (taLeftJustify) is laid out right to left.
  EXPECT_EQ(WidgetNamed<QCheckBox>(f, "cbSkipped")->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(WidgetNamed<QComboBox>(f, "cbFreq")->count(), 3);
  EXPECT_EQ(WidgetNamed<QComboBox>(f, "cbFreq")->currentIndex(), 2);
  EXPECT_EQ(f.cbFreq->GetText(), "5 Seconds");
  EXPECT_EQ(f.lCaption->GetFocusControl(), f.fDescription);
  // Radio buttons inside the panel, in tab order; loading clicked nothing.
  EXPECT_EQ(f.rbZone3->Parent, f.pZones);
  EXPECT_EQ(f.rbZone3->GetTabOrder(), 2);
  // Loading the description set Checked and ItemIndex values without running any OnClick or
  // OnChange handler.
  EXPECT_TRUE(gLog.empty());
  f.Hide();
}

TEST_F(Fixture, CheckBoxClicksOnEveryChangeOfState) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  TCheckBox* cb = f.cbSkipped;
  struct Case {
    const char* what;
    std::function<void()> act;
    bool checked;
    int clicks;
  };
  // The cases run in order on one check box, each starting from the state the previous one left:
  // checked by program (1 click), set checked again (0), user click unchecks (1), SetState checks
  // (1), Toggle unchecks (1), then a silent check (0).
  const Case cases[] = {
      {"program checks", [&] { cb->SetChecked(true); }, true, 1},
      {"program sets the same", [&] { cb->SetChecked(true); }, true, 0},
      {"user clicks the box", [&] { WidgetNamed<QCheckBox>(f, "cbSkipped")->click(); }, false, 1},
      {"program state", [&] { cb->SetState(cbChecked); }, true, 1},
      {"toggle", [&] { cb->Toggle(); }, false, 1},
      {"no clicks while disabled for the action",
       [&] {
         // ClicksDisabled suppresses OnClick only for the SetChecked in between; it is put back so
         // the control is left as it was.
         cb->ClicksDisabled = true;
         cb->SetChecked(true);
         cb->ClicksDisabled = false;
       },
       true, 0},
  };
  for (const Case& c : cases) {
    gLog.clear();
    c.act();
    EXPECT_EQ(cb->GetChecked(), c.checked) << c.what;
    // The native widget must show the same state as the control after each case.
    EXPECT_EQ(WidgetNamed<QCheckBox>(f, "cbSkipped")->isChecked(), c.checked) << c.what;
    EXPECT_EQ(static_cast<int>(gLog.size()), c.clicks) << c.what;
  }
  f.Hide();
}

// Assistive technology toggles or presses a button through its widget (AT-SPI's Action),
// which changes the widget's state without the click signal. The control takes it as a click:
// its state follows once, OnClick (or its action) runs once, and the widget shows the model.
TEST_F(Fixture, AssistiveTechnologyActionsAreClicks) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  using Action = QAccessibleActionInterface;
  struct Case {
    const char* what;
    const char* name;
    QString action;
    bool skipped;             // cbSkipped checked after it
    // A pointer to member lets a case name a radio button before the form exists; f.*c.chosen
    // reads it from the live form, and null means no radio button is checked.
    TRadioButton* TAllForm::*chosen;  // the one radio button checked after it
    std::vector<std::string> log;
  };
  // Chained like the check box cases: the second case toggles back to unchecked, and toggling
  // rbZone2 when it is already chosen keeps it checked and logs nothing.
  const Case cases[] = {
      {"toggle the check box", "cbSkipped", Action::toggleAction(), true, nullptr, {"click cbSkipped"}},
      {"toggle it back", "cbSkipped", Action::toggleAction(), false, nullptr, {"click cbSkipped"}},
      {"press the check box", "cbSkipped", Action::pressAction(), true, nullptr, {"click cbSkipped"}},
      {"toggle a radio button chooses it", "rbZone2", Action::toggleAction(), true, &TAllForm::rbZone2,
       {"click rbZone2"}},
      {"toggle the chosen one keeps it", "rbZone2", Action::toggleAction(), true, &TAllForm::rbZone2, {}},
      {"toggle another", "rbZone3", Action::toggleAction(), true, &TAllForm::rbZone3, {"click rbZone3"}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    // The accessible interface is taken from the native widget, the same path assistive technology
    // uses.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WidgetNamed<QWidget>(f, c.name));
    ASSERT_NE(a, nullptr) << c.what;
    ASSERT_NE(a->actionInterface(), nullptr) << c.what;
    a->actionInterface()->doAction(c.action);
    // A press clicks the widget after showing it down for a moment.
    if (c.action == Action::pressAction()) {
      // The press action completes later, so the test waits up to 2000 ms for the click to be
      // logged; toggle actions are checked at once.
      EXPECT_TRUE(QTest::qWaitFor([] { return !gLog.empty(); }, 2000)) << c.what;
    }
    EXPECT_EQ(gLog, c.log) << c.what;
    EXPECT_EQ(f.cbSkipped->GetChecked(), c.skipped) << c.what;
    EXPECT_EQ(WidgetNamed<QCheckBox>(f, "cbSkipped")->isChecked(), c.skipped) << c.what;
    for (TRadioButton* r : {f.rbZone1, f.rbZone2, f.rbZone3}) {
      // Exactly one radio button is expected checked, or none when chosen is null; e.g. the
      // rbZone3 case expects only rbZone3 checked.
      const bool chosen = c.chosen && r == f.*c.chosen;
      EXPECT_EQ(r->GetChecked(), chosen) << c.what << " " << r->Name.str();
      EXPECT_EQ(WidgetNamed<QRadioButton>(f, r->Name.c_str())->isChecked(), chosen) << c.what << " " << r->Name.str();
    }
  }
  f.Hide();
}

TEST_F(Fixture, RadioButtonsChooseOnFocusAndArrowsStayInTheirPanel) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  // Tab from the panel reaches the first button, which chooses itself: a click.
  f.pZones->SetFocus();
  // Tab from the focused panel; ProcessMessages lets the focus change and the click settle before
  // the checks.
  f.Perform(WM_KEYDOWN, VK_TAB, 1);
  Application->ProcessMessages();
  EXPECT_TRUE(f.rbZone1->Focused());
  EXPECT_TRUE(f.rbZone1->GetChecked());
  EXPECT_EQ(gLog, std::vector<std::string>{"click rbZone1"});

  struct Case {
    WORD key;
    TRadioButton* expect;
  };
  // With rbZone2 disabled, arrows skip it and wrap inside the panel: from rbZone1 Right reaches
  // rbZone3, Down wraps to rbZone1, Left wraps to rbZone3, Up reaches rbZone1.
  f.rbZone2->SetEnabled(false);
  const Case moves[] = {{VK_RIGHT, f.rbZone3}, {VK_DOWN, f.rbZone1}, {VK_LEFT, f.rbZone3}, {VK_UP, f.rbZone1}};
  for (const Case& m : moves) {
    gLog.clear();
    // Each key goes to the control the previous move left focused.
    TWinControl* from = static_cast<TWinControl*>(f.ActiveControl);
    from->Perform(WM_KEYDOWN, m.key, 1);
    EXPECT_TRUE(m.expect->Focused()) << m.key;
    // The focused button is the only one checked, and choosing it was a click.
    for (TRadioButton* r : {f.rbZone1, f.rbZone2, f.rbZone3}) EXPECT_EQ(r->GetChecked(), r == m.expect) << m.key;
    EXPECT_EQ(gLog, std::vector<std::string>{"click " + m.expect->Name.str()}) << m.key;
  }
  // Checking by program unchecks the siblings; the native buttons follow.
  f.rbZone2->SetChecked(true);
  EXPECT_FALSE(f.rbZone1->GetChecked());
  EXPECT_TRUE(WidgetNamed<QRadioButton>(f, "rbZone2")->isChecked());
  EXPECT_FALSE(WidgetNamed<QRadioButton>(f, "rbZone1")->isChecked());
  f.Hide();
}

// Three radio buttons between two edits, the second one checked; none is a tab stop by its
// description.
const char* kRadioGroupForm = R"(object AllForm: TAllForm
  ClientWidth = 300
  ClientHeight = 140
  object eFirst: TEdit
    Left = 8
    Top = 8
    TabOrder = 0
  end
  object rbA: TRadioButton
    Left = 8
    Top = 36
    Caption = 'A'
    TabOrder = 1
    OnClick = Clicked
  end
  object rbB: TRadioButton
    Left = 8
    Top = 60
    Caption = 'B'
    Checked = True
    TabOrder = 2
    OnClick = Clicked
  end
  object rbC: TRadioButton
    Left = 8
    Top = 84
    Caption = 'C'
    TabOrder = 3
    OnClick = Clicked
  end
  object eSecond: TEdit
    Left = 8
    Top = 108
    TabOrder = 4
  end
end
)";

// Only the checked radio button of a group is a tab stop: Tab and Shift+Tab enter the group
// at it without changing the choice and leave the group with the next key; choosing another
// button (by an arrow key or the program) moves the tab stop; with none checked Tab passes the
// group by.
TEST_F(Fixture, TabEntersARadioGroupAtItsCheckedButtonOnly) {
  TAllForm f(nullptr, kRadioGroupForm);
  f.Show();
  // Lets the shown form finish its pending events before the first SetFocus and key.
  QApplication::processEvents();
  // Controls of this description have no published field, so they are found by component name; the
  // cast assumes the name exists.
  auto control = [&f](const std::string& name) { return static_cast<TWinControl*>(f.FindComponent(name.c_str())); };
  auto radio = [&](const char* name) { return static_cast<TRadioButton*>(control(name)); };
  struct Step {
    const char* what;
    const char* from;            // the control focused first (null: where the focus is)
    std::function<void()> act;   // what the program does first (may be empty)
    Qt::Key key;                 // typed at the focused control (Backtab: Shift+Tab)
    const char* focus;           // focused after the key
    const char* checked;         // the checked button ("": none)
    std::string tabStops;        // the buttons that are tab stops
    std::vector<std::string> log;
  };
  // Steps are chained: a null from keeps the focus where the last step left it. For example, step
  // 7 checks rbC by program (one click logged), so Tab from eFirst stops at rbC; step 8 unchecks
  // it, no button is a tab stop, and Tab goes straight to eSecond.
  const Step steps[] = {
      {"Tab enters the group at its checked button", "eFirst", {}, Qt::Key_Tab, "rbB", "rbB", "rbB", {}},
      {"the next Tab leaves the group", nullptr, {}, Qt::Key_Tab, "eSecond", "rbB", "rbB", {}},
      {"Shift+Tab enters at the checked button", nullptr, {}, Qt::Key_Backtab, "rbB", "rbB", "rbB", {}},
      {"the next Shift+Tab leaves it", nullptr, {}, Qt::Key_Backtab, "eFirst", "rbB", "rbB", {}},
      {"an arrow chooses the next button, now the tab stop", "rbB", {}, Qt::Key_Up, "rbA", "rbA", "rbA",
       {"click rbA"}},
      {"Tab enters there", "eFirst", {}, Qt::Key_Tab, "rbA", "rbA", "rbA", {}},
      {"checking another makes it the tab stop", "eFirst", [&] { radio("rbC")->SetChecked(true); }, Qt::Key_Tab,
       "rbC", "rbC", "rbC", {"click rbC"}},
      {"with none checked Tab passes the group by", "eFirst", [&] { radio("rbC")->SetChecked(false); }, Qt::Key_Tab,
       "eSecond", "", "", {}},
      {"and so does Shift+Tab", nullptr, {}, Qt::Key_Backtab, "eFirst", "", "", {}},
  };
  for (const Step& s : steps) {
    if (s.from) control(s.from)->SetFocus();
    gLog.clear();
    if (s.act) s.act();
    ASSERT_NE(f.FocusedControl(), nullptr) << s.what;
    // Backtab is sent with Shift held, as Shift+Tab arrives from the keyboard.
    QTest::keyClick(vclqt::WidgetOf(f.FocusedControl()), s.key,
                    s.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_NE(f.FocusedControl(), nullptr) << s.what;
    EXPECT_EQ(f.FocusedControl()->Name.str(), s.focus) << s.what;
    // Names are concatenated in A, B, C order, so "rbB" means only rbB; an empty string means
    // none.
    std::string checked, tabStops;
    for (const char* name : {"rbA", "rbB", "rbC"}) {
      if (radio(name)->GetChecked()) checked += name;
      if (radio(name)->TabStop) tabStops += name;
      EXPECT_EQ(WidgetNamed<QRadioButton>(f, name)->isChecked(), radio(name)->GetChecked()) << s.what << " " << name;
    }
    EXPECT_EQ(checked, s.checked) << s.what;
    EXPECT_EQ(tabStops, s.tabStops) << s.what;
    EXPECT_EQ(gLog, s.log) << s.what;
  }
  f.Hide();
}

TEST_F(Fixture, ComboBoxSelectionAndItsEvents) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  TComboBox* cb = f.cbFreq;
  struct Case {
    const char* what;
    std::function<void()> act;
    int index;
    const char* text;
    std::vector<std::string> log;
  };
  // The cases run in order on one combo box: program changes of ItemIndex or Text raise no event,
  // an unknown text or an index of 9 selects nothing (-1), the user's pick and the Up key from
  // index 2 to 1 raise OnChange, and Up at index 0 stays without an event.
  const Case cases[] = {
      {"program ItemIndex: no event", [&] { cb->SetItemIndex(0); }, 0, "1 Second", {}},
      {"program Text selects", [&] { cb->SetText("2 Seconds"); }, 1, "2 Seconds", {}},
      {"unknown Text selects none", [&] { cb->SetText("7 Seconds"); }, -1, "", {}},
      {"user picks from the list", [&] { WidgetNamed<QComboBox>(f, "cbFreq")->activated(2); }, 2, "5 Seconds",
       {"change cbFreq"}},
      {"Up key", [&] { cb->Perform(WM_KEYDOWN, VK_UP, 1); }, 1, "2 Seconds", {"change cbFreq"}},
      {"Up at the top stays", [&] { cb->SetItemIndex(0); cb->Perform(WM_KEYDOWN, VK_UP, 1); }, 0, "1 Second", {}},
      {"out of range ItemIndex", [&] { cb->SetItemIndex(9); }, -1, "", {}},
      {"removing the selected item", [&] { cb->SetItemIndex(2); cb->Items->Delete(2); }, -1, "", {}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    c.act();
    EXPECT_EQ(cb->GetItemIndex(), c.index) << c.what;
    EXPECT_EQ(cb->GetText(), c.text) << c.what;
    EXPECT_EQ(WidgetNamed<QComboBox>(f, "cbFreq")->currentIndex(), c.index) << c.what;
    EXPECT_EQ(gLog, c.log) << c.what;
  }
  // With OnSelect the user's choice runs it instead of OnChange.
  cb->OnSelect = [](TObject*) { gLog.push_back("select"); };
  gLog.clear();
  cb->UserSelect(0);
  EXPECT_EQ(gLog, std::vector<std::string>{"select"});
  f.Hide();
}

TEST_F(Fixture, ButtonsCloseTheModalFormWithTheirResult) {
  struct Case {
    const char* what;
    std::function<void(TAllForm&)> act;
    TModalResult expect;
  };
  const Case cases[] = {
      {"OK clicked", [](TAllForm& f) { WidgetNamed<QPushButton>(f, "bOK")->click(); }, mrOk},
      {"Cancel clicked", [](TAllForm& f) { f.bCancel->Click(); }, mrCancel},
      {"Enter in the edit presses the default",
       [](TAllForm& f) { f.fDescription->SetFocus(); f.fDescription->Perform(WM_KEYDOWN, VK_RETURN, 1); }, mrOk},
      {"Escape presses the cancel button", [](TAllForm& f) { f.cbSkipped->Perform(WM_KEYDOWN, VK_ESCAPE, 1); },
       mrCancel},
      {"Enter on the focused Cancel presses Cancel",
       [](TAllForm& f) { f.bCancel->SetFocus(); f.bCancel->Perform(WM_KEYDOWN, VK_RETURN, 1); }, mrCancel},
      {"a disabled default button ignores Enter",
       [](TAllForm& f) {
         f.bOK->SetEnabled(false);
         f.fDescription->SetFocus();
         f.fDescription->Perform(WM_KEYDOWN, VK_RETURN, 1);
         // If Enter did nothing, the action sets mrAbort itself, so mrAbort comes back only when
         // the disabled default button ignored the key; a press would have given mrOk.
         if (f.ModalResult == mrNone) f.SetModalResult(mrAbort);
       },
       mrAbort},
  };
  for (const Case& c : cases) {
    // A fresh form per case keeps state such as the disabled bOK from leaking into the next case.
    TAllForm f(nullptr, kAllForm);
    sc::Session s;
    // The queued script step runs the case's action on the form inside ShowModal's loop; ShowModal
    // then returns the modal result that action left.
    sc::Push(sc::Form([&](void*) { c.act(f); }));
    EXPECT_EQ(f.ShowModal(), c.expect) << c.what;
  }
}

TEST_F(Fixture, LabelSizesToItsCaptionAndFocusesByAccelerator) {
  TAllForm f(nullptr, kAllForm);
  f.Show();
  TLabel* l = f.lCaption;
  int oneLine = l->Height;
  EXPECT_GT(l->Width, 0);
  EXPECT_GT(oneLine, 0);
  // Longer caption: wider, same height; a right-aligned label keeps its right edge.
  int w = l->Width;
  // The label resizes itself to the caption: wider text, same single-line height.
  l->SetCaption("&Description of the product:");
  EXPECT_GT(l->Width, w);
  EXPECT_EQ(l->Height, oneLine);
  // With right alignment a shorter caption shrinks the label toward its right edge, so Left +
  // Width stays the same.
  l->SetAlignment(taRightJustify);
  int right = l->Left + l->Width;
  l->SetCaption("&Desc:");
  EXPECT_EQ(l->Left + l->Width, right);
  // The & is not drawn: "&&" takes the width of one ampersand more than nothing.
  l->SetAlignment(taLeftJustify);
  // "&D" draws only "D"; turning ShowAccelChar off draws the ampersand too, so the label gets
  // wider.
  l->SetCaption("&D");
  int withPrefix = l->Width;
  l->SetShowAccelChar(false);
  EXPECT_GT(l->Width, withPrefix);
  l->SetShowAccelChar(true);
  // The accelerator focuses the edit.
  EXPECT_EQ(l->AccelChar(), 'D');
  EXPECT_FALSE(l->DoAccel('x'));
  // Matching ignores case: 'd' triggers the accelerator 'D' and focuses FocusControl,
  // fDescription.
  EXPECT_TRUE(l->DoAccel('d'));
  EXPECT_TRUE(f.fDescription->Focused());
  // Alt+D typed anywhere in the form does the same.
  f.cbSkipped->SetFocus();
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier, "d");
  // The Alt+D key press goes to the check box's widget, yet the form still finds the label's
  // accelerator and focuses fDescription.
  QApplication::sendEvent(vclqt::Widget(f.cbSkipped->NativeWidget()), &alt);
  EXPECT_TRUE(f.fDescription->Focused());
  f.Hide();
}

}  // namespace

namespace {

TEST_F(Fixture, OwnerDrawnComboItemsDrawByDefaultOrThroughTheHandler) {
  // A combo box without a parent form, drawn straight onto a bitmap's canvas.
  TComboBox cb(nullptr);
  cb.SetStyle(csOwnerDrawFixed);
  cb.Items->Add("5 Seconds");
  TBitmap bmp;
  bmp.SetSize(60, 16);
  const TRect r(0, 0, 60, 16);
  struct Case {
    const char* what;
    bool handler;
    TOwnerDrawState state;
    COLORREF corner;  // pixel (0, 0) after drawing
  };
  const Case cases[] = {
      {"default, selected", false, TOwnerDrawState{odSelected}, ColorToRGB(clHighlight)},
      {"default, not selected", false, TOwnerDrawState{}, ColorToRGB(clWindow)},
      {"handler", true, TOwnerDrawState{odSelected}, ColorToRGB(clLime)},
  };
  for (const Case& c : cases) {
    // The handler is cleared each case so the default-drawing cases never run the lime handler
    // from an earlier case.
    cb.OnDrawItem = nullptr;
    if (c.handler)
      cb.OnDrawItem = [&](TWinControl* control, int index, TRect rect, TOwnerDrawState) {
        EXPECT_EQ(control, &cb);
        EXPECT_EQ(index, 0);
        cb.GetCanvas()->Brush->Color = clLime;
        cb.GetCanvas()->FillRect(rect);
      };
    // The combo box draws on the bitmap's handle for one call; setting Handle back to null
    // afterward leaves the bitmap as the only holder of that handle.
    cb.GetCanvas()->Handle = bmp.Canvas->Handle;
    cb.DrawItem(0, r, c.state);
    cb.GetCanvas()->Handle = nullptr;
    // The corner pixel shows the fill: clHighlight when the default drawing draws a selected item,
    // clWindow when it is not selected, clLime from the handler.
    EXPECT_EQ(static_cast<COLORREF>(bmp.Canvas->GetPixel(0, 0)), c.corner) << c.what;
    // The default drawing writes the text: some pixel differs from the background.
    bool ink = false;
    // Searches columns 2 to 57 for any pixel unlike the corner; the default drawing writes "5
    // Seconds" and leaves such a pixel, while the handler fills the whole rectangle with lime and
    // leaves none.
    for (int x = 2; x < 58 && !ink; ++x)
      for (int y = 0; y < 16 && !ink; ++y) ink = bmp.Canvas->GetPixel(x, y) != bmp.Canvas->GetPixel(0, 0);
    EXPECT_EQ(ink, !c.handler) << c.what;
  }
}

}  // namespace
