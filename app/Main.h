// The main window of the analyser program: device search and selection, product catalogue,
// sample log, live readings and the analyser clock. Its handlers are defined in sources by
// concern: Main.cpp (frame, search, selection, device queries), MainProducts.cpp,
// MainLog.cpp and MainLive.cpp.
#pragma once
#include <cstdint>

#include "ActnList.hpp"
#include "Chart.hpp"
#include "ColGrid.h"
#include "ComCtrls.hpp"
#include "DBusSerial.h"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "ImgList.hpp"
#include "Menus.hpp"
#include "Records.h"
#include "StdCtrls.hpp"

// Stop requests of the long device operations (device search, product and log reading).
// CancelRequested: the Cancel buttons, the end of a search; cleared to AppClosing when a long
// operation starts. AppClosing: the main window is closing.
extern uint8_t CancelRequested;
extern uint8_t AppClosing;

// Reading intervals in seconds, by item of the interval box.
extern const int32_t RealtimeIntervals[9];
// Timer ticks counted modulo the interval; never reset.
extern int32_t RealtimeTickCount;
// The local date and time taken by the live readings, the live log file and the clock
// command: Now, unless a test puts its own clock here.
extern TDateTime (*LiveClock)();

class TMainForm : public TForm {
  CLASS_INFO(TMainForm, TForm)

 public:
  // ---- Components of the form description ----
  TMainMenu* menus = nullptr;
  TMenuItem* muFile = nullptr;
  TMenuItem* muFileExit = nullptr;
  TMenuItem* muHelp = nullptr;
  TMenuItem* muHelpAbout = nullptr;
  TStatusBar* sbStatus = nullptr;
  TPanel* pDeviceSelect = nullptr;
  TLabel* Label1 = nullptr;
  TTreeView* tvPorts = nullptr;
  TPanel* pDeviceSearch = nullptr;
  TButton* bSearch = nullptr;
  TColGrid* sgDeviceDetails = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tsConfig = nullptr;
  TTabSheet* tsLogging = nullptr;
  // "Device Configuration": products
  TPanel* pProducts = nullptr;
  TListView* lvProducts = nullptr;
  TPanel* pLoadProducts = nullptr;
  TPanel* pLoadProductsGroup = nullptr;
  TLabel* lProductsTitle = nullptr;
  TProgressBar* pProductsStatus = nullptr;
  TLabel* lProductsCaption = nullptr;
  TButton* bCancelProducts = nullptr;
  TButton* bNewProduct = nullptr;
  TButton* bEditProduct = nullptr;
  TCheckBox* cbShowSkipped = nullptr;
  TButton* bBackupProducts = nullptr;
  TButton* bRestoreProducts = nullptr;
  // "Device Configuration": sample log
  TPanel* pLogs = nullptr;
  TListView* lvLogs = nullptr;
  TPanel* pLoadLogs = nullptr;
  TPanel* pLoadLogsGroup = nullptr;
  TLabel* lLogTitle = nullptr;
  TProgressBar* pLogStatus = nullptr;
  TLabel* lLogCaption = nullptr;
  TButton* bCancelLogs = nullptr;
  TButton* bSelectAll = nullptr;
  TButton* bDeselectAll = nullptr;
  TButton* bSelectDay = nullptr;
  TButton* bDeselectDay = nullptr;
  TButton* bSelectProduct = nullptr;
  TButton* bDeselectProduct = nullptr;
  TButton* bBackupLogs = nullptr;
  TButton* bClearLogs = nullptr;
  // "Data Logging"
  TLabel* lOxyTitle = nullptr;
  TLabel* lCO2Title = nullptr;
  TLabel* lOxy = nullptr;
  TLabel* lCO2 = nullptr;
  TLabel* lFreq = nullptr;
  TComboBox* cbFreq = nullptr;
  TCheckBox* cbAutoSample = nullptr;
  TChart* Chart1 = nullptr;
  TFastLineSeries* mOxy = nullptr;
  TFastLineSeries* mCO2 = nullptr;
  TButton* bLogFile = nullptr;
  TLabel* fLogFile = nullptr;
  TTimer* logTimer = nullptr;
  // Commands
  TActionList* ActionList1 = nullptr;
  TAction* search_devices = nullptr;
  TAction* device_sync_rtc = nullptr;
  TAction* device_backup = nullptr;
  TAction* device_restore = nullptr;
  TAction* product_new = nullptr;
  TAction* product_edit = nullptr;
  TAction* product_skipped = nullptr;
  TAction* product_reload = nullptr;
  TAction* device_show_all = nullptr;
  TAction* device_reload_products = nullptr;
  TAction* device_load_all = nullptr;
  TAction* logs_reload = nullptr;
  TAction* logs_select_all = nullptr;
  TAction* logs_deselect_all = nullptr;
  TAction* logs_select_day = nullptr;
  TAction* logs_deselect_day = nullptr;
  TAction* logs_select_product = nullptr;
  TAction* logs_deselect_product = nullptr;
  TAction* logs_clear_all = nullptr;
  TAction* logs_backup = nullptr;
  TAction* device_read_realtime = nullptr;
  TAction* menu_help_about = nullptr;
  TPopupMenu* muDevice = nullptr;
  TPopupMenu* muProducts = nullptr;
  TPopupMenu* muLogs = nullptr;
  TImageList* images = nullptr;

