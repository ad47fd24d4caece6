// Dialogs: the message dialogs of the class library.
#pragma once
#include "Forms.hpp"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
typedef Set<TMsgDlgBtn, mbYes, mbHelp> TMsgDlgButtons;

// Button sets used together.
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// A message box with the dialog type's caption ("Warning", "Error", "Information",
// "Confirm"; the application title for mtCustom) and icon, and the given buttons. Returns
// the modal result of the button pressed (mrYes ...), mrCancel when closed by its frame.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The same at a screen position (X, Y of its top-left corner; -1 centres it).
int MessageDlgPos(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X, int Y);
// A box with the text and an OK button under the application's title.
void ShowMessage(const AnsiString& Msg);
