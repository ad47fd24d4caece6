// Menus: shortcut texts, item trees from a form description, radio groups, pop-up menus
// (the chosen item's click comes from the message loop after Popup returns, before later
// input; an open one as assistive technology sees and uses it), a control's right click (its
// menu or its parent's, on the release) wherever in the control Qt delivers it (a list's or
// a tree's viewport, a list's header), the left button on those rows, and a form's menu bar
// and its shortcuts.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Chart.hpp"
#include "ComCtrls.hpp"
#include "ControlsQt.h"
#include "ExtCtrls.hpp"
#include "FormDesc.hpp"
#include "Forms.hpp"
#include "Menus.hpp"
#include "Grids.hpp"
#include "MenusQt.h"
#include "StdCtrls.hpp"
#include "TypInfo.hpp"

namespace {

std::vector<std::string> gLog;

TEST(ShortCuts, TextAndKeysBothWays) {
  struct Case {
    WORD key;
    TShiftState shift;
    TShortCut value;
    const char* text;
  };
  const Case cases[] = {
      {'S', TShiftState{ssCtrl}, 0x4053, "Ctrl+S"},
      {VK_F4, TShiftState{ssAlt}, 0x8073, "Alt+F4"},
      {VK_DELETE, TShiftState{}, 0x002E, "Del"},
      {'1', TShiftState{ssShift, ssCtrl}, 0x6031, "Shift+Ctrl+1"},
      {VK_F12, TShiftState{ssShift, ssCtrl, ssAlt}, 0xE07B, "Shift+Ctrl+Alt+F12"},
      {VK_RETURN, TShiftState{ssCtrl}, 0x400D, "Ctrl+Enter"},
      {VK_PRIOR, TShiftState{}, 0x0021, "PgUp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCut(c.key, c.shift), c.value) << c.text;
    EXPECT_EQ(ShortCutToText(c.value), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.value) << c.text;
    WORD key;
    TShiftState shift;
    ShortCutToKey(c.value, key, shift);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(shift, c.shift);
  }
  // Any case and order of the modifiers; unknown names give no shortcut.
  EXPECT_EQ(TextToShortCut("ctrl+shift+s"), ShortCut('S', TShiftState{ssShift, ssCtrl}));
  for (const char* bad : {"", "Ctrl+", "Ctrl+Banana", "Hyper+S", "SS"}) EXPECT_EQ(TextToShortCut(bad), 0) << bad;
  EXPECT_EQ(ShortCutToText(0), "");
}

class TMenuForm : public TForm {
  CLASS_INFO(TMenuForm, TForm)

 public:
  explicit TMenuForm(TComponent* AOwner) : TForm(AOwner) {}
  TMainMenu* menus = nullptr;
  TMenuItem* muFileExit = nullptr;
  TPopupMenu* muLogs = nullptr;
  void Clicked(TObject* Sender) { gLog.push_back("click " + static_cast<TComponent*>(Sender)->Name.str()); }
  void Popped(TObject*) { gLog.push_back("popup"); }
};
PUBLISHED(TMenuForm) {
  published.Field("menus", &TMenuForm::menus)
      .Field("muFileExit", &TMenuForm::muFileExit)
      .Field("muLogs", &TMenuForm::muLogs)
      .Method("Clicked", &TMenuForm::Clicked)
      .Method("Popped", &TMenuForm::Popped);
}

const char* kMenuForm = R"(object MenuForm: TMenuForm
  ClientWidth = 300
  ClientHeight = 200
  object menus: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object muSave: TMenuItem
        Caption = '&Save'
        ShortCut = 16467
        OnClick = Clicked
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object muFileExit: TMenuItem
        Caption = 'E&xit        Alt-F4'
        OnClick = Clicked
      end
    end
    object Help1: TMenuItem
      Caption = '&Help'
      object muAbout: TMenuItem
        Caption = 'A&bout...'
        OnClick = Clicked
      end
    end
  end
  object muLogs: TPopupMenu
    OnPopup = Popped
    object muSelectAll: TMenuItem
      Caption = 'Select All'
      OnClick = Clicked
    end
    object muDay: TMenuItem
      Caption = 'Select All this Day'
      Enabled = False
      OnClick = Clicked
    end
  end
end
)";

TEST(Menu, ItemTreeFromADescription) {
  TMenuForm f(nullptr);
  ReadForm(&f, kMenuForm);
  ASSERT_NE(f.menus, nullptr);
  ASSERT_EQ(f.menus->Items->Count(), 2);
  TMenuItem* file = f.menus->Items->Items[0];
  EXPECT_EQ(file->GetCaption(), "&File");
  ASSERT_EQ(file->Count(), 3);
  EXPECT_TRUE(file->Items[1]->IsLine());
  EXPECT_EQ(file->Items[2], f.muFileExit);
  EXPECT_EQ(f.muFileExit->GetParent(), file);
  EXPECT_EQ(f.muFileExit->GetParentMenu(), f.menus);
  EXPECT_EQ(f.menus->FindItemByShortCut(16467)->Name, "muSave");
  // Written back nested as it was read.
  std::string text = WriteForm(&f).str();
  EXPECT_LT(text.find("object File1"), text.find("object muSave"));
  EXPECT_LT(text.find("object muSave"), text.find("object Help1"));

  // Insert, delete and the errors of a bad index.
  auto* item = new TMenuItem(&f);
  file->Insert(0, item);
  EXPECT_EQ(item->GetMenuIndex(), 0);
  EXPECT_THROW(file->Insert(99, new TMenuItem(&f)), EMenuError);
  EXPECT_THROW(file->GetItem(4), EMenuError);
  file->Delete(0);
  EXPECT_EQ(file->Count(), 3);
  EXPECT_EQ(f.FindComponent(""), nullptr);
}

TEST(Menu, RadioItemsOfAGroupExcludeEachOther) {
  TPopupMenu m(nullptr);
  std::vector<TMenuItem*> items;
  const int groups[] = {1, 1, 1, 2};
  for (int g : groups) {
    auto* i = new TMenuItem(&m);
    i->SetRadioItem(true);
    i->SetGroupIndex(g);
    m.Items->Add(i);
    items.push_back(i);
  }
  items[3]->SetChecked(true);
  items[0]->SetChecked(true);
  items[1]->SetChecked(true);
  EXPECT_FALSE(items[0]->GetChecked());
  EXPECT_TRUE(items[1]->GetChecked());
  EXPECT_FALSE(items[2]->GetChecked());
  EXPECT_TRUE(items[3]->GetChecked());  // another group
}

TEST(Menu, PopupRunsTheChosenItemAfterReturning) {
  TMenuForm f(nullptr);
  ReadForm(&f, kMenuForm);
  struct Case {
    const char* what;
    int choose;  // item index, -1: dismissed
    std::vector<std::string> afterLoop;
  };
  const Case cases[] = {
      {"chosen", 0, {"click muSelectAll"}},
      {"dismissed", -1, {}},
      {"disabled item chosen", 1, {}},
  };
  for (const Case& c : cases) {
    TPoint at;
    TPopupMenu::SetTrackHook([&](TPopupMenu* m, int x, int y) -> TMenuItem* {
      at = TPoint(x, y);
      return c.choose < 0 ? nullptr : m->Items->Items[c.choose];
    });
    gLog.clear();
    f.muLogs->Popup(120, 80);
    EXPECT_EQ(gLog, std::vector<std::string>{"popup"}) << c.what;
    EXPECT_EQ(at, TPoint(120, 80)) << c.what;
    gLog.clear();
    Application->ProcessMessages();
    EXPECT_EQ(gLog, c.afterLoop) << c.what;
  }
  // An item freed before its click is delivered is not clicked.
  TPopupMenu::SetTrackHook([](TPopupMenu* m, int, int) { return m->Items->Items[0]; });
  f.muLogs->Popup(0, 0);
  delete f.muLogs->Items->Items[0];
  gLog.clear();
  Application->ProcessMessages();
  EXPECT_TRUE(gLog.empty());
  TPopupMenu::SetTrackHook(nullptr);
}

// While a pop-up menu is open, assistive technology lists its items by their captions and can
// press one, which chooses it as the mouse does: the menu closes and the item's click follows
// from the message loop.
TEST(Menu, AnOpenPopupMenuIsListedAndAPressChoosesTheItem) {
  TMenuForm f(nullptr);
  ReadForm(&f, kMenuForm);
  TPopupMenu::SetTrackHook(nullptr);
  std::string description;
  std::vector<std::string> items;
  bool stillOpen = false;
  QTimer look;
  look.setSingleShot(true);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QPointer<QWidget> popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    description = menu->text(QAccessible::Description).toStdString();
    // The application lists it after its windows, as the desktop lists an open menu.
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    ASSERT_GT(app->childCount(), 0);
    EXPECT_EQ(app->child(app->childCount() - 1), menu);
    EXPECT_EQ(app->indexOfChild(menu), app->childCount() - 1);
    EXPECT_EQ(menu->parent(), app);
    for (int i = 0; i < menu->childCount(); ++i) {
      QAccessibleInterface* item = menu->child(i);
      items.push_back(item->text(QAccessible::Name).toStdString() + (item->state().disabled ? " (disabled)" : ""));
      EXPECT_EQ(item->role(), QAccessible::MenuItem);
    }
    ASSERT_GT(menu->childCount(), 0);
    menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The menu must be closed by now; if it is not, close it so that the test goes on.
    QTimer::singleShot(0, [popup, &stillOpen] {
      stillOpen = popup && popup->isVisible();
      if (stillOpen) popup->close();
    });
  });
  look.start(0);
  gLog.clear();
  f.muLogs->Popup(40, 40);
  EXPECT_FALSE(stillOpen);
  EXPECT_EQ(description, "muLogs");
  EXPECT_EQ(items, (std::vector<std::string>{"Select All", "Select All this Day (disabled)"}));
  EXPECT_EQ(gLog, std::vector<std::string>{"popup"});
  Application->ProcessMessages();
  EXPECT_EQ(gLog, (std::vector<std::string>{"popup", "click muSelectAll"}));
  // Closed, it is gone from the application's children.
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
  for (int i = 0; i < app->childCount(); ++i) EXPECT_NE(app->child(i)->role(), QAccessible::PopupMenu);
}

