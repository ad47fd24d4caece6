#include "Wabtcselect.h"

#include "TypInfo.hpp"
#include "Wabtcselect.dfm.h"
#include "windows.h"

TabTCDlg* abTCDlg = nullptr;

PUBLISHED(TabTCDlg) {
  published.Field("Label1", &TabTCDlg::Label1)
      .Field("bOK", &TabTCDlg::bOK)
      .Field("bCancel", &TabTCDlg::bCancel)
      .Field("pTCs", &TabTCDlg::pTCs)
      .Field("rbTC1", &TabTCDlg::rbTC1).Field("rbTC2", &TabTCDlg::rbTC2)
      .Field("rbTC3", &TabTCDlg::rbTC3).Field("rbTC4", &TabTCDlg::rbTC4)
      .Field("rbTC5", &TabTCDlg::rbTC5).Field("rbTC6", &TabTCDlg::rbTC6)
      .Field("rbTC7", &TabTCDlg::rbTC7).Field("rbTC8", &TabTCDlg::rbTC8)
      .Field("rbTC9", &TabTCDlg::rbTC9).Field("rbTC10", &TabTCDlg::rbTC10)
      .Field("rbTC11", &TabTCDlg::rbTC11).Field("rbTC12", &TabTCDlg::rbTC12)
      .Field("rbTC13", &TabTCDlg::rbTC13).Field("rbTC14", &TabTCDlg::rbTC14)
      .Field("rbTC15", &TabTCDlg::rbTC15).Field("rbTC16", &TabTCDlg::rbTC16)
      .Field("rbTC17", &TabTCDlg::rbTC17).Field("rbTC18", &TabTCDlg::rbTC18)
      .Field("rbTC19", &TabTCDlg::rbTC19).Field("rbTC20", &TabTCDlg::rbTC20)
      .Field("rbTC21", &TabTCDlg::rbTC21).Field("rbTC22", &TabTCDlg::rbTC22)
      .Field("rbTC23", &TabTCDlg::rbTC23).Field("rbTC24", &TabTCDlg::rbTC24)
      .Field("rbTC25", &TabTCDlg::rbTC25).Field("rbTC26", &TabTCDlg::rbTC26)
      .Field("rbTC27", &TabTCDlg::rbTC27).Field("rbTC28", &TabTCDlg::rbTC28)
      .Field("rbTC29", &TabTCDlg::rbTC29).Field("rbTC30", &TabTCDlg::rbTC30)
      .Field("rbTC31", &TabTCDlg::rbTC31).Field("rbTC32", &TabTCDlg::rbTC32)
      .Field("cbAccept", &TabTCDlg::cbAccept)
      .Method("DoClick", &TabTCDlg::DoClick)
      .Method("FormShow", &TabTCDlg::FormShow);
}

TabTCDlg::TabTCDlg(TComponent* Owner) : TForm(Owner) { InitInheritedComponent(kWabtcselectDfm); }

TabTCDlg::~TabTCDlg() = default;

// The buttons stand in the panel's tab order in number order, so a button's place there
// gives its number.
void TabTCDlg::DoClick(TObject* Sender) {
  auto* button = dynamic_cast<TRadioButton*>(Sender);
  if (!button) return;
  iTCNo = button->GetTabOrder() + 1;
  bOK->SetEnabled(true);
}

// Once the dialog is up, the Tab moves the focus from the panel to the first enabled number
// button, which chooses itself on taking the focus (or on to Cancel when none is enabled).
void TabTCDlg::FormShow(TObject* Sender) { PostMessageA(Handle(), WM_KEYDOWN, VK_TAB, 1); }
