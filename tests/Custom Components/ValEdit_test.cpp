// Numeric value edit: rounding and bounds, the text format in both decimal separators,
// editing while focused and the rewrite on leaving, the bound and decimals setters before
// and after loading, the keys it takes, edits by assistive technology, and loading from a
// form description.
#include "ValEdit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "SysUtils.hpp"
#include "TypInfo.hpp"

namespace {

class ProbeEdit : public TValEdit {
 public:
  using TValEdit::TValEdit;
  using TValEdit::DoEnter;
  using TValEdit::DoExit;
  int changes = 0;
  std::vector<char> keys;
  void Watch() {
    OnChange = [this](TObject*) { ++changes; };
    OnKeyPress = [this](TObject*, char& k) { keys.push_back(k); };
  }
  void Type(const std::string& s) {
    for (char c : s) TypeChar(c);
  }
  void Erase(int n) {
    for (int i = 0; i < n; ++i) TypeChar(8);
  }
};

// Every test runs with "." as the decimal separator unless it sets another.
class ValEditTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLocaleFormats("C"); }
  void TearDown() override { SetLocaleFormats("C"); }
};

TEST_F(ValEditTest, SetValueBoundsRoundsAndFormats) {
  struct Case {
    int dec;
    double min, max, x;
    double value;
    const char* text;
  } cases[] = {
      {2, 0, 100, 20.95, 20.95, "20.95"},
      {2, 0, 100, 150, 100, "100.00"},
      {2, 0, 100, -3, 0, "0.00"},
      {1, 0, 100, 12.25, 12.3, "12.3"},
      {2, 0, 100, 20.5, 20.5, "20.50"},
      {1, 0, 100, 0, 0, "0.0"},
      {0, 0, 0, 7, 7, "7"},
      // Halves go toward plus infinity.
      {0, 0, 0, 2.5, 3, "3"},
      {0, 0, 0, -2.5, -2, "-2"},
      {1, 0, 0, 0.25, 0.3, "0.3"},
      {1, 0, 0, -0.25, -0.2, "-0.2"},
      // Equal bounds: not bounded at all, only rounded.
      {2, 0, 0, -123456.789, -123456.79, "-123456.79"},
      {0, 5, 5, 1e6, 1e6, "1000000"},
      // Reversed bounds: below MinValue gives MinValue, everything else MaxValue.
      {0, 10, 5, 7, 10, "10"},
      {0, 10, 5, 12, 5, "5"},
      {0, 10, 5, 3, 10, "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    TValEdit e(nullptr);
    e.SetDecPlc(c.dec);
    e.SetMinMax(c.min, c.max);
    // A number other than the expected one first, so the text is written either way.
    e.SetValue(c.value + 1000);
    e.SetValue(c.x);
    EXPECT_EQ(e.Value, c.value);
    EXPECT_EQ(e.Text, c.text);
    EXPECT_EQ(e.ValAsText(), c.text);
    EXPECT_EQ(e.CheckValue(c.x), c.value);
  }
}

TEST_F(ValEditTest, CreatedByCodeStaysEmptyUntilTheNumberChanges) {
  ProbeEdit e(nullptr);
  e.Watch();
  EXPECT_EQ(e.Text, "");
  EXPECT_EQ(e.Value, 0);
  e.SetDecPlc(2);
  e.SetMinMax(10, 20);
  // Not loaded: only stored, Value is not checked against the new bounds.
  EXPECT_EQ(e.MinValue, 10);
  EXPECT_EQ(e.MaxValue, 20);
  EXPECT_EQ(e.Value, 0);
  EXPECT_EQ(e.Text, "");
  EXPECT_EQ(e.changes, 0);
  e.SetValue(15);
  EXPECT_EQ(e.Text, "15.00");
  EXPECT_EQ(e.changes, 1);
  // The current number, or one that rounds to it: nothing happens, nothing fires.
  e.SetValue(15);
  e.SetValue(15.001);
  EXPECT_EQ(e.changes, 1);
  e.SetValInt(-4);
  EXPECT_EQ(e.Value, 10);
  EXPECT_EQ(e.changes, 2);
}

// A box made by code with one decimal and MaxValue 10.5 keeps that bound when its decimals
// drop to 0 (it is not loaded). The number handed in is compared unrounded: 10.5 itself is
// in range and rounds to 11; 10.6 is above and gives the bound as stored.
TEST_F(ValEditTest, BoundsAreComparedUnroundedAndReturnedAsStored) {
  const struct {
    double x, value;
    const char* text;
  } cases[] = {{10.6, 10.5, "11"}, {10.5, 11, "11"}, {10.4, 10, "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    TValEdit e(nullptr);
    e.SetDecPlc(1);
    e.SetMinMax(0, 10.5);
    e.SetDecPlc(0);  // not loaded: the bound keeps its decimal
    ASSERT_EQ(e.MaxValue, 10.5);
    e.SetValue(c.x);
    EXPECT_EQ(e.Value, c.value);
    EXPECT_EQ(e.Text, c.text);
  }
}

// Not a number is no number: the box keeps the one it has, its text and its events.
TEST_F(ValEditTest, ANaNLeavesTheNumberAndTheTextAsTheyWere) {
  const struct {
    double min, max;
  } cases[] = {{0, 100}, {0, 0}, {10, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max));
    ProbeEdit e(nullptr);
    e.SetDecPlc(2);
    e.SetMinMax(c.min, c.max);
    e.SetValue(7);
    const double before = e.Value;
    const AnsiString text = e.Text;
    e.Watch();
    e.SetValue(std::nan(""));
    EXPECT_EQ(e.Value, before);
    EXPECT_EQ(e.Text, text);
    EXPECT_EQ(e.changes, 0);
  }
}

TEST_F(ValEditTest, ReversedBoundsSettleOnOneNumberAndText) {
  // MinValue above MaxValue: the written text must not be read back into the other bound.
  ProbeEdit e(nullptr);
  e.SetMinMax(10, 5);
  e.Watch();
  e.SetValue(7);
  EXPECT_EQ(e.Value, 10);
  EXPECT_EQ(e.Text, "10");
  e.SetValue(12);
  EXPECT_EQ(e.Value, 5);
  EXPECT_EQ(e.Text, "5");
  EXPECT_EQ(e.changes, 2);
  e.SetText("8");  // typed or set text is read as usual
  EXPECT_EQ(e.Value, 10);
  EXPECT_EQ(e.Text, "10");
}

TEST_F(ValEditTest, ProgramSetTextWhileNotFocused) {
  ProbeEdit e(nullptr);
  e.SetDecPlc(2);
  e.SetValue(20.95);
  e.Watch();
  // A different number is taken and written in the format at once.
  e.SetText("7");
  EXPECT_EQ(e.Value, 7);
  EXPECT_EQ(e.Text, "7.00");
  // An equal number leaves the text as it was set.
  e.SetText("7.0");
  EXPECT_EQ(e.Text, "7.0");
  EXPECT_EQ(e.Value, 7);
  // Not a number: Value kept, OnChange still fired.
  int before = e.changes;
  e.SetText("abc");
  EXPECT_EQ(e.Value, 7);
  EXPECT_EQ(e.Text, "abc");
  EXPECT_EQ(e.changes, before + 1);
}

TEST_F(ValEditTest, BoundSettersMoveTheNumberAndRewriteTheText) {
  ProbeEdit e(nullptr);
  e.SetDecPlc(1);
  e.SetMinMax(0, 100);
  e.SetValue(50);
  e.SetMaxVal(40.04);  // rounded with the decimals
  EXPECT_EQ(e.MaxValue, 40.0);
  EXPECT_EQ(e.Value, 40.0);
  EXPECT_EQ(e.Text, "40.0");
  e.SetMaxVal(100);
  EXPECT_EQ(e.Value, 40.0);
  e.SetMinVal(45.25);
  EXPECT_EQ(e.MinValue, 45.3);
  EXPECT_EQ(e.Value, 45.3);
  EXPECT_EQ(e.Text, "45.3");
  // A maximum below the minimum: the bound is passed through the check with both bounds,
  // and being below the minimum it gives the minimum, so Value stays.
  e.SetMaxVal(40);
  EXPECT_EQ(e.MaxValue, 40);
  EXPECT_EQ(e.Value, 45.3);
  EXPECT_EQ(e.Text, "45.3");

  // Each setter checks against its own bound only.
  ProbeEdit f(nullptr);
  f.SetMinMax(0, 100);
  f.SetValue(80);
  f.SetMinVal(10);
  EXPECT_EQ(f.Value, 80);
  f.SetMaxVal(50);
  EXPECT_EQ(f.Value, 50);
  EXPECT_EQ(f.Text, "50");
}

TEST_F(ValEditTest, EditingWhileFocusedThenReformattingOnExit) {
  ProbeEdit e(nullptr);
  e.SetDecPlc(2);
  e.SetMinMax(0, 100);
  e.SetValue(20.95);
  e.Watch();
  std::vector<std::string> log;
  e.OnEnter = [&](TObject*) { log.push_back("enter"); };
  e.OnExit = [&](TObject*) { log.push_back("exit:" + e.Text.str()); };
  e.DoEnter();
  // Entering selects the whole text, so typing replaces it.
  e.Type("150");
  EXPECT_EQ(e.Text, "150");
  EXPECT_EQ(e.Value, 100);
  // While focused SetValue keeps the user's text.
  e.SetValue(30);
  EXPECT_EQ(e.Value, 30);
  EXPECT_EQ(e.Text, "150");
  // A cleared text or a lone minus does not convert: Value kept, OnChange fired each time.
  int before = e.changes;
  e.SelectAll();
  e.Erase(1);
  EXPECT_EQ(e.Text, "");
  EXPECT_EQ(e.Value, 30);
  e.Type("-");
  EXPECT_EQ(e.Value, 30);
  EXPECT_EQ(e.changes, before + 2);
  e.DoExit();
  EXPECT_EQ(e.Text, "30.00");
  // OnExit fires before the text is rewritten.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "exit:-"}));
  // Not focused any more: SetValue rewrites at once.
  e.SetValue(12.345);
  EXPECT_EQ(e.Text, "12.35");
}

// Assistive technology edits the box through its widget (set the contents, insert, delete)
// while the user is in it: the number follows each edit as it follows typing, OnChange runs
// once for each, and leaving writes the number in the format.
TEST_F(ValEditTest, AssistiveTechnologyEditsSetTheNumber) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 80);
  auto* e = new ProbeEdit(&form);
  e->SetParent(&form);
  e->SetDecPlc(2);
  e->SetMinMax(0, 100);
  e->SetValue(20.95);
  form.Show();
  e->DoEnter();
  e->Watch();
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(e));
  ASSERT_NE(a, nullptr);
  QAccessibleEditableTextInterface* edit = a->editableTextInterface();
  ASSERT_NE(edit, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* text;
    double value;
  };
  const Step steps[] = {
      {"set the contents", [&] { edit->replaceText(0, e->Text.Length(), "12.5"); }, "12.5", 12.5},
      {"insert", [&] { edit->insertText(0, "1"); }, "112.5", 100},
      {"delete", [&] { edit->deleteText(0, 1); }, "12.5", 12.5},
  };
  for (const Step& s : steps) {
    e->changes = 0;
    s.act();
    EXPECT_EQ(e->GetText().str(), s.text) << s.what;
    EXPECT_EQ(e->Value, s.value) << s.what;
    EXPECT_EQ(e->changes, 1) << s.what;
  }
  e->DoExit();
  EXPECT_EQ(e->GetText().str(), "12.50");
  EXPECT_EQ(a->text(QAccessible::Value).toStdString(), "12.50");
  form.Hide();
}