// A control that records its mouse handlers and, when it has one, pops up a menu of its own
// on a right press (as a control with menus for what lies under the pointer does).
class TMouseBox : public TCustomControl {
  CLASS_INFO(TMouseBox, TCustomControl)

 public:
  explicit TMouseBox(TComponent* AOwner) : TCustomControl(AOwner) {}
  TPopupMenu* OwnMenu = nullptr;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    gLog.push_back(Name.str() + " down");
    if (Button == mbRight && OwnMenu) {
      TPoint p = ClientToScreen(TPoint(X, Y));
      OwnMenu->Popup(p.x, p.y);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    gLog.push_back(Name.str() + " move");
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    gLog.push_back(Name.str() + " up");
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
};
PUBLISHED(TMouseBox) {}

// A shown form with a pop-up menu of its own and two boxes on it: "target" (10, 20) and
// "inner" (5, 5) inside it. The user's pointer goes through the desktop's input path.
struct MouseFixture : ::testing::Test {
  TMenuForm f{nullptr};
  TMouseBox* target = nullptr;
  TMouseBox* inner = nullptr;
  std::vector<std::string> popups;  // "menu at x,y from component"

  void SetUp() override {
    ReadForm(&f, kMenuForm);
    f.SetBounds(100, 100, 300, 200);
    target = new TMouseBox(&f);
    target->SetName("target");
    target->SetParent(&f);
    target->SetBounds(10, 20, 100, 50);
    inner = new TMouseBox(&f);
    inner->SetName("inner");
    inner->SetParent(target);
    inner->SetBounds(5, 5, 30, 20);
    f.Show();
    QApplication::processEvents();
    TPopupMenu::SetTrackHook([this](TPopupMenu* m, int x, int y) -> TMenuItem* {
      // Where it opened, in the client pixels of the control that popped it up (a menu
      // popped up by a control's own code has none: the target's).
      auto* from = static_cast<TControl*>(m->PopupComponent);
      TPoint local = (from ? from : target)->ScreenToClient(TPoint(x, y));
      popups.push_back(m->Name.str() + " at " + std::to_string(local.x) + "," + std::to_string(local.y) + " from " +
                       (from ? from->Name.str() : "code"));
      gLog.push_back(m->Name.str() + " shown");
      return nullptr;
    });
    gLog.clear();
  }
  void TearDown() override {
    TPopupMenu::SetTrackHook(nullptr);
    f.Hide();
  }
  QWindow* Window() { return vclqt::WidgetOf(&f)->windowHandle(); }
  // The log without the moves of the pointer on its way to a press.
  std::vector<std::string> Presses() const {
    std::vector<std::string> out;
    for (const std::string& e : gLog)
      if (e.find(" move") == std::string::npos) out.push_back(e);
    return out;
  }
  // A point of a control's client area in the form window's coordinates.
  QPoint At(TControl* c, int x, int y) {
    QWidget* w = vclqt::WidgetOf(c);
    return w->mapTo(w->window(), QPoint(x, y));
  }
};

TEST_F(MouseFixture, RightReleaseOverAControlPopsItsMenuThenTheControlSeesTheRelease) {
  target->SetPopupMenu(f.muLogs);
  // The press alone opens nothing, though the desktop asks for a context menu on it.
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(target, 40, 30));
  EXPECT_TRUE(popups.empty());
  QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, At(target, 41, 31));
  EXPECT_EQ(popups, std::vector<std::string>{"muLogs at 41,31 from target"});
  EXPECT_EQ(Presses(), (std::vector<std::string>{"target down", "popup", "muLogs shown", "target up"}));
  // The menu key opens it at the control's top-left corner.
  popups.clear();
  QWidget* w = vclqt::WidgetOf(target);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(w, &key);
  EXPECT_EQ(popups, std::vector<std::string>{"muLogs at 0,0 from target"});
}

