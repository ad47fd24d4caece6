// Dialogs: message dialogs on the shared message box of the Qt back end. A message dialog is
// a form of the program: the active form steps back while it is up and is activated again
// when it closes.
#include "Dialogs.hpp"

#include <QMessageBox>

#include "ControlsQt.h"
#include "scripted.h"

namespace {

struct DlgButton {
  TMsgDlgBtn button;
  int result;
  QMessageBox::StandardButton qt;
};
// In the order the dialog shows them.
const DlgButton kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},         {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},            {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},   {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::YesToAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
    {mbHelp, 0, QMessageBox::Help},
};

int Show(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  AnsiString caption;
  vclqt::BoxIcon icon = vclqt::BoxIcon::None;
  switch (DlgType) {
    case mtWarning: caption = "Warning"; icon = vclqt::BoxIcon::Warning; break;
    case mtError: caption = "Error"; icon = vclqt::BoxIcon::Error; break;
    case mtInformation: caption = "Information"; icon = vclqt::BoxIcon::Information; break;
    case mtConfirmation: caption = "Confirm"; icon = vclqt::BoxIcon::Question; break;
    default: caption = Application->Title; break;
  }
  std::vector<vclqt::BoxButton> list;
  for (const DlgButton& b : kButtons)
    if (Buttons.Contains(b.button) && b.button != mbHelp && !(b.button == mbYesToAll && Buttons.Contains(mbAll)))
      list.push_back({b.result, b.qt});
  if (list.empty()) list.push_back({mrOk, QMessageBox::Ok});
  // OK or Yes is the default button; Cancel, else No, else OK answers Escape.
  int def = list.front().result;
  for (const auto& b : list)
    if (b.result == mrOk || b.result == mrYes) {
      def = b.result;
      break;
    }
  int escape = list.back().result;
  for (int want : {mrCancel, mrNo, mrOk}) {
    bool found = false;
    for (const auto& b : list)
      if (b.result == want) found = true;
    if (found) {
      escape = want;
      break;
    }
  }
  return vclqt::RunMessageBox(static_cast<int>(win32::scripted::Kind::MessageDlg), vclqt::BoxWindow::ProgramForm, Msg,
                              caption, icon, list, def, escape);
}

}  // namespace

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  return Show(Msg, DlgType, Buttons);
}

int MessageDlgPos(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int, int) {
  return Show(Msg, DlgType, Buttons);
}

void ShowMessage(const AnsiString& Msg) {
  vclqt::RunMessageBox(static_cast<int>(win32::scripted::Kind::ShowMessage), vclqt::BoxWindow::ProgramForm, Msg,
                       Application->Title, vclqt::BoxIcon::None, {{mrOk, QMessageBox::Ok}}, mrOk, mrOk);
}
