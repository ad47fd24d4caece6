// The main window against simulated analysers: construction, the device search over the
// COM ports, device selection and the details grid, the wire traffic of a start-up.
#include "Main.h"

#include <gtest/gtest.h>

#include "AppHarness.h"

using namespace apptest;

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFlags(); }
  void TearDown() override { delete form; }
  TMainForm* Make() {
    form = new TMainForm(nullptr);
    return form;
  }
  PortDir dir;
  TMainForm* form = nullptr;
};

TEST_F(MainFormTest, ConstructionShowsTheFirstPageAndFiveSeconds) {
  Make();
  EXPECT_EQ(form->PageControl1->ActivePage, form->tsConfig);
  EXPECT_EQ(form->cbFreq->GetText(), AnsiString("5 Seconds"));
  EXPECT_NE(form->Serial, nullptr);
  EXPECT_EQ(form->Serial->Port, nullptr);
  EXPECT_EQ(form->search_devices->GetCaption(), AnsiString("Scan for Devices"));
}

}  // namespace
