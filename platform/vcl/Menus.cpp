// Menus. The items form a tree that holds all their state; Qt menus are built from it
// when a pop-up opens and for a form's menu bar (rebuilt when an item changes).
//
// A chosen item's Click does not run inside the menu's own loop: like the menu command
// message the desktop posts when a tracked menu closes, it runs from the message loop
// after Popup has returned, and before any later mouse or key input is delivered.
//
// Shortcuts of a form's main menu and of the action lists the form owns are answered by
// one application-wide key filter, before the focused control sees the key: the menu
// first, then the action lists, as the class library's form does.
#include "Menus.hpp"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_set>

#include "ControlsQt.h"
#include "Forms.hpp"
#include "MenusQt.h"
#include "StdCtrls.hpp"

const char* const cLineCaption = "-";

namespace {

QString Q(const AnsiString& s) { return QString::fromStdString(s.ToUtf8()); }

// ---- Shortcut names --------------------------------------------------------------------------
struct KeyName {
  WORD key;
  const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},  {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},  {VK_END, "End"},      {VK_HOME, "Home"},   {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},
};

AnsiString KeyText(WORD key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F1 + 11) return "F" + AnsiString(key - VK_F1 + 1);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return AnsiString();
}

bool SameText(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// ---- Live items (a chosen item may be freed before its click is delivered) --------------------
std::unordered_set<const TMenuItem*>& LiveItems() {
  static std::unordered_set<const TMenuItem*> s;
  return s;
}

// Chosen items whose click has not run yet, oldest first.
std::deque<TMenuItem*>& PendingClicks() {
  static std::deque<TMenuItem*> q;
  return q;
}

void RunPendingClicks() {
  while (!PendingClicks().empty()) {
    TMenuItem* item = PendingClicks().front();
    PendingClicks().pop_front();
    if (LiveItems().count(item) && item->GetEnabled()) item->Click();
  }
}

// Installs an application-wide event filter once per application object, as its child: it
// goes with the application (a program may make a new one after the last is gone).
template <class Filter>
void InstallApplicationFilter(const char* Name) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new Filter(app);
  filter->setObjectName(Name);
  app->installEventFilter(filter);
}

// Input that arrives while a chosen item's click is still queued waits for it: the desktop
// posts the menu command, and posted messages come before later input, so a move of the
// mouse after the menu closed cannot change what the command acts on.
class CommandGate : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* ev) override {
    if (PendingClicks().empty()) return false;
    switch (ev->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ContextMenu:
        RunPendingClicks();
        break;
      default:
        break;
    }
    return false;
  }
};

// The chosen item's click runs from the message loop, like the command message the desktop
// posts when a tracked menu closes, and at the latest before the next input event.
void PostClick(TMenuItem* item) {
  if (!item) return;
  vclqt::EnsureQApplication();
  InstallApplicationFilter<CommandGate>("KeloCommandGate");
  PendingClicks().push_back(item);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { RunPendingClicks(); }, Qt::QueuedConnection);
}

TPopupMenu::TTrackHook& TrackHook() {
  static TPopupMenu::TTrackHook h;
  return h;
}

// ---- Open pop-up menus for assistive technology ---------------------------------------------------
// The desktop lists an open context menu as a window of its own, so assistive technology that
// walks the windows finds it and its items. Qt leaves pop-up windows out of the application's
// children (they are announced only by events), so the application's interface here adds the
// open pop-up menus after its windows. Submenus keep their place under their item.
QList<QMenu*> OpenPopupMenus() {
  QList<QMenu*> menus;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(w); m && !m->parentWidget() && m->isVisible()) menus.push_back(m);
  return menus;
}

class ApplicationWithMenus : public QAccessibleApplication {
 public:
  int childCount() const override {
    return QAccessibleApplication::childCount() + static_cast<int>(OpenPopupMenus().size());
  }
  QAccessibleInterface* child(int index) const override {
    const int windows = QAccessibleApplication::childCount();
    if (index < windows) return QAccessibleApplication::child(index);
    const QList<QMenu*> menus = OpenPopupMenus();
    return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus[index - windows]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int i = QAccessibleApplication::indexOfChild(child);
    if (i >= 0 || !child) return i;
    const auto at = OpenPopupMenus().indexOf(qobject_cast<QMenu*>(child->object()));
    return at < 0 ? -1 : QAccessibleApplication::childCount() + static_cast<int>(at);
  }
};

QAccessibleInterface* ApplicationWithMenusFactory(const QString&, QObject* o) {
  return o && o == QCoreApplication::instance() ? new ApplicationWithMenus : nullptr;
}