TEST_F(ValEditTest, CommaLocale) {
  SetLocaleFormats("C");
  DecimalSeparator = ',';
  ProbeEdit e(nullptr);
  e.SetDecPlc(2);
  e.SetMinMax(0, 100);
  e.SetValue(20.5);
  EXPECT_EQ(e.Text, "20,50");
  EXPECT_TRUE(e.IsValidChar(','));
  EXPECT_TRUE(e.IsValidChar('.'));
  e.DoEnter();
  e.Type("3.5");  // "." does not convert here: the number stays at the last good text, 3
  EXPECT_EQ(e.Text, "3.5");
  EXPECT_EQ(e.Value, 3);
  e.Erase(2);
  e.Type(",25");
  EXPECT_EQ(e.Value, 3.25);
  e.DoExit();
  EXPECT_EQ(e.Text, "3,25");

  DecimalSeparator = '.';
  EXPECT_FALSE(e.IsValidChar(','));
}

TEST_F(ValEditTest, KeysOutsideTheSetNeverReachOnKeyPress) {
  ProbeEdit e(nullptr);
  e.Watch();
  for (int c = 1; c < 256; ++c) {
    char k = static_cast<char>(c);
    bool valid = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 27 || c == 13;
    EXPECT_EQ(e.IsValidChar(k), valid) << c;
  }
  e.DoEnter();
  e.Type("1a2");
  EXPECT_EQ(e.keys, (std::vector<char>{'1', '2'}));
  // Letters are kept out of the text; Backspace still deletes without reaching OnKeyPress.
  EXPECT_EQ(e.Text, "12");
  EXPECT_EQ(e.Value, 12);
  e.Erase(1);
  EXPECT_EQ(e.Text, "1");
  EXPECT_EQ(e.keys.size(), 2u);
  // A handler may change an accepted key.
  e.OnKeyPress = [](TObject*, char& k) { if (k == '5') k = '6'; };
  e.Type("5");
  EXPECT_EQ(e.Text, "16");
}

