// The product dialog: its form, filling the controls from a record, the caption, and OK
// writing the record back with its rounding rules; Cancel, Escape and the close box change
// nothing.
#include "EditProduct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AppHarness.h"
#include "SysUtils.hpp"

namespace scripted = win32::scripted;

namespace {

// Zeroing the whole record first leaves the Description bytes after the text zero, and any padding
// zero too, so whole records can be compared with memcmp. O2 limits are passed as hundredths and
// CO2 limits as tenths: 2090 is shown as 20.90 and 5 as 0.5.
TProductRecord Record(int skipped, int tests, const char* text, int o2Low, int o2High, int co2Low, int co2High) {
  TProductRecord r;
  std::memset(&r, 0, sizeof r);
  r.Skipped = static_cast<uint8_t>(skipped);
  r.TestCount = static_cast<uint8_t>(tests);
  std::memcpy(r.Description, text, std::strlen(text));
  r.O2Low = static_cast<uint16_t>(o2Low);
  r.O2High = static_cast<uint16_t>(o2High);
  r.CO2Low = static_cast<uint16_t>(co2Low);
  r.CO2High = static_cast<uint16_t>(co2High);
  return r;
}

// Each test starts in the "C" locale, so the decimal separator is a point. TearDown restores it
// after tests that switch to a German locale.
class EditProductTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetLocaleFormats("C")); }
  void TearDown() override { SetLocaleFormats("C"); }
  // The dialog reads the record as it is constructed and writes it back only from bOKClick.
  // Opening again replaces the dialog held from before.
  TdlgEditProduct* Open(TProductRecord* r) {
    dialog.reset(new TdlgEditProduct(nullptr, r));
    return dialog.get();
  }
  std::unique_ptr<TdlgEditProduct> dialog;
};

TEST_F(EditProductTest, FormLayoutAndSettings) {
  TProductRecord r = Record(0, 1, "", 0, 0, 0, 0);
  TdlgEditProduct* d = Open(&r);
  EXPECT_EQ(d->ClientWidth(), 419);
  EXPECT_EQ(d->ClientHeight(), 183);
  EXPECT_EQ(d->BorderStyle, bsDialog);
  EXPECT_EQ(d->Position, poOwnerFormCenter);
  EXPECT_EQ(d->fDescription->GetMaxLength(), 21);
  EXPECT_EQ(d->cbSkipped->GetCaption(), AnsiString("Skipped:"));
  EXPECT_EQ(d->cbSkipped->GetAlignment(), taLeftJustify);
  EXPECT_EQ(d->seTestCount->MinValue, 1);
  EXPECT_EQ(d->seTestCount->MaxValue, 20);
  EXPECT_EQ(d->seTestCount->Increment, 1);
  for (TValEdit* f : {d->fLowO2, d->fHighO2, d->fLowCO2, d->fHighCO2}) {
    EXPECT_EQ(f->MinValue, 0.0);
    EXPECT_EQ(f->MaxValue, 100.0);
    EXPECT_EQ(f->Width, 55);
  }
  EXPECT_EQ(d->fLowO2->DecPlaces, 2);
  EXPECT_EQ(d->fHighO2->DecPlaces, 2);
  EXPECT_EQ(d->fLowCO2->DecPlaces, 1);
  EXPECT_EQ(d->fHighCO2->DecPlaces, 1);
  EXPECT_TRUE(d->bOK->GetDefault());
  // OK has no modal result of its own: bOKClick sets mrOk after writing the record. Cancel's 2 is
  // mrCancel, so Cancel closes the dialog without running any handler.
  EXPECT_EQ(d->bOK->GetModalResult(), 0);
  EXPECT_TRUE(d->bCancel->GetCancel());
  EXPECT_EQ(d->bCancel->GetModalResult(), 2);
  // The expected tab order matches the positions checked below: first the description, then the
  // check box and count, then the limits row by row, then the buttons.
  const std::vector<TWinControl*> order{d->fDescription, d->cbSkipped, d->seTestCount, d->fLowO2, d->fHighO2,
                                        d->fLowCO2,      d->fHighCO2,  d->bOK,         d->bCancel};
  std::vector<TWinControl*> tabs = d->GetTabOrderList();
  std::erase_if(tabs, [d](TWinControl* c) { return c->Parent != d; });  // the spin edit's own buttons
  EXPECT_EQ(tabs, order);
  const std::pair<TControl*, std::pair<int, int>> places[] = {
      {d->fDescription, {120, 16}}, {d->cbSkipped, {62, 53}}, {d->seTestCount, {312, 50}},
      {d->fLowO2, {120, 79}},       {d->fHighO2, {312, 79}},  {d->fLowCO2, {121, 107}},
      {d->fHighCO2, {312, 107}},    {d->bOK, {222, 152}},     {d->bCancel, {322, 152}}};
  for (const auto& [c, at] : places) {
    EXPECT_EQ(c->Left, at.first) << c->Name.str();
    EXPECT_EQ(c->Top, at.second) << c->Name.str();
  }
}

