// The product dialog: edits one 32-byte product record in place (description, skipped
// flag, test count and the four gas limits). It sends nothing to the analyser.
#pragma once
#include "CSpin.hpp"
#include "EditCtrls.hpp"
#include "Forms.hpp"
#include "Records.h"
#include "StdCtrls.hpp"
#include "ValEdit.h"

class TdlgEditProduct : public TForm {
  CLASS_INFO(TdlgEditProduct, TForm)

 public:
  TLabel* lDescription = nullptr;
  TEdit* fDescription = nullptr;
  TCheckBox* cbSkipped = nullptr;
  TLabel* lTestCount = nullptr;
  TCSpinEdit* seTestCount = nullptr;
  TLabel* lLowO2 = nullptr;
  TValEdit* fLowO2 = nullptr;
  TLabel* lLowO2Unit = nullptr;
  TLabel* lHighO2 = nullptr;
  TValEdit* fHighO2 = nullptr;
  TLabel* lHighO2Unit = nullptr;
  TLabel* lLowCO2 = nullptr;
  TValEdit* fLowCO2 = nullptr;
  TLabel* lLowCO2Unit = nullptr;
  TLabel* lHighCO2 = nullptr;
  TValEdit* fHighCO2 = nullptr;
  TLabel* lHighCO2Unit = nullptr;
  TButton* bOK = nullptr;
  TButton* bCancel = nullptr;

  // The record being edited; owned by the caller, who keeps it alive while the dialog lives.
  TProductRecord* EditedRecord = nullptr;

  // Loads the form and fills the controls from *Record.
  TdlgEditProduct(TComponent* AOwner, TProductRecord* Record);

  // The caption follows the description: "Editing " and the text.
  void fDescriptionChange(TObject* Sender);
  // Writes the controls back into the record and closes the dialog with OK.
  void bOKClick(TObject* Sender);
};

// A limit field's value as the record stores it: in hundredths (Scale 100) or tenths
// (Scale 10) of a percent, half a unit added and the rest cut off.
uint16_t LimitToRecord(double Value, int Scale);
