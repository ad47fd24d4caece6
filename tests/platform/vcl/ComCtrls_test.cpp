// Common controls: list view and tree view events and ordering, their native widgets,
// custom-drawn cells by pixels, a long bracketed fill, the page control (and its tabs for
// assistive technology), the progress bar,
// a form description holding all of them, and their alignment inside panels and tab sheets.
#include "ComCtrls.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CSpin.hpp"
#include "Chart.hpp"
#include "EditCtrls.hpp"
#include "ExtCtrls.hpp"
#include "ControlsQt.h"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "ImgList.hpp"
#include "StdCtrls.hpp"
#include "TypInfo.hpp"
#include "gdi_qt.h"

namespace {

// Shared by both logging fixtures and by the handlers of the described forms. Every test clears it
// before the action it checks, so the log holds only that action's events, in the order they
// fired.
std::vector<std::string> gLog;

// A null item or node is logged as "none". This is how a cleared selection appears, as "b-"
// partners or as "change none".
std::string NameOf(TListItem* it) { return it ? it->GetCaption().str() : "none"; }
std::string NameOf(TTreeNode* n) { return n ? n->GetText().str() : "none"; }

// A list view with items a, b, c and a log of its selection and deletion events.
struct LoggedList {
  // The list is built with no owner and is held by value. Destroying the fixture therefore
  // destroys the list, which the deletion test relies on to see "del" events at scope end.
  TListView lv{nullptr};
  // The constructor clears the shared log. It then builds a report view with one column and the
  // items a, b, c at indexes 0, 1, 2, and only afterwards installs the two logging handlers.
  LoggedList() {
    gLog.clear();
    lv.SetViewStyle(vsReport);
    lv.Columns->Add()->SetCaption("Name");
    for (const char* s : {"a", "b", "c"}) lv.Items->Add()->SetCaption(s);
    // Logs the caption with "+" when the item gains the selection and "-" when it loses it. Moving
    // the selection from a to b must log "a-" before "b+".
    lv.OnSelectItem = [](TObject*, TListItem* it, bool sel) { gLog.push_back(NameOf(it) + (sel ? "+" : "-")); };
    lv.OnDeletion = [](TObject*, TListItem* it) { gLog.push_back("del " + NameOf(it)); };
  }
};

// ---- List view ------------------------------------------------------------------------------
TEST(ListView, SelectItemFiresForTheItemLosingAndTheOneGaining) {
  // One step names an action, the exact events it must fire and the ItemIndex afterwards (-1 for
  // no selection).
  struct Step {
    const char* action;  // "a" selects a, "-" clears, "!b" unselects b through the item
    std::vector<std::string> events;
    int itemIndex;
  };
  // The steps run in order on one list. Selecting b over a logs the loss first. Selecting b again
  // and unselecting an unselected b log nothing. Clearing and unselecting c each log one "-" and
  // leave ItemIndex at -1.
  const std::vector<Step> steps = {
      {"a", {"a+"}, 0},       {"b", {"a-", "b+"}, 1}, {"b", {}, 1},   {"-", {"b-"}, -1},
      {"!b", {}, -1},         {"c", {"c+"}, 2},       {"!c", {"c-"}, -1},
  };
  LoggedList l;
  for (const Step& s : steps) {
    // Cleared per step, so each step is compared only with its own events and not with the ones
    // before it.
    gLog.clear();
    std::string a = s.action;
    // For the other actions, the letter after "!" or the first letter maps to an index by its
    // distance from 'a': "!b" gives 1.
    if (a == "-") l.lv.Selected = nullptr;
    else if (a[0] == '!') l.lv.Items->Item[a[1] - 'a']->Selected = false;
    else l.lv.Items->Item[a[0] - 'a']->Selected = true;
    EXPECT_EQ(gLog, s.events) << "after " << a;
    EXPECT_EQ(l.lv.ItemIndex(), s.itemIndex) << "after " << a;
  }
}

// The user's selection in the table widget reaches the component and its handler. The program's
// selection reaches the widget.
TEST(ListView, SelectionByTheUserReachesTheComponentAndBack) {
  LoggedList l;
  // A report-style list shows as a table view. The assertion stops the test before any null widget
  // is used.
  auto* view = qobject_cast<QTableView*>(vclqt::WidgetOf(&l.lv));
  ASSERT_NE(view, nullptr);
  // Selects row 1, column 0, as a click on item b would, replacing whatever was selected.
  view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(gLog, (std::vector<std::string>{"b+"}));
  EXPECT_EQ(l.lv.Selected(), l.lv.Items->Item[1]);
  view->selectionModel()->select(view->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
  // The log was not cleared, so it holds the earlier "b+" followed by the move from b to c.
  EXPECT_EQ(gLog, (std::vector<std::string>{"b+", "b-", "c+"}));
  // The program's selection shows in the widget.
  l.lv.ItemIndex = 0;
  // Exactly one selected index, in row 0: the program's ItemIndex replaced c's selection in the
  // widget rather than adding to it.
  QModelIndexList sel = view->selectionModel()->selectedIndexes();
  ASSERT_EQ(sel.size(), 1);
  EXPECT_EQ(sel.first().row(), 0);
}

// Deleting items fires one deletion event per item and no selection event, even for the selected
// or focused item.
TEST(ListView, DeletionFiresPerItemWithoutSelectionEvents) {
  struct Case {
    const char* name;
    std::function<void(LoggedList&)> act;
    std::vector<std::string> events;
  };
  // Each case starts from a fresh list with b selected and c focused. Deleting b, deleting c
  // through itself, and clearing must log only the "del" lines shown.
  const std::vector<Case> cases = {
      {"delete one", [](LoggedList& l) { l.lv.Items->Delete(1); }, {"del b"}},
      {"item deletes itself", [](LoggedList& l) { l.lv.Items->Item[2]->Delete(); }, {"del c"}},
      {"clear", [](LoggedList& l) { l.lv.Items->Clear(); }, {"del a", "del b", "del c"}},
  };
  for (const Case& c : cases) {
    LoggedList l;
    l.lv.Items->Item[1]->Selected = true;
    l.lv.Items->Item[2]->Focused = true;
    // Setting up the selection fires "b+". Clearing the log here keeps that event out of the
    // comparison.
    gLog.clear();
    c.act(l);
    EXPECT_EQ(gLog, c.events) << c.name;
    // The remaining items are renumbered: each Index equals its position. After deleting b, c must
    // report 1.
    for (int i = 0; i < l.lv.Items->Count(); ++i) EXPECT_EQ(l.lv.Items->Item[i]->Index(), i) << c.name;
    // True when b is gone, either because it was the one deleted or because more than one item
    // went (the clear). Only then must the selection be empty. Deleting c leaves b selected.
    bool bGone = c.events.size() != 1 || c.events[0] == "del b";
    if (bGone) {
      EXPECT_EQ(l.lv.Selected(), nullptr) << c.name;
    }
  }
  // Destroying the list deletes (and reports) every item, so their data can be freed.
  gLog.clear();
  {
    // Heap-held so the list is destroyed exactly at the closing brace, inside the block that
    // checks the log.
    auto l = std::make_unique<LoggedList>();
    // The result is unused; only the call's effect on the list matters here.
    vclqt::WidgetOf(&l->lv);
    l->lv.Items->Item[0]->Selected = true;
    // Drops the "a+" from the selection just made. Only the events of the destruction remain to
    // compare.
    gLog.clear();
  }
  // Destruction reports a, b and c in index order, with no "a-" for the selected item.
  EXPECT_EQ(gLog, (std::vector<std::string>{"del a", "del b", "del c"}));
}

// Insertion at any index keeps both the order and every item's Index in step.
TEST(ListView, InsertAtTopAndIndexesAfterMixedChanges) {
  TListView lv(nullptr);
  lv.SetViewStyle(vsReport);
  lv.Columns->Add();
  for (const char* s : {"a", "b"}) lv.Items->Add()->SetCaption(s);
  // Insert(0) puts c before a: c a b.
  lv.Items->Insert(0)->SetCaption("c");
  // Index 2 falls between a and b: c a d b.
  lv.Items->Insert(2)->SetCaption("d");
  // The list now reads c a d b e.
  lv.Items->Insert(99)->SetCaption("e");  // past the end: appended
  std::string order;
  for (int i = 0; i < lv.Items->Count(); ++i) {
    order += lv.Items->Item[i]->GetCaption().str();
    EXPECT_EQ(lv.Items->Item[i]->Index(), i);
  }
  // The captions in index order spell the list's order.
  EXPECT_EQ(order, "cadbe");
  // Removes c, leaving a d b e. Index 0 is now a, and e at index 3 must still report 3.
  lv.Items->Delete(0);
  EXPECT_EQ(lv.Items->Item[0]->GetCaption(), "a");
  EXPECT_EQ(lv.Items->IndexOf(lv.Items->Item[3]), 3);
  // Valid indexes are now 0 to 3, so 4 raises EListError.
  EXPECT_THROW(lv.Items->GetItem(4), EListError);
}

// The check box and the sub-item texts travel both ways between item and model.
TEST(ListView, CheckedAndTextsRoundTripThroughTheWidget) {
  TListView lv(nullptr);
  lv.SetViewStyle(vsReport);
  // With check boxes on, column 0 of each row carries a check state.
  lv.SetCheckboxes(true);
  // Three columns: the caption in column 0, then sub-item i in column i + 1.
  for (int i = 0; i < 3; ++i) lv.Columns->Add();
  TListItem* it = lv.Items->Add();
  it->SetCaption("x");
  auto* view = qobject_cast<QTableView*>(vclqt::WidgetOf(&lv));
  QAbstractItemModel* m = view->model();
  // A new item starts unchecked in the model.
  EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  it->Checked = true;
  EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  // The user's tick comes back to the item.
  m->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  // Setting the model's check state, as a user's click does, unchecks the component's item.
  EXPECT_FALSE(it->Checked());
  // Sub-items changed inside their own bracket show once it closes.
  it->SubItems->BeginUpdate();
  // Adds happen inside the sub-items' own bracket. The second one, "two", must show in column 2
  // once EndUpdate runs.
  it->SubItems->Add("one");
  it->SubItems->Add("two");
  it->SubItems->EndUpdate();
  EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString().toStdString(), "two");
  // Only column 0 has a check state. Column 2 answers with an invalid variant.
  EXPECT_FALSE(m->data(m->index(0, 2), Qt::CheckStateRole).isValid());
}

// The sub-items of an item keep their texts (any length, any bytes) and objects through every
// string list operation, beside the caption and apart from it.
TEST(ListView, SubItemsKeepTextsAndObjectsBesideTheCaption) {
  // Two distinct objects whose addresses are stored beside sub-item texts and compared by pointer.
  TObject a, b;
  // Lengths of 254, 255 and 300 straddle 255. The three-character string is built with its length
  // so the embedded NUL stays inside it.
  const std::string shortest(254, 'S'), edge(255, 'E'), longer(300, 'L'), withNul("x\0y", 3);
  // One step: an action on the item, then the whole expected caption and every sub-item's text and
  // object after it.
  struct Step {
    const char* name;
    std::function<void(TListItem*)> act;
    std::string caption;
    std::vector<std::pair<std::string, TObject*>> subItems;
  };
  // All steps act on the same item in turn. Each expected list is the cumulative state after that
  // step, not a delta.
  const std::vector<Step> steps = {
      {"added before any caption", [](TListItem* it) { it->SubItems->Add("one"); }, "", {{"one", nullptr}}},
      {"caption set", [](TListItem* it) { it->SetCaption("cap"); }, "cap", {{"one", nullptr}}},
      {"added: empty and long",
       [&](TListItem* it) {
         // An empty text is kept as its own entry, not dropped.
         it->SubItems->Add("");
         it->SubItems->Add(AnsiString(longer));
       },
       "cap",
       {{"one", nullptr}, {"", nullptr}, {longer, nullptr}}},
      {"inserted at the top and inside",
       [&](TListItem* it) {
         // Inserting at 0 gives edge, one, "", longer. Inserting at 2 then puts the NUL string
         // between one and "".
         it->SubItems->Insert(0, AnsiString(edge));
         it->SubItems->Insert(2, AnsiString(withNul));
       },
       "cap",
       {{edge, nullptr}, {"one", nullptr}, {withNul, nullptr}, {"", nullptr}, {longer, nullptr}}},
      {"objects set",
       [&](TListItem* it) {
         // Index 1 holds "one" after the inserts, so "one" gets object a.
         it->SubItems->Objects[1] = &a;
         // Appended sixth with object b.
         it->SubItems->AddObject(AnsiString(shortest), &b);
       },
       "cap",
       {{edge, nullptr}, {"one", &a}, {withNul, nullptr}, {"", nullptr}, {longer, nullptr}, {shortest, &b}}},
      {"text replaced, object kept", [](TListItem* it) { it->SubItems->Strings[1] = "uno"; }, "cap",
       {{edge, nullptr}, {"uno", &a}, {withNul, nullptr}, {"", nullptr}, {longer, nullptr}, {shortest, &b}}},
      {"long caption", [&](TListItem* it) { it->SetCaption(AnsiString(longer)); }, longer,
       {{edge, nullptr}, {"uno", &a}, {withNul, nullptr}, {"", nullptr}, {longer, nullptr}, {shortest, &b}}},
      {"deleted first, inside and last",
       [](TListItem* it) {
         // Before this step: edge, uno, nul, "", longer, shortest. Deleting 0, then 2 (the empty
         // one), then the last leaves uno, nul, longer.
         it->SubItems->Delete(0);
         it->SubItems->Delete(2);
         it->SubItems->Delete(it->SubItems->Count() - 1);
       },
       longer,
       {{"uno", &a}, {withNul, nullptr}, {longer, nullptr}}},
      {"exchanged and moved",
       [](TListItem* it) {
         // Exchanging 0 and 2 gives longer, nul, uno. Moving 2 to 0 gives uno, longer, nul. Object
         // a moves with uno.
         it->SubItems->Exchange(0, 2);
         it->SubItems->Move(2, 0);
       },
       longer,
       {{"uno", &a}, {longer, nullptr}, {withNul, nullptr}}},
      {"object cleared, caption emptied",
       [](TListItem* it) {
         // Clearing an object keeps its text. Emptying the caption leaves the sub-items alone.
         it->SubItems->Objects[0] = nullptr;
         it->SetCaption("");
       },
       "",
       {{"uno", nullptr}, {longer, nullptr}, {withNul, nullptr}}},
      {"text set", [](TListItem* it) { it->SubItems->SetText("p\r\nq\nr"); }, "",
       {{"p", nullptr}, {"q", nullptr}, {"r", nullptr}}},
      {"cleared", [](TListItem* it) { it->SubItems->Clear(); }, "", {}},
      {"added after clearing", [&](TListItem* it) { it->SubItems->AddObject("again", &b); }, "", {{"again", &b}}},
  };
  // The item starts with no caption and no sub-items, which the first step's expectations assume.
  TListView lv(nullptr);
  TListItem* it = lv.Items->Add();
  for (const Step& step : steps) {
    step.act(it);
    EXPECT_EQ(it->GetCaption().str(), step.caption) << step.name;
    // Stops the test on a count mismatch so the index loop below never reads past either list.
    ASSERT_EQ(it->SubItems->Count(), static_cast<int>(step.subItems.size())) << step.name;
    for (int i = 0; i < it->SubItems->Count(); ++i) {
      // Compared as std::string so the full length and the embedded NUL both count.
      EXPECT_EQ(it->SubItems->Get(i).str(), step.subItems[static_cast<size_t>(i)].first) << step.name << " " << i;
      EXPECT_EQ(it->SubItems->Objects[i], step.subItems[static_cast<size_t>(i)].second) << step.name << " " << i;
    }
  }
  // Found at 0 although the stored text is "again": IndexOf ignores case here.
  EXPECT_EQ(it->SubItems->IndexOf("AGAIN"), 0);
  // Looked up by pointer: b is the object of "again" at index 0.
  EXPECT_EQ(it->SubItems->IndexOfObject(&b), 0);
}

// Every out-of-range index throws and leaves the caption, texts and objects as they were.
TEST(ListView, SubItemIndexOutOfRangeThrowsAndChangesNothing) {
  TObject a;
  // Each list has two sub-items. Get, Put, the object accessors and Delete accept 0 and 1. Insert
  // also accepts 2 (append), so its out-of-range cases are -1 and 3.
  const std::vector<std::pair<const char*, std::function<void(TStrings*)>>> cases = {
      {"get -1", [](TStrings* s) { s->Get(-1); }},
      {"get past the end", [](TStrings* s) { s->Get(2); }},
      {"put past the end", [](TStrings* s) { s->Put(2, "x"); }},
      {"object past the end", [](TStrings* s) { s->GetObject(2); }},
      {"object set past the end", [&](TStrings* s) { s->PutObject(2, &a); }},
      {"delete -1", [](TStrings* s) { s->Delete(-1); }},
      {"delete past the end", [](TStrings* s) { s->Delete(2); }},
      {"insert -1", [](TStrings* s) { s->Insert(-1, "x"); }},
      {"insert beyond the end", [](TStrings* s) { s->Insert(3, "x"); }},
  };
  for (const auto& [name, act] : cases) {
    TListView lv(nullptr);
    TListItem* it = lv.Items->Add();
    it->SetCaption("cap");
    it->SubItems->Add("a");
    it->SubItems->AddObject("b", &a);
    // Must throw EStringListError specifically. The checks below confirm nothing was changed on
    // the way.
    EXPECT_THROW(act(it->SubItems), EStringListError) << name;
    EXPECT_EQ(it->GetCaption(), "cap") << name;
    // Both texts are still there, in order.
    EXPECT_EQ(it->SubItems->GetCommaText(), "a,b") << name;
    EXPECT_EQ(it->SubItems->Objects[1], &a) << name;
  }
}

// Every change of an item's sub-items outside their own bracket redraws that item's row (also
// after items were inserted above it); a bracket redraws it once, at its end.
TEST(ListView, SubItemChangesRedrawTheirRow) {
  // Its address is stored as a sub-item object in the "object" case.
  TObject a;
  // redraws counts dataChanged signals for the item's row. column1 is the text the model shows in
  // column 1 afterwards.
  struct Case {
    const char* name;
    std::function<void(TStrings*)> act;
    int redraws;
    const char* column1;  // what the row's first sub-item column shows afterwards
  };
  // Each change fires exactly one redraw, including the bracket's four changes. Deleting or
  // clearing the only sub-item leaves column 1 empty.
  const std::vector<Case> cases = {
      {"add", [](TStrings* s) { s->Add("x"); }, 1, "one"},
      {"put", [](TStrings* s) { s->Strings[0] = "uno"; }, 1, "uno"},
      {"insert", [](TStrings* s) { s->Insert(0, "zero"); }, 1, "zero"},
      {"delete", [](TStrings* s) { s->Delete(0); }, 1, ""},
      {"object", [&](TStrings* s) { s->Objects[0] = &a; }, 1, "one"},
      {"clear", [](TStrings* s) { s->Clear(); }, 1, ""},
      {"bracket", [](TStrings* s) {
         s->BeginUpdate();
         s->Clear();
         s->Add("p");
         s->Add("q");
         s->EndUpdate();
       }, 1, "p"},
  };
  // A fresh list per case, so no signal or sub-item carries over between cases.
  for (const Case& c : cases) {
    TListView lv(nullptr);
    lv.SetViewStyle(vsReport);
    for (int i = 0; i < 3; ++i) lv.Columns->Add();
    for (const char* s : {"a", "b"}) lv.Items->Add()->SetCaption(s);
    // b sits at index 1 while its first sub-item is added. The insert of "top" below then moves it
    // to row 2.
    TListItem* b = lv.Items->Item[1];
    b->SubItems->Add("one");
    // Inserting above b after its sub-item exists checks that redraws use b's current row (2), not
    // the row it had when it got the sub-item.
    lv.Items->Insert(0)->SetCaption("top");
    auto* view = qobject_cast<QTableView*>(vclqt::WidgetOf(&lv));
    QAbstractItemModel* m = view->model();
    std::vector<int> rows;
    // Connected after the whole setup, so only signals from the action are recorded, each as the
    // top-left row it names.
    QObject::connect(m, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& topLeft, const QModelIndex&) { rows.push_back(topLeft.row()); });
    c.act(b->SubItems);
    // The expected vector holds redraws copies of row 2. For one redraw that is {2}.
    EXPECT_EQ(rows, std::vector<int>(static_cast<size_t>(c.redraws), 2)) << c.name;
    // Row 2 is b, and column 1 shows its first sub-item.
    EXPECT_EQ(m->data(m->index(2, 1), Qt::DisplayRole).toString().toStdString(), c.column1) << c.name;
  }
  // Clearing what is empty changes nothing.
  TListView lv(nullptr);
  // One column and an item without sub-items.
  lv.Columns->Add();
  TListItem* it = lv.Items->Add();
  QAbstractItemModel* m = qobject_cast<QTableView*>(vclqt::WidgetOf(&lv))->model();
  int redraws = 0;
  // Counts any dataChanged from the model, whatever row it names.
  QObject::connect(m, &QAbstractItemModel::dataChanged, [&] { ++redraws; });
  it->SubItems->Clear();
  // Clearing an already empty sub-item list fires no redraw.
  EXPECT_EQ(redraws, 0);
}

