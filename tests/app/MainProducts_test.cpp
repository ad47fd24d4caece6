// The product catalogue of the main window against the simulated analyser: the list and its
// texts, single reads and writes with their boxes, the commands of the list, Reload All and
// Load All with their wire traffic and progress panel, the catalogue backup file, and the
// list's check box and the product dialog used through assistive technology.
#include "Main.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "AppHarness.h"
#include "ControlsQt.h"
#include "Dialogs.hpp"
#include "EditProduct.h"
#include "Menus.hpp"
#include "SysUtils.hpp"
#include "user_input.h"

using namespace apptest;
namespace scripted = win32::scripted;

namespace {

struct Product {
  int slot;
  int skipped;
  int tests;
  int o2Low, o2High, co2Low, co2High;
  std::string text;
};

std::string ScenarioOf(const std::vector<Product>& products, int serial = 77) {
  std::string s = "model 7\nserial " + std::to_string(serial) + "\nversion 2 5\ncalibration-day 100\n";
  for (const Product& p : products)
    s += "product " + std::to_string(p.slot) + " " + std::to_string(p.skipped) + " " + std::to_string(p.tests) +
         " " + std::to_string(p.o2Low) + " " + std::to_string(p.o2High) + " " + std::to_string(p.co2Low) + " " +
         std::to_string(p.co2High) + " \"" + p.text + "\"\n";
  return s;
}

// The record the analyser holds for a scenario product.
TProductRecord RecordOf(const Product& p) {
  TProductRecord r;
  std::memset(&r, 0, sizeof r);
  r.Skipped = static_cast<uint8_t>(p.skipped);
  r.TestCount = static_cast<uint8_t>(p.tests);
  std::memcpy(r.Description, p.text.data(), p.text.size());
  r.O2Low = static_cast<uint16_t>(p.o2Low);
  r.O2High = static_cast<uint16_t>(p.o2High);
  r.CO2Low = static_cast<uint16_t>(p.co2Low);
  r.CO2High = static_cast<uint16_t>(p.co2High);
  return r;
}

std::string FrameOf(const TRequest& r) { return RequestFrameHex(r); }

std::string ReadFrame(int slot) { return FrameOf(ReadProductRequest(static_cast<uint8_t>(slot))); }
std::string WriteFrame(int slot, const TProductRecord& r) {
  return FrameOf(WriteProductRequest(static_cast<uint8_t>(slot), r));
}
const std::string kAck = "06";
const std::string kSkipMapFrame = "02 27 3A 5A 03";

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A backup image: flags, the given records in slot order, then the CRC.
std::vector<uint8_t> BackupImage(const std::vector<std::pair<int, TProductRecord>>& records, uint8_t flag = 1) {
  std::vector<uint8_t> f(200, 0);
  for (const auto& [slot, r] : records) {
    f[slot] = flag;
    const auto* b = reinterpret_cast<const uint8_t*>(&r);
    f.insert(f.end(), b, b + sizeof r);
  }
  const uint16_t crc = Crc16(f.data(), static_cast<uint16_t>(f.size()));
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
  return f;
}

void Recrc(std::vector<uint8_t>& f) {
  f.resize(f.size() - 2);
  const uint16_t crc = Crc16(f.data(), static_cast<uint16_t>(f.size()));
  f.push_back(static_cast<uint8_t>(crc & 0xFF));
  f.push_back(static_cast<uint8_t>(crc >> 8));
}

// Runs a step each time the message loop is let run (a bulk load does that before every
// pass), as a user acting between two passes would.
class EveryPass {
 public:
  explicit EveryPass(std::function<void()> step) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, std::move(step));
    timer_.start();
  }

 private:
  QTimer timer_;
};

class ProductsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    ASSERT_TRUE(SetLocaleFormats("C"));
  }
  void TearDown() override {
    delete form;
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    SetLocaleFormats("C");
  }

  // A main window with no device.
  void MakeForm() { form = new TMainForm(nullptr); }

  // A main window linked to a simulated analyser on COM3.
  void Start(const std::vector<Product>& products, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--scenario", WriteScenario(dir, "shop.txt", ScenarioOf(products))};
    args.insert(args.end(), extra.begin(), extra.end());
    sim = std::make_unique<Sim>(dir, 3, args);
    ASSERT_TRUE(sim->Ready()) << sim->ready;
    MakeForm();
    port = CreateFileA("\\\\.\\COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    form->Serial->Attach(port);
  }

  TListItem* Item(int index) const { return form->lvProducts->Items->GetItem(index); }
  int Count() const { return form->lvProducts->Items->Count(); }
  // Caption and column texts of an item, joined by "|".
  std::string Row(int index) const {
    TListItem* item = Item(index);
    std::string s = item->GetCaption().str();
    for (int i = 0; i < item->SubItems->Count(); ++i) s += "|" + item->SubItems->Get(i).str();
    return s;
  }
  int IndexOfSlot(int slot) const {
    for (int i = 0; i < Count(); ++i)
      if (reinterpret_cast<intptr_t>(Item(i)->Data) == slot) return i;
    return -1;
  }
  void Select(int slot) {
    const int i = IndexOfSlot(slot);
    ASSERT_GE(i, 0) << "slot " << slot << " not listed";
    form->lvProducts->SetSelected(Item(i));
  }
  std::string Dir(const std::string& name) const { return dir.root + "/" + name; }

  PortDir dir;
  std::unique_ptr<Sim> sim;
  TMainForm* form = nullptr;
  HANDLE port = INVALID_HANDLE_VALUE;
};

const Product kApples{3, 0, 2, 2090, 2150, 5, 12, "Apples"};
const Product kPears{4, 0, 1, 1900, 2000, 20, 40, "Pears"};
const Product kPlums{5, 0, 3, 1800, 2100, 0, 55, "Plums"};
const Product kFigs{7, 0, 20, 0, 10000, 0, 1000, "Figs"};
const std::vector<Product> kFour{kApples, kPears, kPlums, kFigs};

// ---- The cache and the list -----------------------------------------------------------------

TEST_F(ProductsTest, ResetWritesThePlaceholderIntoEverySlot) {
  MakeForm();
  form->ProductLoaded[9] = 1;
  form->ResetProducts();
  TProductRecord placeholder;
  std::memset(&placeholder, 0, sizeof placeholder);
  placeholder.Skipped = 1;
  std::strcpy(placeholder.Description, "..click to load..");
  for (int slot = 0; slot < 200; ++slot) {
    EXPECT_EQ(std::memcmp(&form->Products[slot], &placeholder, sizeof placeholder), 0) << slot;
    EXPECT_EQ(form->ProductLoaded[slot], 0) << slot;
  }
  EXPECT_EQ(Count(), 0);  // the list is left alone
}

