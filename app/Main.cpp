// The main window's frame: construction, closing, the device search over the COM ports,
// device selection and the three device queries.
#include "Main.h"

#include <cstdio>

#include "About.h"
#include "Main.dfm.h"
#include "TypInfo.hpp"

// Set to 1 by the Cancel buttons and at the end of every search pass. The port search checks it
// before each COM port it probes and stops at the first one it finds set.
uint8_t CancelRequested = 0;
// Set by FormClose and never cleared. A search still running inside ProcessMessages sees it and
// stops. A search begun after it is set starts with CancelRequested already 1, so it probes no
// port.
uint8_t AppClosing = 0;
// Cleared by the destructor only when it still points at the form being destroyed.
TMainForm* MainForm = nullptr;

namespace {

// Shown during revalidation when a listed device's info request fails while VersionMinor, kept
// from the last successful read, is below 4. The node then stays in the list.
const char* const kIncompatibleDevice =
    "A device was found running software that is incompatible with this version of Mirn Interface.  "
    "Please contact Brelmoor Controls to obtain a software update to enable this device to work with "
    "this Interface.";

// Model name of a device node.
const char* ModelName(uint8_t Model) {
  // Any model byte other than the two known ones is listed as "Unknown", so such a device is still
  // added to the tree.
  switch (Model) {
    case MODEL_KELO: return "Kelo";
    case MODEL_ZAPT_MK2: return "Zapt-MK2";
    default: return "Unknown";
  }
}

// Byte-wise unsigned order of node texts; a text that starts a longer one comes first.
// std::string compares its characters as unsigned char.
bool TextLess(const AnsiString& A, const AnsiString& B) { return A.str() < B.str(); }

// The four 16 x 16 pictures of the image list: the analyser, an enabled product (green ring
// with an arrow to the right), a skipped product (faded red ring with an arrow down) and a
// sample outside its limits (red dot). Drawn once into a strip; magenta is transparent.
void DrawImages(TImageList* List) {
  // Each picture takes the 16-pixel column at x = 16 × its index in the 64-pixel strip.
  const TColor key = static_cast<TColor>(0x00FF00FF);
  TBitmap strip;
  strip.SetWidth(64);
  strip.SetHeight(16);
  TCanvas* c = strip.Canvas;
  c->Brush->SetColor(key);
  // The whole strip is filled with the key colour first, so every pixel no picture draws on stays
  // transparent.
  c->FillRect(TRect(0, 0, 64, 16));
  // 0: the analyser, a grey case with a display and two keys.
  c->Pen->SetColor(clBlack);
  c->Brush->SetColor(static_cast<TColor>(0x00C0C0C0));
  c->Rectangle(2, 1, 14, 15);
  c->Brush->SetColor(static_cast<TColor>(0x00404000));
  c->Rectangle(4, 3, 12, 8);
  c->Pen->SetColor(static_cast<TColor>(0x0000FF00));
  c->MoveTo(5, 5);
  c->LineTo(11, 5);
  c->Pen->SetColor(clBlack);
  c->Brush->SetColor(clRed);
  c->Rectangle(4, 10, 7, 13);
  c->Brush->SetColor(clGreen);
  c->Rectangle(9, 10, 12, 13);
  // 1: enabled product, a green ring with an arrow pointing right.
  auto ring = [&](int x0, TColor colour) {
    c->Pen->SetColor(colour);
    c->Pen->SetWidth(2);
    c->Brush->SetStyle(bsClear);
    c->Ellipse(x0 + 1, 1, x0 + 15, 15);
    c->Brush->SetStyle(bsSolid);
    c->Pen->SetWidth(1);
  };
  ring(16, static_cast<TColor>(0x0000A000));
  c->Pen->SetColor(static_cast<TColor>(0x0000A000));
  c->MoveTo(16 + 4, 8);
  c->LineTo(16 + 12, 8);
  // Builds the arrowhead from three vertical strokes. LineTo leaves out its end pixel, so i = 3
  // covers x = 24, y = 5..11, and i = 1 covers x = 26, y = 7..9. The result is a triangle
  // narrowing towards the shaft's end at x = 28.
  for (int i = 1; i <= 3; ++i) {
    c->MoveTo(16 + 11 - i, 8 - i);
    c->LineTo(16 + 11 - i, 8 + i + 1);
  }
  // 2: skipped product, a faded red ring with an arrow pointing down.
  const TColor faded = static_cast<TColor>(0x008080E0);
  ring(32, faded);
  c->Pen->SetColor(faded);
  c->MoveTo(32 + 8, 4);
  c->LineTo(32 + 8, 12);
  // The same for a downward arrowhead. i = 3 covers y = 8, x = 37..43, and i = 1 covers y = 10, x
  // = 39..41, narrowing towards the shaft's end at y = 12.
  for (int i = 1; i <= 3; ++i) {
    c->MoveTo(32 + 8 - i, 11 - i);
    c->LineTo(32 + 8 + i + 1, 11 - i);
  }
  // 3: a red dot.
  c->Pen->SetColor(static_cast<TColor>(0x000000A0));
  c->Brush->SetColor(clRed);
  c->Ellipse(48 + 3, 3, 48 + 13, 13);
  // The strip is added with magenta as the mask colour. Index 0 is the analyser, the image the
  // search gives each device node.
  List->AddMasked(&strip, key);
}

}  // namespace