// Starting to edit a caption asks OnEditing, unless the list is read-only.
TEST(ListView, EditingAsksTheHandler) {
  // readOnly and allow set up the case. edits is what EditCaption must return.
  struct Case {
    bool readOnly;
    bool allow;
    bool edits;
  };
  // Editable and allowed edits. Editable but refused does not. Read-only does not, and the handler
  // is never asked.
  for (Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false}}) {
    TForm f(nullptr);
    f.SetBounds(0, 0, 300, 200);
    TListView lv(&f);
    lv.SetParent(&f);
    lv.SetBounds(0, 0, 300, 200);
    lv.SetViewStyle(vsReport);
    lv.Columns->Add()->SetWidth(100);
    lv.SetReadOnly(c.readOnly);
    TListItem* it = lv.Items->Add();
    it->SetCaption("x");
    int asked = 0;
    // Counts calls, checks that the item offered is the one being edited, and answers with the
    // case's allow.
    lv.OnEditing = [&](TObject*, TListItem* item, bool& allow) {
      ++asked;
      EXPECT_EQ(item, it);
      allow = c.allow;
    };
    f.Show();
    // EditCaption reports whether editing of the item's caption actually began.
    EXPECT_EQ(lv.EditCaption(it), c.edits) << c.readOnly << c.allow;
    // A read-only list refuses before asking. Otherwise the handler is asked exactly once.
    EXPECT_EQ(asked, c.readOnly ? 0 : 1);
  }
}