TEST_F(ProductsTest, ListTextsLimitsAndImages) {
  MakeForm();
  struct Case {
    int slot;
    TProductRecord record;
    bool loaded;
    std::string row;
    int image;
  };
  auto rec = [](int skipped, int tests, int a, int b, int c, int d, const char* text) {
    return RecordOf({0, skipped, tests, a, b, c, d, text});
  };
  const std::vector<Case> cases = {
      {0, rec(0, 3, 2090, 2150, 55, 12, "Apples"), true, "[1] Apples|No|3|20.90%|21.50%|5.5%|1.2%", 1},
      {199, rec(0, 1, 0, 0, 0, 0, "Last"), true, "[200] Last|No|1|0.00%|0.00%|0.0%|0.0%", 1},
      {17, rec(1, 20, 10000, 65535, 1000, 65535, "123456789012345678901"), true,
       "[18] 123456789012345678901|Yes|20|100.00%|655.35%|100.0%|6553.5%", 2},
      {18, rec(0, 0, 0, 0, 0, 0, ""), false, "[19] |No|0|0.00%|0.00%|0.0%|0.0%", -1},
      {19, rec(2, 255, 1, 1, 1, 1, "x"), true, "[20] x|Yes|255|0.01%|0.01%|0.1%|0.1%", 2},
  };
  for (const Case& c : cases) {
    form->Products[c.slot] = c.record;
    form->ProductLoaded[c.slot] = c.loaded;
    form->ShowProduct(c.slot);
    const int i = IndexOfSlot(c.slot);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Row(i), c.row);
    EXPECT_EQ(Item(i)->GetImageIndex(), c.image) << c.row;
  }
  // A description field without a zero byte shows all 22 characters.
  std::memset(form->Products[0].Description, 'Z', 22);
  form->ShowProduct(0);
  EXPECT_EQ(Item(IndexOfSlot(0))->GetCaption(), AnsiString("[1] " + std::string(22, 'Z')));
  EXPECT_EQ(Count(), static_cast<int>(cases.size()));  // updated in place, not added again

  // The locale's decimal separator.
  DecimalSeparator = ',';
  form->ShowProduct(17);
  EXPECT_EQ(Row(IndexOfSlot(17)), "[18] 123456789012345678901|Yes|20|100,00%|655,35%|100,0%|6553,5%");
}

TEST_F(ProductsTest, ListLayoutAndCommandsAtStart) {
  MakeForm();
  TListView* lv = form->lvProducts;
  const char* captions[] = {"Description", "Skipped", "Count", "Low O2", "High O2", "Low CO2", "High CO2"};
  const int widths[] = {224, 70, 65, 65, 65, 65, 65};
  ASSERT_EQ(lv->Columns->Count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(lv->Columns->GetItem(i)->GetCaption(), AnsiString(captions[i]));
    EXPECT_EQ(lv->Columns->GetItem(i)->GetWidth(), widths[i]);
  }
  EXPECT_EQ(lv->GetViewStyle(), vsReport);
  EXPECT_TRUE(lv->GetRowSelect());
  EXPECT_FALSE(lv->GetHideSelection());
  EXPECT_FALSE(lv->GetColumnClick());
  EXPECT_FALSE(lv->TabStop);
  EXPECT_EQ(lv->GetSmallImages(), form->images);
  EXPECT_FALSE(form->product_new->GetEnabled());
  EXPECT_FALSE(form->product_edit->GetEnabled());
  EXPECT_TRUE(form->product_skipped->GetEnabled());
  EXPECT_FALSE(form->device_show_all->GetChecked());
  // In-place editing is refused; resizing keeps the design widths.
  bool allow = true;
  form->lvProductsEditing(lv, nullptr, allow);
  EXPECT_FALSE(allow);
  form->SetHeight(700);
  form->lvProductsResize(lv);
  form->lvLogsResize(form->lvLogs);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(lv->Columns->GetItem(i)->GetWidth(), widths[i]);
}

TEST_F(ProductsTest, ShowAllBeforeAnyDeviceListsTwoHundredEmptySlots) {
  MakeForm();
  for (bool checked : {true, false}) {
    form->device_show_allExecute(nullptr);
    EXPECT_EQ(form->device_show_all->GetChecked(), checked);
    EXPECT_EQ(form->cbShowSkipped->GetChecked(), checked);
    ASSERT_EQ(Count(), 200);  // zero bytes mean enabled
    EXPECT_EQ(Row(0), "[1] |No|0|0.00%|0.00%|0.0%|0.0%");
    EXPECT_EQ(Row(199), "[200] |No|0|0.00%|0.00%|0.0%|0.0%");
    EXPECT_EQ(Item(57)->GetImageIndex(), -1);
  }
}

TEST_F(ProductsTest, ShowAllListsSkippedSlotsInSlotOrder) {
  Start({kApples, {0, 1, 1, 0, 0, 0, 0, "Off"}, {199, 0, 1, 100, 200, 10, 20, "Last"}});
  form->device_reload_productsExecute(nullptr);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Row(0), "[4] Apples|No|2|20.90%|21.50%|0.5%|1.2%");
  EXPECT_EQ(Row(1), "[200] Last|No|1|1.00%|2.00%|1.0%|2.0%");
  form->cbShowSkipped->SetChecked(true);  // the box runs the action
  EXPECT_TRUE(form->device_show_all->GetChecked());
  ASSERT_EQ(Count(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(reinterpret_cast<intptr_t>(Item(i)->Data), i);
  EXPECT_EQ(Row(0), "[1] ..click to load..|Yes|0|0.00%|0.00%|0.0%|0.0%");
  EXPECT_EQ(Item(0)->GetImageIndex(), -1);
  EXPECT_EQ(Item(3)->GetImageIndex(), 1);
}

// Assistive technology toggles "Show All Products" through the check box's accessible action,
// as a click on it: the action runs and the list follows.
TEST_F(ProductsTest, ShowAllToggledByAssistiveTechnologyRunsTheAction) {
  Start({kApples, {0, 1, 1, 0, 0, 0, 0, "Off"}});
  form->device_reload_productsExecute(nullptr);
  ASSERT_EQ(Count(), 1);
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(form->cbShowSkipped));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  for (bool checked : {true, false}) {
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(form->device_show_all->GetChecked(), checked);
    EXPECT_EQ(form->cbShowSkipped->GetChecked(), checked);
    EXPECT_EQ(box->state().checked, checked);
    EXPECT_EQ(Count(), checked ? 200 : 1);
  }
}

// ---- Single reads and writes ----------------------------------------------------------------

TEST_F(ProductsTest, ReadFailureAsksRetryOrCancel) {
  MakeForm();  // no port: every exchange fails
  Script script;
  const std::string text = "Read Product Failed\nWould you like to retry?";
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDRETRY, text));
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, text));
  form->Products[8].TestCount = 9;
  form->ReadProduct(8);
  EXPECT_EQ(form->ProductLoaded[8], 0);
  EXPECT_EQ(form->Products[8].TestCount, 9);
  const auto log = scripted::Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, "Error");
  EXPECT_EQ(log[1].text, text);
}

TEST_F(ProductsTest, WriteFailureKeepsTheRecordAndShowsIt) {
  MakeForm();
  Script script;
  const std::string text = "Write Product Failed\nWould you like to retry?";
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDRETRY, text));
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, text));
  form->Products[2] = RecordOf(kApples);
  form->WriteProduct(2);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Row(0), "[3] Apples|No|2|20.90%|21.50%|0.5%|1.2%");
  EXPECT_EQ(scripted::Log().size(), 2u);
}

