// Wabzoneselect: the zone number dialog. A modal form offering the zone numbers 1 to 6 as
// radio buttons on the panel pZones (child k is number k + 1, its Tag the number). The
// caller disables the buttons of the numbers already taken before it shows the dialog;
// when it comes up, the lowest free number is chosen and OK is enabled. After a modal
// result of 1 the caller reads iZoneNo.
#pragma once
#include <cstdint>

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"

class TabZoneDlg : public TForm {
  CLASS_INFO(TabZoneDlg, TForm)

 public:
  // Builds the dialog from its form description.
  explicit TabZoneDlg(TComponent* Owner);
  ~TabZoneDlg() override;

  TButton* bCancel = nullptr;
  TButton* bOK = nullptr;
  TPanel* pZones = nullptr;
  TLabel* Label1 = nullptr;
  TRadioButton* rbZone1 = nullptr;
  TRadioButton* rbZone2 = nullptr;
  TRadioButton* rbZone3 = nullptr;
  TRadioButton* rbzone4 = nullptr;
  TRadioButton* rbZone5 = nullptr;
  TRadioButton* rbZone6 = nullptr;

  // The chosen zone number; 0 until a number button has been clicked.
  int32_t iZoneNo = 0;

  // Bound to every number button: a radio button sets iZoneNo to its Tag and enables OK;
  // any other sender changes nothing.
  void DoClick(TObject* Sender);
  // OnShow: queues a Tab key-down to the dialog's own window.
  void FormShow(TObject* Sender);
};

// The unit's form variable; nothing assigns or reads it (each use creates its own dialog).
extern TabZoneDlg* abZoneDlg;