// Font changes made in OnCustomDrawSubItem appear in that cell's pixels only.
TEST(ListView, CustomDrawFontReachesTheCellsPixels) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 330, 120);
  TListView lv(&f);
  lv.SetParent(&f);
  lv.SetBounds(0, 0, 330, 120);
  lv.SetViewStyle(vsReport);
  // No border and no header, so bitmap x matches column positions: column 1 covers x 110 to 219.
  lv.SetBorderStyle(bsNone);
  lv.SetShowColumnHeaders(false);
  for (int i = 0; i < 3; ++i) lv.Columns->Add()->SetWidth(110);
  for (int r = 0; r < 3; ++r) {
    TListItem* it = lv.Items->Add();
    it->SetCaption("MMMMMM");
    it->SubItems->Add("MMMMMM");
    it->SubItems->Add("MMMMMM");
  }
  std::vector<std::string> seen;
  // Every call sets the colour, so a red font never leaks to later cells. Only item 1, sub-item 1
  // gets red and bold. Each offered cell is recorded as "item:subitem".
  lv.OnCustomDrawSubItem = [&](TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState, bool& DefaultDraw) {
    auto* v = static_cast<TListView*>(Sender);
    bool red = SubItem == 1 && Item->Index() == 1;
    v->Canvas->Font->Color = red ? clRed : clBlack;
    if (red) v->Canvas->Font->Style = TFontStyles{fsBold};
    seen.push_back(std::to_string(Item->Index()) + ":" + std::to_string(SubItem));
    // The handler is called with default drawing requested.
    EXPECT_TRUE(DefaultDraw);
  };
  f.Show();
  TBitmap bmp;
  PaintControlToBitmap(&lv, &bmp);
  // Views the painted bitmap as an image. A null image stops the test before any pixel is read.
  QImage* img = win32::BitmapImage(bmp.Handle());
  ASSERT_NE(img, nullptr);
  // Red pixels lie in column 1 only, in the second row only.
  int redIn = 0, redOut = 0, redRowTop = 1000, redRowBottom = -1;
  // The start values are out of reach, so the first red pixel sets both row bounds.
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) {
      QRgb p = img->pixel(x, y);
      // Loose thresholds accept antialiased red text edges but not black text.
      if (qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90) {
        (x >= 110 && x < 220 ? redIn : redOut)++;
        redRowTop = std::min(redRowTop, y);
        redRowBottom = std::max(redRowBottom, y);
      }
    }
  // Enough red to be the bold text, and none in columns 0 or 2.
  EXPECT_GT(redIn, 20);
  EXPECT_EQ(redOut, 0);
  // The red rows lie between the end of the first row and the start of the third.
  EXPECT_GE(redRowTop, 17) << "below the first row";
  EXPECT_LT(redRowBottom, 2 * 23) << "above the third row";
  // Seeing "2:2" means the handler was offered the last sub-item of the last row.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "2:2"), seen.end()) << "every cell is offered";
}

// A bracketed fill of 65535 rows, each inserted at the top, and then a clear, each finish within a
// second on a shown list.
TEST(ListView, LongBracketedFillAtTheTopStaysFast) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 400, 300);
  TListView lv(&f);
  lv.SetParent(&f);
  lv.SetBounds(0, 0, 400, 300);
  lv.SetViewStyle(vsReport);
  // Check boxes and five columns, so each row carries a check state and four sub-items.
  lv.SetCheckboxes(true);
  for (int i = 0; i < 5; ++i) lv.Columns->Add()->SetWidth(70);
  f.Show();
  constexpr int kItems = 65535;
  auto start = std::chrono::steady_clock::now();
  lv.Items->BeginUpdate();
  for (int i = 0; i < kItems; ++i) {
    // Insert(0) every time, so each new item shifts all earlier ones down by one index.
    TListItem* it = lv.Items->Insert(0);
    it->SetCaption("Tue 8-Dec-2026 14:05:09");
    it->Checked = true;
    it->SubItems->Add("Product");
    it->SubItems->Add("1 / 3");
    it->SubItems->Add("20.90 %");
    it->SubItems->Add("0.5 %");
  }
  lv.Items->EndUpdate();
  // Wall time of the whole bracket, EndUpdate included.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 1.0);
  auto* view = qobject_cast<QTableView*>(vclqt::WidgetOf(&lv));
  // After EndUpdate the model holds every row.
  EXPECT_EQ(view->model()->rowCount(), kItems);
  // The first item inserted ended at the bottom and still reports its true index.
  EXPECT_EQ(lv.Items->Item[kItems - 1]->Index(), kItems - 1);
  start = std::chrono::steady_clock::now();
  // Clearing all rows is timed on its own.
  lv.Items->Clear();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