TEST_F(ProductsTest, SelectingAPlaceholderReadsItAndSetsTheCommands) {
  Start(kFour);
  form->ResetProducts();
  form->device_show_allExecute(nullptr);  // placeholders for every slot, nothing loaded
  ASSERT_EQ(Count(), 200);
  sim->ClearRequests();
  Select(3);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{ReadFrame(3)});
  EXPECT_EQ(form->ProductLoaded[3], 1);
  EXPECT_EQ(Row(3), "[4] Apples|No|2|20.90%|21.50%|0.5%|1.2%");
  EXPECT_EQ(Item(3)->GetImageIndex(), 1);
  EXPECT_TRUE(form->product_edit->GetEnabled());
  EXPECT_TRUE(form->product_skipped->GetEnabled());
  EXPECT_EQ(form->product_skipped->GetCaption(), AnsiString("Disable Product"));
  // Moving on reads the new one; a loaded slot is not read again.
  sim->ClearRequests();
  Select(0);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{ReadFrame(0)});
  EXPECT_EQ(form->product_skipped->GetCaption(), AnsiString("Enable Product"));  // an empty slot is skipped
  sim->ClearRequests();
  Select(3);
  EXPECT_TRUE(sim->Requests().empty());
  form->lvProducts->SetSelected(nullptr);
  EXPECT_FALSE(form->product_edit->GetEnabled());
  EXPECT_FALSE(form->product_skipped->GetEnabled());
}

// ---- Commands -------------------------------------------------------------------------------

TEST_F(ProductsTest, NewProductWithEverySlotInUseOnlyTellsSo) {
  MakeForm();  // zero bytes: all 200 slots enabled
  Script script;
  scripted::Push(scripted::Button(scripted::Kind::MessageDlg, mrOk,
                                  "The Device supports up to 200 individual products.\nAll available products are in "
                                  "use to please edit an existing product."));
  form->product_newExecute(nullptr);
  ASSERT_EQ(scripted::Log().size(), 1u);
  EXPECT_EQ(scripted::Log()[0].caption, "Error");
  EXPECT_EQ(Count(), 0);
}

TEST_F(ProductsTest, NewProductTakesTheLowestFreeSlotAndAppendsIt) {
  const Product a{0, 0, 1, 0, 0, 0, 0, "A"}, b{1, 0, 1, 0, 0, 0, 0, "B"}, c{9, 0, 1, 0, 0, 0, 0, "C"};
  const struct {
    std::vector<Product> inUse;
    int slot;
    std::string row;
  } cases[] = {
      {{a, b, c}, 2, "[3] Fresh|No|1|0.00%|0.00%|0.0%|0.0%"},
      {{b, c}, 0, "[1] Fresh|No|1|0.00%|0.00%|0.0%|0.0%"},  // the very first slot is free
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("slot " + std::to_string(k.slot));
    Start(k.inUse);
    form->device_reload_productsExecute(nullptr);
    const int listed = static_cast<int>(k.inUse.size());
    ASSERT_EQ(Count(), listed);
    sim->ClearRequests();
    {
      Script script;
      scripted::Push(scripted::Form([](void* f) {
        auto* d = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f));
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->cbSkipped->GetChecked());  // opened as enabled
        d->fDescription->SetText("Fresh");
        d->bOK->Click();
      }));
      form->product_newExecute(nullptr);
    }
    TProductRecord expected;
    std::memset(&expected, 0, sizeof expected);
    expected.TestCount = 1;
    std::strcpy(expected.Description, "Fresh");
    EXPECT_EQ(sim->Requests(), (std::vector<std::string>{ReadFrame(k.slot), WriteFrame(k.slot, expected)}));
    ASSERT_EQ(Count(), listed + 1);
    EXPECT_EQ(Row(listed), k.row);
    delete form;
    form = nullptr;
    CloseHandle(port);
    port = INVALID_HANDLE_VALUE;
    sim.reset();
  }
}

TEST_F(ProductsTest, NewProductWhoseReadIsCancelledDoesNothingFurther) {
  MakeForm();
  form->ResetProducts();
  Script script;
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Read Product Failed"));
  form->product_newExecute(nullptr);  // no dialog follows
  EXPECT_EQ(scripted::Log().size(), 1u);
}

TEST_F(ProductsTest, OkWithoutAChangeSendsNothingOnSkippedEnablesAndSends) {
  Start({kApples, {6, 1, 4, 100, 200, 1, 2, "Resting"}});
  form->device_reload_productsExecute(nullptr);
  Script script;
  auto pressOk = [](void* f) { dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f))->bOK->Click(); };

  Select(3);
  sim->ClearRequests();
  scripted::Push(scripted::Form(pressOk));
  form->product_editExecute(nullptr);
  EXPECT_TRUE(sim->Requests().empty());

  // A skipped product comes back enabled and is written.
  form->device_show_allExecute(nullptr);
  Select(6);  // reads it
  sim->ClearRequests();
  scripted::Push(scripted::Form(pressOk));
  form->product_editExecute(nullptr);
  TProductRecord enabled = RecordOf({6, 0, 4, 100, 200, 1, 2, "Resting"});
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{WriteFrame(6, enabled)});
  EXPECT_EQ(std::memcmp(&form->Products[6], &enabled, sizeof enabled), 0);
  EXPECT_EQ(form->product_skipped->GetCaption(), AnsiString("Disable Product"));

  // Cancel stores and sends nothing.
  sim->ClearRequests();
  scripted::Push(scripted::Form([](void* f) {
    auto* d = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f));
    d->fDescription->SetText("Changed");
    d->bCancel->Click();
  }));
  form->product_editExecute(nullptr);
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_EQ(ProductDescription(form->Products[6]), "Resting");
}

// Assistive technology edits the product dialog as the user does: a description set through
// the field's accessible interface titles the dialog, and OK pressed through its accessible
// action writes it to the analyser.
TEST_F(ProductsTest, DescriptionSetByAssistiveTechnologyIsWrittenOnOk) {
  Start({kApples});
  form->device_reload_productsExecute(nullptr);
  Select(3);
  sim->ClearRequests();
  Script script;
  std::string caption;
  scripted::Push(scripted::Form([&caption](void* f) {
    auto* d = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(d->fDescription));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), "Green Apples");
    caption = d->GetCaption().str();
    QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(d->bOK));
    ASSERT_NE(ok, nullptr);
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press clicks a moment later.
    EXPECT_TRUE(QTest::qWaitFor([d] { return d->ModalResult != mrNone; }, 2000));
  }));
  form->product_editExecute(nullptr);
  EXPECT_EQ(caption, "Editing Green Apples");
  Product changed = kApples;
  changed.text = "Green Apples";
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{WriteFrame(3, RecordOf(changed))});
  EXPECT_EQ(ProductDescription(form->Products[3]), "Green Apples");
}

TEST_F(ProductsTest, OkOnAValueOutOfTheDialogsRangeWritesIt) {
  Start({{3, 0, 0, 12000, 2150, 5, 12, "Odd"}});
  form->device_reload_productsExecute(nullptr);
  Select(3);
  sim->ClearRequests();
  Script script;
  scripted::Push(scripted::Form(
      [](void* f) { dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f))->bOK->Click(); }));
  form->product_editExecute(nullptr);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{WriteFrame(3, RecordOf({3, 0, 1, 10000, 2150, 5, 12, "Odd"}))});
}

