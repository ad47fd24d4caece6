// The thermocouple number dialog: its form description (layout, captions, tab orders,
// handlers), the lowest free number chosen as it opens, choosing by click and by the arrow
// keys, OK and Cancel, and the acceptance flag fresh on every use.
#include "Wabtcselect.h"

#include "NumberDialogTest.h"

namespace {

struct TCTraits {
  using Dialog = TabTCDlg;
  static constexpr const char* kForm = "abTCDlg";
  static constexpr const char* kCaption = "Design New Thermocouple";
  static constexpr int kCount = 32;
  static TPanel* Panel(TabTCDlg* d) { return d->pTCs; }
};
using TCDialog = NumberDialogTest<TCTraits>;

TEST_F(TCDialog, DescriptionGivesTheDesignedForm) {
  CheckCommonForm("Thermocouple No");
  EXPECT_EQ(dlg->ClientWidth(), 582);
  EXPECT_EQ(dlg->ClientHeight(), 168);
  EXPECT_EQ(dlg->ActiveControl, dlg->pTCs);
  CheckPlaces({{dlg->pTCs, 107, 12, 465, 113, "", 0},
               {dlg->bOK, 491, 136, 80, 23, "&OK", 1},
               {dlg->bCancel, 395, 136, 80, 23, "&Cancel", 2},
               {dlg->cbAccept, 108, 140, 129, 17, "Acceptance TC", 3}},
              dlg.get());
  EXPECT_TRUE(dlg->cbAccept->GetChecked());
  EXPECT_EQ(dlg->iTCNo, 0);
  // 4 rows of 8 in number order; a button's place in the panel's tab order is its number - 1.
  const int columns[] = {16, 71, 127, 182, 238, 293, 349, 404};
  const int rows[] = {8, 32, 56, 80};
  std::vector<Place> buttons;
  for (int k = 0; k < 32; ++k) {
    const std::string n = std::to_string(k + 1);
    buttons.push_back({dlg->pTCs->Controls(k), columns[k % 8], rows[k / 8], 50, 17, "TC" + n, k});
    EXPECT_EQ(dlg->pTCs->Controls(k)->Name, "rbTC" + n);
  }
  CheckPlaces(buttons, dlg->pTCs);
  const std::pair<TRadioButton*, int> fields[] = {{dlg->rbTC1, 1}, {dlg->rbTC8, 8}, {dlg->rbTC17, 17}, {dlg->rbTC32, 32}};
  for (auto [field, n] : fields) EXPECT_EQ(field, Button(n)) << n;
}

TEST_F(TCDialog, OpensWithTheLowestFreeNumberChosen) {
  std::set<int> upTo31, all;
  for (int n = 1; n <= 32; ++n) (n < 32 ? upTo31 : all).insert(n);
  all.insert(upTo31.begin(), upTo31.end());
  const Opening cases[] = {
      {"none taken", {}, 1, Qt::Key_Return, mrOk},
      {"1 and 2 taken", {1, 2}, 3, Qt::Key_Return, mrOk},
      {"gaps", {2, 5}, 1, Qt::Key_Return, mrOk},
      {"only 32 free", upTo31, 32, Qt::Key_Return, mrOk},
      {"all taken", all, 0, Qt::Key_Escape, mrCancel},
  };
  for (const Opening& c : cases) CheckOpening(c, [this] { return dlg->iTCNo; });
}

TEST_F(TCDialog, ClickingANumberChoosesItAndTheLastChoiceWins) {
  TModalResult r = Run([&] {
    Click("rbTC17");  // third row, first column
    EXPECT_EQ(dlg->iTCNo, 17);
    EXPECT_EQ(Checked(), std::vector<int>{17});
    Click("rbTC30");
    EXPECT_EQ(Checked(), std::vector<int>{30});
    Click("bOK");
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(dlg->iTCNo, 30);
}

TEST_F(TCDialog, ArrowsMoveToTheNextEnabledNumberWrappingRound) {
  Take({2, 32});
  std::vector<int> seen = ArrowWalk({Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down},
                                    [this] { return dlg->iTCNo; });
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 1, 31, 1, 3}));
  EXPECT_EQ(dlg->iTCNo, 3);
}

TEST_F(TCDialog, CancelEscapeAndClosingGiveCancel) {
  EXPECT_EQ(Run([&] {
              Click("rbTC5");
              Click("bCancel");
            }),
            mrCancel);
  EXPECT_EQ(dlg->iTCNo, 5);  // chosen, but the caller does not read it after a cancel
  Renew();
  EXPECT_EQ(Run([&] { Type(Qt::Key_Escape); }), mrCancel);
  Renew();
  EXPECT_EQ(Run([&] { dlg->Close(); }), mrCancel);
}

// Each dialog starts with the acceptance flag set, whatever the last one was left at.
TEST_F(TCDialog, AcceptanceFlagIsSetOnEveryUseAndHandedBackAsLeft) {
  EXPECT_EQ(Run([&] {
              Click("cbAccept");
              Click("bOK");
            }),
            mrOk);
  EXPECT_FALSE(dlg->cbAccept->GetChecked());
  Renew();
  bool checkedWhenUp = false;
  EXPECT_EQ(Run([&] {
              checkedWhenUp = dlg->cbAccept->GetChecked();
              Type(Qt::Key_Return);
            }),
            mrOk);
  EXPECT_TRUE(checkedWhenUp);
  EXPECT_TRUE(dlg->cbAccept->GetChecked());
}

TEST_F(TCDialog, DoClickTakesOnlyRadioButtons) {
  for (TObject* other : {static_cast<TObject*>(dlg->bCancel), static_cast<TObject*>(dlg->cbAccept),
                         static_cast<TObject*>(dlg->pTCs), static_cast<TObject*>(nullptr)})
    dlg->DoClick(other);
  EXPECT_EQ(dlg->iTCNo, 0);
  EXPECT_FALSE(dlg->bOK->Enabled);
  dlg->DoClick(dlg->rbTC32);
  EXPECT_EQ(dlg->iTCNo, 32);
  EXPECT_TRUE(dlg->bOK->Enabled);
}

// With the application as owner the dialog stands centred over the main window.
TEST_F(TCDialog, OpensCentredOverTheMainWindow) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->SetBounds(200, 150, 700, 500);
  main->Show();
  EXPECT_EQ(Run([&] { Type(Qt::Key_Escape); }), mrCancel);
  EXPECT_EQ(dlg->Left, 200 + (700 - dlg->Width) / 2);
  EXPECT_EQ(dlg->Top, 150 + (500 - dlg->Height) / 2);
  main->Hide();
  delete main;
}

}  // namespace
