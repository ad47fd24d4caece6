// The zone number dialog: its form description (layout, captions, Tags, tab orders,
// handlers), the lowest free number chosen as it opens, choosing by click and by the arrow
// keys, OK and Cancel.
#include "Wabzoneselect.h"

#include "NumberDialogTest.h"

namespace {

// Traits for the shared number-dialog fixture: the dialog class, its form name and caption, six
// numbers, and the panel that holds their buttons.
struct ZoneTraits {
  using Dialog = TabZoneDlg;
  static constexpr const char* kForm = "abZoneDlg";
  static constexpr const char* kCaption = "Design New Zone";
  static constexpr int kCount = 6;
  static TPanel* Panel(TabZoneDlg* d) { return d->pZones; }
};
using ZoneDialog = NumberDialogTest<ZoneTraits>;

TEST_F(ZoneDialog, DescriptionGivesTheDesignedForm) {
  CheckCommonForm("Zone No");
  EXPECT_EQ(dlg->ClientWidth(), 405);
  EXPECT_EQ(dlg->ClientHeight(), 117);
  // The description makes no control active.
  EXPECT_EQ(dlg->ActiveControl, nullptr);
  CheckPlaces({{dlg->pZones, 107, 12, 287, 59, "", 0},
               {dlg->bOK, 314, 86, 80, 23, "&OK", 1},
               {dlg->bCancel, 218, 86, 80, 23, "&Cancel", 2}},
              dlg.get());
  // Two rows of three in number order, with each button's tab order one less than its number.
  CheckPlaces({{dlg->rbZone1, 14, 8, 65, 17, "Zone 1", 0},
               {dlg->rbZone2, 113, 8, 65, 17, "Zone 2", 1},
               {dlg->rbZone3, 212, 8, 65, 17, "Zone 3", 2},
               {dlg->rbzone4, 14, 32, 65, 17, "Zone 4", 3},
               {dlg->rbZone5, 113, 32, 65, 17, "Zone 5", 4},
               {dlg->rbZone6, 212, 32, 65, 17, "Zone 6", 5}},
              dlg->pZones);
  // Child k of the panel is the button of number k + 1, which its Tag holds.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(Button(n)->Tag, n);
  // Child 3 of the panel is the field rbzone4, so the lookup by child index and the named field
  // agree.
  EXPECT_EQ(Button(4), dlg->rbzone4);
  EXPECT_EQ(dlg->iZoneNo, 0);
}

TEST_F(ZoneDialog, OpensWithTheLowestFreeNumberChosen) {
  // Each case gives the numbers taken, the number expected once the dialog opens, the key pressed
  // and the result; with all six taken nothing is chosen (0), and even Enter gives Cancel.
  const Opening cases[] = {
      {"none taken", {}, 1, Qt::Key_Return, mrOk},
      {"2 taken", {2}, 1, Qt::Key_Return, mrOk},
      {"1 taken", {1}, 2, Qt::Key_Return, mrOk},
      {"only 6 free", {1, 2, 3, 4, 5}, 6, Qt::Key_Return, mrOk},
      {"all taken", {1, 2, 3, 4, 5, 6}, 0, Qt::Key_Escape, mrCancel},
      {"all taken, Enter", {1, 2, 3, 4, 5, 6}, 0, Qt::Key_Return, mrCancel},
  };
  for (const Opening& c : cases) CheckOpening(c, [this] { return dlg->iZoneNo; });
}

TEST_F(ZoneDialog, ClickingANumberChoosesItByItsTag) {
  TModalResult r = Run([&] {
    Click("rbZone5");
    EXPECT_EQ(dlg->iZoneNo, 5);
    EXPECT_EQ(Checked(), std::vector<int>{5});
    // The last click wins: after 5 then 4, only 4 is checked.
    Click("rbzone4");
    EXPECT_EQ(Checked(), std::vector<int>{4});
    Click("bOK");
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(dlg->iZoneNo, 4);
}

TEST_F(ZoneDialog, ArrowsMoveToTheNextEnabledNumberWrappingRound) {
  // With 2 taken the walk starts at 1: Right skips 2 to reach 3, Up goes back to 1, Up again wraps
  // to 6, and Down wraps to 1, giving {1, 3, 1, 6, 1}.
  Take({2});
  std::vector<int> seen =
      ArrowWalk({Qt::Key_Right, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}, [this] { return dlg->iZoneNo; });
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 1, 6, 1}));
  EXPECT_EQ(dlg->iZoneNo, 1);
}

TEST_F(ZoneDialog, CancelAfterAChoiceGivesCancel) {
  EXPECT_EQ(Run([&] {
              Click("rbZone3");
              Click("bCancel");
            }),
            mrCancel);
  EXPECT_EQ(dlg->iZoneNo, 3);  // chosen, but the caller does not read it after a cancel
  Renew();
  EXPECT_EQ(Run([&] { dlg->Close(); }), mrCancel);
}

TEST_F(ZoneDialog, DoClickTakesOnlyRadioButtons) {
  // Any sender other than a radio button, null included, leaves the number at 0 and OK disabled; a
  // radio button sets the number and enables OK.
  for (TObject* other : {static_cast<TObject*>(dlg->bOK), static_cast<TObject*>(dlg->pZones),
                         static_cast<TObject*>(dlg->Label1), static_cast<TObject*>(nullptr)})
    dlg->DoClick(other);
  EXPECT_EQ(dlg->iZoneNo, 0);
  EXPECT_FALSE(dlg->bOK->Enabled);
  dlg->DoClick(dlg->rbZone6);
  EXPECT_EQ(dlg->iZoneNo, 6);
  EXPECT_TRUE(dlg->bOK->Enabled);
}

}  // namespace