TEST_F(ProductsTest, EnableDisableKeepsTheRowInPlace) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  ASSERT_EQ(Count(), 4);
  Select(4);
  sim->ClearRequests();
  form->product_skippedExecute(nullptr);
  TProductRecord off = RecordOf(kPears);
  off.Skipped = 1;
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{WriteFrame(4, off)});
  ASSERT_EQ(Count(), 4);  // still listed, though skipped and "Show All Products" is off
  EXPECT_EQ(Row(1), "[5] Pears|Yes|1|19.00%|20.00%|2.0%|4.0%");
  EXPECT_EQ(Item(1)->GetImageIndex(), 2);
  EXPECT_EQ(form->product_skipped->GetCaption(), AnsiString("Enable Product"));
  sim->ClearRequests();
  form->product_skippedExecute(nullptr);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{WriteFrame(4, RecordOf(kPears))});
  EXPECT_EQ(Row(1), "[5] Pears|No|1|19.00%|20.00%|2.0%|4.0%");
  // Any even flag becomes 1, any odd one 0.
  form->Products[4].Skipped = 6;
  form->product_skippedExecute(nullptr);
  EXPECT_EQ(form->Products[4].Skipped, 1);
  form->Products[4].Skipped = 7;
  form->product_skippedExecute(nullptr);
  EXPECT_EQ(form->Products[4].Skipped, 0);
}

TEST_F(ProductsTest, CommandsOnAnUnreadSlotNeverSendThePlaceholder) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  form->Serial->Detach();  // from here every exchange fails
  form->ResetProducts();
  form->Products[4].Skipped = 0;  // listed, but its read was cancelled
  Script script;
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Read Product Failed"));
  Select(4);
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Read Product Failed"));
  form->product_skippedExecute(nullptr);
  scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Read Product Failed"));
  form->product_editExecute(nullptr);  // no dialog, no write
  EXPECT_EQ(scripted::Log().size(), 3u);
  EXPECT_EQ(form->Products[4].Skipped, 0);
  EXPECT_EQ(sim->Requests().size(), 5u);  // the reload's only
}

TEST_F(ProductsTest, ReloadProductReplacesTheCachedRecord) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  Select(5);
  form->Products[5].TestCount = 99;
  sim->ClearRequests();
  form->product_reloadExecute(nullptr);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{ReadFrame(5)});
  EXPECT_EQ(form->Products[5].TestCount, 3);
  EXPECT_EQ(Row(2), "[6] Plums|No|3|18.00%|21.00%|0.0%|5.5%");
  // With nothing selected: no exchange.
  form->lvProducts->SetSelected(nullptr);
  sim->ClearRequests();
  form->product_reloadExecute(nullptr);
  EXPECT_TRUE(sim->Requests().empty());
}

// The list through the mouse on the shown window, as the desktop delivers a click (to the
// list's viewport): a double click on a row edits that row's product; a right click on a row
// opens the list's menu at the pointer, and its "Reload Product" reads that row's slot.
TEST_F(ProductsTest, DoubleClickEditsAndTheRightClickMenuReloadsTheRowsProduct) {
  const std::string scenario = WriteScenario(dir, "shop.txt", ScenarioOf(kFour));
  sim = std::make_unique<Sim>(dir, 3, std::vector<std::string>{"--scenario", scenario});
  ASSERT_TRUE(sim->Ready()) << sim->ready;
  MakeForm();
  form->Show();  // the first activation finds the analyser and lists its products
  Application->ProcessMessages();
  ASSERT_EQ(Count(), 4);
  auto* list = qobject_cast<QAbstractItemView*>(user_input::FindWidget("MainForm", "lvProducts"));
  ASSERT_NE(list, nullptr);
  QWidget* top = list->window();
  auto rowPoint = [&](int row) { return user_input::RowPoint(list, row); };

  Script script;
  std::string edited;
  scripted::Push(scripted::Form(
      [&](void* f) {
        edited = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f))->fDescription->GetText().str();
      },
      mrCancel));
  QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
  Application->ProcessMessages();
  EXPECT_EQ(edited, "Pears");

  std::vector<std::string> menus;
  TPopupMenu::SetTrackHook([&](TPopupMenu* menu, int x, int y) -> TMenuItem* {
    const TPoint at = form->lvProducts->ScreenToClient(TPoint(x, y));
    menus.push_back(menu->Name.str() + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
    for (int i = 0; i < menu->Items->Count(); ++i)
      if (menu->Items->GetItem(i)->GetCaption() == "Reload Product") return menu->Items->GetItem(i);
    return nullptr;
  });
  const QPoint at = rowPoint(2);
  const QPoint client = list->mapFrom(top, at);  // the list's client pixels
  form->Products[5].TestCount = 99;
  sim->ClearRequests();
  QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  Application->ProcessMessages();
  TPopupMenu::SetTrackHook(nullptr);
  EXPECT_EQ(menus,
            std::vector<std::string>{"muProducts at " + std::to_string(client.x()) + "," + std::to_string(client.y())});
  EXPECT_EQ(form->lvProducts->GetSelected(), Item(2));
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{ReadFrame(5)});
  EXPECT_EQ(form->Products[5].TestCount, 3);
  form->Hide();
}

// ---- The product dialog and the analyser it was opened for --------------------------------

// The write requests among an analyser's requests.
std::vector<std::string> Writes(const Sim& analyser) {
  std::vector<std::string> out;
  for (const std::string& r : analyser.Requests())
    if (r.rfind("02 23 ", 0) == 0) out.push_back(r);
  return out;
}

// A left click on a row of a list or tree of the shown main window, delivered to the window
// at the row's place as the desktop delivers it.
void ClickRow(const char* control, int row) {
  auto* view = qobject_cast<QAbstractItemView*>(user_input::FindWidget("MainForm", control));
  ASSERT_NE(view, nullptr) << control;
  user_input::ClickRow(view, row);
  Application->ProcessMessages();
}

// The user in the product dialog: types at the end of the description (nothing when Typed is
// empty), does Meanwhile, then clicks OK.
std::function<void(void*)> TypeThenOk(std::string Typed, std::function<void()> Meanwhile = {}) {
  return [Typed, Meanwhile](void* f) {
    auto* d = dynamic_cast<TdlgEditProduct*>(static_cast<TCustomForm*>(f));
    ASSERT_NE(d, nullptr);
    QWidget* field = vclqt::WidgetOf(d->fDescription);
    ASSERT_NE(field, nullptr);
    if (!Typed.empty()) {
      QTest::keyClick(field, Qt::Key_End);
      QTest::keyClicks(field, QString::fromStdString(Typed));
    }
    if (Meanwhile) Meanwhile();
    QTest::mouseClick(vclqt::WidgetOf(d->bOK), Qt::LeftButton);
  };
}

// The record a new product gets when the user types "Fresh" as its description and changes
// nothing else: zero limits, the spin edit's least test count.
TProductRecord FreshRecord() {
  TProductRecord fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.TestCount = 1;
  SetProductDescription(fresh, "Fresh");
  return fresh;
}

