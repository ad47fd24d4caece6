// Message dialogs: each type's own caption, the buttons' results, ShowMessage under the
// application's title, all answered through the scripted hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dialogs.hpp"
#include "scripted.h"

namespace {

namespace sc = win32::scripted;

TEST(Dialogs, EachTypeHasItsCaptionAndButtonsGiveTheirResults) {
  std::vector<std::string> failures;
  // The scripted hook reports each unexpected dialog to this handler, which collects it instead of
  // failing at once, so the final count can check how many arose.
  sc::SetUnexpectedHandler([&](const std::string& m) { failures.push_back(m); });
  // The title is the caption that mtCustom boxes and ShowMessage are expected to show.
  Application->SetTitle("Kelo Interface");
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    bool cancel;  // the user closes the box
    int answer;
    const char* caption;
    int expect;
  };
  std::vector<Case> cases = {
      {mtWarning, TMsgDlgButtons{mbYes, mbNo}, false, mrNo, "Warning", mrNo},
      {mtError, TMsgDlgButtons{mbRetry, mbCancel}, false, mrRetry, "Error", mrRetry},
      {mtInformation, TMsgDlgButtons{mbOK}, false, mrOk, "Information", mrOk},
      {mtConfirmation, mbYesNoCancel, false, mrYes, "Confirm", mrYes},
      {mtCustom, mbOKCancel, false, mrOk, "Kelo Interface", mrOk},
      // Closing the box: Cancel, else No, else OK.
      {mtConfirmation, mbYesNoCancel, true, 0, "Confirm", mrCancel},
      {mtWarning, TMsgDlgButtons{mbYes, mbNo}, true, 0, "Warning", mrNo},
      {mtError, TMsgDlgButtons{mbOK}, true, 0, "Error", mrOk},
  };
  for (const Case& c : cases) {
    // Each case runs in its own session, and its log is expected to hold just that one dialog.
    sc::Session s;
    // A cancelled case closes the box rather than pressing a button, so its result depends on the
    // buttons offered: Yes/No closed gives mrNo, OK alone gives mrOk.
    sc::Push(c.cancel ? sc::Cancel(sc::Kind::MessageDlg) : sc::Button(sc::Kind::MessageDlg, c.answer));
    EXPECT_EQ(MessageDlg("Erase the log?", c.type, c.buttons, 0), c.expect) << c.caption;
    auto log = sc::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, c.caption);
    EXPECT_EQ(log[0].text, "Erase the log?");
  }
  {
    sc::Session s;
    sc::Push(sc::Button(sc::Kind::ShowMessage, mrOk));
    ShowMessage("Failed to Initialise Menus");
    auto log = sc::Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, sc::Kind::ShowMessage);
    EXPECT_EQ(log[0].caption, "Kelo Interface");
    EXPECT_EQ(log[0].text, "Failed to Initialise Menus");
  }
  // A dialog of the wrong kind is unexpected.
  {
    sc::Session s;
    // The queued answer is of a different kind from the dialog that asks; the call still yields
    // mrOk, and the mismatch should reach the handler.
    sc::Push(sc::Button(sc::Kind::MessageBox, IDOK));
    EXPECT_EQ(MessageDlg("x", mtError, TMsgDlgButtons{mbOK}, 0), mrOk);
    sc::Take(sc::Kind::MessageBox, "", "");
  }
  // The wrong-kind dialog is the only failure expected across all the cases above.
  EXPECT_EQ(failures.size(), 1u);
  // Clearing the handler keeps the lambda, which refers to the local vector, from being called
  // after this test ends.
  sc::SetUnexpectedHandler(nullptr);
}

}  // namespace