PUBLISHED(TMainForm) {
  published.Field("menus", &TMainForm::menus)
      .Field("muFile", &TMainForm::muFile)
      .Field("muFileExit", &TMainForm::muFileExit)
      .Field("muHelp", &TMainForm::muHelp)
      .Field("muHelpAbout", &TMainForm::muHelpAbout)
      .Field("sbStatus", &TMainForm::sbStatus)
      .Field("pDeviceSelect", &TMainForm::pDeviceSelect)
      .Field("Label1", &TMainForm::Label1)
      .Field("tvPorts", &TMainForm::tvPorts)
      .Field("pDeviceSearch", &TMainForm::pDeviceSearch)
      .Field("bSearch", &TMainForm::bSearch)
      .Field("sgDeviceDetails", &TMainForm::sgDeviceDetails)
      .Field("PageControl1", &TMainForm::PageControl1)
      .Field("tsConfig", &TMainForm::tsConfig)
      .Field("tsLogging", &TMainForm::tsLogging)
      .Field("pProducts", &TMainForm::pProducts)
      .Field("lvProducts", &TMainForm::lvProducts)
      .Field("pLoadProducts", &TMainForm::pLoadProducts)
      .Field("pLoadProductsGroup", &TMainForm::pLoadProductsGroup)
      .Field("lProductsTitle", &TMainForm::lProductsTitle)
      .Field("pProductsStatus", &TMainForm::pProductsStatus)
      .Field("lProductsCaption", &TMainForm::lProductsCaption)
      .Field("bCancelProducts", &TMainForm::bCancelProducts)
      .Field("bNewProduct", &TMainForm::bNewProduct)
      .Field("bEditProduct", &TMainForm::bEditProduct)
      .Field("cbShowSkipped", &TMainForm::cbShowSkipped)
      .Field("bBackupProducts", &TMainForm::bBackupProducts)
      .Field("bRestoreProducts", &TMainForm::bRestoreProducts)
      .Field("pLogs", &TMainForm::pLogs)
      .Field("lvLogs", &TMainForm::lvLogs)
      .Field("pLoadLogs", &TMainForm::pLoadLogs)
      .Field("pLoadLogsGroup", &TMainForm::pLoadLogsGroup)
      .Field("lLogTitle", &TMainForm::lLogTitle)
      .Field("pLogStatus", &TMainForm::pLogStatus)
      .Field("lLogCaption", &TMainForm::lLogCaption)
      .Field("bCancelLogs", &TMainForm::bCancelLogs)
      .Field("bSelectAll", &TMainForm::bSelectAll)
      .Field("bDeselectAll", &TMainForm::bDeselectAll)
      .Field("bSelectDay", &TMainForm::bSelectDay)
      .Field("bDeselectDay", &TMainForm::bDeselectDay)
      .Field("bSelectProduct", &TMainForm::bSelectProduct)
      .Field("bDeselectProduct", &TMainForm::bDeselectProduct)
      .Field("bBackupLogs", &TMainForm::bBackupLogs)
      .Field("bClearLogs", &TMainForm::bClearLogs)
      .Field("lOxyTitle", &TMainForm::lOxyTitle)
      .Field("lCO2Title", &TMainForm::lCO2Title)
      .Field("lOxy", &TMainForm::lOxy)
      .Field("lCO2", &TMainForm::lCO2)
      .Field("lFreq", &TMainForm::lFreq)
      .Field("cbFreq", &TMainForm::cbFreq)
      .Field("cbAutoSample", &TMainForm::cbAutoSample)
      .Field("Chart1", &TMainForm::Chart1)
      .Field("mOxy", &TMainForm::mOxy)
      .Field("mCO2", &TMainForm::mCO2)
      .Field("bLogFile", &TMainForm::bLogFile)
      .Field("fLogFile", &TMainForm::fLogFile)
      .Field("logTimer", &TMainForm::logTimer)
      .Field("ActionList1", &TMainForm::ActionList1)
      .Field("search_devices", &TMainForm::search_devices)
      .Field("device_sync_rtc", &TMainForm::device_sync_rtc)
      .Field("device_backup", &TMainForm::device_backup)
      .Field("device_restore", &TMainForm::device_restore)
      .Field("product_new", &TMainForm::product_new)
      .Field("product_edit", &TMainForm::product_edit)
      .Field("product_skipped", &TMainForm::product_skipped)
      .Field("product_reload", &TMainForm::product_reload)
      .Field("device_show_all", &TMainForm::device_show_all)
      .Field("device_reload_products", &TMainForm::device_reload_products)
      .Field("device_load_all", &TMainForm::device_load_all)
      .Field("logs_reload", &TMainForm::logs_reload)
      .Field("logs_select_all", &TMainForm::logs_select_all)
      .Field("logs_deselect_all", &TMainForm::logs_deselect_all)
      .Field("logs_select_day", &TMainForm::logs_select_day)
      .Field("logs_deselect_day", &TMainForm::logs_deselect_day)
      .Field("logs_select_product", &TMainForm::logs_select_product)
      .Field("logs_deselect_product", &TMainForm::logs_deselect_product)
      .Field("logs_clear_all", &TMainForm::logs_clear_all)
      .Field("logs_backup", &TMainForm::logs_backup)
      .Field("device_read_realtime", &TMainForm::device_read_realtime)
      .Field("menu_help_about", &TMainForm::menu_help_about)
      .Field("muDevice", &TMainForm::muDevice)
      .Field("muProducts", &TMainForm::muProducts)
      .Field("muLogs", &TMainForm::muLogs)
      .Field("images", &TMainForm::images)
      .Method("FormClose", &TMainForm::FormClose)
      .Method("FormActivate", &TMainForm::FormActivate)
      .Method("muFileExitClick", &TMainForm::muFileExitClick)
      .Method("bCancelClick", &TMainForm::bCancelClick)
      .Method("search_devicesExecute", &TMainForm::search_devicesExecute)
      .Method("tvPortsChange", &TMainForm::tvPortsChange)
      .Method("tvPortsDeletion", &TMainForm::tvPortsDeletion)
      .Method("menu_help_aboutExecute", &TMainForm::menu_help_aboutExecute)
      .Method("lvProductsSelectItem", &TMainForm::lvProductsSelectItem)
      .Method("lvProductsEditing", &TMainForm::lvProductsEditing)
      .Method("lvProductsResize", &TMainForm::lvProductsResize)
      .Method("lvLogsResize", &TMainForm::lvLogsResize)
      .Method("product_editExecute", &TMainForm::product_editExecute)
      .Method("product_newExecute", &TMainForm::product_newExecute)
      .Method("product_skippedExecute", &TMainForm::product_skippedExecute)
      .Method("product_reloadExecute", &TMainForm::product_reloadExecute)
      .Method("device_show_allExecute", &TMainForm::device_show_allExecute)
      .Method("device_reload_productsExecute", &TMainForm::device_reload_productsExecute)
      .Method("device_load_allExecute", &TMainForm::device_load_allExecute)
      .Method("device_backupExecute", &TMainForm::device_backupExecute)
      .Method("device_restoreExecute", &TMainForm::device_restoreExecute)
      .Method("logs_reloadExecute", &TMainForm::logs_reloadExecute)
      .Method("logs_select_allExecute", &TMainForm::logs_select_allExecute)
      .Method("logs_deselect_allExecute", &TMainForm::logs_deselect_allExecute)
      .Method("logs_select_dayExecute", &TMainForm::logs_select_dayExecute)
      .Method("logs_deselect_dayExecute", &TMainForm::logs_deselect_dayExecute)
      .Method("logs_select_productExecute", &TMainForm::logs_select_productExecute)
      .Method("logs_deselect_productExecute", &TMainForm::logs_deselect_productExecute)
      .Method("logs_clear_allExecute", &TMainForm::logs_clear_allExecute)
      .Method("logs_backupExecute", &TMainForm::logs_backupExecute)
      .Method("lvLogsSelectItem", &TMainForm::lvLogsSelectItem)
      .Method("lvLogsEditing", &TMainForm::lvLogsEditing)
      .Method("lvLogsDeletion", &TMainForm::lvLogsDeletion)
      .Method("lvLogsCustomDrawSubItem", &TMainForm::lvLogsCustomDrawSubItem)
      .Method("cbAutoSampleClick", &TMainForm::cbAutoSampleClick)
      .Method("logTimerTimer", &TMainForm::logTimerTimer)
      .Method("device_read_realtimeExecute", &TMainForm::device_read_realtimeExecute)
      .Method("bLogFileClick", &TMainForm::bLogFileClick)
      .Method("device_sync_rtcExecute", &TMainForm::device_sync_rtcExecute);
}