// Two analysers on the shown main window: Kelo Device SN#:11 on COM3, listed first, and
// Kelo Device SN#:22 on COM4, with other catalogues; the user has selected the second in the
// tree. Closing the product dialog activates the window, and its search selects the first
// again and reloads the cache from it.
class TwoAnalysersTest : public ProductsTest {
 protected:
  // The analyser on COM4 alone when First is null.
  void ShowWith(const std::vector<Product>* First, const std::vector<Product>& Second) {
    if (First) first = Analyser(3, *First, 11);
    second = Analyser(4, Second, 22);
    MakeForm();
    form->Show();  // the first activation lists the analysers and selects the first
    Application->ProcessMessages();
    if (First) {
      ASSERT_EQ(form->tvPorts->Items->Count(), 2);
      ClickRow("tvPorts", 1);
    }
    ASSERT_NE(form->tvPorts->GetSelected(), nullptr);
    ASSERT_EQ(form->tvPorts->GetSelected()->GetText(), AnsiString("Kelo Device SN#:22"));
    ASSERT_EQ(form->ProductLoaded[Second.front().slot], 1);
    if (first) first->ClearRequests();
    second->ClearRequests();
  }
  void TearDown() override {
    if (form) form->Hide();
    ProductsTest::TearDown();
  }
  // An analyser on a COM number with the given catalogue and serial number.
  std::unique_ptr<Sim> Analyser(int com, const std::vector<Product>& products, int serial) {
    const std::string scenario = WriteScenario(dir, "com" + std::to_string(com) + ".txt", ScenarioOf(products, serial));
    auto analyser = std::make_unique<Sim>(dir, com, std::vector<std::string>{"--scenario", scenario});
    EXPECT_TRUE(analyser->Ready()) << analyser->ready;
    return analyser;
  }
  // The user clicks a button of the main window.
  void Press(const char* button) {
    QWidget* w = user_input::FindWidget("MainForm", button);
    ASSERT_NE(w, nullptr) << button;
    user_input::Click(w);
    Application->ProcessMessages();
  }
  // The cache and the list hold the first analyser's product in its slot.
  void ExpectFirstsProduct(const Product& p) {
    const TProductRecord r = RecordOf(p);
    EXPECT_EQ(std::memcmp(&form->Products[p.slot], &r, sizeof r), 0) << "slot " << p.slot;
    const int i = IndexOfSlot(p.slot);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Item(i)->GetCaption(), AnsiString("[" + std::to_string(p.slot + 1) + "] " + p.text));
  }
  // The link holds the port of the selected device.
  void ExpectLinkOnSelected() {
    TTreeNode* selected = form->tvPorts->GetSelected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(form->Serial->Port, static_cast<HANDLE>(selected->Data));
  }

  std::unique_ptr<Sim> first, second;
};

const std::vector<Product> kFirstShop{{0, 0, 1, 2000, 2100, 10, 20, "Apricots"},
                                      {1, 0, 2, 2000, 2100, 10, 20, "Bananas"},
                                      {2, 0, 3, 2000, 2100, 10, 20, "Cherries"},
                                      kApples};
const std::vector<Product> kSecondShop{{0, 0, 4, 1900, 2000, 30, 40, "Damsons"},
                                       {3, 0, 5, 1800, 1900, 50, 60, "Quince"},
                                       {5, 0, 6, 1700, 1800, 70, 80, "Limes"}};

// Edit Product and New Product on the second analyser write to it alone, the record the user
// made, in the slot the dialog was opened for; the cache and the list stay the first's, which
// the search selected again.
TEST_F(TwoAnalysersTest, TheDialogWritesToTheAnalyserItWasOpenedFor) {
  TProductRecord quinceJam = RecordOf(kSecondShop[1]);
  SetProductDescription(quinceJam, "Quince Jam");
  const TProductRecord fresh = FreshRecord();
  const struct {
    const char* what;
    int row;  // the product row clicked before Edit Product; -1: New Product
    std::string typed;
    int slot;
    bool written;
    TProductRecord record;
  } cases[] = {
      {"edit with a new description", 1, " Jam", 3, true, quinceJam},
      {"new product in the lowest free slot", -1, "Fresh", 1, true, fresh},
      {"OK without a change", 1, "", 3, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWith(&kFirstShop, kSecondShop);
    {
      Script script;
      scripted::Push(scripted::Form(TypeThenOk(c.typed)));
      if (c.row >= 0) {
        ClickRow("lvProducts", c.row);
        ASSERT_EQ(form->lvProducts->GetSelected(), Item(c.row));
        Press("bEditProduct");
      } else {
        Press("bNewProduct");
      }
    }
    EXPECT_EQ(Writes(*second), c.written ? std::vector<std::string>{WriteFrame(c.slot, c.record)}
                                         : std::vector<std::string>{});
    EXPECT_TRUE(Writes(*first).empty());
    EXPECT_EQ(form->tvPorts->GetSelected(), form->tvPorts->Items->GetFirstNode());
    ExpectFirstsProduct(kFirstShop[c.slot]);
    ExpectLinkOnSelected();
    delete form;
    form = nullptr;
    first.reset();
    second.reset();
  }
}

// The analyser falls silent while its dialog is up: the search drops it, the write fails with
// its prompt, and nothing reaches the analyser that is selected now or its cache. So too when
// the same search finds a new analyser that takes the dropped one's place in the list.
TEST_F(TwoAnalysersTest, AnAnalyserGoneBeforeOkGetsTheFailurePromptAndNoOtherIsWritten) {
  for (bool another : {false, true}) {
    SCOPED_TRACE(another ? "another analyser found" : "gone");
    ShowWith(&kFirstShop, kSecondShop);
    std::unique_ptr<Sim> third;
    Script script;
    scripted::Push(scripted::Form(TypeThenOk(" Jam", [&] {
      second->Stop();
      if (another) third = Analyser(5, kSecondShop, 33);
    })));
    scripted::Push(
        scripted::Button(scripted::Kind::MessageBox, IDCANCEL, "Write Product Failed\nWould you like to retry?"));
    ClickRow("lvProducts", 1);
    Press("bEditProduct");
    std::vector<std::string> listed;
    for (TTreeNode* n : form->tvPorts->Items->Roots()) listed.push_back(n->GetText().str());
    EXPECT_EQ(listed, (another ? std::vector<std::string>{"Kelo Device SN#:11", "Kelo Device SN#:33"}
                               : std::vector<std::string>{"Kelo Device SN#:11"}));
    EXPECT_EQ(form->tvPorts->GetSelected(), form->tvPorts->Items->GetFirstNode());
    EXPECT_TRUE(Writes(*first).empty());
    if (third) {
      EXPECT_TRUE(Writes(*third).empty());
    }
    ExpectFirstsProduct(kApples);
    ExpectLinkOnSelected();
    const auto log = scripted::Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, scripted::Kind::MessageBox);
    EXPECT_EQ(log.back().caption, "Error");
    delete form;
    form = nullptr;
    first.reset();
    second.reset();
  }
}

// With one analyser listed the search selects it again: the write goes to it and the cache
// and the list show the new record.
TEST_F(TwoAnalysersTest, WithOneAnalyserTheCacheAndTheListShowTheNewRecord) {
  ShowWith(nullptr, kSecondShop);
  {
    Script script;
    scripted::Push(scripted::Form(TypeThenOk(" Jam")));
    ClickRow("lvProducts", 1);
    Press("bEditProduct");
  }
  TProductRecord quinceJam = RecordOf(kSecondShop[1]);
  SetProductDescription(quinceJam, "Quince Jam");
  EXPECT_EQ(Writes(*second), std::vector<std::string>{WriteFrame(3, quinceJam)});
  EXPECT_EQ(std::memcmp(&form->Products[3], &quinceJam, sizeof quinceJam), 0);
  EXPECT_EQ(Row(IndexOfSlot(3)), "[4] Quince Jam|No|5|18.00%|19.00%|5.0%|6.0%");
  ExpectLinkOnSelected();
}