// ---- Tree view ------------------------------------------------------------------------------
struct LoggedTree {
  // Built with no owner and held by value, so the fixture's destruction destroys the tree and
  // reports its nodes.
  TTreeView tv{nullptr};
  // The constructor clears the log. OnChange logs the newly selected node ("none" when cleared),
  // and OnDeletion logs each deleted node.
  LoggedTree() {
    gLog.clear();
    tv.OnChange = [](TObject*, TTreeNode* n) { gLog.push_back("change " + NameOf(n)); };
    tv.OnDeletion = [](TObject*, TTreeNode* n) { gLog.push_back("del " + NameOf(n)); };
  }
};

// Insert, Add, AddFirst and AddChild place nodes where named, in the component and in the widget.
TEST(TreeView, InsertBeforeAndAddKeepTheOrder) {
  LoggedTree t;
  TTreeNodes* n = t.tv.Items;
  // a is a top-level node.
  TTreeNode* a = n->Add(nullptr, "a");
  // Add with a sibling appends at that sibling's level: a c.
  TTreeNode* c = n->Add(a, "c");
  // Insert puts b just before c: a b c.
  n->Insert(c, "b");
  // The level now reads a b c d.
  n->Insert(nullptr, "d");          // no sibling: last
  // The top level now reads 0 a b c d.
  n->AddFirst(c, "0");              // first of c's level
  // a1 becomes a's only child.
  TTreeNode* a1 = n->AddChild(a, "a1");
  // Insert before a1 keeps a0 under a, first among its children.
  n->Insert(a1, "a0");
  std::string order;
  // Item walks every node, each parent followed by its children: 0 a a0 a1 b c d.
  for (int i = 0; i < n->Count(); ++i) order += NameOf(n->Item[i]) + " ";
  EXPECT_EQ(order, "0 a a0 a1 b c d ");
  EXPECT_EQ(a1->Parent, a);
  // a0 precedes a1, so a1 is index 1 among a's children, at level 1.
  EXPECT_EQ(a1->Index(), 1);
  EXPECT_EQ(a1->Level(), 1);
  EXPECT_EQ(n->GetFirstNode()->getNextSibling(), a);
  EXPECT_EQ(a->getFirstChild()->GetText(), "a0");
  // The same order in the widget.
  auto* view = qobject_cast<QTreeView*>(vclqt::WidgetOf(&t.tv));
  QAbstractItemModel* m = view->model();
  // Only the five top-level nodes are rows of the root. Row 2 is b, and a1 is row 1 under a's row
  // 1.
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(m->data(m->index(2, 0)).toString().toStdString(), "b");
  EXPECT_EQ(m->data(m->index(1, 0, m->index(1, 0))).toString().toStdString(), "a1");
}

// Each real selection change fires OnChange once, clearing included, whether set by the program or
// by the user.
TEST(TreeView, ChangeFiresForEverySelectionIncludingNone) {
  LoggedTree t;
  TTreeNode* a = t.tv.Items->Add(nullptr, "a");
  TTreeNode* b = t.tv.Items->Add(nullptr, "b");
  auto* view = qobject_cast<QTreeView*>(vclqt::WidgetOf(&t.tv));
  // Logs "change a". Selecting b through the node logs "change b", and the first clear logs
  // "change none".
  t.tv.Selected = a;
  b->Selected = true;
  t.tv.Selected = nullptr;
  t.tv.Selected = nullptr;  // no change: no event
  // The user's selection comes back through the same path.
  view->selectionModel()->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  // The user's current-index change to row 0 arrives as "change a" after the program's three
  // changes.
  EXPECT_EQ(gLog, (std::vector<std::string>{"change a", "change b", "change none", "change a"}));
  // A refused change keeps the selection, in the widget too.
  t.tv.OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  // The user tries row 1 while OnChanging refuses every change.
  view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
  // The component keeps a, and the widget's current index is put back on row 0.
  EXPECT_EQ(t.tv.Selected(), a);
  EXPECT_EQ(view->selectionModel()->currentIndex().row(), 0);
}

// Deleting a node reports its children first. Deleting the selected node also reports the
// selection going to none, before the node itself.
TEST(TreeView, DeletionFiresPerNodeChildrenFirst) {
  struct Case {
    const char* name;
    std::function<void(LoggedTree&)> act;
    std::vector<std::string> events;
  };
  // Removing selected a logs a1, then the selection loss, then a. Removing unselected b logs only
  // b. Clear does both in turn.
  const std::vector<Case> cases = {
      {"node with children", [](LoggedTree& t) { t.tv.Items->Item[0]->Delete(); },
       {"del a1", "change none", "del a"}},
      {"unselected node", [](LoggedTree& t) { t.tv.Items->Delete(t.tv.Items->Item[2]); }, {"del b"}},
      {"clear", [](LoggedTree& t) { t.tv.Items->Clear(); }, {"del a1", "change none", "del a", "del b"}},
  };
  for (const Case& c : cases) {
    LoggedTree t;
    // The widget is fetched before nodes are added; the result is unused.
    vclqt::WidgetOf(&t.tv);
    TTreeNode* a = t.tv.Items->Add(nullptr, "a");
    t.tv.Items->AddChild(a, "a1");
    t.tv.Items->Add(nullptr, "b");
    // a is selected before each action, and that event is cleared from the log just after.
    t.tv.Selected = a;
    gLog.clear();
    c.act(t);
    EXPECT_EQ(gLog, c.events) << c.name;
  }
  // Destroying the view reports every node, but no selection change.
  {
    // No widget is fetched here. Destroying the fixture must log both nodes and no "change".
    LoggedTree t;
    t.tv.Items->Add(nullptr, "a");
    t.tv.Items->Add(nullptr, "b");
    // b is selected so any selection change during destruction would show in the log.
    t.tv.Selected = t.tv.Items->Item[1];
    gLog.clear();
  }
  EXPECT_EQ(gLog, (std::vector<std::string>{"del a", "del b"}));
}

// ---- Page control and progress bar ----------------------------------------------------------
// With an image list assigned, an entry without a picture keeps the picture's place: the
// texts of all entries start at the same x, in the list view and in the tree view alike.
TEST(ImageColumn, TextsLineUpWithAndWithoutAPicture) {
  // One 16 x 16 red picture, added with fuchsia masked, is the list's image 0.
  TImageList images(nullptr);
  TBitmap pic;
  pic.SetSize(16, 16);
  pic.Canvas->Brush->Color = clRed;
  pic.Canvas->FillRect(TRect(0, 0, 16, 16));
  images.AddMasked(&pic, clFuchsia);

  // Leftmost dark (text) pixel of each entry's row.
  auto textStarts = [](TControl* c, int rows) {
    // Shows the form, paints the control, and for each row takes the leftmost pixel dark in all
    // three channels inside the row's rectangle. A row with none keeps 10000, and a missing image
    // or view gives an empty result.
    c->Parent->Show();
    TBitmap bmp;
    PaintControlToBitmap(c, &bmp);
    QImage* img = win32::BitmapImage(bmp.Handle());
    auto* view = qobject_cast<QAbstractItemView*>(vclqt::WidgetOf(c));
    std::vector<int> xs;
    if (!img || !view) return xs;
    for (int r = 0; r < rows; ++r) {
      // visualRect is in viewport coordinates. The translation adds the viewport's offset in the
      // view so the rectangle matches the painted bitmap.
      QRect rect = view->visualRect(view->model()->index(r, 0));
      rect.translate(view->viewport()->mapTo(view, QPoint(0, 0)));
      int left = 10000;
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = std::max(0, rect.left()); x <= rect.right() && x < img->width(); ++x) {
          QRgb p = img->pixel(x, y);
          if (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90) left = std::min(left, x);
        }
      xs.push_back(left);
    }
    return xs;
  };

  // make builds the view on the given form and returns it. The form, as owner, frees it.
  struct Case {
    const char* name;
    std::function<TControl*(TForm*)> make;
  };
  const std::vector<Case> cases = {
      {"list view",
       [&](TForm* f) -> TControl* {
         auto* lv = new TListView(f);
         lv->SetParent(f);
         lv->SetBounds(0, 0, 200, 100);
         lv->SetViewStyle(vsReport);
         lv->Columns->Add()->SetWidth(180);
         lv->SetSmallImages(&images);
         // The middle entry has no picture (-1) between two entries that have one.
         for (int image : {0, -1, 0}) {
           TListItem* it = lv->Items->Add();
           it->SetCaption("MMMM");
           it->ImageIndex = image;
         }
         return lv;
       }},
      {"tree view",
       [&](TForm* f) -> TControl* {
         auto* tv = new TTreeView(f);
         tv->SetParent(f);
         tv->SetBounds(0, 0, 200, 100);
         tv->SetImages(&images);
         for (int image : {0, -1, 0}) {
           TTreeNode* n = tv->Items->Add(nullptr, "MMMM");
           n->ImageIndex = image;
           // Set too, so a selected node would also use picture 0 or none.
           n->SelectedIndex = image;
         }
         return tv;
       }},
  };
  for (const Case& c : cases) {
    TForm f(nullptr);
    f.SetBounds(0, 0, 220, 120);
    // Reads three rows, one per entry built above.
    std::vector<int> xs = textStarts(c.make(&f), 3);
    ASSERT_EQ(xs.size(), 3u) << c.name;
    // The first row's text was found, and both other rows start at the same x, with or without a
    // picture.
    EXPECT_LT(xs[0], 10000) << c.name << ": the text is drawn";
    EXPECT_EQ(xs[1], xs[0]) << c.name;
    EXPECT_EQ(xs[2], xs[0]) << c.name;
  }
}