  // ---- Own fields ----
  DBusSerial* Serial = nullptr;
  uint8_t DeviceModel = 0;
  uint16_t SerialNumber = 0;
  uint16_t LogCount = 0;
  uint16_t CalibrationDay = 0;
  uint8_t VersionMajor = 0;
  uint8_t VersionMinor = 0;
  TProductRecord Products[PRODUCT_SLOTS] = {};
  uint8_t ProductLoaded[PRODUCT_SLOTS] = {};
  AnsiString LiveLogFileName;

  explicit TMainForm(TComponent* AOwner);
  ~TMainForm() override;

  // ---- Frame, search and selection (Main.cpp) ----
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormActivate(TObject* Sender);
  void muFileExitClick(TObject* Sender);
  void bCancelClick(TObject* Sender);
  void search_devicesExecute(TObject* Sender);
  void tvPortsChange(TObject* Sender, TTreeNode* Node);
  void tvPortsDeletion(TObject* Sender, TTreeNode* Node);
  void menu_help_aboutExecute(TObject* Sender);

  // ---- Products (MainProducts.cpp) ----
  void lvProductsSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void lvProductsEditing(TObject* Sender, TListItem* Item, bool& AllowEdit);
  void lvProductsResize(TObject* Sender);
  void lvLogsResize(TObject* Sender);
  void product_editExecute(TObject* Sender);
  void product_newExecute(TObject* Sender);
  void product_skippedExecute(TObject* Sender);
  void product_reloadExecute(TObject* Sender);
  void device_show_allExecute(TObject* Sender);
  void device_reload_productsExecute(TObject* Sender);
  void device_load_allExecute(TObject* Sender);
  void device_backupExecute(TObject* Sender);
  void device_restoreExecute(TObject* Sender);

  // ---- Sample log (MainLog.cpp) ----
  void logs_reloadExecute(TObject* Sender);
  void logs_select_allExecute(TObject* Sender);
  void logs_deselect_allExecute(TObject* Sender);
  void logs_select_dayExecute(TObject* Sender);
  void logs_deselect_dayExecute(TObject* Sender);
  void logs_select_productExecute(TObject* Sender);
  void logs_deselect_productExecute(TObject* Sender);
  void logs_clear_allExecute(TObject* Sender);
  void logs_backupExecute(TObject* Sender);
  void lvLogsSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void lvLogsEditing(TObject* Sender, TListItem* Item, bool& AllowEdit);
  void lvLogsDeletion(TObject* Sender, TListItem* Item);
  void lvLogsCustomDrawSubItem(TObject* Sender, TListItem* Item, int SubItem,
                               TCustomDrawState State, bool& DefaultDraw);