// The selected analyser is held up while the user chooses Reload All Products: its skip map
// fails, so every slot of the cache is a placeholder, which counts as skipped, while the list
// keeps the analyser's products. New Product, once the analyser answers again, reads the lowest
// slots and finds products there: each stays loaded and listed, and the dialog opens on the
// lowest slot that is skipped indeed; when every slot holds a product, the 200-products message
// shows. No product is written over.
TEST_F(TwoAnalysersTest, NewProductAfterAFailedSkipMapNeverTakesTheSlotOfAProduct) {
  std::vector<Product> everySlot;
  for (int slot = 0; slot < 200; ++slot) everySlot.push_back({slot, 0, 1, 0, 0, 0, 0, "F" + std::to_string(slot)});
  const TProductRecord fresh = FreshRecord();
  const struct {
    const char* what;
    std::vector<Product> shop;
    int products;  // the lowest slots, read and found enabled
    int slot;      // the slot the dialog opens on; -1: the message
  } cases[] = {
      {"the lowest skipped slot", kSecondShop, 1, 1},
      {"every slot in use", everySlot, 200, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWith(&kFirstShop, c.shop);
    const int listed = Count();
    second->Hold();
    ChooseFromMenu("lvProducts", 0, "Reload All Products");
    ASSERT_EQ(Count(), listed);
    second->Continue();
    second->SettledRequests();
    second->ClearRequests();
    // While the dialog or the message is up, the products found are in the cache and listed.
    int foundListed = 0;
    auto lookAtTheProductsFound = [&] {
      for (int slot = 0; slot < c.products; ++slot) {
        const Product& p = c.shop[static_cast<size_t>(slot)];
        const int i = IndexOfSlot(p.slot);
        if (form->ProductLoaded[p.slot] == 1 && i >= 0 &&
            Item(i)->GetCaption() == AnsiString("[" + std::to_string(p.slot + 1) + "] " + p.text))
          ++foundListed;
      }
    };
    {
      Script script;
      if (c.slot >= 0) {
        scripted::Push(scripted::Form(TypeThenOk("Fresh", lookAtTheProductsFound)));
      } else {
        scripted::Answer message = scripted::Button(scripted::Kind::MessageDlg, mrOk,
                                                    "The Device supports up to 200 individual products.");
        message.onShow = [&](void*) { lookAtTheProductsFound(); };
        scripted::Push(message);
      }
      Press("bNewProduct");
    }
    EXPECT_EQ(foundListed, c.products);
    std::vector<std::string> reads, expectedReads;
    for (const std::string& r : second->Requests())
      if (r.rfind("02 22 ", 0) == 0) reads.push_back(r);
    for (int slot = 0; slot < c.products + (c.slot >= 0 ? 1 : 0); ++slot) expectedReads.push_back(ReadFrame(slot));
    EXPECT_EQ(reads, expectedReads);
    EXPECT_EQ(Writes(*second), c.slot >= 0 ? std::vector<std::string>{WriteFrame(c.slot, fresh)}
                                           : std::vector<std::string>{});
    EXPECT_TRUE(Writes(*first).empty());
    delete form;
    form = nullptr;
    first.reset();
    second.reset();
  }
}

// ---- Bulk loading ---------------------------------------------------------------------------

TEST_F(ProductsTest, ReloadAllAsksFullAckAckFullWithCaptions) {
  Start(kFour);
  std::vector<std::string> captions;
  bool panelShown = true;
  EveryPass watch([&] {
    const std::string c = form->lProductsCaption->GetCaption().str();
    if (captions.empty() || captions.back() != c) captions.push_back(c);
    panelShown = panelShown && form->pLoadProducts->Visible;
  });
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(),
            (std::vector<std::string>{kSkipMapFrame, ReadFrame(3), kAck, kAck, ReadFrame(7)}));
  EXPECT_EQ(captions, (std::vector<std::string>{"..Connecting..", "(1 / 4)", "(2 / 4)", "(3 / 4)", "(4 / 4)"}));
  EXPECT_EQ(form->lProductsCaption->GetCaption(), AnsiString("(4 / 4)"));
  EXPECT_TRUE(panelShown);
  EXPECT_FALSE(form->pLoadProducts->Visible);
  EXPECT_EQ(form->pProductsStatus->GetMax(), 4);
  EXPECT_EQ(form->pProductsStatus->GetPosition(), 4);
  ASSERT_EQ(Count(), 4);
  EXPECT_EQ(Row(3), "[8] Figs|No|20|0.00%|100.00%|0.0%|100.0%");
  for (const Product& p : kFour) {
    EXPECT_EQ(form->ProductLoaded[p.slot], 1);
    TProductRecord r = RecordOf(p);
    EXPECT_EQ(std::memcmp(&form->Products[p.slot], &r, sizeof r), 0) << p.slot;
  }
  EXPECT_EQ(form->ProductLoaded[0], 0);
  EXPECT_EQ(form->Products[0].Skipped, 1);
}

TEST_F(ProductsTest, ReloadAllWithEverySlotSkippedReadsNothing) {
  Start({});
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(), std::vector<std::string>{kSkipMapFrame});
  EXPECT_EQ(form->pProductsStatus->GetMax(), 0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(ProductsTest, ReloadAllWhoseSkipMapFailsKeepsTheList) {
  MakeForm();  // no port
  form->Products[1] = RecordOf(kApples);
  form->ProductLoaded[1] = 1;
  form->FillProductList();
  ASSERT_EQ(Count(), 200);
  form->device_reload_productsExecute(nullptr);
  EXPECT_FALSE(form->pLoadProducts->Visible);
  EXPECT_EQ(Count(), 200);
  EXPECT_EQ(Row(1), "[2] Apples|No|2|20.90%|21.50%|0.5%|1.2%");
  EXPECT_EQ(form->ProductLoaded[1], 0);  // the cache was reset all the same
  EXPECT_EQ(ProductDescription(form->Products[1]), "..click to load..");
}

TEST_F(ProductsTest, CancelMidLoadListsWhatWasRead) {
  Start(kFour);
  bool pressed = false;
  EveryPass cancel([&] {
    if (!pressed && form->lProductsCaption->GetCaption() == "(2 / 4)") {
      pressed = true;
      form->bCancelProducts->Click();
    }
  });
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(), (std::vector<std::string>{kSkipMapFrame, ReadFrame(3), kAck}));
  EXPECT_FALSE(form->pLoadProducts->Visible);
  ASSERT_EQ(Count(), 4);
  EXPECT_EQ(Item(1)->GetImageIndex(), 1);
  EXPECT_EQ(Row(2), "[6] ..click to load..|No|0|0.00%|0.00%|0.0%|0.0%");
  EXPECT_EQ(Item(2)->GetImageIndex(), -1);
  // The next run forgets the Cancel.
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(form->ProductLoaded[7], 1);
}

TEST_F(ProductsTest, ClosingTheWindowEndsTheRunAtItsNextPass) {
  Start(kFour);
  EveryPass close([&] {
    if (form->lProductsCaption->GetCaption() == "(1 / 4)") AppClosing = 1;
  });
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(), (std::vector<std::string>{kSkipMapFrame, ReadFrame(3)}));
  EXPECT_FALSE(form->pLoadProducts->Visible);
}

