// The sample spin edit: its text at construction, stepping inside the bounds, the keys and
// buttons reaching the virtual steps, read-only beeps, and the check on leaving.
#include "CSpin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "TypInfo.hpp"

namespace {

// Exposes the protected DoExit and counts calls to the virtual steps. countOnly skips the base
// steps, so a test can see which step a key or button reached without the value moving.
class ProbeSpin : public TCSpinEdit {
 public:
  using TCSpinEdit::TCSpinEdit;
  using TCSpinEdit::DoExit;
  int ups = 0, downs = 0;
  bool countOnly = false;
  void UpClick(TObject* Sender) override {
    ++ups;
    if (!countOnly) TCSpinEdit::UpClick(Sender);
  }
  void DownClick(TObject* Sender) override {
    ++downs;
    if (!countOnly) TCSpinEdit::DownClick(Sender);
  }
};

struct BeepCounter {
  int beeps = 0;
  // The beep hook is static; the destructor removes it so no later spin edit calls into a
  // destroyed counter. Each beep must pass type 0.
  BeepCounter() { TCSpinEdit::SetBeepHook([this](UINT type) { EXPECT_EQ(type, 0u); ++beeps; }); }
  ~BeepCounter() { TCSpinEdit::SetBeepHook(nullptr); }
};

TEST(CSpin, StartsWithTextZeroAndTheDeclaredDefaults) {
  TCSpinEdit s(nullptr);
  EXPECT_EQ(s.Text, "0");
  EXPECT_EQ(s.GetValue(), 0);
  struct Case {
    const char* prop;
    int64_t value;
  } cases[] = {{"Increment", 1}, {"EditorEnabled", 1}, {"MinValue", 0}, {"MaxValue", 0}, {"Value", 0}, {"ReadOnly", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetOrdProp(&s, c.prop), c.value) << c.prop;
    // Every property at its default must report not stored, so a written form leaves it out.
    EXPECT_FALSE(GetPropInfo(&s, c.prop)->IsStored(&s)) << c.prop;
  }
}

// The case with min and max both 0 applies no limits: three steps of 5 down from 0 reach -15. 95 +
// 7 = 102 is clamped to 100.
TEST(CSpin, SteppingStaysInsideTheBounds) {
  struct Case {
    int min, max, inc, start;
    int ups, downs;
    int expected;
  } cases[] = {
      {1, 20, 1, 19, 3, 0, 20},    // stops at the maximum
      {1, 20, 1, 2, 0, 5, 1},      // stops at the minimum
      {0, 0, 5, 0, 0, 3, -15},     // both 0: no limits
      {0, 100, 7, 95, 1, 0, 100},  // a step past the bound ends on it
      {1, 20, 1, 0, 0, 0, 1},      // a start below the range is brought in by SetValue
  };
  for (const auto& k : cases) {
    TCSpinEdit s(nullptr);
    s.SetMinValue(k.min);
    s.SetMaxValue(k.max);
    s.SetIncrement(k.inc);
    s.SetValue(k.start);
    for (int i = 0; i < k.ups; ++i) s.UpClick(&s);
    for (int i = 0; i < k.downs; ++i) s.DownClick(&s);
    EXPECT_EQ(s.GetValue(), k.expected) << k.min << ".." << k.max << " from " << k.start;
    EXPECT_EQ(s.Text, IntToStr(k.expected));
  }
}

TEST(CSpin, KeysAndButtonsCallTheVirtualSteps) {
  ProbeSpin s(nullptr);
  s.countOnly = true;
  WORD key = VK_UP;
  s.KeyDown(key, TShiftState());
  // The up key is consumed, so KeyDown clears it to 0.
  EXPECT_EQ(key, 0);
  key = VK_DOWN;
  s.KeyDown(key, TShiftState());
  // At height 20 the button splits at 10: y=3 counts as an up step and y=15 as a down step.
  s.Button->SetBounds(0, 0, 15, 20);
  s.Button->MouseDown(mbLeft, TShiftState{ssLeft}, 5, 3);   // upper half
  s.Button->MouseUp(mbLeft, TShiftState(), 5, 3);
  s.Button->MouseDown(mbLeft, TShiftState{ssLeft}, 5, 15);  // lower half
  s.Button->MouseUp(mbLeft, TShiftState(), 5, 15);
  EXPECT_EQ(s.ups, 2);
  EXPECT_EQ(s.downs, 2);
  EXPECT_EQ(s.Text, "0");
}

// In read-only mode each step beeps once and changes neither the text nor the value, and OnChange
// never fires.
TEST(CSpin, ReadOnlyBeepsAndChangesNothing) {
  BeepCounter beeper;
  TCSpinEdit s(nullptr);
  s.SetMaxValue(10);
  s.SetValue(4);
  s.SetReadOnly(true);
  int changes = 0;
  s.OnChange = [&](TObject*) { ++changes; };
  s.UpClick(&s);
  s.DownClick(&s);
  EXPECT_EQ(beeper.beeps, 2);
  EXPECT_EQ(s.Text, "4");
  EXPECT_EQ(changes, 0);
}

TEST(CSpin, TypingTakesDigitsOnlyAndNothingWithTheEditorDisabled) {
  BeepCounter beeper;
  TCSpinEdit s(nullptr);
  s.SetText("");
  // '1', '-' and '2' are taken; 'a' and '.' are refused with one beep each, giving 2 beeps.
  for (char c : std::string("1a-2.")) s.TypeChar(c);
  EXPECT_EQ(s.Text, "1-2");
  EXPECT_EQ(beeper.beeps, 2);
  s.SetEditorEnabled(false);
  // With the editor disabled, neither a digit nor backspace (8) changes the text.
  s.TypeChar('5');
  s.TypeChar(8);
  EXPECT_EQ(s.Text, "1-2");
  s.UpClick(&s);  // the buttons still step
  EXPECT_EQ(s.Text, IntToStr(s.GetValue()));
}

TEST(CSpin, LeavingRereadsTheTextAndBringsItIntoRange) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {{"abc", "1"}, {"", "1"}, {"25", "20"}, {"-4", "1"}, {"+7", "7"}, {" 12", "12"}, {"13", "13"}};
  for (const auto& k : cases) {
    ProbeSpin s(nullptr);
    s.SetMinValue(1);
    s.SetMaxValue(20);
    s.SetText(k.typed);
    s.DoExit();
    EXPECT_EQ(s.Text, k.shown) << k.typed;
    EXPECT_EQ(s.GetValue(), StrToInt(k.shown)) << k.typed;
  }
}

TEST(CSpin, ReadingATextThatIsNoNumberGivesAndShowsTheMinimum) {
  struct Case {
    const char* text;
    int min, max;
    int value;
    const char* after;  // the text once read
  } cases[] = {{"x", 3, 9, 3, "3"},    {"", 3, 9, 3, "3"},       {"1-2", 0, 0, 0, "0"}, {"12", 3, 9, 12, "12"},
               {" 5", 3, 9, 5, " 5"}, {"-7", -10, 0, -7, "-7"}, {"4x", -2, 0, -2, "-2"}};
  for (const auto& k : cases) {
    TCSpinEdit s(nullptr);
    s.SetMinValue(k.min);
    s.SetMaxValue(k.max);
    s.SetText(k.text);
    int changes = 0;
    s.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(s.GetValue(), k.value) << k.text;
    EXPECT_EQ(s.Text, k.after) << k.text;
    // OnChange is attached after SetText, so it counts only the rewrite done by the read: once
    // when the text changed, otherwise never.
    EXPECT_EQ(changes, std::string(k.text) == k.after ? 0 : 1) << k.text;
  }
}

}  // namespace