  // ---- Live readings and clock (MainLive.cpp) ----
  void cbAutoSampleClick(TObject* Sender);
  void logTimerTimer(TObject* Sender);
  void device_read_realtimeExecute(TObject* Sender);
  void bLogFileClick(TObject* Sender);
  void device_sync_rtcExecute(TObject* Sender);

  // ---- Device queries (Main.cpp): one request each; a success also notes the port it was
  // read from, a failed one changes nothing ----
  bool ReadDeviceInfo();
  bool ReadLogCount();
  bool ReadCalibrationDay();

  // ---- Catalogue operations (MainProducts.cpp) ----
  void ResetProducts();
  void FillProductList();
  void ShowProduct(int Slot);
  void ReadProduct(int Slot);
  void WriteProduct(int Slot);
  void EditProduct(int Slot);

  // ---- Sample log operations (MainLog.cpp) ----
  void CheckLogLimits();

  // ---- Live readings (MainLive.cpp) ----
  void ShowRealtimeReading(double Oxygen, double CarbonDioxide);

 private:
  // Writes the four labels of the device-details grid.
  void WriteDetailLabels();
  // Writes the values of the selected device into the device-details grid; a value that was
  // read from another analyser than the attached one leaves its cell empty.
  void WriteDetailValues();
  void SetDeviceActions(bool Enabled);

  // The port each device value was last read from, null before the first reading: device
  // information (SerialNumber, DeviceModel, VersionMajor, VersionMinor), LogCount (which the
  // erase also sets) and CalibrationDay; and the port the product list was last filled for.
  // The search identifies every listed and every new analyser, so these fields may hold
  // another analyser's values at any time. Ports are never given a handle that was used
  // before, so a value whose port is not the one the link holds is not that analyser's.
  HANDLE DeviceInfoPort = nullptr;
  HANDLE LogCountPort = nullptr;
  HANDLE CalibrationDayPort = nullptr;
  HANDLE ProductListPort = nullptr;
  // The port whose log the sample list was last read from.
  HANDLE LogListPort = nullptr;
  // Whether a value read from Port belongs to the analyser the link is attached to.
  bool OfAttachedDevice(HANDLE Port) const { return Port == Serial->Port; }

  // ---- Sample log (MainLog.cpp) ----
  // Counts the times the sample list was emptied for a new reading or an erase. A reading
  // that finds it changed after letting messages run has been superseded: it stops and
  // touches the list no more.
  unsigned long LogGeneration = 0;
  // Empties the sample list (each deletion frees its record) and supersedes any reading.
  void ClearLogList();
  // A sample read from the analyser with the texts of its columns Product and Sample, taken
  // from the product cache when it was read.
  struct TReadSample {
    TLogSample Record;
    AnsiString Product;
    AnsiString Number;
  };
  // Takes the product texts of a sample just read from the cache as it stands now.
  TReadSample SampleAsRead(const TLogSample& Sample) const;
  // Adds the item of one sample read from the analyser at the top of the list.
  void AddLogItem(const TReadSample& Sample);
  // Shows Index of Count samples read on the progress panel.
  void ShowLogProgress(uint16_t Index, uint16_t Count);

  // ---- Live readings and live log file (MainLive.cpp) ----
  // Sets the range of each vertical axis of the chart from the points its series holds.
  void FitLiveChartAxes();
  // Appends Text to the live log file; false when it cannot be opened or written.
  bool AppendLiveLog(const std::string& Text);
  // Shows the live log file's path in fLogFile, with a warning while it cannot be written.
  void ShowLiveLogFile();
  // The last write to the live log file failed: readings are being lost.
  bool LiveLogFailing = false;
};

extern TMainForm* MainForm;

// Texts of the sample list's reading columns (MainLog.cpp).
AnsiString FormatOxygen(float Value);
AnsiString FormatCarbonDioxide(float Value);