// Skipped 2 is shown as a ticked box. TestCount 0 is clamped to the spin range's minimum.
TEST_F(EditProductTest, FillsTheControlsFromTheRecord) {
  TProductRecord r = Record(2, 0, "Apples", 2090, 2150, 5, 12);
  TdlgEditProduct* d = Open(&r);
  EXPECT_EQ(d->EditedRecord, &r);
  EXPECT_EQ(d->fDescription->GetText(), AnsiString("Apples"));
  EXPECT_EQ(d->GetCaption(), AnsiString("Editing Apples"));
  EXPECT_TRUE(d->cbSkipped->GetChecked());
  EXPECT_EQ(d->seTestCount->GetValue(), 1);  // 0 is brought into 1..20
  EXPECT_EQ(d->fLowO2->GetText(), AnsiString("20.90"));
  EXPECT_EQ(d->fHighO2->GetText(), AnsiString("21.50"));
  EXPECT_EQ(d->fLowCO2->GetText(), AnsiString("0.5"));
  EXPECT_EQ(d->fHighCO2->GetText(), AnsiString("1.2"));
  // Typing changes the caption.
  d->fDescription->SetText("Pears");
  EXPECT_EQ(d->GetCaption(), AnsiString("Editing Pears"));
}

// Out-of-range stored values are clamped on display and the clamped value is written back. O2
// 12000 becomes 100.00 and is stored as 10000; CO2 1500 becomes 100.0 and is stored as 1000; count
// 25 becomes 20.
TEST_F(EditProductTest, EmptyDescriptionKeepsTheDesignCaption) {
  TProductRecord r = Record(0, 25, "", 12000, 0, 1500, 0);
  TdlgEditProduct* d = Open(&r);
  EXPECT_EQ(d->GetCaption(), AnsiString("Edit Product"));
  EXPECT_FALSE(d->cbSkipped->GetChecked());
  EXPECT_EQ(d->seTestCount->GetValue(), 20);
  EXPECT_EQ(d->fLowO2->GetText(), AnsiString("100.00"));
  EXPECT_EQ(d->fHighO2->GetText(), AnsiString("0.00"));
  EXPECT_EQ(d->fLowCO2->GetText(), AnsiString("100.0"));
  d->bOKClick(d->bOK);
  EXPECT_EQ(d->ModalResult, mrOk);
  EXPECT_EQ(r.TestCount, 20);
  EXPECT_EQ(r.O2Low, 10000);
  EXPECT_EQ(r.CO2Low, 1000);
  EXPECT_EQ(r.Description[0], '\0');
}

// Under a German locale the limits show a comma, and OK parses them back to the same integers.
TEST_F(EditProductTest, LocaleDecimalSeparator) {
  ASSERT_TRUE(SetLocaleFormats("de_DE.UTF-8"));
  TProductRecord r = Record(0, 1, "x", 2090, 0, 55, 0);
  TdlgEditProduct* d = Open(&r);
  EXPECT_EQ(d->fLowO2->GetText(), AnsiString("20,90"));
  EXPECT_EQ(d->fLowCO2->GetText(), AnsiString("5,5"));
  d->bOKClick(d->bOK);
  EXPECT_EQ(r.O2Low, 2090);
  EXPECT_EQ(r.CO2Low, 55);
}

