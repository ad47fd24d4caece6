// The main window's sample log: reading it, limit marks, tick commands, erase and export.
//
// Re-entry. The reading lets the message loop run before every sample and inside the product
// prompt, so the user can erase the log, pick another device (whose selection reads its own
// log) or start another reading while it runs. Every emptying of the list counts up
// LogGeneration; a reading (and the limit check) compares it after each spell of message
// processing and stops the moment it changed, holding no item across those spells. The newest
// reading or the erase wins, and no one is left with an item that has been deleted.
#include "Main.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "files.h"

namespace {

const char* const kDatePattern = "ddd d-mmm-yyyy hh:nn:ss";
const int kOutOfLimitsImage = 3;
const uint32_t kSecondsPerDay = 86400;
// How often the progress panel is brought up to date while the log is read.
constexpr std::chrono::milliseconds kProgressInterval(250);

const char* const kEraseWarning =
    "This operation will completely erase the sample log stored in the analyser.\n"
    "This operation cannot be reversed so before continuing ensure you have performed all necessary "
    "backups of this data.\n\nDO YOU WISH TO CONTINUE??";

TLogSample* SampleOf(const TListItem* Item) { return static_cast<TLogSample*>(Item->Data); }

// 1 when a reading lies below or above the scaled limits; an error code (above 100) never
// counts. The reading is the analyser's single-precision value widened unchanged, the limits
// the 16-bit values scaled in double precision: neither is rounded to what the lists show.
uint8_t OutOfLimits(float Reading, uint16_t Low, uint16_t High, double Scale) {
  const double r = Reading;
  if (r > 100.0) return 0;
  return r < Low * Scale || r > High * Scale ? 1 : 0;
}

// Ticks or unticks every item whose record passes Match, drawing the list once.
template <class Match>
void TickItems(TListView* List, bool Checked, Match Matches) {
  TListItems* items = List->Items;
  items->BeginUpdate();
  for (int i = 0; i < items->Count(); ++i) {
    TListItem* item = items->GetItem(i);
    if (Matches(*SampleOf(item))) item->SetChecked(Checked);
  }
  items->EndUpdate();
}

// The samples of the selected sample's day, from its midnight up to and including the
// midnight that follows. The upper bound is kept in 64 bits so that the last day of the
// 32-bit time range does not wrap round to an empty span.
void TickDay(TListView* List, bool Checked) {
  TListItem* selected = List->GetSelected();
  if (!selected) return;
  const uint32_t t = SampleOf(selected)->Time;
  const uint32_t first = t - t % kSecondsPerDay;
  const uint64_t last = uint64_t{first} + kSecondsPerDay;
  TickItems(List, Checked, [&](const TLogSample& s) { return s.Time >= first && s.Time <= last; });
}

// The samples whose product slot byte equals the selected sample's (slots of 200 and more
// included).
void TickProduct(TListView* List, bool Checked) {
  TListItem* selected = List->GetSelected();
  if (!selected) return;
  const uint8_t slot = SampleOf(selected)->Product;
  TickItems(List, Checked, [&](const TLogSample& s) { return s.Product == slot; });
}

// ---- Export ---------------------------------------------------------------------------------

// A reading as C's "%g" writes it (6 significant digits), always with "." whatever the locale.
std::string ReadingText(float Value) {
  char buf[40];
  std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(Value), std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// A text between double quotes with each quote inside it doubled, so that a description
// holding quotes or commas stays one column for every comma-separated reader.
std::string Quoted(const std::string& Text) {
  std::string out = "\"";
  for (char c : Text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool IsTicked(const TListItem* Item) { return Item->GetChecked(); }

int CountTicked(TListItems* Items) {
  int n = 0;
  for (int i = 0; i < Items->Count(); ++i)
    if (IsTicked(Items->GetItem(i))) ++n;
  return n;
}

void ReportBackupFailed() { Application->MessageBox("Backup of Log Failed", "Backup", MB_OK | MB_ICONERROR); }

}  // namespace

// ---- Texts of the reading columns -----------------------------------------------------------

AnsiString FormatOxygen(float Value) {
  try {
    if (!(Value >= 0.0f)) return "0.0%";
    if (Value >= 103.0f) return "-";
    if (Value >= 102.0f) return "<0.1%";
    if (Value >= 101.0f) return ">30%";
    if (Value < 0.1f) {
      const float ppm = static_cast<float>(Value * 10000.0f);
      return FormatFloat(ppm >= 100.0f ? "0 ppm" : "0.0 ppm", ppm);
    }
    if (Value > 30.0f) return FormatFloat("0.0 %", Value);
    if (Value >= 1.0f) return FormatFloat("0.00 %", Value);
    return FormatFloat("0.000 %", Value);
  } catch (const Exception&) {
    return "-";
  }
}

AnsiString FormatCarbonDioxide(float Value) {
  // A value that is not a number is no valid reading either.
  if (Value >= 101.0f || std::isnan(Value)) return "-";
  try {
    return FormatFloat("0.0 %", Value);
  } catch (const Exception&) {
    return "-";
  }
}

// ---- Reading the log ------------------------------------------------------------------------

void TMainForm::ClearLogList() {
  lvLogs->Items->Clear();
  ++LogGeneration;
}

TMainForm::TReadSample TMainForm::SampleAsRead(const TLogSample& Sample) const {
  TReadSample read{Sample, "-", "-"};
  if (Sample.Product < PRODUCT_SLOTS) {
    const TProductRecord& product = Products[Sample.Product];
    read.Product = AnsiString(ProductDescription(product));
    read.Number = IntToStr(Sample.SampleNo + 1) + " / " + IntToStr(static_cast<int>(product.TestCount));
  }
  return read;
}

void TMainForm::AddLogItem(const TReadSample& Sample) {
  auto owned = std::make_unique<TLogSample>(Sample.Record);
  // The analyser's own flag bytes mean nothing here; the limit check computes them.
  owned->O2Out = 0;
  owned->CO2Out = 0;
  TListItem* item = lvLogs->Items->Insert(0);
  TLogSample* record = owned.release();
  item->Data = record;
  item->SetCaption(FormatDateTime(kDatePattern, AnalyserTimeToDateTime(record->Time)));
  item->SetChecked(true);
  TStrings* sub = item->SubItems;
  sub->BeginUpdate();
  sub->Add(Sample.Product);
  sub->Add(Sample.Number);
  sub->Add(FormatOxygen(record->O2));
  sub->Add(FormatCarbonDioxide(record->CO2));
  sub->EndUpdate();
}

// The progress panel's bar and caption for Index of Count samples read, drawn at once. The
// reading calls it after a sample only when kProgressInterval has passed since the last time,
// and after its last sample. Only the bar and the caption change, so only they are drawn (the
// bar draws itself as its position changes): a repaint of the whole panel for every sample
// would cost several percent of the 25 ms a sample takes on the wire (the reading would fall
// behind the analyser), and the panel would change faster than anyone can read it.
void TMainForm::ShowLogProgress(uint16_t Index, uint16_t Count) {
  pLogStatus->SetPosition(Index);
  lLogCaption->SetCaption("(" + IntToStr(static_cast<int>(Index)) + " / " + IntToStr(static_cast<int>(Count)) + ")");
  lLogCaption->Repaint();
}

void TMainForm::logs_reloadExecute(TObject*) {
  // A count that could not be read leaves LogCount as it was: this analyser's own earlier
  // count is read again, another analyser's counts for nothing here.
  ReadLogCount();
  const uint16_t count = OfAttachedDevice(LogCountPort) ? LogCount : 0;
  pLoadLogs->Show();
  pLoadLogs->BringToFront();
  pLogStatus->SetMax(count);
  pLogStatus->SetPosition(0);
  lLogCaption->SetCaption("..Connecting..");
  if (bCancelLogs->CanFocus()) bCancelLogs->SetFocus();
  ClearLogList();
  LogListPort = Serial->Port;
  lvLogs->Repaint();
  lvLogs->Items->BeginUpdate();

  const unsigned long generation = LogGeneration;
  bool superseded = false;
  TRecordReader reader(*Serial, rkSample);
  std::chrono::steady_clock::time_point shownAt{};  // long ago: the first sample shows at once
  uint16_t index = 0;
  uint16_t listed = 0;
  uint16_t shown = 0;
  // A sample read is listed while the request for the next one is on the line, so that its
  // item and progress cost the reading no time: the program answers the analyser sooner. The
  // message loop runs before that request goes out, and a command run from it may reset or
  // change the product cache (Reload All Products, an edit), so the sample waits with the
  // product texts it was read with, not with a slot to look up when it is listed.
  TReadSample pending{};
  bool isPending = false;
  auto listPending = [&] {
    if (!isPending) return;
    isPending = false;
    AddLogItem(pending);
    ++listed;
    const auto now = std::chrono::steady_clock::now();
    if (now - shownAt >= kProgressInterval) {
      ShowLogProgress(listed, count);
      shown = listed;
      shownAt = now;
    }
  };
  // The link never keeps work that refers to this reading once it is over.
  struct Unhook {
    DBusSerial* Link;
    ~Unhook() { Link->WhileReplying = nullptr; }
  } unhook{Serial};

  CancelRequested = AppClosing;
  while (index < count) {
    Application->ProcessMessages();
    if (LogGeneration != generation) {
      superseded = true;
      break;
    }
    if (CancelRequested || AppClosing) break;
    // A failed read is asked for again, silently, until it succeeds or the user cancels.
    Serial->WhileReplying = listPending;
    const bool ok = reader.Read(index);
    Serial->WhileReplying = nullptr;
    if (!ok) continue;
    // A read that succeeded has sent a frame, so the link has listed the sample that waited;
    // listing it here too costs nothing and makes sure no sample is overwritten unlisted.
    listPending();
    TLogSample sample;
    std::memcpy(&sample, Serial->RxBuffer + OFS_RECORD, sizeof sample);
    // A product not loaded yet is read first (its prompt runs the message loop); the sample
    // then takes its texts from it.
    if (sample.Product < PRODUCT_SLOTS && !ProductLoaded[sample.Product]) {
      ReadProduct(sample.Product);
      if (LogGeneration != generation) {
        superseded = true;
        break;
      }
    }
    pending = SampleAsRead(sample);
    isPending = true;
    ++index;
  }

  // A superseding reading has checked its own items; an erase left none. Either way a sample
  // still waiting belongs to a list that is gone.
  if (!superseded) {
    listPending();
    if (shown != listed) ShowLogProgress(listed, count);
    CheckLogLimits();
  }
  pLoadLogs->Hide();
  lvLogs->Items->EndUpdate();
  lvLogs->Repaint();
  const bool any = lvLogs->Items->Count() > 0;
  logs_select_all->SetEnabled(any);
  logs_deselect_all->SetEnabled(any);
  logs_clear_all->SetEnabled(any);
  logs_backup->SetEnabled(any);
}

// ---- Limit marks ----------------------------------------------------------------------------

void TMainForm::CheckLogLimits() {
  const unsigned long generation = LogGeneration;
  for (int i = 0; i < lvLogs->Items->Count(); ++i) {
    TListItem* item = lvLogs->Items->GetItem(i);
    TLogSample* sample = SampleOf(item);
    const uint8_t slot = sample->Product;
    if (slot >= PRODUCT_SLOTS) {
      sample->O2Out = 0;
      sample->CO2Out = 0;
    } else {
      if (!ProductLoaded[slot]) {
        ReadProduct(slot);
        // The product prompt ran the message loop: the list may have been emptied.
        if (LogGeneration != generation) return;
      }
      const TProductRecord& p = Products[slot];
      sample->O2Out = OutOfLimits(sample->O2, p.O2Low, p.O2High, 0.01);
      sample->CO2Out = OutOfLimits(sample->CO2, p.CO2Low, p.CO2High, 0.1);
    }
    item->SetImageIndex(sample->O2Out == 1 || sample->CO2Out == 1 ? kOutOfLimitsImage : -1);
  }
  lvLogs->Invalidate();
}

void TMainForm::lvLogsCustomDrawSubItem(TObject*, TListItem* Item, int SubItem, TCustomDrawState, bool&) {
  const TLogSample* sample = Item ? SampleOf(Item) : nullptr;
  const bool flagged = sample && ((SubItem == 3 && sample->O2Out == 1) || (SubItem == 4 && sample->CO2Out == 1));
  TFont* font = lvLogs->Canvas->Font;
  font->SetColor(flagged ? clRed : clBlack);
  font->SetStyle(flagged ? TFontStyles{fsBold} : TFontStyles{});
}

// ---- Tick commands and list events ----------------------------------------------------------

void TMainForm::logs_select_allExecute(TObject*) {
  TickItems(lvLogs, true, [](const TLogSample&) { return true; });
}

void TMainForm::logs_deselect_allExecute(TObject*) {
  TickItems(lvLogs, false, [](const TLogSample&) { return true; });
}

void TMainForm::logs_select_dayExecute(TObject*) { TickDay(lvLogs, true); }
void TMainForm::logs_deselect_dayExecute(TObject*) { TickDay(lvLogs, false); }
void TMainForm::logs_select_productExecute(TObject*) { TickProduct(lvLogs, true); }
void TMainForm::logs_deselect_productExecute(TObject*) { TickProduct(lvLogs, false); }

void TMainForm::lvLogsSelectItem(TObject*, TListItem*, bool Selected) {
  logs_select_day->SetEnabled(Selected);
  logs_deselect_day->SetEnabled(Selected);
  logs_select_product->SetEnabled(Selected);
  logs_deselect_product->SetEnabled(Selected);
}

void TMainForm::lvLogsEditing(TObject*, TListItem*, bool& AllowEdit) { AllowEdit = false; }

void TMainForm::lvLogsDeletion(TObject*, TListItem* Item) {
  delete SampleOf(Item);
  Item->Data = nullptr;
}

// ---- Erase ----------------------------------------------------------------------------------

void TMainForm::logs_clear_allExecute(TObject*) {
  if (Application->MessageBox(kEraseWarning, "Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
  LogCount = 0;
  LogCountPort = Serial->Port;
  sgDeviceDetails->GetCell(1, 3)->SetText("0");
  ClearLogList();
  // The view stays empty whether or not the analyser acknowledges.
  TRequest r = ClearLogRequest();
  Serial->Request(r.Payload, r.Length, r.ReplyLength);
}

// ---- Export ---------------------------------------------------------------------------------

void TMainForm::logs_backupExecute(TObject*) {
  if (CountTicked(lvLogs->Items) == 0) {
    Application->MessageBox("No Items are selected for Export", "Error", MB_OK | MB_ICONERROR);
    return;
  }

  char fileName[MAX_PATH] = {};
  const AnsiString initial = "Log " + FormatDateTime("ddmmyy", Date()) + ".csv";
  std::snprintf(fileName, sizeof fileName, "%s", initial.c_str());
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Handle();
  ofn.lpstrFilter = "Comma Separated Values (*.csv)\0*.csv\0";
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = sizeof fileName;
  ofn.lpstrTitle = "Backup Sample Log";
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
  ofn.lpstrDefExt = ".csv";
  if (!GetSaveFileNameA(&ofn)) return;

  // The rows are the items ticked now (the dialog ran the message loop); line 5 counts them.
  TListItems* items = lvLogs->Items;
  std::string text;
  text += "Data Exported from Brelmoor Kelo\n";
  // The serial number by the rule of the details grid: none when it was last read from another
  // analyser than the attached one.
  const std::string serial = OfAttachedDevice(DeviceInfoPort) ? std::to_string(SerialNumber) : std::string();
  text += "Serial Number," + serial + "\n";
  text += "Date & Time of Export," + DateTimeToStr(Now()).str() + "\n";
  text += "Samples Logged in Analyser," + std::to_string(LogCount) + "\n";
  text += "Samples Exported in this File," + std::to_string(CountTicked(items)) + "\n";
  text += "\n";
  text += "Date & Time,Product Description,Sample Count,Oxygen %,Carbon Dioxide %,\n";
  for (int i = 0; i < items->Count(); ++i) {
    TListItem* item = items->GetItem(i);
    if (!IsTicked(item)) continue;
    const TLogSample* sample = SampleOf(item);
    const std::string product = item->SubItems->Count() > 0 ? item->SubItems->Get(0).str() : std::string("-");
    text += DateTimeToStr(AnalyserTimeToDateTime(sample->Time)).str();
    text += "," + Quoted(product) + ",";
    text += std::to_string(sample->SampleNo + 1) + ",";
    text += ReadingText(sample->O2) + ",";
    text += ReadingText(sample->CO2) + ",\n";
  }
  text += "\n";
  text += "Oxygen Error Codes:\n";
  text += ",103,No Valid Reading From Cell\n";
  text += ",102,Invalid Low Reading <0.1%\n";
  text += ",101,Invalid High Reading >30%\n";
  text += "Carbon Dioxide Error Codes:\n";
  text += ",101,No Valid Reading From Cell\n";

  // A file that cannot be opened, written or closed (a full disk shows at the close) is
  // reported alike.
  if (!win32::WriteAnsiFile(fileName, win32::FileMode::Write, text.data(), text.size())) ReportBackupFailed();
}