// The grid classes are registered before the form resource is read, because loading it creates
// those controls. The link exists before FormActivate's first search uses it.
TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
  Colgrid::Register();
  InitInheritedComponent(kMainDfm);
  DrawImages(images);
  Serial = new DBusSerial();
  LiveLogFileName = "";
  PageControl1->SetActivePage(tsConfig);
  cbFreq->SetItemIndex(2);
  FitLiveChartAxes();
}

// Clearing the tree deletes its nodes, which fires tvPortsDeletion and closes each port while
// Serial still exists.
TMainForm::~TMainForm() {
  // The nodes close their ports and the sample items free their records while the window
  // is still whole; the link itself closes nothing.
  tvPorts->Items->Clear();
  lvLogs->Items->Clear();
  delete Serial;
  Serial = nullptr;
  if (MainForm == this) MainForm = nullptr;
}

// Only raises the flag. A search loop running inside ProcessMessages notices it at the next port
// and ends.
void TMainForm::FormClose(TObject*, TCloseAction&) { AppClosing = 1; }

void TMainForm::muFileExitClick(TObject*) { Close(); }

void TMainForm::bCancelClick(TObject*) { CancelRequested = 1; }

// ---- Device queries -------------------------------------------------------------------------

bool TMainForm::ReadDeviceInfo() {
  // On failure no field changes. On success the port is recorded, so WriteDetailValues can tell
  // whether these values belong to the analyser now attached.
  TRequest r = DeviceInfoRequest();
  if (!Serial->Request(r.Payload, r.Length, r.ReplyLength)) return false;
  SerialNumber = GetU16(Serial->RxBuffer + OFS_SERIAL_NUMBER);
  DeviceModel = Serial->RxBuffer[OFS_MODEL];
  VersionMajor = Serial->RxBuffer[OFS_VERSION_MAJOR];
  VersionMinor = Serial->RxBuffer[OFS_VERSION_MINOR];
  DeviceInfoPort = Serial->Port;
  return true;
}

