// The main window's product catalogue: the cache, the product list, single reads and writes,
// bulk loading and the catalogue backup file.
#include "Main.h"

void TMainForm::lvProductsSelectItem(TObject*, TListItem*, bool) {}
void TMainForm::lvProductsEditing(TObject*, TListItem*, bool& AllowEdit) { AllowEdit = false; }
void TMainForm::lvProductsResize(TObject*) {}
void TMainForm::lvLogsResize(TObject*) {}
void TMainForm::product_editExecute(TObject*) {}
void TMainForm::product_newExecute(TObject*) {}
void TMainForm::product_skippedExecute(TObject*) {}
void TMainForm::product_reloadExecute(TObject*) {}
void TMainForm::device_show_allExecute(TObject*) {}
void TMainForm::device_reload_productsExecute(TObject*) {}
void TMainForm::device_load_allExecute(TObject*) {}
void TMainForm::device_backupExecute(TObject*) {}
void TMainForm::device_restoreExecute(TObject*) {}
void TMainForm::ResetProducts() {}
void TMainForm::FillProductList() {}
void TMainForm::ShowProduct(int) {}
void TMainForm::ReadProduct(int) {}
void TMainForm::WriteProduct(int) {}
void TMainForm::EditProduct(int) {}
