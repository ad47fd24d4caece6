#include "Wabzoneselect.h"

#include "TypInfo.hpp"
#include "Wabzoneselect.dfm.h"
#include "windows.h"

TabZoneDlg* abZoneDlg = nullptr;

PUBLISHED(TabZoneDlg) {
  published.Field("bCancel", &TabZoneDlg::bCancel)
      .Field("bOK", &TabZoneDlg::bOK)
      .Field("pZones", &TabZoneDlg::pZones)
      .Field("Label1", &TabZoneDlg::Label1)
      .Field("rbZone1", &TabZoneDlg::rbZone1)
      .Field("rbZone2", &TabZoneDlg::rbZone2)
      .Field("rbZone3", &TabZoneDlg::rbZone3)
      .Field("rbzone4", &TabZoneDlg::rbzone4)
      .Field("rbZone5", &TabZoneDlg::rbZone5)
      .Field("rbZone6", &TabZoneDlg::rbZone6)
      .Method("DoClick", &TabZoneDlg::DoClick)
      .Method("FormShow", &TabZoneDlg::FormShow);
}

TabZoneDlg::TabZoneDlg(TComponent* Owner) : TForm(Owner) { InitInheritedComponent(kWabzoneselectDfm); }

TabZoneDlg::~TabZoneDlg() = default;

// Each button's Tag is its zone number.
void TabZoneDlg::DoClick(TObject* Sender) {
  auto* button = dynamic_cast<TRadioButton*>(Sender);
  if (!button) return;
  iZoneNo = button->Tag;
  bOK->SetEnabled(true);
}

// Once the dialog is up, the Tab moves the focus from the panel (the first tab stop) to the
// first enabled number button, which chooses itself on taking the focus (or on to Cancel
// when none is enabled).
void TabZoneDlg::FormShow(TObject* Sender) { PostMessageA(Handle(), WM_KEYDOWN, VK_TAB, 1); }