// OK rewrites Skipped as 0 or 1 and the count clamped into 1..20. The remaining bytes stay as they
// were, so the result equals a record built with the normalised values.
TEST_F(EditProductTest, OkStoresTheFlagCountAndUnchangedLimits) {
  TProductRecord r = Record(2, 0, "Apples", 2090, 2150, 5, 12);
  TdlgEditProduct* d = Open(&r);
  d->bOKClick(d->bOK);
  const TProductRecord expected = Record(1, 1, "Apples", 2090, 2150, 5, 12);
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
  d->cbSkipped->SetChecked(false);
  d->bOKClick(d->bOK);
  EXPECT_EQ(r.Skipped, 0);
}

// Every value the fields can hold comes back as its hundredths or tenths exactly.
TEST_F(EditProductTest, EveryFieldValueStoresExactly) {
  TProductRecord r = Record(0, 1, "x", 0, 0, 0, 0);
  TdlgEditProduct* d = Open(&r);
  // v/100.0 and v*0.01 can differ in their last bit, so both forms are tried. ASSERT stops at the
  // first mismatch rather than reporting thousands of failures.
  for (int v = 0; v <= 10000; ++v) {
    d->fLowO2->SetValue(v / 100.0);
    d->fHighO2->SetValue(v * 0.01);
    if (v <= 1000) {
      d->fLowCO2->SetValue(v / 10.0);
      d->fHighCO2->SetValue(v * 0.1);
    }
    d->bOKClick(d->bOK);
    ASSERT_EQ(r.O2Low, v);
    ASSERT_EQ(r.O2High, v);
    if (v <= 1000) {
      ASSERT_EQ(r.CO2Low, v);
      ASSERT_EQ(r.CO2High, v);
    }
  }
  struct Case {
    double value;
    int scale;
    uint16_t stored;
  } cases[] = {{20.9, 100, 2090}, {0.29, 100, 29}, {100.0, 100, 10000}, {5.5, 10, 55}, {0.1, 10, 1}};
  for (const Case& c : cases) EXPECT_EQ(LimitToRecord(c.value, c.scale), c.stored) << c.value;
}

// Text typed past the limits is clamped on OK: "150" stores 10000, "-3" stores 0 and "250.55" in a
// CO2 field stores 1000.
TEST_F(EditProductTest, TypedValuesAreBroughtIntoRange) {
  TProductRecord r = Record(0, 5, "x", 0, 0, 0, 0);
  TdlgEditProduct* d = Open(&r);
  d->fLowO2->SetText("150");
  d->fHighCO2->SetText("250.55");
  d->fHighO2->SetText("-3");
  struct {
    const char* typed;
    int stored;
  } counts[] = {{"25", 20}, {"0", 1}, {"abc", 1}, {"7", 7}};
  for (const auto& c : counts) {
    d->seTestCount->SetText(c.typed);  // confirmed with Enter, the box still focused
    d->bOKClick(d->bOK);
    EXPECT_EQ(r.TestCount, c.stored) << c.typed;
    EXPECT_EQ(d->seTestCount->GetText(), AnsiString(IntToStr(c.stored))) << c.typed;
  }
  EXPECT_EQ(r.O2Low, 10000);
  EXPECT_EQ(r.O2High, 0);
  EXPECT_EQ(r.CO2High, 1000);
}