TEST_F(MouseFixture, AControlWithoutAMenuPassesTheRightReleaseToItsParent) {
  // inner has none, target has none: the form's menu, at the same place on the form.
  f.SetPopupMenu(f.muLogs);
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(inner, 3, 4));
  EXPECT_TRUE(popups.empty());
  QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, At(inner, 3, 4));
  EXPECT_EQ(popups, std::vector<std::string>{"muLogs at 18,29 from MenuForm"});
}

TEST_F(MouseFixture, ARightPressThatOpensTheControlsOwnMenuOpensNoOtherMenu) {
  auto* own = new TPopupMenu(&f);
  own->SetName("own");
  own->Items->Add(new TMenuItem(own));
  target->OwnMenu = own;
  f.SetPopupMenu(f.muLogs);
  // The own menu takes the release while it is up (the real menu does); the desktop's
  // request for a context menu after the press reaches neither the target nor the form.
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(target, 60, 30));
  EXPECT_EQ(popups, std::vector<std::string>{"own at 60,30 from code"});
  EXPECT_EQ(Presses(), (std::vector<std::string>{"target down", "own shown"}));
  Application->ProcessMessages();
  EXPECT_EQ(popups.size(), 1u);
  target->OwnMenu = nullptr;
}

TEST_F(MouseFixture, AChosenCommandRunsBeforeTheNextMouseInput) {
  auto* own = new TPopupMenu(&f);
  own->SetName("own");
  auto* remove = new TMenuItem(own);
  remove->SetName("remove");
  remove->OnClick = [](TObject*) { gLog.push_back("command"); };
  own->Items->Add(remove);
  target->OwnMenu = own;
  TPopupMenu::SetTrackHook([&](TPopupMenu*, int, int) { return remove; });
  // Popup returns first: the control finishes its press, then the command runs.
  QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, At(target, 60, 30));
  QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, At(target, 60, 30));
  Application->ProcessMessages();
  EXPECT_EQ(Presses(), (std::vector<std::string>{"target down", "command", "target up"}));
  // Input that the desktop hands over before the loop came round to the command waits for
  // it: a move of the pointer, a key.
  target->OwnMenu = nullptr;
  using Input = std::function<void()>;
  const std::pair<const char*, Input> inputs[] = {
      {"target move", [&] { QTest::mouseMove(Window(), At(target, 70, 35)); }},
      {"target key", [&] {
         target->OnKeyDown = [](TObject*, WORD&, TShiftState) { gLog.push_back("target key"); };
         target->SetFocus();
         QKeyEvent k(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
         QApplication::sendEvent(vclqt::WidgetOf(target), &k);
       }},
  };
  for (const auto& [what, input] : inputs) {
    gLog.clear();
    own->Popup(0, 0);
    input();
    Application->ProcessMessages();
    EXPECT_EQ(gLog, (std::vector<std::string>{"command", what})) << what;
  }
}