// Makes the application's interface the one above (once per application object; the one Qt
// made before is dropped, and the next request makes this one).
void ShowPopupMenusToAssistiveTechnology() {
  QAccessible::installFactory(ApplicationWithMenusFactory);
  QAccessibleInterface* app = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  if (app && !dynamic_cast<ApplicationWithMenus*>(app)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(app));
    QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  }
}

// ---- Building Qt menus -------------------------------------------------------------------------
const char* kItemProperty = "vclMenuItem";

TMenuItem* ItemOf(QAction* a) {
  if (!a) return nullptr;
  auto* item = static_cast<TMenuItem*>(a->property(kItemProperty).value<void*>());
  return LiveItems().count(item) ? item : nullptr;
}

QString ActionText(const TMenuItem* item) {
  QString t = Q(item->GetCaption());
  if (item->GetShortCut()) t += "\t" + Q(ShortCutToText(item->GetShortCut()));
  return t;
}

void FillAction(QAction* a, TMenuItem* item) {
  a->setText(ActionText(item));
  a->setEnabled(item->GetEnabled());
  a->setVisible(item->GetVisible());
  a->setCheckable(item->GetChecked() || item->GetRadioItem());
  a->setChecked(item->GetChecked());
  QFont f = a->font();
  f.setBold(item->GetDefault());
  a->setFont(f);
  a->setProperty(kItemProperty, QVariant::fromValue(static_cast<void*>(item)));
}

// Adds the subitems of parent to menu (submenus recursively).
void BuildMenu(QMenu* menu, TMenuItem* parent) {
  for (int i = 0; i < parent->GetCount(); ++i) {
    TMenuItem* item = parent->GetItem(i);
    if (item->IsLine()) {
      if (item->GetVisible()) menu->addSeparator();
      continue;
    }
    if (item->GetCount() > 0) {
      QMenu* sub = menu->addMenu(Q(item->GetCaption()));
      sub->menuAction()->setEnabled(item->GetEnabled());
      sub->menuAction()->setVisible(item->GetVisible());
      BuildMenu(sub, item);
      continue;
    }
    FillAction(menu->addAction(QString()), item);
  }
}

// ---- Menu bars of forms --------------------------------------------------------------------------
class BarKeeper : public QObject {
 public:
  BarKeeper(QMenuBar* bar, QWidget* window) : QObject(bar), bar_(bar), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == window_ && ev->type() == QEvent::Resize) Place();
    return false;
  }
  void Place() {
    if (!window_) return;
    bar_->setGeometry(0, 0, window_->width(), bar_->sizeHint().height());
    bar_->raise();
  }

 private:
  QMenuBar* bar_;
  QPointer<QWidget> window_;
};

void RebuildBar(QMenuBar* bar, TMainMenu* menu) {
  bar->clear();
  for (int i = 0; i < menu->Items->GetCount(); ++i) {
    TMenuItem* top = menu->Items->GetItem(i);
    if (!top->GetVisible() || top->IsLine()) continue;
    if (top->GetCount() > 0) {
      QMenu* m = bar->addMenu(Q(top->GetCaption()));
      m->menuAction()->setEnabled(top->GetEnabled());
      BuildMenu(m, top);
    } else {
      FillAction(bar->addAction(QString()), top);
    }
  }
}

}  // namespace

// The Qt menu bar of a main menu.
struct TMenuBarBackend {
  static QMenuBar* Bar(TMainMenu* m) { return static_cast<QMenuBar*>(static_cast<QObject*>(m->FBar)); }
  // Without a cast: a bar being destroyed is no longer a QMenuBar.
  static bool Holds(TMainMenu* m, const QObject* bar) { return m->FBar == bar; }
  static void Set(TMainMenu* m, QMenuBar* bar, TComponent* form) {
    m->FBar = bar;
    m->FForm = form;
  }
};