// One sheet shows at a time. Tab selection goes through OnChanging and OnChange, and hiding or
// moving tabs keeps the indexes in step.
TEST(PageControl, ActivePageShowsOneSheetAndTabsChangeIt) {
  TForm f(nullptr);
  TPageControl pc(&f);
  pc.SetParent(&f);
  pc.SetBounds(0, 0, 300, 200);
  TTabSheet one(&f), two(&f), three(&f);
  // Assigned in order, so one, two and three are pages 0, 1 and 2.
  for (TTabSheet* s : {&one, &two, &three}) s->SetPageControl(&pc);
  one.SetCaption("One");
  two.SetCaption("Two");
  three.SetCaption("Three");
  EXPECT_EQ(pc.ActivePage(), &one) << "the first sheet shows";
  pc.ActivePage = &two;
  EXPECT_EQ(pc.ActivePageIndex(), 1);
  EXPECT_TRUE(two.Visible);
  EXPECT_FALSE(one.Visible);
  // The active sheet fills the display rectangle, and the other sheets are hidden.
  EXPECT_EQ(two.BoundsRect(), pc.DisplayRect());

  std::vector<std::string> log;
  bool allow = true;
  // OnChanging logs and answers with allow. OnChange logs only after an allowed change.
  pc.OnChanging = [&](TObject*, bool& a) { log.push_back("changing"); a = allow; };
  pc.OnChange = [&](TObject*) { log.push_back("change"); };
  // Allowed: SelectTab returns true after "changing" and "change". Refused: it returns false, logs
  // only "changing" and stays on three.
  EXPECT_TRUE(pc.SelectTab(2));
  allow = false;
  EXPECT_FALSE(pc.SelectTab(0));
  EXPECT_EQ(pc.ActivePage(), &three);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change", "changing"}));
  // Clicking a tab selects it.
  allow = true;
  // The first tab's rectangle; a left press 3 pixels inside it acts as a click on it.
  TRect r = pc.TabRect(0);
  pc.MouseDown(mbLeft, TShiftState(), r.Left + 3, r.Top + 3);
  EXPECT_EQ(pc.ActivePage(), &one);
  // Hiding the shown sheet's tab shows another one.
  one.SetTabVisible(false);
  // Hiding the active sheet's tab moves the selection to two.
  EXPECT_EQ(pc.ActivePage(), &two);
  // Tab indexes count shown tabs only: two is 0 and three is 1.
  EXPECT_EQ(three.TabIndex(), 1);
  // Moving three to page 0 reorders Pages, which still includes the hidden sheet.
  three.SetPageIndex(0);
  EXPECT_EQ(pc.Pages(0), &three);
}

// Assistive technology sees the page control as a list of page tabs named by their captions
// (the sheets follow them); pressing a tab selects its sheet as a click on it does, with the
// page control's change events.
TEST(PageControl, TabsAreAccessiblePageTabsThatSelectTheirSheet) {
  // The page control presents its tabs to assistive technology, and a press action on a tab
  // changes the page through the usual events.
  TForm f(nullptr);
  f.SetBounds(0, 0, 320, 240);
  // Owned by the form, as are the sheets, so the form frees all of them.
  auto* pc = new TPageControl(&f);
  pc->SetParent(&f);
  pc->SetBounds(0, 0, 300, 200);
  std::vector<TTabSheet*> sheets;
  // Sheets are named ts0, ts1 and ts2 from the count so far.
  for (const char* caption : {"Device Configuration", "Hidden", "Data Logging"}) {
    auto* sheet = new TTabSheet(&f);
    sheet->SetPageControl(pc);
    sheet->SetCaption(caption);
    sheet->SetName(AnsiString("ts") + AnsiString(static_cast<int>(sheets.size())));
    sheets.push_back(sheet);
  }
  // Hiding the middle sheet's tab leaves two page tabs.
  sheets[1]->SetTabVisible(false);
  f.Show();
  // The accessible view of the page control's native widget.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(pc));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  // The shown tabs come first, then the sheets.
  std::vector<std::string> tabs;
  // Only children with the page tab role are collected, giving the shown tabs' captions in order.
  for (int i = 0; i < list->childCount(); ++i)
    if (QAccessibleInterface* c = list->child(i); c && c->role() == QAccessible::PageTab)
      tabs.push_back(c->text(QAccessible::Name).toStdString());
  EXPECT_EQ(tabs, (std::vector<std::string>{"Device Configuration", "Data Logging"}));
  // Two tab children plus all three sheets, the hidden one included.
  EXPECT_EQ(list->childCount(), 2 + 3);
  QAccessibleInterface* first = list->child(0);
  QAccessibleInterface* second = list->child(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The second shown tab belongs to sheet ts2, since ts1's tab is hidden. Its description is that
  // sheet's name.
  EXPECT_EQ(second->text(QAccessible::Description).toStdString(), "ts2");
  // Child lookup and parent agree both ways.
  EXPECT_EQ(list->indexOfChild(second), 1);
  EXPECT_EQ(second->parent(), list);
  // ts0 is active, so the first tab is selected and the second is only selectable.
  EXPECT_TRUE(first->state().selected);
  EXPECT_FALSE(second->state().selected);
  EXPECT_TRUE(second->state().selectable);
  // A point on a tab finds it.
  EXPECT_EQ(list->childAt(second->rect().center().x(), second->rect().center().y()), second);

  std::vector<std::string> log;
  bool allow = true;
  // Logs "changing" and answers with allow. OnChange logs "change".
  pc->OnChanging = [&](TObject*, bool& a) {
    log.push_back("changing");
    a = allow;
  };
  pc->OnChange = [&](TObject*) { log.push_back("change"); };
  ASSERT_NE(second->actionInterface(), nullptr);
  // Press is the only action a tab offers.
  EXPECT_EQ(second->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  // Pressing the second tab selects ts2 and moves the selected state, with both events.
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_TRUE(second->state().selected);
  EXPECT_FALSE(first->state().selected);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
  // A refused change leaves the sheet.
  allow = false;
  // Only the refused press's events are compared.
  log.clear();
  // Refused: the page stays on ts2, and only "changing" is logged.
  first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(log, std::vector<std::string>{"changing"});
  f.Hide();
}

// Two page controls, one on a sheet of the other, and an edit outside them; each sheet has a
// button. The outer one's last sheet has its tab hidden. Their change events are logged.
class TPagesForm : public TForm {
  CLASS_INFO(TPagesForm, TForm)

 public:
  // Builds the form's components from kText.
  explicit TPagesForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(kText); }
  static const char* const kText;
  // The answer OnChanging gives for pcOuter. pcInner is never refused.
  bool allowOuter = true;
  // Logs the sender's name for either page control. Only the pcOuter answer is taken from
  // allowOuter.
  void Changing(TObject* Sender, bool& Allow) {
    gLog.push_back("changing " + static_cast<TComponent*>(Sender)->Name.str());
    if (Sender == FindComponent("pcOuter")) Allow = allowOuter;
  }
  void Change(TObject* Sender) { gLog.push_back("change " + static_cast<TComponent*>(Sender)->Name.str()); }
};
// Publishes both methods by name, so the description's OnChange = Change and OnChanging = Changing
// bind to them.
PUBLISHED(TPagesForm) { published.Method("Changing", &TPagesForm::Changing).Method("Change", &TPagesForm::Change); }

// An edit beside pcOuter. pcOuter has sheets One, Two (holding bTwo and pcInner with sheets A and
// B), Three, and Hidden with its tab hidden. Each sheet holds one button.
const char* const TPagesForm::kText = R"(object PagesForm: TPagesForm
  ClientWidth = 400
  ClientHeight = 300
  object eOutside: TEdit
    Left = 8
    Top = 8
    Width = 100
    Height = 21
    TabOrder = 0
  end
  object pcOuter: TPageControl
    Left = 8
    Top = 40
    Width = 380
    Height = 250
    TabOrder = 1
    OnChange = Change
    OnChanging = Changing
    object tsOne: TTabSheet
      Caption = 'One'
      object bOne: TButton
        Left = 8
        Top = 8
        TabOrder = 0
      end
    end
    object tsTwo: TTabSheet
      Caption = 'Two'
      object bTwo: TButton
        Left = 8
        Top = 8
        TabOrder = 0
      end
      object pcInner: TPageControl
        Left = 8
        Top = 40
        Width = 300
        Height = 150
        TabOrder = 1
        OnChange = Change
        OnChanging = Changing
        object tsInnerA: TTabSheet
          Caption = 'A'
          object bInnerA: TButton
            Left = 8
            Top = 8
          end
        end
        object tsInnerB: TTabSheet
          Caption = 'B'
          object bInnerB: TButton
            Left = 8
            Top = 8
          end
        end
      end
    end
    object tsThree: TTabSheet
      Caption = 'Three'
      object bThree: TButton
        Left = 8
        Top = 8
      end
    end
    object tsHidden: TTabSheet
      Caption = 'Hidden'
      TabVisible = False
      object bHidden: TButton
        Left = 8
        Top = 8
      end
    end
  end
end
)";