// The controls that carry a pop-up menu, each with a menu of its own, on the shown form of
// MouseFixture: a report list and a tree whose rows Qt delivers to a viewport inside the
// control, a grid whose cells lie on a widget of their own, a panel holding a button, and
// a chart. Each logs its presses and releases with the client point.
struct PopupFixture : MouseFixture {
  TListView* lv = nullptr;
  TTreeView* tv = nullptr;
  TStringGrid* sg = nullptr;
  TPanel* pn = nullptr;
  TButton* bt = nullptr;
  TChart* ch = nullptr;

  template <class C>
  C* Make(TWinControl* parent, const char* name, int l, int t, int w, int h, bool menu = true) {
    auto* c = new C(&f);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    if (menu) {
      auto* m = new TPopupMenu(&f);
      m->SetName(std::string(name) + "Menu");
      auto* item = new TMenuItem(m);
      item->SetCaption("Item");
      m->Items->Add(item);
      c->SetPopupMenu(m);
    }
    c->OnMouseDown = [name](TObject*, TMouseButton, TShiftState, int x, int y) {
      gLog.push_back(std::string(name) + " down " + std::to_string(x) + "," + std::to_string(y));
    };
    c->OnMouseUp = [name](TObject*, TMouseButton, TShiftState, int x, int y) {
      gLog.push_back(std::string(name) + " up " + std::to_string(x) + "," + std::to_string(y));
    };
    return c;
  }
  void SetUp() override {
    ReadForm(&f, kMenuForm);
    f.SetBounds(100, 100, 640, 420);
    lv = Make<TListView>(&f, "lv", 10, 10, 300, 120);
    lv->SetViewStyle(vsReport);
    lv->SetRowSelect(true);
    lv->Columns->Add()->SetCaption("Name");
    lv->Columns->GetItem(0)->SetWidth(200);
    for (const char* s : {"a", "b", "c"}) lv->Items->Add()->SetCaption(s);
    tv = Make<TTreeView>(&f, "tv", 320, 10, 200, 120);
    for (const char* s : {"one", "two", "three"}) tv->Items->Add(nullptr, s);
    sg = Make<TStringGrid>(&f, "sg", 10, 140, 300, 120);
    pn = Make<TPanel>(&f, "pn", 320, 140, 200, 120);
    bt = Make<TButton>(pn, "bt", 20, 20, 80, 25, false);
    ch = Make<TChart>(&f, "ch", 10, 270, 300, 120);
    f.Show();
    QApplication::processEvents();
    TPopupMenu::SetTrackHook([this](TPopupMenu* m, int x, int y) -> TMenuItem* {
      auto* from = static_cast<TControl*>(m->PopupComponent);
      TPoint local = from->ScreenToClient(TPoint(x, y));
      popups.push_back(m->Name.str() + " at " + std::to_string(local.x) + "," + std::to_string(local.y) + " from " +
                       from->Name.str());
      gLog.push_back(m->Name.str() + " shown");
      return nullptr;
    });
    gLog.clear();
  }
  // The client point of the middle of a list's or tree's row (the rows lie on the viewport).
  static QPoint RowPoint(TControl* c, int row) {
    auto* view = static_cast<QAbstractItemView*>(vclqt::WidgetOf(c));
    QRect r = view->visualRect(view->model()->index(row, 0));
    return view->viewport()->mapTo(view, QPoint(r.left() + 20, r.center().y()));
  }
  // A client point of a control in the form window's coordinates (a grid's cells lie inside
  // its border).
  QPoint AtClient(TControl* c, QPoint p) {
    TPoint s = c->ClientToScreen(TPoint(p.x(), p.y()));
    return vclqt::WidgetOf(&f)->window()->mapFromGlobal(QPoint(s.x, s.y));
  }
  // The widget that the desktop delivers a click at that point to.
  QWidget* Under(TControl* c, QPoint p) { return vclqt::WidgetOf(&f)->window()->childAt(AtClient(c, p)); }
  static std::string Pt(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
};

// A right press and release opens the menu of the control under the pointer, once, at the
// pointer, with the control seeing the press and the release around it. A list first
// selects the row under the pointer, as the platform's list does; the tree keeps its
// selection (selecting a node is a command of its own). A list's column header asks the
// list for its menu. A button without a menu passes the request to its panel.
TEST_F(PopupFixture, RightClickOpensTheMenuOfTheControlUnderThePointerOnce) {
  struct Case {
    const char* what;
    TControl* control;
    QPoint at;                        // client point of the control
    std::vector<std::string> popups;  // expected
    std::vector<std::string> log;     // expected, without the moves
  };
  const QPoint lvRow = RowPoint(lv, 1), tvRow = RowPoint(tv, 1);
  auto* header = static_cast<QTableView*>(vclqt::WidgetOf(lv))->horizontalHeader();
  const QPoint lvHead = header->mapTo(vclqt::WidgetOf(lv), QPoint(30, header->height() / 2));
  const QPoint sgCell(70, 30), pnAt(150, 90), btAt(10, 10), chAt(150, 60);
  const QPoint btInPanel = btAt + QPoint(20, 20);
  const std::vector<Case> cases = {
      {"list row", lv, lvRow, {"lvMenu at " + Pt(lvRow) + " from lv"},
       {"lv down " + Pt(lvRow), "lvMenu shown", "lv up " + Pt(lvRow)}},
      {"list header", lv, lvHead, {"lvMenu at " + Pt(lvHead) + " from lv"}, {"lvMenu shown"}},
      {"tree node", tv, tvRow, {"tvMenu at " + Pt(tvRow) + " from tv"},
       {"tv down " + Pt(tvRow), "tvMenu shown", "tv up " + Pt(tvRow)}},
      {"grid cell", sg, sgCell, {"sgMenu at " + Pt(sgCell) + " from sg"},
       {"sg down " + Pt(sgCell), "sgMenu shown", "sg up " + Pt(sgCell)}},
      {"panel", pn, pnAt, {"pnMenu at " + Pt(pnAt) + " from pn"},
       {"pn down " + Pt(pnAt), "pnMenu shown", "pn up " + Pt(pnAt)}},
      {"button on the panel", bt, btAt, {"pnMenu at " + Pt(btInPanel) + " from pn"},
       {"bt down " + Pt(btAt), "pnMenu shown", "bt up " + Pt(btAt)}},
      {"chart", ch, chAt, {"chMenu at " + Pt(chAt) + " from ch"},
       {"ch down " + Pt(chAt), "chMenu shown", "ch up " + Pt(chAt)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lv->SetSelected(lv->Items->GetItem(0));
    tv->SetSelected(tv->Items->GetFirstNode());
    popups.clear();
    gLog.clear();
    // The point lies on the control (for the list and the tree: on a widget inside it).
    QWidget* under = Under(c.control, c.at);
    ASSERT_TRUE(under == vclqt::WidgetOf(c.control) || vclqt::WidgetOf(c.control)->isAncestorOf(under));
    const QPoint at = AtClient(c.control, c.at);
    QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, at);
    Application->ProcessMessages();
    EXPECT_EQ(popups, c.popups);
    EXPECT_EQ(Presses(), c.log);
    EXPECT_EQ(lv->GetSelected(), lv->Items->GetItem(c.control == lv && c.at == lvRow ? 1 : 0));
    EXPECT_EQ(tv->GetSelected(), tv->Items->GetFirstNode());
  }
}

// The left button on a list's and a tree's rows: the native view still selects and ticks,
// and the control sees the press, the release, the click and the double click once each,
// in its client pixels; a move without a button reaches it too.
TEST_F(PopupFixture, LeftClicksOnRowsSelectTickAndReachTheControlOnce) {
  lv->SetCheckboxes(true);
  std::vector<std::string> moves;
  for (TControl* c : std::vector<TControl*>{lv, tv}) {
    const std::string name = c->Name.str();
    c->OnClick = [name](TObject*) { gLog.push_back(name + " click"); };
    c->OnDblClick = [name](TObject*) { gLog.push_back(name + " dblclick"); };
    c->OnMouseMove = [name, &moves](TObject*, TShiftState, int x, int y) {
      moves.push_back(name + " " + std::to_string(x) + "," + std::to_string(y));
    };
  }
  Application->ProcessMessages();
  const QPoint lvRow = RowPoint(lv, 2), tvRow = RowPoint(tv, 2);
  QTest::mouseMove(Window(), AtClient(lv, lvRow));
  EXPECT_EQ(moves, std::vector<std::string>{"lv " + Pt(lvRow)});
  gLog.clear();
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, AtClient(lv, lvRow));
  EXPECT_EQ(lv->GetSelected(), lv->Items->GetItem(2));
  EXPECT_EQ(Presses(), (std::vector<std::string>{"lv down " + Pt(lvRow), "lv up " + Pt(lvRow), "lv click"}));
  gLog.clear();
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, AtClient(lv, RowPoint(lv, 0)));
  EXPECT_EQ(lv->GetSelected(), lv->Items->GetItem(0));
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "lv dblclick"), 1);
  // The check box of a row.
  auto* view = static_cast<QAbstractItemView*>(vclqt::WidgetOf(lv));
  QStyleOptionViewItem opt;
  opt.initFrom(view);
  opt.rect = view->visualRect(view->model()->index(1, 0));
  opt.features |= QStyleOptionViewItem::HasCheckIndicator;
  QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                    AtClient(lv, view->viewport()->mapTo(view, box.center())));
  EXPECT_TRUE(lv->Items->GetItem(1)->GetChecked());

  gLog.clear();
  QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, AtClient(tv, tvRow));
  EXPECT_EQ(tv->GetSelected(), tv->Items->GetNode(2));
  EXPECT_EQ(Presses(), (std::vector<std::string>{"tv down " + Pt(tvRow), "tv up " + Pt(tvRow), "tv click"}));
  gLog.clear();
  QTest::mouseDClick(Window(), Qt::LeftButton, Qt::NoModifier, AtClient(tv, tvRow));
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "tv dblclick"), 1);
}