namespace vclmenus {

void AttachMenuBar(TCustomForm* Form, TMainMenu* Menu, QWidget* FormWindow) {
  // Take any bar of another menu off this window first.
  if (FormWindow)
    for (QMenuBar* old : FormWindow->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
      auto* owner = static_cast<TMainMenu*>(old->property("vclMainMenu").value<void*>());
      if (owner && owner != Menu) TMenuBarBackend::Set(owner, nullptr, nullptr);
      if (owner != Menu) delete old;
    }
  if (!Menu || !FormWindow) {
    if (Form) Form->SetMenuBarHeight(0);
    return;
  }
  QMenuBar* bar = TMenuBarBackend::Bar(Menu);
  if (bar && bar->parentWidget() != FormWindow) {
    delete bar;
    bar = nullptr;
  }
  if (!bar) {
    bar = new QMenuBar(FormWindow);
    bar->setNativeMenuBar(false);
    bar->setObjectName(Q(Menu->Name));
    bar->setProperty("vclMainMenu", QVariant::fromValue(static_cast<void*>(Menu)));
    QObject::connect(bar, &QMenuBar::triggered, [](QAction* a) { PostClick(ItemOf(a)); });
    new BarKeeper(bar, FormWindow);
    // The bar goes with its window (a form destroyed before its menu): forget it then, so
    // later changes of the menu's items do not rebuild a deleted bar.
    // The bar is no QMenuBar any more by then: compare addresses only.
    QObject::connect(bar, &QObject::destroyed, [Menu, bar] {
      if (TMenuBarBackend::Holds(Menu, bar)) TMenuBarBackend::Set(Menu, nullptr, nullptr);
    });
    TMenuBarBackend::Set(Menu, bar, Form);
  }
  RebuildBar(bar, Menu);
  bar->setGeometry(0, 0, FormWindow->width(), bar->sizeHint().height());
  bar->show();
  bar->raise();
  if (Form) Form->SetMenuBarHeight(bar->sizeHint().height());
}

QWidget* MenuBarWidget(TMainMenu* Menu) { return Menu ? TMenuBarBackend::Bar(Menu) : nullptr; }

}  // namespace vclmenus

// ---- Shortcuts ---------------------------------------------------------------------------------
TShortCut ShortCut(WORD Key, TShiftState Shift) {
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift.Contains(ssShift)) s |= scShift;
  if (Shift.Contains(ssCtrl)) s |= scCtrl;
  if (Shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState();
  if (ShortCut & scShift) Shift << ssShift;
  if (ShortCut & scCtrl) Shift << ssCtrl;
  if (ShortCut & scAlt) Shift << ssAlt;
}

AnsiString ShortCutToText(TShortCut ShortCut) {
  AnsiString name = KeyText(ShortCut & 0xFF);
  if (name.IsEmpty()) return AnsiString();
  AnsiString s;
  if (ShortCut & scShift) s += "Shift+";
  if (ShortCut & scCtrl) s += "Ctrl+";
  if (ShortCut & scAlt) s += "Alt+";
  return s + name;
}

