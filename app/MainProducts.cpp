// The main window's product catalogue: the cache, the product list, single reads and writes,
// bulk loading and the catalogue backup file.
#include "Main.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Dialogs.hpp"
#include "EditProduct.h"
#include "commdlg.h"
#include "files.h"

namespace {

const char* const kReadFailed = "Read Product Failed\nWould you like to retry?";
const char* const kWriteFailed = "Write Product Failed\nWould you like to retry?";
const char* const kAllSlotsInUse =
    "The Device supports up to 200 individual products.\nAll available products are in use to please edit an "
    "existing product.";
const char* const kLoadAllQuestion =
    "Are you sure you wish to load ALL products?\nThis operation may take up to 15 seconds to retrieve all "
    "product information from the device and is generally not necessary.\nDo you wish to continue?";
const char* const kBackupFailed = "Backup of Products Failed";
const char* const kBackupTitle = "Backup Products Catalog";
const char* const kRestoreTitle = "Restore Products Catalog";
const char* const kPlaceholder = "..click to load..";

// Images of the shared image list.
constexpr int kImageEnabled = 1;
constexpr int kImageSkipped = 2;

// The backup file: the loaded flags, the records of the flagged slots, the CRC.
constexpr size_t kBackupFlags = PRODUCT_SLOTS;
constexpr size_t kBackupLargest = kBackupFlags + PRODUCT_SLOTS * sizeof(TProductRecord) + 2;  // 6602
// A restore reads no more than this: every sound file fits with room to spare, and a file
// that is larger is refused without being read whole.
constexpr size_t kBackupReadLimit = 8192;

// Bulk loads that have shown the progress panel so far. A load takes its number as it shows
// the panel: from then on the panel and the list are its own, and it hides the one and
// rebuilds the other when it ends. A load started from the message loop while another runs
// and shows the panel takes them over: the one further out sees the number change when its
// message processing returns and stops at once, without touching either again (the newer
// one has hidden the panel and rebuilt the list). A Reload All whose skip map fails shows no
// panel, so it takes no number and the load further out goes on to its own end.
//
// A load reads the analyser whose port the link held when it began. When the link holds
// another port after a spell of message processing (another device was selected and its
// Reload All found no skip map), the load ends there as after Cancel: its next read would go
// to that other analyser.
unsigned ProductLoadRun = 0;

int SlotOf(const TListItem* Item) { return static_cast<int>(reinterpret_cast<intptr_t>(Item->Data)); }

bool ValidSlot(int Slot) { return Slot >= 0 && Slot < PRODUCT_SLOTS; }

// A limit in hundredths or tenths of a percent as the list shows it.
AnsiString LimitText(uint16_t Value, int Scale, int Decimals) {
  return FloatToStrF(static_cast<double>(Value) / Scale, ffFixed, 15, Decimals) + "%";
}

// Reads one slot of a run of consecutive slots (the reader sends the bare ACK where that is
// safe) into the cache; false when the analyser did not answer.
bool ReadRunSlot(TMainForm& Form, TRecordReader& Reader, int Slot) {
  if (!Reader.Read(static_cast<unsigned short>(Slot))) return false;
  std::memcpy(&Form.Products[Slot], Form.Serial->RxBuffer + OFS_RECORD, sizeof(TProductRecord));
  Form.ProductLoaded[Slot] = 1;
  return true;
}

// Shows the progress panel in front of the product list.
void ShowLoadPanel(TMainForm& Form, int Maximum) {
  Form.pLoadProducts->Show();
  Form.pLoadProducts->BringToFront();
  Form.pProductsStatus->SetMax(Maximum);
  Form.pProductsStatus->SetPosition(0);
  if (Form.bCancelProducts->CanFocus()) Form.bCancelProducts->SetFocus();
}

void SetLoadCaption(TMainForm& Form, const AnsiString& Text) {
  Form.lProductsCaption->SetCaption(Text);
  Form.pLoadProducts->Repaint();
}

// The caption of the enable / disable command follows the selected product's flag.
void ShowSkippedCaption(TMainForm& Form, int Slot) {
  Form.product_skipped->SetCaption(Form.Products[Slot].Skipped ? "Enable Product" : "Disable Product");
}

// The selected item's slot, or -1.
int SelectedSlot(TMainForm& Form) {
  TListItem* item = Form.lvProducts->GetSelected();
  return item ? SlotOf(item) : -1;
}

// The common part of the two file dialogs.
OPENFILENAMEA FileDialog(TMainForm& Form, char* Name, const char* Filter, const char* Title, DWORD Flags) {
  OPENFILENAMEA ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Form.Handle();
  ofn.lpstrFilter = Filter;
  ofn.lpstrFile = Name;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = Title;
  ofn.lpstrDefExt = "prd";
  ofn.Flags = Flags;
  return ofn;
}

// The analyser a product dialog was opened for: the device node selected then, with the port
// and text it had. Without a selected device (the link attached by other means) it is the port
// the link held. Closing the dialog runs a device search that may select another device or
// drop this one; a node pointer or a port handle alone may then stand for another device (a
// new node at a freed address, a new port given a freed number), so all three must match.
struct TDialogDevice {
  TTreeNode* Node;
  HANDLE Port;
  AnsiString Text;
};

TDialogDevice DialogDevice(TMainForm& Form) {
  if (TTreeNode* node = Form.tvPorts->GetSelected()) return {node, static_cast<HANDLE>(node->Data), node->GetText()};
  return {nullptr, Form.Serial->Port, AnsiString()};
}

// The device's port while it is there to be written to, else null. A port that a listed node
// holds counts only for that same node; one that no node holds, only when no node was
// selected and the link still holds it.
HANDLE PortOfDevice(TMainForm& Form, const TDialogDevice& Device) {
  if (!Device.Port) return nullptr;
  for (TTreeNode* n = Form.tvPorts->Items->GetFirstNode(); n; n = n->getNextSibling())
    if (static_cast<HANDLE>(n->Data) == Device.Port)
      return n == Device.Node && n->GetText() == Device.Text ? Device.Port : nullptr;
  return !Device.Node && Form.Serial->Port == Device.Port ? Device.Port : nullptr;
}

// Whether the cache and the product list describe the device: it is there and selected.
bool DeviceIsShown(TMainForm& Form, const TDialogDevice& Device) {
  return PortOfDevice(Form, Device) && Form.tvPorts->GetSelected() == Device.Node;
}

// Sends a record to a slot of the device, asking whether to retry after each failure; a device
// that is gone fails every attempt and nothing is sent elsewhere. The link goes over to the
// device's port for the attempt only and then back to the port it held (the selected
// device's), before any box lets the message loop run.
void SendToDevice(TMainForm& Form, const TDialogDevice& Device, int Slot, const TProductRecord& Record) {
  const TRequest r = WriteProductRequest(static_cast<uint8_t>(Slot), Record);
  DBusSerial& link = *Form.Serial;
  for (;;) {
    if (const HANDLE port = PortOfDevice(Form, Device)) {
      const HANDLE held = link.Port;
      if (held != port) link.Attach(port);
      const bool sent = link.Request(r.Payload, r.Length, r.ReplyLength);
      if (held != port) {
        if (held) link.Attach(held);
        else link.Detach();
      }
      if (sent) return;
    }
    if (Application->MessageBox(kWriteFailed, "Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) return;
  }
}

// Writes the whole backup; false when any byte may not have reached the file.
bool WriteBackup(const char* Name, const std::vector<uint8_t>& Content) {
  const bool ok = win32::WriteAnsiFile(Name, win32::FileMode::Write, Content.data(), Content.size());
  if (!ok) {
    // What did reach the file is a cut-off catalogue: leave it empty, which no restore takes.
    if (std::FILE* again = win32::OpenAnsiFile(Name, win32::FileMode::Write)) std::fclose(again);
  }
  return ok;
}

}  // namespace

// ---- The cache and the list -----------------------------------------------------------------

void TMainForm::ResetProducts() {
  TProductRecord placeholder;
  std::memset(&placeholder, 0, sizeof placeholder);
  placeholder.Skipped = 1;
  std::memcpy(placeholder.Description, kPlaceholder, std::strlen(kPlaceholder));
  for (int slot = 0; slot < PRODUCT_SLOTS; ++slot) {
    Products[slot] = placeholder;
    ProductLoaded[slot] = 0;
  }
}

void TMainForm::ShowProduct(int Slot) {
  if (!ValidSlot(Slot)) return;
  TListItem* item = nullptr;
  for (int i = 0, n = lvProducts->Items->Count(); i < n && !item; ++i)
    if (SlotOf(lvProducts->Items->GetItem(i)) == Slot) item = lvProducts->Items->GetItem(i);
  if (!item) {
    item = lvProducts->Items->Add();
    item->Data = reinterpret_cast<void*>(static_cast<intptr_t>(Slot));
  }
  const TProductRecord& p = Products[Slot];
  item->SetCaption("[" + IntToStr(Slot + 1) + "] " + AnsiString(ProductDescription(p)));
  item->SetImageIndex(!ProductLoaded[Slot] ? -1 : p.Skipped ? kImageSkipped : kImageEnabled);
  TStrings* sub = item->SubItems;
  sub->BeginUpdate();
  sub->Clear();
  sub->Add(p.Skipped ? "Yes" : "No");
  sub->Add(IntToStr(static_cast<unsigned>(p.TestCount)));
  sub->Add(LimitText(p.O2Low, 100, 2));
  sub->Add(LimitText(p.O2High, 100, 2));
  sub->Add(LimitText(p.CO2Low, 10, 1));
  sub->Add(LimitText(p.CO2High, 10, 1));
  sub->EndUpdate();
}

void TMainForm::FillProductList() {
  ProductListPort = Serial->Port;
  const bool all = device_show_all->GetChecked();
  lvProducts->Items->BeginUpdate();
  lvProducts->Items->Clear();
  for (int slot = 0; slot < PRODUCT_SLOTS; ++slot)
    if (Products[slot].Skipped == 0 || all) ShowProduct(slot);
  lvProducts->Items->EndUpdate();
  if (lvProducts->Items->Count() > 0) lvProducts->Items->GetItem(0)->MakeVisible(false);
  lvProducts->Invalidate();
  lvProducts->Repaint();
}

// ---- Single reads and writes ----------------------------------------------------------------

void TMainForm::ReadProduct(int Slot) {
  if (!ValidSlot(Slot)) return;
  const TRequest r = ReadProductRequest(static_cast<uint8_t>(Slot));
  for (;;) {
    if (Serial->Request(r.Payload, r.Length, r.ReplyLength)) {
      std::memcpy(&Products[Slot], Serial->RxBuffer + OFS_RECORD, sizeof(TProductRecord));
      ProductLoaded[Slot] = 1;
      return;
    }
    if (Application->MessageBox(kReadFailed, "Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) return;
  }
}

void TMainForm::WriteProduct(int Slot) {
  if (!ValidSlot(Slot)) return;
  for (;;) {
    // Built afresh for every attempt: the record is sent as the cache holds it now.
    const TRequest r = WriteProductRequest(static_cast<uint8_t>(Slot), Products[Slot]);
    if (Serial->Request(r.Payload, r.Length, r.ReplyLength)) break;
    if (Application->MessageBox(kWriteFailed, "Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) break;
  }
  ShowProduct(Slot);
}

// Closing the dialog activates the main window again, and the search that runs then may
// select another device and reload the cache from it. So the record as the dialog opened and
// the device it belongs to are noted first: OK writes to that device, and only when the user
// changed the record; the cache and the list take it only while they describe that device.
void TMainForm::EditProduct(int Slot) {
  if (!ValidSlot(Slot)) return;
  const TProductRecord opened = Products[Slot];
  const TDialogDevice device = DialogDevice(*this);
  TProductRecord copy = opened;
  copy.Skipped = 0;  // the dialog opens every product as enabled
  std::unique_ptr<TdlgEditProduct> dialog(new TdlgEditProduct(this, &copy));
  if (dialog->ShowModal() == mrOk) {
    if (std::memcmp(&copy, &opened, sizeof copy) != 0) {
      SendToDevice(*this, device, Slot, copy);
      if (DeviceIsShown(*this, device)) {
        Products[Slot] = copy;
        ShowProduct(Slot);
      }
    }
    CheckLogLimits();
  }
}

// ---- List and command handlers --------------------------------------------------------------

void TMainForm::lvProductsSelectItem(TObject*, TListItem* Item, bool Selected) {
  if (!Item) return;
  // Only the slot is used from here on: the read may show a box whose message loop can
  // rebuild the list and free the item.
  const int slot = SlotOf(Item);
  if (!ValidSlot(slot)) return;
  if (!ProductLoaded[slot]) {
    ReadProduct(slot);
    ShowProduct(slot);
  }
  product_edit->SetEnabled(Selected);
  product_skipped->SetEnabled(Selected);
  ShowSkippedCaption(*this, slot);
}

void TMainForm::lvProductsEditing(TObject*, TListItem*, bool& AllowEdit) { AllowEdit = false; }

// Both lists keep their design column widths whatever their size.
void TMainForm::lvProductsResize(TObject*) {}
void TMainForm::lvLogsResize(TObject*) {}

// A slot whose read was cancelled holds the placeholder, not the analyser's product: it is
// read once more before it is edited or sent, and left alone when that read fails too, so the
// placeholder never overwrites a product on the analyser.
static bool EnsureLoaded(TMainForm& Form, int Slot) {
  if (!Form.ProductLoaded[Slot]) Form.ReadProduct(Slot);
  return Form.ProductLoaded[Slot] != 0;
}

void TMainForm::product_editExecute(TObject*) {
  const int slot = SelectedSlot(*this);
  if (!ValidSlot(slot) || !EnsureLoaded(*this, slot)) return;
  EditProduct(slot);
  if (SelectedSlot(*this) == slot) ShowSkippedCaption(*this, slot);
}

// A placeholder counts as skipped until it is read. One that turns out to hold an enabled
// product (the skip map of the last Reload All failed, so every slot is a placeholder) is
// never offered as a new product: it stays in the cache, is listed, and the next slot whose
// flag is not 0 is tried.
void TMainForm::product_newExecute(TObject*) {
  for (int slot = 0;; ++slot) {
    while (slot < PRODUCT_SLOTS && Products[slot].Skipped == 0) ++slot;
    if (slot == PRODUCT_SLOTS) {
      MessageDlg(kAllSlotsInUse, mtError, TMsgDlgButtons{mbOK}, 0);
      return;
    }
    if (!EnsureLoaded(*this, slot)) return;
    if (Products[slot].Skipped != 0) {
      EditProduct(slot);
      return;
    }
    ShowProduct(slot);
  }
}

void TMainForm::product_skippedExecute(TObject*) {
  const int slot = SelectedSlot(*this);
  if (!ValidSlot(slot) || !EnsureLoaded(*this, slot)) return;
  Products[slot].Skipped = static_cast<uint8_t>((Products[slot].Skipped + 1) % 2);
  WriteProduct(slot);
  if (SelectedSlot(*this) == slot) ShowSkippedCaption(*this, slot);
}

void TMainForm::product_reloadExecute(TObject*) {
  const int slot = SelectedSlot(*this);
  if (ValidSlot(slot)) {
    ReadProduct(slot);
    ShowProduct(slot);
    if (SelectedSlot(*this) == slot) ShowSkippedCaption(*this, slot);
  }
  CheckLogLimits();
}

void TMainForm::device_show_allExecute(TObject*) {
  device_show_all->SetChecked(!device_show_all->GetChecked());
  FillProductList();
}

// ---- Bulk loading ---------------------------------------------------------------------------

void TMainForm::device_reload_productsExecute(TObject*) {
  ResetProducts();
  const TRequest map = SkipMapRequest();
  if (Serial->Request(map.Payload, map.Length, map.ReplyLength)) {
    int count = 0;
    for (int slot = 0; slot < PRODUCT_SLOTS; ++slot) {
      Products[slot].Skipped = SlotSkipped(Serial->RxBuffer, slot) ? 1 : 0;
      if (Products[slot].Skipped == 0) ++count;
    }
    const unsigned run = ++ProductLoadRun;
    const HANDLE port = Serial->Port;
    ShowLoadPanel(*this, count);
    SetLoadCaption(*this, "..Connecting..");
    CancelRequested = AppClosing;
    TRecordReader reader(*Serial, rkProduct);
    int done = 0;
    for (int slot = 0; slot < PRODUCT_SLOTS;) {
      Application->ProcessMessages();
      if (ProductLoadRun != run) return;
      if (CancelRequested || AppClosing || !OfAttachedDevice(port)) break;
      if (Products[slot].Skipped != 0) {
        ++slot;
        continue;
      }
      if (!ReadRunSlot(*this, reader, slot)) continue;  // the same slot again, next pass
      ++done;
      pProductsStatus->SetPosition(pProductsStatus->GetPosition() + 1);
      SetLoadCaption(*this, "(" + IntToStr(done) + " / " + IntToStr(count) + ")");
      ++slot;
    }
    pLoadProducts->Hide();
    FillProductList();
  } else if (!OfAttachedDevice(ProductListPort)) {
    // The list shows another analyser's catalogue; what is known of this one is the reset cache.
    FillProductList();
  }
  lvLogs->Invalidate();
}

void TMainForm::device_load_allExecute(TObject*) {
  if (MessageDlg(kLoadAllQuestion, mtConfirmation, mbOKCancel, 0) != mrOk) return;
  const unsigned run = ++ProductLoadRun;
  const HANDLE port = Serial->Port;
  ShowLoadPanel(*this, PRODUCT_SLOTS);
  CancelRequested = AppClosing;
  TRecordReader reader(*Serial, rkProduct);
  for (int slot = 0; slot < PRODUCT_SLOTS;) {
    Application->ProcessMessages();
    if (ProductLoadRun != run) return;
    if (CancelRequested || AppClosing || !OfAttachedDevice(port)) break;
    pProductsStatus->SetPosition(slot);
    if (ProductLoaded[slot] || ReadRunSlot(*this, reader, slot)) ++slot;
    SetLoadCaption(*this, "(" + IntToStr(slot) + " / 200)");
  }
  pLoadProducts->Hide();
  FillProductList();
}

// ---- Catalogue backup file ------------------------------------------------------------------

void TMainForm::device_backupExecute(TObject*) {
  char name[MAX_PATH] = "Products.prd";
  OPENFILENAMEA ofn = FileDialog(*this, name, "Kelo Products Catalog (*.prd)\0*.prd\0", kBackupTitle,
                                 OFN_EXPLORER | OFN_OVERWRITEPROMPT);
  if (!GetSaveFileNameA(&ofn)) return;

  std::vector<uint8_t> content(ProductLoaded, ProductLoaded + kBackupFlags);
  content.reserve(kBackupLargest);
  for (int slot = 0; slot < PRODUCT_SLOTS; ++slot)
    if (ProductLoaded[slot]) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&Products[slot]);
      content.insert(content.end(), bytes, bytes + sizeof(TProductRecord));
    }
  const uint16_t crc = Crc16(content.data(), static_cast<uint16_t>(content.size()));
  content.push_back(static_cast<uint8_t>(crc & 0xFF));
  content.push_back(static_cast<uint8_t>(crc >> 8));

  // Not only a file that can't be opened fails: a write that doesn't reach the disk (disk
  // full, device gone) is reported the same way.
  if (!WriteBackup(name, content)) Application->MessageBox(kBackupFailed, kBackupTitle, MB_OK | MB_ICONERROR);
}

void TMainForm::device_restoreExecute(TObject*) {
  char name[MAX_PATH] = "Products.prd";
  OPENFILENAMEA ofn = FileDialog(*this, name, "Kelo Products Catalog (*.prd)\0*.prd\0All Files (*.*)\0*.*\0",
                                 kRestoreTitle, OFN_EXPLORER | OFN_FILEMUSTEXIST);
  std::vector<uint8_t> file;
  bool read = false;
  if (GetOpenFileNameA(&ofn)) {
    if (win32::UniqueFile f{win32::OpenAnsiFile(name, win32::FileMode::Read)}) {
      file.resize(kBackupReadLimit + 1);
      file.resize(std::fread(file.data(), 1, file.size(), f.get()));
      read = !std::ferror(f.get()) && file.size() <= kBackupReadLimit;
    }
  }
  if (read && file.size() >= kBackupFlags + 2) {
    size_t records = 0;
    for (size_t slot = 0; slot < kBackupFlags; ++slot)
      if (file[slot]) ++records;
    const bool sound = Crc16(file.data(), static_cast<uint16_t>(file.size())) == 0 &&
                       file.size() >= kBackupFlags + records * sizeof(TProductRecord) + 2;
    if (sound) {
      const uint8_t* next = file.data() + kBackupFlags;
      for (int slot = 0; slot < PRODUCT_SLOTS; ++slot) {
        if (file[slot]) {
          std::memcpy(&Products[slot], next, sizeof(TProductRecord));
          next += sizeof(TProductRecord);
          ProductLoaded[slot] = 1;
        } else if (ProductLoaded[slot]) {
          Products[slot].Skipped = 1;
        } else {
          continue;
        }
        // Unacknowledged writes are not retried or reported: the cache keeps the record.
        const TRequest w = WriteProductRequest(static_cast<uint8_t>(slot), Products[slot]);
        Serial->Request(w.Payload, w.Length, w.ReplyLength);
      }
    }
  }
  FillProductList();
}