bool TMainForm::ReadLogCount() {
  TRequest r = LogCountRequest();
  if (!Serial->Request(r.Payload, r.Length, r.ReplyLength)) return false;
  LogCount = GetU16(Serial->RxBuffer + OFS_LOG_COUNT);
  // The port is stored with the count, so a count read from another analyser is not shown for this
  // one.
  LogCountPort = Serial->Port;
  return true;
}

bool TMainForm::ReadCalibrationDay() {
  TRequest r = CalDateRequest();
  if (!Serial->Request(r.Payload, r.Length, r.ReplyLength)) return false;
  CalibrationDay = GetU16(Serial->RxBuffer + OFS_CAL_DAY);
  // As with the other queries, the port tags the day with the device it came from.
  CalibrationDayPort = Serial->Port;
  return true;
}

// ---- Activation, search and selection -------------------------------------------------------

void TMainForm::WriteDetailLabels() {
  static const char* const labels[4] = {"Serial Number:", "Last Calibrated:", "Software Version:",
                                        "Items in Sample Log:"};
  // Column 0 holds the labels. WriteDetailValues fills column 1 in the same row order.
  for (int row = 0; row < 4; ++row) sgDeviceDetails->GetCell(0, row)->SetText(labels[row]);
}

// A query of the selection that failed leaves its field as it was: the device's own earlier
// value when it was read from this device, else another analyser's, which is not shown.
void TMainForm::WriteDetailValues() {
  // Serial number and version come from the same reply, so one port check covers both rows.
  const bool info = OfAttachedDevice(DeviceInfoPort);
  char version[16];
  // The minor number is padded to two digits: major 1 and minor 4 give "1.04".
  std::snprintf(version, sizeof version, "%u.%.2u", static_cast<unsigned>(VersionMajor),
                static_cast<unsigned>(VersionMinor));
  sgDeviceDetails->GetCell(1, 0)->SetText(info ? IntToStr(SerialNumber) : AnsiString());
  sgDeviceDetails->GetCell(1, 1)->SetText(OfAttachedDevice(CalibrationDayPort)
                                              ? DateToStr(AnalyserDayToDate(CalibrationDay))
                                              : AnsiString());
  sgDeviceDetails->GetCell(1, 2)->SetText(info ? AnsiString(version) : AnsiString());
  sgDeviceDetails->GetCell(1, 3)->SetText(OfAttachedDevice(LogCountPort) ? IntToStr(LogCount) : AnsiString());
}