TShortCut TextToShortCut(const AnsiString& Text) {
  std::string t = Text.str();
  TShortCut mods = 0;
  // Modifier prefixes in any order, then the key's name.
  for (bool again = true; again;) {
    again = false;
    for (auto [prefix, bit] : {std::pair<const char*, TShortCut>{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}) {
      size_t n = std::char_traits<char>::length(prefix);
      if (t.size() > n && SameText(t.substr(0, n), prefix)) {
        mods |= bit;
        t = t.substr(n);
        again = true;
      }
    }
  }
  if (t.empty()) return 0;
  for (WORD key = 8; key <= 255; ++key) {
    AnsiString name = KeyText(key);
    if (!name.IsEmpty() && SameText(t, name.c_str())) return key | mods;
  }
  return 0;
}

// ---- TMenuActionLink -----------------------------------------------------------------------------
class TMenuActionLink : public TBasicActionLink {
 public:
  explicit TMenuActionLink(TMenuItem* Item) : TBasicActionLink(Item), item_(Item) {}
  void SetCaption(const AnsiString& Value) override { item_->SetCaption(Value); }
  void SetChecked(bool Value) override { item_->SetChecked(Value); }
  void SetEnabled(bool Value) override { item_->SetEnabled(Value); }
  void SetVisible(bool Value) override { item_->SetVisible(Value); }
  void SetHint(const AnsiString& Value) override { item_->SetHint(Value); }
  void SetShortCut(TShortCut Value) override { item_->SetShortCut(Value); }
  void SetImageIndex(int Value) override { item_->SetImageIndex(Value); }
  void Refresh() {
    auto* a = dynamic_cast<TCustomAction*>(FAction);
    if (!a) return;
    SetCaption(a->GetCaption());
    SetChecked(a->GetChecked());
    SetEnabled(a->GetEnabled());
    SetVisible(a->GetVisible());
    SetHint(a->GetHint());
    SetShortCut(a->GetShortCut());
    SetImageIndex(a->GetImageIndex());
  }

 private:
  TMenuItem* item_;
};

// ---- TMenuItem -----------------------------------------------------------------------------------
PUBLISHED(TMenuItem) {
  published
      .Component("Action", &TMenuItem::GetAction, &TMenuItem::SetAction)
      .Bool("AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck, false)
      .String("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption)
      .Bool("Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked, false)
      .Bool("Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault, false)
      .Bool("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled, true)
      .Int("GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex, 0)
      .String("Hint", &TMenuItem::GetHint, &TMenuItem::SetHint)
      .Int("ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex, -1)
      .Bool("RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem, false)
      .Int("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut, 0)
      .Int("Tag", [](TMenuItem* m) { return m->Tag; }, [](TMenuItem* m, int v) { m->Tag = v; }, 0)
      .Bool("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible, true)
      .Event("OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { LiveItems().insert(this); }

TMenuItem::~TMenuItem() {
  LiveItems().erase(this);
  FActionLink.reset();
  while (!FItems.empty()) delete FItems.back();  // each subitem leaves this item as it goes
  if (FParent) FParent->Remove(this);
}

void TMenuItem::SetCaption(const AnsiString& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  Changed();
}

void TMenuItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // A radio item that is checked unchecks the radio items of its group.
  if (Value && FRadioItem && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (FRadioItem == Value) return;
  FRadioItem = Value;
  Changed();
}

void TMenuItem::SetGroupIndex(int Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  Changed();
}

void TMenuItem::SetDefault(bool Value) {
  if (FDefault == Value) return;
  // One default item per menu level.
  if (Value && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this) sibling->SetDefault(false);
  FDefault = Value;
  Changed();
}

void TMenuItem::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed();
}

TBasicAction* TMenuItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value) {
  if (FActionLink)
    if (TBasicAction* old = FActionLink->GetAction()) old->RemoveFreeNotification(this);
  if (!Value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = std::make_unique<TMenuActionLink>(this);
  FActionLink->SetAction(Value);
  Value->FreeNotification(this);
  FActionLink->Refresh();
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->GetAction()) FActionLink.reset();
}

void TMenuItem::Loaded() {
  TComponent::Loaded();
  if (FActionLink) FActionLink->Refresh();
}

TMenuItem* TMenuItem::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EMenuError("Menu index out of range");
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu inserted twice");
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EMenuError("Menu inserted into itself");
  if (Index < 0 || Index > GetCount()) throw EMenuError("Menu index out of range");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  Changed();
}

void TMenuItem::Delete(int Index) { delete GetItem(Index); }

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  Changed();
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

int TMenuItem::GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* p = this;
  while (p->FParent) p = p->FParent;
  return p->FMenu;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut ShortCut) const {
  if (ShortCut == 0) return nullptr;
  for (TMenuItem* item : FItems) {
    if (item->FShortCut == ShortCut) return item;
    if (TMenuItem* sub = item->FindShortCut(ShortCut)) return sub;
  }
  return nullptr;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  if (FAutoCheck && !ComponentState.Contains(csDesigning)) SetChecked(!FChecked);
  // An OnClick of the item's own comes first; otherwise the linked action runs.
  if (OnClick) OnClick(this);
  else if (FActionLink && !ComponentState.Contains(csDesigning)) FActionLink->Execute(this);
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->Remove(this);
  if (auto* item = dynamic_cast<TMenuItem*>(Value)) item->Add(this);
  else if (auto* menu = dynamic_cast<TMenu*>(Value)) menu->Items->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  if (!FParent) return nullptr;
  if (FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::Changed() {
  if (ComponentState.Contains(csLoading)) return;
  if (TMenu* m = GetParentMenu()) m->MenuChanged(this);
}

// ---- TMenu ----------------------------------------------------------------------------------------
PUBLISHED(TMenu) {}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(nullptr)) { Items->FMenu = this; }

TMenu::~TMenu() {
  Items->FMenu = nullptr;
  delete Items;
}

bool TMenu::IsShortCut(TShortCut ShortCut) {
  TMenuItem* item = Items->FindShortCut(ShortCut);
  if (!item) return false;
  // An item inside a disabled or hidden submenu can't be chosen.
  for (TMenuItem* p = item; p && p != Items; p = p->GetParent())
    if (!p->GetEnabled() || !p->GetVisible()) return false;
  item->Click();
  return true;
}

void TMenu::Loaded() {
  TComponent::Loaded();
  MenuChanged(nullptr);
}

// ---- TMainMenu ------------------------------------------------------------------------------------
PUBLISHED(TMainMenu) {
  published.Bool("AutoMerge", &TMainMenu::AutoMerge, &TMainMenu::AutoMerge, false);
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) { InstallMenuShortCutFilter(); }

TMainMenu::~TMainMenu() {
  TComponent* formOfBar = FForm;
  if (QMenuBar* bar = TMenuBarBackend::Bar(this)) {
    bar->setProperty("vclMainMenu", QVariant());
    delete bar;
  }
  if (auto* form = dynamic_cast<TCustomForm*>(formOfBar); form && !form->ComponentState.Contains(csDestroying) &&
                                                      form->Menu == this)
    form->SetMenu(nullptr);
}

void TMainMenu::MenuChanged(TMenuItem*) {
  if (ComponentState.Contains(csLoading)) return;
  if (QMenuBar* bar = TMenuBarBackend::Bar(this)) RebuildBar(bar, this);
}

// ---- TPopupMenu -----------------------------------------------------------------------------------
PUBLISHED(TPopupMenu) {
  published
      .Enum("Alignment", [](TPopupMenu* m) { return m->Alignment; },
            [](TPopupMenu* m, TPopupAlignment v) { m->Alignment = v; }, paLeft, {"paLeft", "paRight", "paCenter"})
      .Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::AutoPopup, true)
      .Event("OnPopup", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::SetTrackHook(TTrackHook Hook) { TrackHook() = std::move(Hook); }

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
  PopupPoint = TPoint(X, Y);
  DoPopup(this);
  TMenuItem* chosen = nullptr;
  if (TrackHook()) {
    chosen = TrackHook()(this, X, Y);
  } else {
    vclqt::EnsureQApplication();
    ShowPopupMenusToAssistiveTechnology();
    QMenu menu;
    menu.setObjectName(Q(Name));
    menu.setAccessibleDescription(Q(Name));
    BuildMenu(&menu, Items);
    if (menu.actions().isEmpty()) return;
    QPoint at(X, Y);
    if (Alignment == paRight) at.rx() -= menu.sizeHint().width();
    else if (Alignment == paCenter) at.rx() -= menu.sizeHint().width() / 2;
    // Assistive technology chooses an item by triggering its action, which neither closes
    // the menu nor ends exec with it: the item is taken from the signal, and the menu closed,
    // as a click on it would.
    QAction* triggered = nullptr;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&triggered, &menu](QAction* a) {
      triggered = a;
      menu.close();
    });
    QAction* picked = menu.exec(at);
    chosen = ItemOf(picked ? picked : triggered);
  }
  if (chosen && LiveItems().count(chosen)) PostClick(chosen);
}

// ---- Form shortcuts -------------------------------------------------------------------------------
namespace {

class ShortCutFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    auto* e = static_cast<QKeyEvent*>(ev);
    WORD vk = vclqt::VirtualKeyOf(e->key());
    if (!vk || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return false;
    TShortCut sc = ShortCut(vk, vclqt::ShiftOf(e->modifiers(), Qt::NoButton));
    // The form of the widget that has the key.
    TControl* control = nullptr;
    for (QWidget* w = static_cast<QWidget*>(obj); w && !control; w = w->parentWidget()) control = vclqt::ControlOf(w);
    TCustomForm* form = control ? control->GetParentForm() : nullptr;
    if (!form || !form->Enabled) return false;
    if (form->Menu && form->Menu->IsShortCut(sc)) return true;
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* list = dynamic_cast<TCustomActionList*>(form->Components[i]); list && list->IsShortCut(sc)) return true;
    // Alt + a label's accelerator focuses the label's control.
    if ((sc & (scAlt | scCtrl)) == scAlt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
      return LabelAccel(form, static_cast<char>(vk));
    return false;
  }

 private:
  static bool LabelAccel(TWinControl* parent, char key) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible || !c->Enabled) continue;
      if (auto* l = dynamic_cast<TCustomLabel*>(c); l && l->DoAccel(key)) return true;
      if (auto* w = dynamic_cast<TWinControl*>(c); w && LabelAccel(w, key)) return true;
    }
    return false;
  }
};

}  // namespace

void InstallMenuShortCutFilter() { InstallApplicationFilter<ShortCutFilter>("KeloShortCutFilter"); }

void RegisterMenusClasses() {
  RegisterClasses({TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TMenuItem::StaticClass()});
  TControl::SetPopupHook([](TPopupMenu* menu, int x, int y, TControl* sender) {
    if (!menu || !menu->AutoPopup) return;
    menu->PopupComponent = sender;
    menu->Popup(x, y);
  });
}

namespace {
const bool registered = (RegisterMenusClasses(), true);
}