TEST_F(ProductsTest, LoadAllAfterReloadAllReadsExactlyTheSkippedSlots) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  sim->ClearRequests();
  Script script;
  scripted::Push(scripted::Button(scripted::Kind::MessageDlg, mrOk, "Are you sure you wish to load ALL products?"));
  form->device_load_allExecute(nullptr);
  std::vector<std::string> expected{ReadFrame(0), kAck, kAck, ReadFrame(6), ReadFrame(8)};
  for (int slot = 9; slot < 200; ++slot) expected.push_back(kAck);
  EXPECT_EQ(sim->Requests(), expected);
  for (int slot = 0; slot < 200; ++slot) EXPECT_EQ(form->ProductLoaded[slot], 1) << slot;
  EXPECT_EQ(form->lProductsCaption->GetCaption(), AnsiString("(200 / 200)"));
  EXPECT_EQ(Count(), 4);  // read as skipped, so listed only with "Show All Products"
  EXPECT_EQ(scripted::Log()[0].caption, "Confirm");
}

TEST_F(ProductsTest, LoadAllWithEverythingLoadedSendsNothingAndCancelDoesNothing) {
  Start(kFour);
  for (int slot = 0; slot < 200; ++slot) form->ProductLoaded[slot] = 1;
  Script script;
  scripted::Push(scripted::Button(scripted::Kind::MessageDlg, mrCancel));
  form->device_load_allExecute(nullptr);
  EXPECT_EQ(Count(), 0);  // not even rebuilt
  scripted::Push(scripted::Button(scripted::Kind::MessageDlg, mrOk));
  form->device_load_allExecute(nullptr);
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_EQ(form->lProductsCaption->GetCaption(), AnsiString("(200 / 200)"));
  EXPECT_FALSE(form->pLoadProducts->Visible);
}

// Another exchange between two passes (a single read, a live reading) leaves the analyser
// elsewhere: the next slot is asked for in full, never by the bare ACK.
TEST_F(ProductsTest, AnExchangeBetweenPassesTurnsTheNextAckIntoAFullRequest) {
  Start(kFour);
  bool done = false;
  EveryPass between([&] {
    if (!done && form->lProductsCaption->GetCaption() == "(1 / 4)") {
      done = true;
      form->ReadProduct(7);
    }
  });
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(),
            (std::vector<std::string>{kSkipMapFrame, ReadFrame(3), ReadFrame(7), ReadFrame(4), kAck, ReadFrame(7)}));
  EXPECT_EQ(form->ProductLoaded[5], 1);
}

// A load started from the message loop while another runs takes over; the one further out
// stops without another exchange and leaves the list as the newer one built it.
TEST_F(ProductsTest, ALoadStartedDuringALoadSupersedesIt) {
  Start(kFour);
  int nested = 0;
  EveryPass again([&] {
    if (nested == 0 && form->lProductsCaption->GetCaption() == "(2 / 4)") {
      ++nested;
      form->device_reload_productsExecute(nullptr);
    }
  });
  form->device_reload_productsExecute(nullptr);
  EXPECT_EQ(sim->Requests(), (std::vector<std::string>{kSkipMapFrame, ReadFrame(3), kAck, kSkipMapFrame,
                                                        ReadFrame(3), kAck, kAck, ReadFrame(7)}));
  EXPECT_FALSE(form->pLoadProducts->Visible);
  EXPECT_EQ(Count(), 4);
  EXPECT_EQ(form->lProductsCaption->GetCaption(), AnsiString("(4 / 4)"));
}

// Reload All chosen again while a load runs, after the analyser has fallen silent: the new
// run's skip map fails, so it shows no panel and the load further out keeps it. That load
// goes on to its end on the cache the new run reset, hides the panel and rebuilds the list.
TEST_F(ProductsTest, AReloadWhoseSkipMapFailsDuringALoadLeavesThePanelToIt) {
  // Silent once the first load and the second one's skip map, slot 3 and slot 4 are answered.
  Start(kFour, {"--silent-after", "8"});
  auto* reloadAll = dynamic_cast<TMenuItem*>(form->FindComponent("muProductsReloadAll"));
  ASSERT_NE(reloadAll, nullptr);
  reloadAll->Click();
  ASSERT_EQ(Count(), 4);
  bool chosen = false;
  bool stillShown = false;
  EveryPass again([&] {
    if (!chosen && form->lProductsCaption->GetCaption() == "(2 / 4)") {
      chosen = true;
      reloadAll->Click();
      stillShown = form->pLoadProducts->Visible;
    }
  });
  reloadAll->Click();
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(stillShown);  // the outer load keeps its panel
  const std::vector<std::string> wire = sim->Requests();
  ASSERT_GE(wire.size(), 2u);
  EXPECT_EQ(wire.back(), kSkipMapFrame);  // nothing was asked for after the failed skip map
  EXPECT_FALSE(form->pLoadProducts->Visible);
  EXPECT_EQ(Count(), 0);  // rebuilt from the cache the failed reload reset
  for (const Product& p : kFour) EXPECT_EQ(form->ProductLoaded[p.slot], 0) << p.slot;
}

TEST_F(ProductsTest, FaultyLineStillGivesTheAnalysersCatalogue) {
  std::vector<Product> all;
  for (int slot = 0; slot < 200; ++slot) {
    std::string text = "Product " + std::to_string(slot * 7 % 1000);
    if (slot % 9 == 0) text += std::string(21 - text.size(), '-');
    all.push_back({slot, 0, 1 + slot % 20, slot * 50, slot * 50 + 7, slot % 100, (slot * 13) % 1001, text});
  }
  Start(all, {"--bad-crc", "40", "--noise", "3", "--seed", "5"});
  form->device_reload_productsExecute(nullptr);
  for (const Product& p : all) {
    const TProductRecord r = RecordOf(p);
    EXPECT_EQ(std::memcmp(&form->Products[p.slot], &r, sizeof r), 0) << p.slot;
    EXPECT_EQ(form->ProductLoaded[p.slot], 1);
  }
  EXPECT_EQ(Count(), 200);
}

// ---- Catalogue backup file ------------------------------------------------------------------

class BackupTest : public ProductsTest {
 protected:
  void Backup(const std::string& name) {
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, name, ""));
    form->device_backupExecute(nullptr);
    ASSERT_FALSE(scripted::Log().empty());
    EXPECT_EQ(scripted::Log()[0].caption, "Backup Products Catalog");
    EXPECT_EQ(scripted::Log()[0].text, "Products.prd");
  }
  // Restores the file and returns the requests the analyser got.
  std::vector<std::string> Restore(const std::string& name) {
    sim->ClearRequests();
    {
      Script script;
      scripted::Push(scripted::File(scripted::Kind::OpenFile, name));
      form->device_restoreExecute(nullptr);
      EXPECT_EQ(scripted::Log()[0].caption, "Restore Products Catalog");
    }
    return sim->Requests();
  }
};

TEST_F(BackupTest, SlotsZeroAndFiveGive266Bytes) {
  const Product a{0, 0, 1, 2000, 2100, 0, 50, "Ground Coffee"};
  const Product b{5, 0, 2, 100, 200, 1, 2, "Caf\\xE9 Beans"};
  Start({a, b});
  form->device_reload_productsExecute(nullptr);
  Backup(Dir("catalogue"));  // no extension typed: ".prd" is added
  const auto f = ReadAll(Dir("catalogue.prd"));
  ASSERT_EQ(f.size(), 266u);
  for (int slot = 0; slot < 200; ++slot) EXPECT_EQ(f[slot], slot == 0 || slot == 5 ? 1 : 0) << slot;
  EXPECT_EQ(std::memcmp(f.data() + 200, &form->Products[0], 32), 0);
  EXPECT_EQ(std::memcmp(f.data() + 232, &form->Products[5], 32), 0);
  EXPECT_EQ(static_cast<uint8_t>(form->Products[5].Description[3]), 0xE9);
  EXPECT_EQ(Crc16(f.data(), 266), 0);
  const uint16_t crc = Crc16(f.data(), 264);
  EXPECT_EQ(f[264], crc & 0xFF);  // low byte first
  EXPECT_EQ(f[265], crc >> 8);
  EXPECT_EQ(sim->Requests().size(), 3u);  // the backup itself sends nothing
}