void TMainForm::SetDeviceActions(bool Enabled) {
  device_backup->SetEnabled(Enabled);
  device_restore->SetEnabled(Enabled);
  device_sync_rtc->SetEnabled(Enabled);
  product_edit->SetEnabled(Enabled);
  product_new->SetEnabled(Enabled);
}

void TMainForm::FormActivate(TObject*) {
  WriteDetailLabels();
  Repaint();
  search_devicesExecute(this);
}

void TMainForm::search_devicesExecute(TObject*) {
  PageControl1->SetActivePage(tsConfig);
  // Tag 0 means no search is running. When the action runs again during a search (Stop Searching,
  // or another activation), it skips this block. Falling through to set CancelRequested then ends
  // the loop of the search already running.
  if (search_devices->Tag == 0) {
    search_devices->Tag = 1;
    search_devices->SetCaption("Stop Searching");
    if (bSearch->CanFocus()) bSearch->SetFocus();
    pDeviceSearch->Show();
    pDeviceSearch->BringToFront();
    pDeviceSearch->Repaint();
    // Paired with EndUpdate after the port loop, so the tree repaints once instead of at every
    // insertion or deletion.
    tvPorts->Items->BeginUpdate();
    tvPorts->SetSelected(nullptr);

    // Revalidation of the devices already listed: no messages, no cancel.
    TTreeNode* node = tvPorts->Items->GetFirstNode();
    // Every listed node's port is attached and asked again. A device that answers stays. A failure
    // with VersionMinor below 4 keeps the node and warns. Any other failure removes the node.
    while (node) {
      Serial->Attach(static_cast<HANDLE>(node->Data));
      if (ReadDeviceInfo()) {
        node = node->getNextSibling();
      } else if (VersionMinor < 4) {
        Application->MessageBox(kIncompatibleDevice, "Error", MB_OK | MB_ICONERROR);
        node = node->getNextSibling();
      } else {
        // The link lets go of the handle before the node's deletion closes it.
        Serial->Detach();
        TTreeNode* next = node->getNextSibling();
        node->Delete();
        node = next;
      }
    }

    // Clears a cancel left from the end of the previous search, but keeps it set when the window
    // is closing.
    CancelRequested = AppClosing;
    // Probes COM1 to COM255. ProcessMessages runs before each probe, so Stop, Cancel and closing
    // can set their flags between ports.
    for (int n = 1; n <= 255; ++n) {
      Application->ProcessMessages();
      if (CancelRequested || AppClosing) break;
      AnsiString name = "\\\\.\\COM" + IntToStr(n);
      // Share mode 0 opens the port exclusively. Ports already held by listed nodes fail to open
      // here, so a listed device is never added twice.
      HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (port == INVALID_HANDLE_VALUE) continue;
      Serial->Attach(port);
      // A port that gives no valid info reply is closed at once and never enters the tree.
      if (!ReadDeviceInfo()) {
        CloseHandle(port);
        Serial->Detach();
        continue;
      }
      AnsiString text = AnsiString(ModelName(DeviceModel)) + " Device SN#:" + IntToStr(SerialNumber);
      TTreeNode* before = tvPorts->Items->GetFirstNode();
      while (before && TextLess(before->GetText(), text)) before = before->getNextSibling();
      TTreeNode* added = tvPorts->Items->InsertObject(before, text, port);
      added->SetImageIndex(0);
      added->SetSelectedIndex(0);
    }

    pDeviceSearch->Hide();
    tvPorts->Items->EndUpdate();
    tvPorts->Repaint();
    // When nothing is selected after the search, the first device becomes the selection.
    if (tvPorts->Items->Count() > 0 && !tvPorts->GetSelected())
      tvPorts->SetSelected(tvPorts->Items->GetFirstNode());
    // The probe loop leaves the link on the last probed port, or detached. This puts it back on
    // the selected device's port.
    if (TTreeNode* selected = tvPorts->GetSelected()) Serial->Attach(static_cast<HANDLE>(selected->Data));
  }
  // Reached both at the end of a search and by a stop request. Setting CancelRequested to 1 makes
  // any loop still running return at its next check.
  search_devices->Tag = 0;
  search_devices->SetCaption("Search for Devices");
  CancelRequested = 1;
}

