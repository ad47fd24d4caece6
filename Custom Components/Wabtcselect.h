// Wabtcselect: the thermocouple number dialog. A modal form offering the thermocouple
// numbers 1 to 32 as radio buttons on the panel pTCs (child k is number k + 1) and the
// acceptance flag. The caller disables the buttons of the numbers already taken before it
// shows the dialog; when it comes up, the lowest free number is chosen and OK is enabled.
// After a modal result of 1 the caller reads iTCNo and cbAccept->GetChecked().
#pragma once
#include <cstdint>

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"

class TabTCDlg : public TForm {
  CLASS_INFO(TabTCDlg, TForm)

 public:
  // Builds the dialog from its form description.
  explicit TabTCDlg(TComponent* Owner);
  ~TabTCDlg() override;

  TLabel* Label1 = nullptr;
  TButton* bOK = nullptr;
  TButton* bCancel = nullptr;
  TPanel* pTCs = nullptr;
  TRadioButton* rbTC1 = nullptr;
  TRadioButton* rbTC2 = nullptr;
  TRadioButton* rbTC3 = nullptr;
  TRadioButton* rbTC4 = nullptr;
  TRadioButton* rbTC5 = nullptr;
  TRadioButton* rbTC6 = nullptr;
  TRadioButton* rbTC7 = nullptr;
  TRadioButton* rbTC8 = nullptr;
  TRadioButton* rbTC9 = nullptr;
  TRadioButton* rbTC10 = nullptr;
  TRadioButton* rbTC11 = nullptr;
  TRadioButton* rbTC12 = nullptr;
  TRadioButton* rbTC13 = nullptr;
  TRadioButton* rbTC14 = nullptr;
  TRadioButton* rbTC15 = nullptr;
  TRadioButton* rbTC16 = nullptr;
  TRadioButton* rbTC17 = nullptr;
  TRadioButton* rbTC18 = nullptr;
  TRadioButton* rbTC19 = nullptr;
  TRadioButton* rbTC20 = nullptr;
  TRadioButton* rbTC21 = nullptr;
  TRadioButton* rbTC22 = nullptr;
  TRadioButton* rbTC23 = nullptr;
  TRadioButton* rbTC24 = nullptr;
  TRadioButton* rbTC25 = nullptr;
  TRadioButton* rbTC26 = nullptr;
  TRadioButton* rbTC27 = nullptr;
  TRadioButton* rbTC28 = nullptr;
  TRadioButton* rbTC29 = nullptr;
  TRadioButton* rbTC30 = nullptr;
  TRadioButton* rbTC31 = nullptr;
  TRadioButton* rbTC32 = nullptr;
  TCheckBox* cbAccept = nullptr;

  // The chosen thermocouple number; 0 until a number button has been clicked.
  int32_t iTCNo = 0;

  // Bound to every number button: a radio button sets iTCNo to its tab order inside the
  // panel plus 1 and enables OK; any other sender changes nothing.
  void DoClick(TObject* Sender);
  // OnShow: queues a Tab key-down to the dialog's own window.
  void FormShow(TObject* Sender);
};

// The unit's form variable; nothing assigns or reads it (each use creates its own dialog).
extern TabTCDlg* abTCDlg;