TEST_F(EditProductTest, DescriptionBytesAfterTheZeroByteAreKept) {
  TProductRecord r = Record(0, 1, "Apples", 0, 0, 0, 0);
  // Bytes 7 to 21 get nonzero markers, so any write beyond the new text's zero byte would change
  // them.
  for (int i = 7; i < 22; ++i) r.Description[i] = static_cast<char>(0x40 + i);
  TProductRecord before = r;
  TdlgEditProduct* d = Open(&r);
  d->fDescription->SetText("App");
  d->bOKClick(d->bOK);
  EXPECT_EQ(std::memcmp(r.Description, "App\0", 4), 0);
  EXPECT_EQ(std::memcmp(r.Description + 4, before.Description + 4, 18), 0);  // "es", 0, then the rest
  EXPECT_EQ(r.O2Low, 0);
}

// Twenty-one characters fill Description[0..20] and leave Description[21] as the terminator, which
// matches the edit's MaxLength of 21.
TEST_F(EditProductTest, DescriptionsOfTwentyOneAndTwentyTwoCharacters) {
  TProductRecord r = Record(0, 1, "123456789012345678901", 0, 0, 0, 0);
  TdlgEditProduct* d = Open(&r);
  EXPECT_EQ(d->fDescription->GetText(), AnsiString("123456789012345678901"));
  d->bOKClick(d->bOK);
  EXPECT_EQ(r.Description[20], '1');
  EXPECT_EQ(r.Description[21], '\0');  // byte 23 of the record
  // A field with no zero byte shows 22 characters and is written back with 21 and the zero
  // byte, so nothing spills into the limits.
  std::memset(r.Description, 'Q', 22);
  r.O2Low = 1234;
  // The first dialog is destroyed before the second one reads the changed record.
  dialog.reset();
  d = Open(&r);
  EXPECT_EQ(d->fDescription->GetText(), AnsiString(std::string(22, 'Q')));
  d->bOKClick(d->bOK);
  EXPECT_EQ(std::string(r.Description), std::string(21, 'Q'));
  EXPECT_EQ(r.O2Low, 1234);
}

TEST_F(EditProductTest, CancelEscapeAndCloseBoxLeaveTheRecordAlone) {
  // The Script object scopes the scripted responses that ShowModal consumes.
  apptest::Script script;
  const TProductRecord original = Record(3, 25, "Apples", 12000, 2150, 5, 2000);
  const std::pair<const char*, std::function<void(TdlgEditProduct*)>> ways[] = {
      {"Cancel", [](TdlgEditProduct* d) { d->bCancel->Click(); }},
      {"Escape", [](TdlgEditProduct* d) { d->DialogKeyFrom(d->fLowO2, VK_ESCAPE, TShiftState()); }},
      {"close box", [](TdlgEditProduct* d) { d->Close(); }},
  };
  for (const auto& [what, how] : ways) {
    TProductRecord r = original;
    TdlgEditProduct* d = Open(&r);
    // A named copy of the action is captured, so the callback holds its own function object.
    auto act = how;
    scripted::Push(scripted::Form([act](void* f) {
      // The script passes the running form as void*. It is the same dialog that d points to.
      auto* dlg = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f));
      dlg->fDescription->SetText("Changed");
      dlg->fLowO2->SetText("1");
      act(dlg);
      EXPECT_EQ(dlg->ModalResult, mrCancel);  // closed by the action itself
    }, mrOk));  // would close with OK had the action left the dialog open
    EXPECT_EQ(d->ShowModal(), mrCancel) << what;
    // The dialog is destroyed before the comparison, so a write made during destruction would also
    // show up as a difference.
    dialog.reset();
    EXPECT_EQ(std::memcmp(&r, &original, sizeof r), 0) << what;
  }
  // OK through the modal loop closes with 1.
  TProductRecord r = original;
  TdlgEditProduct* d = Open(&r);
  scripted::Push(scripted::Form([](void* f) {
    static_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f))->bOK->Click();
  }));
  EXPECT_EQ(d->ShowModal(), mrOk);
  // Skipped was 3, so the box showed ticked and OK stored 1. The count of 25 was clamped to 20.
  EXPECT_EQ(r.Skipped, 1);  // the box was ticked
  EXPECT_EQ(r.TestCount, 20);
}

}  // namespace