// The link is detached first. When Node is null it stays detached and the device actions are
// disabled.
void TMainForm::tvPortsChange(TObject*, TTreeNode* Node) {
  Serial->Detach();
  if (Node) {
    Serial->Attach(static_cast<HANDLE>(Node->Data));
    // Another analyser's samples go at once, not only when this one's log is read after its
    // products: meanwhile they would stand under this analyser, for export among the rest.
    if (!OfAttachedDevice(LogListPort)) ClearLogList();
    // The three results are not checked. WriteDetailValues shows only the values whose stored port
    // is the one now attached, so a failed query shows an empty cell rather than another
    // analyser's value.
    ReadDeviceInfo();
    ReadLogCount();
    ReadCalibrationDay();
    WriteDetailValues();
    Repaint();
    // Products are reloaded before the log, the order the comment above relies on.
    device_reload_productsExecute(this);
    logs_reloadExecute(this);
  }
  SetDeviceActions(Node != nullptr);
}

// Data is cleared after closing, so a second deletion event for the same node closes nothing.
void TMainForm::tvPortsDeletion(TObject*, TTreeNode* Node) {
  if (Node && Node->Data) {
    CloseHandle(static_cast<HANDLE>(Node->Data));
    Node->Data = nullptr;
  }
}

// The dialog is freed on both the normal and the exception path, and the exception is passed on.
void TMainForm::menu_help_aboutExecute(TObject*) {
  TdlgAbout* dialog = new TdlgAbout(this);
  try {
    dialog->ShowModal();
  } catch (...) {
    delete dialog;
    throw;
  }
  delete dialog;
}