TEST_F(ValEditTest, DecimalsOutsideTheSupportedRangeAreHeldAtItsEnds) {
  ProbeEdit e(nullptr);
  e.SetDecPlc(-3);
  EXPECT_EQ(e.DecPlaces, 0);
  e.SetValue(2.4);
  EXPECT_EQ(e.Text, "2");
  e.SetDecPlc(1000);
  EXPECT_EQ(e.DecPlaces, TValEdit::kMaxDecPlaces);
  e.SetValue(0.5);
  std::string t = e.Text.str();
  EXPECT_EQ(t.size(), 2u + TValEdit::kMaxDecPlaces);
  EXPECT_EQ(t.substr(0, 4), "0.50");
  // At many decimals a large number is beyond scaling: it is kept, not made infinite.
  e.SetValue(1e120);
  EXPECT_EQ(e.Value, 1e120);
  EXPECT_EQ(e.RoundValue(-1e300), -1e300);
}

TEST_F(ValEditTest, IntegerViewTruncatesTowardZero) {
  struct Case {
    double v;
    int expected;
  } cases[] = {{-2.7, -2}, {2.7, 2}, {0.4, 0}, {1e12, INT_MAX}, {-1e12, INT_MIN}};
  for (const auto& c : cases) {
    TValEdit e(nullptr);
    e.SetDecPlc(1);
    e.SetValue(c.v);
    EXPECT_EQ(e.GetValInt(), c.expected) << c.v;
  }
}