// Ctrl+Tab and Ctrl+Shift+Tab typed at the focused control turn the page of the innermost
// page control holding the focus, as a click on the tab does (OnChanging may refuse, then
// OnChange), wrapping round at the ends and skipping a hidden tab; the focus goes to the new
// sheet. Outside a page control the keys do nothing to it.
TEST(PageControl, CtrlTabTurnsThePageOfThePageControlHoldingTheFocus) {
  // The form's class is registered before a form is built from its description.
  RegisterClasses({TPagesForm::StaticClass()});
  TPagesForm f(nullptr);
  f.Show();
  // Lets the show complete before focus is set in the loop.
  QApplication::processEvents();
  auto* outer = static_cast<TPageControl*>(f.FindComponent("pcOuter"));
  auto* inner = static_cast<TPageControl*>(f.FindComponent("pcInner"));
  // Looks a component up by name and treats it as a windowed control.
  auto named = [&f](const char* name) { return static_cast<TWinControl*>(f.FindComponent(name)); };
  // Pages and focus before the key, whether Shift is held and the outer answer, then pages, focus
  // and log expected after.
  struct Case {
    const char* what;
    const char* outerPage;  // before the key
    const char* focus;      // before the key
    bool back;              // Shift held too
    bool allowOuter;
    const char* outerAfter;
    const char* innerAfter;
    const char* focusAfter;
    std::vector<std::string> log;
  };
  // The events of one allowed turn of pcOuter.
  const std::vector<std::string> outerTurns{"changing pcOuter", "change pcOuter"};
  // Forward from Three wraps to One and backward from One reaches Three, both skipping Hidden.
  // Focus inside pcInner turns only pcInner, where A to B holds in both directions with two pages.
  // Focus on the edit turns nothing.
  const Case cases[] = {
      {"next page", "tsOne", "bOne", false, true, "tsTwo", "tsInnerA", "bTwo", outerTurns},
      {"previous page", "tsTwo", "bTwo", true, true, "tsOne", "tsInnerA", "bOne", outerTurns},
      {"from the last shown tab round to the first", "tsThree", "bThree", false, true, "tsOne", "tsInnerA", "bOne",
       outerTurns},
      {"from the first tab round to the last shown", "tsOne", "bOne", true, true, "tsThree", "tsInnerA", "bThree",
       outerTurns},
      {"from the page control itself", "tsOne", "pcOuter", false, true, "tsTwo", "tsInnerA", "pcOuter", outerTurns},
      {"refused", "tsOne", "bOne", false, false, "tsOne", "tsInnerA", "bOne", {"changing pcOuter"}},
      {"the inner one takes it", "tsTwo", "bInnerA", false, true, "tsTwo", "tsInnerB", "bInnerB",
       {"changing pcInner", "change pcInner"}},
      {"the inner one wraps round", "tsTwo", "bInnerA", true, true, "tsTwo", "tsInnerB", "bInnerB",
       {"changing pcInner", "change pcInner"}},
      {"beside the inner one", "tsTwo", "bTwo", false, true, "tsThree", "tsInnerA", "bThree", outerTurns},
      {"outside", "tsTwo", "eOutside", false, true, "tsTwo", "tsInnerA", "eOutside", {}},
  };
  for (const Case& c : cases) {
    // Each case first resets the outer page, puts the inner one back on A, sets the focus and the
    // outer answer, and clears the log.
    outer->SetActivePage(static_cast<TTabSheet*>(f.FindComponent(c.outerPage)));
    inner->SetActivePage(static_cast<TTabSheet*>(f.FindComponent("tsInnerA")));
    named(c.focus)->SetFocus();
    f.allowOuter = c.allowOuter;
    gLog.clear();
    // Stops the case if the focus did not land where planned, so the key is never sent from the
    // wrong control.
    ASSERT_EQ(f.FocusedControl(), named(c.focus)) << c.what;
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (c.back) mods |= Qt::ShiftModifier;
    // Sent to the focused control's native widget, as a typed key would arrive.
    QTest::keyClick(vclqt::WidgetOf(f.FocusedControl()), Qt::Key_Tab, mods);
    EXPECT_EQ(outer->ActivePage()->Name.str(), c.outerAfter) << c.what;
    EXPECT_EQ(inner->ActivePage()->Name.str(), c.innerAfter) << c.what;
    EXPECT_EQ(gLog, c.log) << c.what;
    ASSERT_NE(f.FocusedControl(), nullptr) << c.what;
    EXPECT_EQ(f.FocusedControl()->Name.str(), c.focusAfter) << c.what;
    // Both the form's focused control and the native widget's focus must move to the new sheet's
    // control.
    EXPECT_TRUE(vclqt::WidgetOf(f.FocusedControl())->hasFocus()) << c.what;
  }
  f.Hide();
}

// Position is clamped into Min..Max. StepIt wraps past the maximum, while StepBy and range changes
// clamp.
TEST(ProgressBar, PositionStaysWithinTheRange) {
  struct Case {
    int min, max, set;
    int expect;
  };
  // 150 becomes 100, -5 becomes 0, 0 in 10..20 becomes 10, and a 0..0 range holds only 0.
  for (Case c : {Case{0, 100, 50, 50}, Case{0, 100, 150, 100}, Case{0, 100, -5, 0}, Case{10, 20, 0, 10},
                 Case{0, 0, 1, 0}}) {
    TProgressBar pb(nullptr);
    pb.Max = c.max;
    pb.Min = c.min;
    pb.Position = c.set;
    // Max is set before Min and then Position, for every case.
    EXPECT_EQ(pb.Position(), c.expect) << c.min << ".." << c.max << " set " << c.set;
  }
  TProgressBar pb(nullptr);
  pb.Max = 25;
  pb.Position = 20;
  // 0..25 holds 26 positions, so wrapping past 25 turns 30 into 30 - 26 = 4.
  pb.StepIt();  // 30 passes 25: starts again from the bottom
  EXPECT_EQ(pb.Position(), 4);
  // StepBy clamps instead: 4 + 100 stops at 25.
  pb.StepBy(100);
  EXPECT_EQ(pb.Position(), 25);
  pb.Position = 25;
  pb.Max = 10;  // a lower maximum pulls the position along
  EXPECT_EQ(pb.Position(), 10);
  pb.Min = 30;  // a minimum above the maximum moves it too
  EXPECT_EQ(pb.Max(), 30);
  EXPECT_EQ(pb.Position(), 30);
}

// The classic bar by its pixels: the sunken edge, the button face, and the part done in the
// highlight colour one pixel inside the edge, as one bar or as blocks with gaps.
TEST(ProgressBar, ClassicLookSmoothAndInBlocks) {
  // Colours in image format. Every comparison masks to the low 24 bits so alpha is ignored.
  const QRgb face = win32::ColorrefToRgb(ColorToRGB(clBtnFace));
  const QRgb shadow = win32::ColorrefToRgb(ColorToRGB(clBtnShadow));
  const QRgb light = win32::ColorrefToRgb(ColorToRGB(clBtnHighlight));
  const QRgb done = win32::ColorrefToRgb(ColorToRGB(clHighlight));
  for (bool smooth : {true, false}) {
    TForm f(nullptr);
    f.SetBounds(0, 0, 300, 100);
    TProgressBar pb(&f);
    pb.SetParent(&f);
    pb.SetBounds(10, 10, 204, 18);  // 200 x 14 inside the edge and the one-pixel gap
    pb.SetSmooth(smooth);
    // Position 100 of 200 is half of the 200 inner pixels: x 2 to 101.
    pb.Max = 200;
    pb.Position = 100;
    f.Show();
    TBitmap bmp;
    PaintControlToBitmap(&pb, &bmp);
    QImage* img = win32::BitmapImage(bmp.Handle());
    ASSERT_NE(img, nullptr);
    // A pixel's colour without alpha.
    auto at = [&](int x, int y) { return img->pixel(x, y) & 0xFFFFFF; };
    SCOPED_TRACE(smooth ? "smooth" : "blocks");
    // Shadow on the left and top edge, highlight on the right and bottom.
    EXPECT_EQ(at(0, 0), shadow & 0xFFFFFF);
    EXPECT_EQ(at(0, 16), shadow & 0xFFFFFF);
    EXPECT_EQ(at(203, 0), light & 0xFFFFFF);
    EXPECT_EQ(at(100, 17), light & 0xFFFFFF);
    EXPECT_EQ(at(1, 1), face & 0xFFFFFF) << "a one-pixel gap inside the edge";
    EXPECT_EQ(at(2, 2), done & 0xFFFFFF);
    EXPECT_EQ(at(2, 15), done & 0xFFFFFF);
    EXPECT_EQ(at(150, 9), face & 0xFFFFFF) << "the part still to do";
    // The part done ends at half; a block once begun is drawn whole.
    EXPECT_EQ(at(smooth ? 101 : 109, 9), done & 0xFFFFFF);
    // Blocks of 9 pixels plus 2-pixel gaps repeat every 11 pixels from x 2. The block begun at 101
    // is drawn through 109, so 110 is face. Smooth stops at 101.
    EXPECT_EQ(at(smooth ? 102 : 110, 9), face & 0xFFFFFF);
    // Blocks are two thirds of the height (14 -> 9) wide with two-pixel gaps.
    int gaps = 0;
    // Counts face pixels in x 2 to 100. Blocks 0 to 8 each end with a 2-pixel gap, giving 9 x 2 =
    // 18, and the next block starts at 101.
    for (int x = 2; x < 101; ++x)
      if (at(x, 9) == (face & 0xFFFFFF)) ++gaps;
    if (smooth) EXPECT_EQ(gaps, 0);
    else EXPECT_EQ(gaps, 2 * 9);
  }
}

