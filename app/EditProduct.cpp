// The product dialog.
#include "EditProduct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EditProduct.dfm.h"
#include "TypInfo.hpp"

PUBLISHED(TdlgEditProduct) {
  published.Field("lDescription", &TdlgEditProduct::lDescription)
      .Field("fDescription", &TdlgEditProduct::fDescription)
      .Field("cbSkipped", &TdlgEditProduct::cbSkipped)
      .Field("lTestCount", &TdlgEditProduct::lTestCount)
      .Field("seTestCount", &TdlgEditProduct::seTestCount)
      .Field("lLowO2", &TdlgEditProduct::lLowO2)
      .Field("fLowO2", &TdlgEditProduct::fLowO2)
      .Field("lLowO2Unit", &TdlgEditProduct::lLowO2Unit)
      .Field("lHighO2", &TdlgEditProduct::lHighO2)
      .Field("fHighO2", &TdlgEditProduct::fHighO2)
      .Field("lHighO2Unit", &TdlgEditProduct::lHighO2Unit)
      .Field("lLowCO2", &TdlgEditProduct::lLowCO2)
      .Field("fLowCO2", &TdlgEditProduct::fLowCO2)
      .Field("lLowCO2Unit", &TdlgEditProduct::lLowCO2Unit)
      .Field("lHighCO2", &TdlgEditProduct::lHighCO2)
      .Field("fHighCO2", &TdlgEditProduct::fHighCO2)
      .Field("lHighCO2Unit", &TdlgEditProduct::lHighCO2Unit)
      .Field("bOK", &TdlgEditProduct::bOK)
      .Field("bCancel", &TdlgEditProduct::bCancel)
      .Method("fDescriptionChange", &TdlgEditProduct::fDescriptionChange)
      .Method("bOKClick", &TdlgEditProduct::bOKClick);
}

uint16_t LimitToRecord(double Value, int Scale) {
  // The fields hold 0 to 100; anything else (not a number included) is kept in the 16 bits.
  const double scaled = (Value + 0.5 / Scale) * Scale;
  if (!(scaled > 0)) return 0;
  if (scaled >= 65535.0) return 65535;
  return static_cast<uint16_t>(scaled);
}

TdlgEditProduct::TdlgEditProduct(TComponent* AOwner, TProductRecord* Record) : TForm(AOwner) {
  Valedit::Register();
  RegisterCSpinClasses();
  InitInheritedComponent(kEditProductDfm);
  EditedRecord = Record;
  // Setting a non-empty description fires the edit's OnChange, which titles the dialog.
  fDescription->SetText(AnsiString(ProductDescription(*Record)));
  cbSkipped->SetChecked(Record->Skipped != 0);
  seTestCount->SetValue(Record->TestCount);
  fLowO2->SetValue(Record->O2Low * 0.01);
  fHighO2->SetValue(Record->O2High * 0.01);
  fLowCO2->SetValue(Record->CO2Low * 0.1);
  fHighCO2->SetValue(Record->CO2High * 0.1);
}

void TdlgEditProduct::fDescriptionChange(TObject*) { SetCaption("Editing " + fDescription->GetText()); }

void TdlgEditProduct::bOKClick(TObject*) {
  TProductRecord& r = *EditedRecord;
  // The text and its zero byte; the bytes of the field after the zero byte stay as they
  // were. A description shown whole from a field without a zero byte (22 characters) is
  // cut to 21 so that the zero byte still fits in the field.
  const AnsiString text = fDescription->GetText();
  const size_t n = std::min(text.str().size(), sizeof r.Description - 1);
  std::memcpy(r.Description, text.c_str(), n);
  r.Description[n] = '\0';
  r.Skipped = cbSkipped->GetChecked() ? 1 : 0;
  // A count typed out of range and confirmed with Enter, before the box lost the focus, is
  // brought into range here as leaving the box would have done (not wrapped into a byte).
  seTestCount->SetValue(seTestCount->GetValue());
  r.TestCount = static_cast<uint8_t>(seTestCount->GetValue());
  r.O2Low = LimitToRecord(fLowO2->Value, 100);
  r.O2High = LimitToRecord(fHighO2->Value, 100);
  r.CO2Low = LimitToRecord(fLowCO2->Value, 10);
  r.CO2High = LimitToRecord(fHighCO2->Value, 10);
  SetModalResult(mrOk);
}