TEST_F(BackupTest, NothingLoadedGives202Bytes) {
  MakeForm();
  Backup(Dir("empty.prd"));
  const auto f = ReadAll(Dir("empty.prd"));
  ASSERT_EQ(f.size(), 202u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 200), std::vector<uint8_t>(200, 0));
  EXPECT_EQ(Crc16(f.data(), 202), 0);
}

TEST_F(BackupTest, CancelledSaveDialogWritesNothing) {
  MakeForm();
  Script script;
  scripted::Push(scripted::Cancel(scripted::Kind::SaveFile));
  form->device_backupExecute(nullptr);
  EXPECT_FALSE(fs::exists(Dir("Products.prd")));
}

TEST_F(BackupTest, AFileThatCannotBeOpenedOrWrittenIsReported) {
  MakeForm();
  fs::create_symlink("/dev/full", Dir("full.prd"));
  fs::create_directories(Dir("locked"));
  fs::create_symlink(Dir("no/such/folder/x.prd"), Dir("locked/dangling.prd"));
  for (const std::string& name : {Dir("full.prd"), Dir("locked/dangling.prd")}) {
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, name));
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, "Backup of Products Failed"));
    form->device_backupExecute(nullptr);
    ASSERT_EQ(scripted::Log().size(), 2u) << name;
    EXPECT_EQ(scripted::Log()[1].caption, "Backup Products Catalog");
  }
}

// A write that stops half-way (here at a file size limit) leaves no catalogue that a restore
// would take: the file is emptied.
TEST_F(BackupTest, AWriteCutShortLeavesAnEmptyFile) {
  MakeForm();
  for (int slot = 0; slot < 200; ++slot) form->ProductLoaded[slot] = 1;
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  {
    Script script;
    scripted::Push(scripted::File(scripted::Kind::SaveFile, Dir("cut.prd")));
    scripted::Push(scripted::Button(scripted::Kind::MessageBox, IDOK, "Backup of Products Failed"));
    form->device_backupExecute(nullptr);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(fs::file_size(Dir("cut.prd")), 0u);
}

TEST_F(BackupTest, RestoreWritesTheFilesProductsAndDisablesOtherLoadedSlots) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);  // slots 3, 4, 5, 7 loaded
  TProductRecord fresh = RecordOf({0, 0, 5, 1000, 1100, 10, 11, "Fresh"});
  std::memset(fresh.Description + 6, 0x5A, 16);  // bytes after the zero byte travel as stored
  TProductRecord pears = RecordOf(kPears);
  pears.TestCount = 9;
  WriteAll(Dir("r.prd"), BackupImage({{1, fresh}, {4, pears}}));
  const auto requests = Restore(Dir("r.prd"));
  TProductRecord off3 = RecordOf(kApples), off5 = RecordOf(kPlums), off7 = RecordOf(kFigs);
  off3.Skipped = off5.Skipped = off7.Skipped = 1;
  EXPECT_EQ(requests, (std::vector<std::string>{WriteFrame(1, fresh), WriteFrame(3, off3), WriteFrame(4, pears),
                                                WriteFrame(5, off5), WriteFrame(7, off7)}));
  EXPECT_EQ(form->ProductLoaded[1], 1);
  EXPECT_EQ(std::memcmp(&form->Products[1], &fresh, 32), 0);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Row(0), "[2] Fresh|No|5|10.00%|11.00%|1.0%|1.1%");
  EXPECT_EQ(Row(1), "[5] Pears|No|9|19.00%|20.00%|2.0%|4.0%");
}

TEST_F(BackupTest, RestoringAnEmptyFileDisablesAndSendsEveryLoadedSlot) {
  Start({kApples, kPears});
  form->device_reload_productsExecute(nullptr);
  WriteAll(Dir("none.prd"), BackupImage({}));
  TProductRecord a = RecordOf(kApples), b = RecordOf(kPears);
  a.Skipped = b.Skipped = 1;
  EXPECT_EQ(Restore(Dir("none.prd")), (std::vector<std::string>{WriteFrame(3, a), WriteFrame(4, b)}));
  EXPECT_EQ(Count(), 0);
}

TEST_F(BackupTest, AnyDamageMakesTheRestoreOnlyRebuildTheList) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  const auto good = BackupImage({{0, RecordOf(kApples)}, {5, RecordOf(kPlums)}});
  ASSERT_EQ(good.size(), 266u);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
  for (size_t at : {0u, 5u, 150u, 200u, 231u, 265u}) {
    auto f = good;
    f[at] ^= 0x10;
    bad.push_back({"byte " + std::to_string(at) + " changed", f});
  }
  bad.push_back({"last byte dropped", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  auto promise = good;  // a third flag without its record, CRC made to match
  promise[9] = 1;
  Recrc(promise);
  bad.push_back({"flags promise more records than follow", promise});
  bad.push_back({"shorter than the flags", std::vector<uint8_t>(good.begin(), good.begin() + 150)});
  bad.push_back({"empty", {}});
  auto huge = good;  // sound but for its size: junk before the CRC
  huge.insert(huge.end() - 2, 9000, 0xAB);
  Recrc(huge);
  bad.push_back({"larger than any catalogue", huge});
  for (const auto& [what, bytes] : bad) {
    WriteAll(Dir("bad.prd"), bytes);
    form->lvProducts->Items->Add()->SetCaption("stray");
    EXPECT_TRUE(Restore(Dir("bad.prd")).empty()) << what;
    EXPECT_EQ(Count(), 4) << what;  // rebuilt all the same
    EXPECT_EQ(form->ProductLoaded[0], 0) << what;
    EXPECT_EQ(form->ProductLoaded[3], 1) << what;
  }
}

TEST_F(BackupTest, FlagTwoCountsAsSetAndJunkBeforeTheCrcIsIgnored) {
  Start({});
  const TProductRecord r = RecordOf({7, 0, 3, 1, 2, 3, 4, "Seven"});
  auto f = BackupImage({{7, r}}, 2);
  f.insert(f.end() - 2, 100, 0xEE);
  Recrc(f);
  WriteAll(Dir("two.prd"), f);
  EXPECT_EQ(Restore(Dir("two.prd")), std::vector<std::string>{WriteFrame(7, r)});
  EXPECT_EQ(form->ProductLoaded[7], 1);
  EXPECT_EQ(std::memcmp(&form->Products[7], &r, 32), 0);
}

TEST_F(BackupTest, CancelledRestoreOnlyRebuildsTheList) {
  Start(kFour);
  form->device_reload_productsExecute(nullptr);
  form->lvProducts->Items->Add()->SetCaption("stray");
  sim->ClearRequests();
  Script script;
  scripted::Push(scripted::Cancel(scripted::Kind::OpenFile));
  form->device_restoreExecute(nullptr);
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_EQ(Count(), 4);
}

}  // namespace