// ---- A form description with all of them ---------------------------------------------------
class TViewsForm : public TForm {
  CLASS_INFO(TViewsForm, TForm)

 public:
  // Builds its components from whichever description text it is given.
  TViewsForm(TComponent* AOwner, const char* text) : TForm(AOwner) { InitInheritedComponent(text); }
  // Stays null until reading the description fills the field of the same published name.
  TImageList* images = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* tsConfig = nullptr;
  TTabSheet* tsLogging = nullptr;
  TTreeView* tvPorts = nullptr;
  TListView* lvLogs = nullptr;
  TProgressBar* pLogStatus = nullptr;
  TStatusBar* sbStatus = nullptr;
  TChart* Chart1 = nullptr;
  TFastLineSeries* mOxy = nullptr;
  TFastLineSeries* mCO2 = nullptr;
  // Logs in the same format as the list fixture, so expectations read alike.
  void lvLogsSelectItem(TObject*, TListItem* Item, bool Selected) {
    gLog.push_back(NameOf(Item) + (Selected ? "+" : "-"));
  }
  void tvPortsChange(TObject*, TTreeNode* Node) { gLog.push_back("change " + NameOf(Node)); }
};
// Maps each field and handler to the name the description uses for it.
PUBLISHED(TViewsForm) {
  published.Field("images", &TViewsForm::images)
      .Field("PageControl1", &TViewsForm::PageControl1)
      .Field("tsConfig", &TViewsForm::tsConfig)
      .Field("tsLogging", &TViewsForm::tsLogging)
      .Field("tvPorts", &TViewsForm::tvPorts)
      .Field("lvLogs", &TViewsForm::lvLogs)
      .Field("pLogStatus", &TViewsForm::pLogStatus)
      .Field("sbStatus", &TViewsForm::sbStatus)
      .Field("Chart1", &TViewsForm::Chart1)
      .Field("mOxy", &TViewsForm::mOxy)
      .Field("mCO2", &TViewsForm::mCO2)
      .Method("lvLogsSelectItem", &TViewsForm::lvLogsSelectItem)
      .Method("tvPortsChange", &TViewsForm::tvPortsChange);
}

// A form with an image list, a status bar, a tree, a two-sheet page control opening on its empty
// second sheet (the first holds the list view and progress bar), and a chart with two line series.
const char* kViewsForm = R"(object ViewsForm: TViewsForm
  Left = 0
  Top = 0
  Caption = 'Views'
  ClientWidth = 640
  ClientHeight = 520
  Color = clBtnFace
  object images: TImageList
  end
  object sbStatus: TStatusBar
    SimplePanel = True
    SimpleText = 'Ready'
  end
  object tvPorts: TTreeView
    Left = 8
    Top = 8
    Width = 180
    Height = 120
    Images = images
    ReadOnly = True
    ShowLines = False
    ShowRoot = False
    OnChange = tvPortsChange
  end
  object PageControl1: TPageControl
    Left = 196
    Top = 8
    Width = 436
    Height = 220
    ActivePage = tsLogging
    object tsConfig: TTabSheet
      Caption = 'Device Configuration'
      object lvLogs: TListView
        Left = 4
        Top = 4
        Width = 420
        Height = 160
        Checkboxes = True
        Columns = <
          item
            Caption = 'Date & Time'
            Width = 140
          end
          item
            Caption = 'Product'
            Width = 120
          end
          item
            Alignment = taRightJustify
            Caption = 'O2'
            Width = 65
          end>
        GridLines = True
        HideSelection = False
        ReadOnly = True
        RowSelect = True
        SmallImages = images
        TabStop = False
        ViewStyle = vsReport
        OnSelectItem = lvLogsSelectItem
      end
      object pLogStatus: TProgressBar
        Left = 4
        Top = 170
        Width = 200
        Height = 16
        Max = 95
        Smooth = True
      end
    end
    object tsLogging: TTabSheet
      Caption = 'Data Logging'
    end
  end
  object Chart1: TChart
    Left = 8
    Top = 236
    Width = 624
    Height = 260
    BackWall.Transparent = True
    BevelOuter = bvNone
    Legend.Alignment = laBottom
    Legend.Frame.Visible = False
    Legend.ShadowSize = 0
    MarginBottom = 5
    View3D = False
    BottomAxis.DateTimeFormat = 'h:nn:ss'
    BottomAxis.Increment = 0.000173611111111111
    BottomAxis.LabelsSeparation = 30
    BottomAxis.Grid.Color = clSilver
    BottomAxis.Grid.Style = psSolid
    LeftAxis.Automatic = False
    LeftAxis.Increment = 1
    LeftAxis.Title.Caption = 'Oxygen %'
    RightAxis.Automatic = False
    RightAxis.Increment = 1
    RightAxis.Title.Caption = 'Carbon Dioxide %'
    object mOxy: TFastLineSeries
      Marks.Visible = False
      SeriesColor = clRed
      Title = 'Oxygen'
      LinePen.Width = 2
      XValues.DateTime = True
      XValues.Order = loAscending
    end
    object mCO2: TFastLineSeries
      SeriesColor = clBlue
      Title = 'Carbon Dioxide'
      VertAxis = aRightAxis
      LinePen.Width = 2
      XValues.DateTime = True
      XValues.Order = loAscending
    end
  end
end
)";

// Four 16 x 16 pictures: an analyser, a green ring, a faded red ring and a red dot.
void FillImages(TImageList* il) {
  // Four 16 x 16 pictures side by side. AddMasked cuts the strip into list images 0 to 3, with
  // fuchsia as transparent.
  TBitmap strip;
  strip.SetSize(64, 16);
  TCanvas* c = strip.Canvas;
  c->Brush->Color = clFuchsia;
  c->FillRect(TRect(0, 0, 64, 16));
  c->Brush->Color = clGray;
  c->Pen->Color = clBlack;
  // Picture 0: a grey box with a lime window.
  c->Rectangle(2, 1, 14, 15);
  c->Brush->Color = clLime;
  c->FillRect(TRect(4, 3, 12, 7));
  c->Pen->Color = clGreen;
  c->Pen->Width = 2;
  // A fuchsia brush leaves the inside of both rings transparent after masking.
  c->Brush->Color = clFuchsia;
  c->Ellipse(17, 1, 31, 15);
  c->Pen->Color = MakeColor(0x8080FF);
  c->Ellipse(33, 1, 47, 15);
  c->Pen->Width = 1;
  c->Pen->Color = clRed;
  c->Brush->Color = clRed;
  // Picture 3: a filled red dot.
  c->Ellipse(52, 4, 60, 12);
  il->AddMasked(&strip, clFuchsia);
}

