// The main window's sample log: reading it, limit marks, tick commands, erase and export.
#include "Main.h"

void TMainForm::logs_reloadExecute(TObject*) {}
void TMainForm::logs_select_allExecute(TObject*) {}
void TMainForm::logs_deselect_allExecute(TObject*) {}
void TMainForm::logs_select_dayExecute(TObject*) {}
void TMainForm::logs_deselect_dayExecute(TObject*) {}
void TMainForm::logs_select_productExecute(TObject*) {}
void TMainForm::logs_deselect_productExecute(TObject*) {}
void TMainForm::logs_clear_allExecute(TObject*) {}
void TMainForm::logs_backupExecute(TObject*) {}
void TMainForm::lvLogsSelectItem(TObject*, TListItem*, bool) {}
void TMainForm::lvLogsEditing(TObject*, TListItem*, bool& AllowEdit) { AllowEdit = false; }
void TMainForm::lvLogsDeletion(TObject*, TListItem* Item) {
  delete static_cast<TLogSample*>(Item->Data);
  Item->Data = nullptr;
}
void TMainForm::lvLogsCustomDrawSubItem(TObject*, TListItem*, int, TCustomDrawState, bool&) {}
void TMainForm::CheckLogLimits() {}
AnsiString FormatOxygen(float) { return AnsiString(); }
AnsiString FormatCarbonDioxide(float) { return AnsiString(); }