TEST(Menu, MenuBarOfAFormAndItsShortcuts) {
  TMenuForm f(nullptr);
  ReadForm(&f, kMenuForm);
  f.Show();
  f.SetMenu(f.menus);
  QWidget* window = vclqt::Widget(f.NativeWidget());
  vclmenus::AttachMenuBar(&f, f.menus, window);
  auto* bar = qobject_cast<QMenuBar*>(vclmenus::MenuBarWidget(f.menus));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName().toStdString(), "menus");
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&File");
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_EQ(file->actions()[0]->text().toStdString(), "&Save\tCtrl+S");
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  // A change of an item shows at once.
  f.muFileExit->SetEnabled(false);
  file = bar->actions()[0]->menu();
  EXPECT_FALSE(file->actions()[2]->isEnabled());
  // Choosing from the bar clicks from the message loop.
  gLog.clear();
  f.muFileExit->SetEnabled(true);
  file = bar->actions()[0]->menu();
  file->actions()[2]->trigger();
  Application->ProcessMessages();
  EXPECT_EQ(gLog, std::vector<std::string>{"click muFileExit"});
  // Ctrl+S typed anywhere in the form runs the item at once.
  gLog.clear();
  f.SetFocusedControl(nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "s");
  QApplication::sendEvent(vclqt::Widget(f.NativeWidget()), &press);
  EXPECT_EQ(gLog, std::vector<std::string>{"click muSave"});
  vclmenus::AttachMenuBar(&f, nullptr, window);
  EXPECT_EQ(vclmenus::MenuBarWidget(f.menus), nullptr);
  f.Hide();
}