// Reading the description creates every control with its properties, binds the handlers by name,
// and writes back only non-default values.
TEST(ComCtrlsForm, DescriptionBuildsEveryControl) {
  gLog.clear();
  TViewsForm f(nullptr, kViewsForm);
  // Stops before any field access if reading did not fill the fields.
  ASSERT_NE(f.lvLogs, nullptr);
  EXPECT_EQ(f.PageControl1->ActivePage(), f.tsLogging);
  EXPECT_EQ(f.PageControl1->PageCount(), 2);
  // A control declared inside a sheet gets that sheet as parent.
  EXPECT_EQ(f.lvLogs->Parent, f.tsConfig);
  ASSERT_EQ(f.lvLogs->Columns->Count(), 3);
  EXPECT_EQ(f.lvLogs->Columns->GetItem(0)->GetCaption(), "Date & Time");
  EXPECT_EQ(f.lvLogs->Columns->GetItem(2)->GetAlignment(), taRightJustify);
  EXPECT_EQ(f.lvLogs->GetSmallImages(), f.images);
  EXPECT_FALSE(f.lvLogs->TabStop);
  // Not set in the description, so it keeps its declared default of true.
  EXPECT_TRUE(f.tvPorts->TabStop) << "declared default";
  EXPECT_FALSE(f.tvPorts->GetShowRoot());
  EXPECT_EQ(f.pLogStatus->Max(), 95);
  EXPECT_EQ(f.sbStatus->Align, alBottom);
  // Its bottom edge meets the form's client bottom.
  EXPECT_EQ(f.sbStatus->Top + f.sbStatus->Height, f.ClientHeight());
  ASSERT_EQ(f.Chart1->SeriesCount(), 2);
  EXPECT_EQ(f.mCO2->GetParentChart(), f.Chart1);
  EXPECT_EQ(f.mCO2->GetVertAxis(), aRightAxis);
  EXPECT_TRUE(f.mOxy->XValues->GetDateTime());
  EXPECT_EQ(f.Chart1->LeftAxis->Title->GetCaption(), "Oxygen %");
  EXPECT_FALSE(f.Chart1->Legend->Frame->GetVisible());

  // Handlers bound by name.
  TListItem* it = f.lvLogs->Items->Add();
  // The item's caption is logged by lvLogsSelectItem when it is selected.
  it->SetCaption("s1");
  it->Selected = true;
  // Adding the node and selecting it must reach tvPortsChange, logged after the list's event.
  f.tvPorts->Selected = f.tvPorts->Items->Add(nullptr, "Kelo Device SN#:15");
  EXPECT_EQ(gLog, (std::vector<std::string>{"s1+", "change Kelo Device SN#:15"}));

  // What differs from the declared defaults is written back.
  std::string text = WriteForm(&f).str();
  // Each written line differs from its declared default. ShowButtons was never set, so it must not
  // appear.
  for (const char* s : {"Checkboxes = True", "ShowRoot = False", "TabStop = False", "VertAxis = aRightAxis",
                        "ActivePage = tsLogging", "Caption = 'Carbon Dioxide %'"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(text.find("ShowButtons"), std::string::npos);
}

// Shows the form filled as the program fills it and, when KELO_SCREENSHOT_DIR is set, saves a
// picture of it there for a person to look at.
TEST(ComCtrlsForm, FilledFormPaints) {
  // Fills the form as a running program would, paints it, and checks the oxygen series' red line.
  TViewsForm f(nullptr, kViewsForm);
  // Fills the form's image list with the four pictures, so image 3 is the red dot.
  FillImages(f.images);
  f.PageControl1->ActivePage = f.tsConfig;
  f.lvLogs->Items->BeginUpdate();
  // Twelve rows inserted at the top in one bracket. Every third is unchecked, and rows with i % 4
  // == 1 get image 3.
  for (int i = 0; i < 12; ++i) {
    TListItem* it = f.lvLogs->Items->Insert(0);
    it->SetCaption(AnsiString("Tue 8-Dec-2026 14:0") + IntToStr(i % 10) + ":09");
    it->Checked = i % 3 != 0;
    it->ImageIndex = i % 4 == 1 ? 3 : -1;
    it->SubItems->Add(i % 2 ? "Lettuce" : "Spinach");
    it->SubItems->Add(FormatFloat("0.00 %", 20.9 - i * 0.3));
  }
  f.lvLogs->Items->EndUpdate();
  // Draws sub-item 2 red and bold on rows showing image 3. Every other cell is reset to plain
  // black.
  f.lvLogs->OnCustomDrawSubItem = [](TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState, bool&) {
    auto* lv = static_cast<TListView*>(Sender);
    bool out = SubItem == 2 && Item->GetImageIndex() == 3;
    lv->Canvas->Font->Color = out ? clRed : clBlack;
    lv->Canvas->Font->Style = out ? TFontStyles{fsBold} : TFontStyles{};
  };
  // Selects the third row after the fill.
  f.lvLogs->Items->Item[2]->Selected = true;
  for (const char* s : {"Kelo Device SN#:120", "Kelo Device SN#:15", "Zapt-MK2 Device SN#:7"}) {
    TTreeNode* n = f.tvPorts->Items->Add(nullptr, s);
    n->ImageIndex = 0;
    n->SelectedIndex = 0;
  }
  // TDateTime counts days, so 14.0 / 24 adds fourteen hours and 5.0 / 86400 below spaces the
  // samples five seconds apart.
  double t0 = TDateTime(2026, 12, 8) + 14.0 / 24;
  for (int i = 0; i < 60; ++i) {
    f.mOxy->AddXY(t0 + i * 5.0 / 86400, 20.9 - 0.05 * i + (i % 7) * 0.1, "", clTeeColor);
    f.mCO2->AddXY(t0 + i * 5.0 / 86400, 0.5 + 0.04 * i, "", clTeeColor);
  }
  f.Show();
  TBitmap bmp;
  PaintControlToBitmap(&f, &bmp);
  QImage* img = win32::BitmapImage(bmp.Handle());
  ASSERT_NE(img, nullptr);
  // When the environment variable names a directory, the painted form is saved there as a PNG.
  if (const char* dir = std::getenv("KELO_SCREENSHOT_DIR")) img->save(QString(dir) + "/comctrls.png");
  // The red line of the oxygen series is on the chart.
  int red = 0;
  // Counts pure red pixels inside the chart's bounds, read as positions in the form's painted
  // image.
  for (int y = f.Chart1->Top; y < f.Chart1->Top + f.Chart1->Height; ++y)
    for (int x = f.Chart1->Left; x < f.Chart1->Left + f.Chart1->Width; ++x)
      if (img->pixel(x, y) == qRgb(255, 0, 0)) ++red;
  // More than 100 pure red pixels are taken as the oxygen series' line.
  EXPECT_GT(red, 100);
}

// ---- Alignment inside panels and tab sheets -------------------------------------------------
class TLayoutForm : public TForm {
  CLASS_INFO(TLayoutForm, TForm)

 public:
  // Builds its components from kText.
  explicit TLayoutForm(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(kText); }
  static const char* const kText;
};
// Nothing is published. The test finds every control with FindComponent.
PUBLISHED(TLayoutForm) {}

// A left panel with a tree over a 21-pixel spin edit, and a page control filling the rest. Its Log
// sheet stacks a hidden bar, a list and a 16-pixel bar; its Chart sheet holds a chart and a
// right-anchored spin edit.
const char* const TLayoutForm::kText = R"(object LayoutForm: TLayoutForm
  ClientWidth = 400
  ClientHeight = 300
  object pLeft: TPanel
    Align = alLeft
    Width = 120
    BevelOuter = bvNone
    object tvPorts: TTreeView
      Align = alClient
    end
    object seDelay: TCSpinEdit
      Height = 21
      Align = alBottom
      Enabled = False
    end
  end
  object pcPages: TPageControl
    Left = 120
    Width = 280
    Height = 300
    Align = alClient
    object tsLog: TTabSheet
      Caption = 'Log'
      object pbHidden: TProgressBar
        Align = alTop
        Visible = False
      end
      object pbLog: TProgressBar
        Height = 16
        Align = alBottom
      end
      object lvLogs: TListView
        Align = alClient
      end
    end
    object tsChart: TTabSheet
      Caption = 'Chart'
      object chLive: TChart
        Align = alClient
      end
      object seScale: TCSpinEdit
        Left = 200
        Top = 4
        Anchors = [akTop, akRight]
      end
    end
  end
end
)";

// Aligned and anchored controls take the expected bounds at two client sizes, and the description
// writes back only what differs from the defaults.
TEST(Layout, AlignedViewsFillPanelsAndTabSheetsAndFollowResizes) {
  TLayoutForm f(nullptr);
  auto* pc = static_cast<TPageControl*>(f.FindComponent("pcPages"));
  ASSERT_NE(pc, nullptr);
  struct Case {
    const char* name;
    // Expected bounds from the form's client size, relative to the control's parent.
    std::function<TRect(int w, int h)> bounds;  // in the parent's client area
  };
  // w, h: the form's client size; sw, sh: a sheet's size.
  auto sw = [pc] { return pc->DisplayRect().Width(); };
  // Read at call time, so a sheet's size follows each resize.
  auto sh = [pc] { return pc->DisplayRect().Height(); };
  // At 400 x 300: tvPorts is 0,0,120,279 above seDelay, and the invisible pbHidden takes no space
  // above lvLogs. seScale keeps its distance from the right edge, so at 520 wide it spans 320 to
  // 367.
  const std::vector<Case> cases = {
      {"pLeft", [](int, int h) { return TRect(0, 0, 120, h); }},
      {"tvPorts", [](int, int h) { return TRect(0, 0, 120, h - 21); }},
      {"seDelay", [](int, int h) { return TRect(0, h - 21, 120, h); }},
      {"pcPages", [](int w, int h) { return TRect(120, 0, w, h); }},
      {"tsLog", [pc](int, int) { return pc->DisplayRect(); }},
      {"lvLogs", [&](int, int) { return TRect(0, 0, sw(), sh() - 16); }},
      {"pbLog", [&](int, int) { return TRect(0, sh() - 16, sw(), sh()); }},
      {"chLive", [&](int, int) { return TRect(0, 0, sw(), sh()); }},
      {"seScale", [](int w, int) { return TRect(200 + w - 400, 4, 247 + w - 400, 4 + 21); }},
  };
  // The second size checks that every bound follows a resize of the form.
  for (auto [w, h] : {std::pair{400, 300}, std::pair{520, 410}}) {
    f.SetClientWidth(w);
    f.SetClientHeight(h);
    for (const Case& c : cases) {
      auto* ctl = static_cast<TControl*>(f.FindComponent(c.name));
      ASSERT_NE(ctl, nullptr) << c.name;
      EXPECT_EQ(ctl->BoundsRect(), c.bounds(w, h)) << c.name << " at " << w << " x " << h;
    }
  }
  auto* seDelay = static_cast<TControl*>(f.FindComponent("seDelay"));
  // Enabled = False reaches both the component and its native widget.
  EXPECT_FALSE(seDelay->Enabled);
  EXPECT_FALSE(vclqt::WidgetOf(seDelay)->isEnabled());
  // Visible = False from the description holds.
  EXPECT_FALSE(static_cast<TControl*>(f.FindComponent("pbHidden"))->Visible);

  // Written back as read; declared defaults stay out.
  std::string text = WriteForm(&f).str();
  // Each non-default value read from the description is written back.
  for (const char* s : {"Align = alClient", "Align = alBottom", "Enabled = False", "Visible = False",
                        "Anchors = [akTop, akRight]"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // Values equal to their defaults are left out.
  for (const char* s : {"Visible = True", "Enabled = True", "Align = alNone", "Anchors = [akLeft, akTop]"})
    EXPECT_EQ(text.find(s), std::string::npos) << s;
}

}  // namespace
