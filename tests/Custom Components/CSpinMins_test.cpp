// Minutes-and-seconds spin edit: clamping in every order of the bounds, the text of the
// seconds, stepping at a bound, the read-only beep, the text after the focus leaves, and
// the stored order of the bounds and value.
#include "CSpinMins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormDesc.hpp"
#include "Forms.hpp"
#include "SysUtils.hpp"
#include "TypInfo.hpp"

namespace {

class ProbeMins : public TCSpinMins {
 public:
  using TCSpinMins::TCSpinMins;
  using TCSpinMins::DoExit;
};

struct BeepCounter {
  int beeps = 0;
  BeepCounter() {
    TCSpinEdit::SetBeepHook([this](UINT type) {
      EXPECT_EQ(type, 0u);
      ++beeps;
    });
  }
  ~BeepCounter() { TCSpinEdit::SetBeepHook(nullptr); }
};

class CSpinMinsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLocaleFormats("C"); }
};

TEST_F(CSpinMinsTest, ClampsAndShowsMinutesAndSeconds) {
  struct Case {
    int min, max, v;
    int value;
    const char* text;
  } cases[] = {
      {0, 3600, 0, 0, "0:00"},
      {0, 3600, 65, 65, "1:05"},
      {0, 3600, 600, 600, "10:00"},
      {0, 3600, 4000, 3600, "60:00"},
      {0, 3600, -10, 0, "0:00"},
      {0, 5000, 3725, 3725, "62:05"},  // no hour part
      {-100, 100, -65, -65, "-1:-05"},
      {-100, 100, -30, -30, "0:-30"},
      {0, 0, 500, 0, "0:00"},     // equal bounds hold the value at them
      {100, 50, 7, 100, "1:40"},  // reversed: always the minimum
      {100, 50, 75, 100, "1:40"},
      {100, 50, 200, 100, "1:40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    TCSpinMins s(nullptr);
    s.SetMaxValue(c.max);
    s.SetMinValue(c.min);
    s.SetValue(c.v);
    EXPECT_EQ(s.Value, c.value);
    EXPECT_EQ(s.GetValue(), c.value);
    EXPECT_EQ(s.Text, c.text);
  }
}

TEST_F(CSpinMinsTest, BoundsSettersClampAtOnceAndNeedSettingBeforeTheValue) {
  TCSpinMins s(nullptr);
  EXPECT_EQ(s.Text, "0");  // the base's text until the first value
  int changes = 0;
  s.OnChange = [&](TObject*) { ++changes; };
  // Both bounds still 0: the value becomes 0 and stays so when the maximum comes later.
  s.SetValue(90);
  EXPECT_EQ(s.Value, 0);
  EXPECT_EQ(s.Text, "0:00");
  EXPECT_EQ(changes, 1);
  s.SetMaxValue(600);
  EXPECT_EQ(s.Value, 0);
  EXPECT_EQ(changes, 1);  // same text: no change
  s.SetValue(500);
  // Lowering the maximum below the value clamps and rewrites at once.
  s.SetMaxValue(125);
  EXPECT_EQ(s.Value, 125);
  EXPECT_EQ(s.Text, "2:05");
  // The base's own bounds stay untouched.
  EXPECT_EQ(s.TCSpinEdit::MaxValue, 0);
  EXPECT_EQ(s.TCSpinEdit::MinValue, 0);
}

TEST_F(CSpinMinsTest, SteppingStopsAtTheBounds) {
  struct Case {
    int min, max, inc, start;
    int ups, downs;
    int value;
    const char* text;
  } cases[] = {
      {0, 600, 60, 570, 1, 0, 600, "10:00"},
      {0, 600, 60, 570, 4, 0, 600, "10:00"},
      {0, 600, 15, 20, 0, 3, 0, "0:00"},
      {0, 600, 1, 59, 1, 0, 60, "1:00"},
      {-120, 120, 45, 0, 0, 2, -90, "-1:-30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    TCSpinMins s(nullptr);
    s.SetMaxValue(c.max);
    s.SetMinValue(c.min);
    s.SetIncrement(c.inc);
    s.SetValue(c.start);
    for (int i = 0; i < c.ups; ++i) s.UpClick(&s);
    for (int i = 0; i < c.downs; ++i) s.DownClick(&s);
    EXPECT_EQ(s.Value, c.value);
    EXPECT_EQ(s.Text, c.text);
  }
}

TEST_F(CSpinMinsTest, ButtonsAndArrowKeysStepInSeconds) {
  TCSpinMins s(nullptr);
  s.SetMaxValue(3600);
  s.SetIncrement(30);
  s.SetValue(60);
  for (WORD key : {VK_UP, VK_UP}) s.KeyDown(key, TShiftState());
  EXPECT_EQ(s.Text, "2:00");
  WORD down = VK_DOWN;
  s.KeyDown(down, TShiftState());
  EXPECT_EQ(s.Value, 90);
  s.Button->OnUpClick(s.Button);
  EXPECT_EQ(s.Text, "2:00");
}

TEST_F(CSpinMinsTest, ReadOnlyStepsBeepAndChangeNothing) {
  BeepCounter beeper;
  TCSpinMins s(nullptr);
  s.SetMaxValue(600);
  s.SetValue(65);
  s.SetReadOnly(true);
  int changes = 0;
  s.OnChange = [&](TObject*) { ++changes; };
  s.UpClick(&s);
  s.DownClick(&s);
  EXPECT_EQ(beeper.beeps, 2);
  EXPECT_EQ(s.Value, 65);
  EXPECT_EQ(s.Text, "1:05");
  EXPECT_EQ(changes, 0);
}

TEST_F(CSpinMinsTest, LeavingShowsTheMinutesAndSecondsOfValueAgain) {
  ProbeMins s(nullptr);
  s.SetMaxValue(600);
  s.SetValue(125);
  int exits = 0;
  s.OnExit = [&](TObject*) { ++exits; };
  // Typed text is never read back into Value.
  s.SetText("42");
  EXPECT_EQ(s.Value, 125);
  s.DoExit();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(s.Value, 125);
  EXPECT_EQ(s.Text, "2:05");
}

class TMinsForm : public TForm {
  CLASS_INFO(TMinsForm, TForm)

 public:
  explicit TMinsForm(TComponent* AOwner, const char* text) : TForm(AOwner) {
    Cspinmins::Register();
    InitInheritedComponent(text);
  }
  TCSpinMins* Timer = nullptr;
};

}  // namespace

PUBLISHED(TMinsForm) { published.Field("Timer", &TMinsForm::Timer); }

namespace {

TEST_F(CSpinMinsTest, FormStoresBoundsBeforeTheValue) {
  TMinsForm form(nullptr, R"(object MinsForm: TMinsForm
  object Timer: TCSpinMins
    Value = 3725
    MinValue = 60
    MaxValue = 7200
    Increment = 5
  end
end
)");
  // Read in the order written: the value came while both bounds were 0.
  ASSERT_NE(form.Timer, nullptr);
  EXPECT_EQ(form.Timer->Value, 60);
  form.Timer->SetValue(3725);
  std::string out = WriteForm(&form).str();
  size_t max = out.find("MaxValue = 7200"), min = out.find("MinValue = 60"), val = out.find("Value = 3725");
  ASSERT_NE(max, std::string::npos);
  ASSERT_NE(min, std::string::npos);
  ASSERT_NE(val, std::string::npos);
  EXPECT_LT(max, min);
  EXPECT_LT(min, val);

  // Read back in stored order, the value survives.
  TMinsForm again(nullptr, out.c_str());
  EXPECT_EQ(again.Timer->Value, 3725);
  EXPECT_EQ(again.Timer->Text, "62:05");
  EXPECT_EQ(again.Timer->Increment, 5);

  auto page = PaletteClasses("Tessary");
  EXPECT_NE(std::find(page.begin(), page.end(), TCSpinMins::StaticClass()), page.end());
}

}  // namespace