// ---- Loading from a form description --------------------------------------------------

class TValForm : public TForm {
  CLASS_INFO(TValForm, TForm)

 public:
  explicit TValForm(TComponent* AOwner, const char* text) : TForm(AOwner) {
    Valedit::Register();
    InitInheritedComponent(text);
  }
  TValEdit* Limit = nullptr;
  TValEdit* Plain = nullptr;
};

}  // namespace

PUBLISHED(TValForm) {
  published.Field("Limit", &TValForm::Limit).Field("Plain", &TValForm::Plain);
}

namespace {

// The bounds come after DecPlaces in stored order, so they are rounded with 2 decimals:
// 12.375 -> 12.38 and 0.125 -> 0.13 (with 0 decimals they would be 12 and 0).
const char* kForm = R"(object ValForm: TValForm
  Caption = 'Values'
  object Limit: TValEdit
    Left = 8
    Top = 8
    DecPlaces = 2
    MaxValue = 12.375
    MinValue = 0.125
    Value = 50
  end
  object Plain: TValEdit
    Left = 8
    Top = 40
  end
end
)";

TEST_F(ValEditTest, LoadsInStoredOrderAndRoundsAgainOnceLoaded) {
  TValForm form(nullptr, kForm);
  ASSERT_NE(form.Limit, nullptr);
  TValEdit* e = form.Limit;
  EXPECT_EQ(e->MaxValue, 12.38);
  EXPECT_EQ(e->MinValue, 0.13);
  EXPECT_EQ(e->Value, 12.38);
  EXPECT_EQ(e->Text, "12.38");
  EXPECT_EQ(form.Plain->Text, "0");

  // Loaded: a new count rounds bounds and number again and rewrites the text, even while
  // the box is focused.
  form.Show();
  e->SetFocus();
  ASSERT_TRUE(e->Focused());
  for (char c : std::string("9.87")) e->TypeChar(c);
  EXPECT_EQ(e->Text, "9.87");
  e->SetDecPlc(1);
  EXPECT_EQ(e->MaxValue, 12.4);
  EXPECT_EQ(e->MinValue, 0.1);
  EXPECT_EQ(e->Value, 9.9);
  EXPECT_EQ(e->Text, "9.9");
  form.Plain->SetFocus();
  // Loaded: SetMinMax checks Value against both new bounds.
  e->SetMinMax(0, 5);
  EXPECT_EQ(e->Value, 5);
  EXPECT_EQ(e->Text, "5.0");

  // Written back: own properties in stored order, zeros left out.
  std::string out = WriteForm(&form).str();
  size_t limit = out.find("object Limit"), plain = out.find("object Plain");
  ASSERT_NE(limit, std::string::npos);
  ASSERT_NE(plain, std::string::npos);
  std::vector<size_t> at;
  for (const char* p : {"DecPlaces = 1", "MaxValue = 5", "Value = 5"}) {
    at.push_back(out.find(p, limit));
    EXPECT_LT(at.back(), plain) << p;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_EQ(out.find("MinValue", limit), std::string::npos);  // 0 is not stored
  EXPECT_EQ(out.find("DecPlaces", plain), std::string::npos);
}

// The drag, 3-D and hint settings of the base are read from a description, and
// written back only where they differ from the class library's defaults.
TEST_F(ValEditTest, InheritedSettingsLoadAndStoreAgainstTheirDefaults) {
  const char* settings[] = {"Ctl3D = False",      "ParentCtl3D = False", "DragCursor = 5",
                            "ParentShowHint = False", "AutoSelect = False", "TabStop = False",
                            "ReadOnly = True",    "DragMode = dmAutomatic"};
  std::string text = "object ValForm: TValForm\n  object Limit: TValEdit\n";
  for (const char* s : settings) text += std::string("    ") + s + "\n";
  text += "  end\n  object Plain: TValEdit\n  end\nend\n";
  TValForm form(nullptr, text.c_str());
  ASSERT_NE(form.Limit, nullptr);
  EXPECT_FALSE(form.Limit->Ctl3D);
  std::string out = WriteForm(&form).str();
  const size_t plain = out.find("object Plain");
  ASSERT_NE(plain, std::string::npos);
  for (const char* s : settings) {
    // A space before each, so "Ctl3D" is not found inside "ParentCtl3D".
    EXPECT_LT(out.find(std::string(" ") + s), plain) << s;
    // The untouched box stores none of them.
    std::string name(s, std::string(s).find(" ="));
    EXPECT_EQ(out.find(" " + name + " =", plain), std::string::npos) << name;
  }
}

TEST_F(ValEditTest, PublishesItsOwnPropertiesAndTheEditSet) {
  const TClassInfo* info = TValEdit::StaticClass();
  std::vector<std::string> own;
  for (const TPropInfo* p : info->PublishedProps()) own.push_back(p->Name.str());
  auto has = [&](const char* n) { return std::find(own.begin(), own.end(), n) != own.end(); };
  // Exactly the window control's own, the box's four and this set of the edit base.
  std::vector<std::string> expected = {
      "Name",       "Tag",         "Left",        "Top",        "Width",       "Height",      "Cursor",
      "Hint",       "HelpContext", "DecPlaces",   "MaxValue",   "MinValue",    "Value",       "TabStop",
      "Anchors",    "AutoSelect",  "AutoSize",    "Color",      "Constraints", "Ctl3D",       "DragCursor",
      "DragMode",   "Enabled",     "Font",        "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
      "PopupMenu",  "ReadOnly",    "ShowHint",    "TabOrder",   "OnChange",    "OnClick",     "OnDblClick",
      "OnDragDrop", "OnDragOver",  "OnEndDrag",   "OnEnter",    "OnExit",      "OnKeyDown",   "OnKeyPress",
      "OnKeyUp",    "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag"};
  std::vector<std::string> got = own;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  for (const char* n : {"Text", "MaxLength", "CharCase", "PasswordChar", "BorderStyle", "HideSelection", "Visible"})
    EXPECT_FALSE(has(n)) << n;
  auto pos = [&](const char* n) { return std::find(own.begin(), own.end(), n) - own.begin(); };
  EXPECT_LT(pos("DecPlaces"), pos("MaxValue"));
  EXPECT_LT(pos("MaxValue"), pos("MinValue"));
  EXPECT_LT(pos("MinValue"), pos("Value"));

  Valedit::Register();
  Valedit::Register();
  auto page = PaletteClasses("Tessary");
  EXPECT_EQ(std::count(page.begin(), page.end(), TValEdit::StaticClass()), 1);
}

}  // namespace