TEST(Menu, FormDescriptionMenuShowsTheBarAndKeepsTheDesignedClientSize) {
  std::string text = kMenuForm;
  text.replace(text.find("  ClientHeight = 200\n"), 20, "  ClientHeight = 200\n  Menu = menus\n");
  TMenuForm f(nullptr);
  ReadForm(&f, text.c_str());
  EXPECT_EQ(f.Menu, f.menus);
  EXPECT_EQ(f.ClientWidth(), 300);
  EXPECT_EQ(f.ClientHeight(), 200);
  f.Show();
  EXPECT_NE(qobject_cast<QMenuBar*>(vclmenus::MenuBarWidget(f.menus)), nullptr);
  EXPECT_EQ(f.ClientHeight(), 200);
  // Set at run time, the window keeps its size and the client area gives up the strip.
  int height = f.Height;
  f.SetMenu(nullptr);
  EXPECT_EQ(vclmenus::MenuBarWidget(f.menus), nullptr);
  EXPECT_EQ(f.Height, height);
  EXPECT_GT(f.ClientHeight(), 200);
  f.Hide();
}

TEST(Menu, AFormShownWithItsBarCanBeDestroyed) {
  // The window (and its bar) goes before the menu's items: removing the items must not
  // rebuild the deleted bar.
  std::string text = kMenuForm;
  text.replace(text.find("  ClientHeight = 200\n"), 20, "  ClientHeight = 200\n  Menu = menus\n");
  auto* f = new TMenuForm(nullptr);
  ReadForm(f, text.c_str());
  f->Show();
  ASSERT_NE(vclmenus::MenuBarWidget(f->menus), nullptr);
  delete f;
}

}  // namespace
