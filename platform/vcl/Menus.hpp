// Menus: menu items, the main menu of a form and pop-up menus.
//
// TMenuItem   a command or a submenu: caption with & accelerator ("-" is a separator),
//             shortcut, check mark (plain or radio), enabled, visible, default, an action.
// TMainMenu   the menu bar of a form (the form's Menu).
// TPopupMenu  a menu that pops up at a screen point (a control's PopupMenu).
//
// The items hold all state; the Qt menus that show them are built from the items when
// the menu bar is attached or a pop-up opens, and are refreshed when an item changes.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ActnList.hpp"
#include "Classes.hpp"
#include "Controls.hpp"

// ---- Shortcuts -------------------------------------------------------------------------------
// The shortcut of a virtual key with Shift, Ctrl and Alt from Shift.
TShortCut ShortCut(WORD Key, TShiftState Shift);
// Splits a shortcut into its key and shift state.
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+S", "Shift+Ctrl+F1", "Del" ... (empty for 0).
AnsiString ShortCutToText(TShortCut ShortCut);
// The shortcut a text names (case-insensitive; 0 when it names none).
TShortCut TextToShortCut(const AnsiString& Text);

// The caption of a separator item.
extern const char* const cLineCaption;  // "-"

class TMenu;
class TMenuItem;
class TMenuActionLink;

// ---- TMenuItem -------------------------------------------------------------------------------
class TMenuItem : public TComponent {
  CLASS_INFO(TMenuItem, TComponent)

 public:
  explicit TMenuItem(TComponent* AOwner);
  // Frees its subitems and leaves its parent item.
  ~TMenuItem() override;

  AnsiString GetCaption() const { return FCaption; }
  void SetCaption(const AnsiString& Value);
  // A caption of "-" makes a separator.
  bool IsLine() const { return FCaption == cLineCaption; }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool GetChecked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group.
  void SetChecked(bool Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  int GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  // The default item of a menu is shown in bold.
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  AnsiString GetHint() const { return FHint; }
  void SetHint(const AnsiString& Value) { FHint = Value; }
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);

  // The linked action: its caption, enabled, checked, visible, shortcut and hint show
  // here, and a click runs it.
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);

  // Subitems.
  int GetCount() const { return static_cast<int>(FItems.size()); }
  int Count() const { return GetCount(); }
  TMenuItem* GetItem(int Index) const;  // EMenuError when out of range
  struct ItemsIndexer {
    const TMenuItem* Owner;
    TMenuItem* operator[](int Index) const { return Owner->GetItem(Index); }
  };
  ItemsIndexer Items{this};
  TMenuItem* operator[](int Index) const { return GetItem(Index); }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Frees the subitem at Index.
  void Delete(int Index);
  // Takes Item out of the subitems (not freed).
  void Remove(TMenuItem* Item);
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  TMenuItem* GetParent() const { return FParent; }
  int GetMenuIndex() const;
  // The menu this item belongs to (through its parents), or null.
  TMenu* GetParentMenu() const;
  // The subitem whose shortcut is ShortCut, searched depth first (enabled or not).
  TMenuItem* FindShortCut(TShortCut ShortCut) const;

  // What choosing the item does: an AutoCheck item flips its check, then the action or
  // OnClick runs.
  virtual void Click();

  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

  TNotifyEvent OnClick;

  // Called with this item after any change that a shown menu must reflect.
  void Changed();

 private:
  friend class TMenu;
  friend class TMenuActionLink;
  AnsiString FCaption;
  TShortCut FShortCut = 0;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FRadioItem = false;
  int FGroupIndex = 0;
  bool FDefault = false;
  bool FAutoCheck = false;
  AnsiString FHint;
  int FImageIndex = -1;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item only
  std::unique_ptr<TMenuActionLink> FActionLink;
};

class EMenuError : public Exception { public: using Exception::Exception; };

// ---- TMenu -----------------------------------------------------------------------------------
class TMenu : public TComponent {
  CLASS_INFO(TMenu, TComponent)

 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The invisible root item; the menu's entries are its subitems.
  TMenuItem* const Items;
  // Finds the enabled item with this shortcut and clicks it; true when one was found.
  bool IsShortCut(TShortCut ShortCut);
  // Finds an item by its shortcut (any state).
  TMenuItem* FindItemByShortCut(TShortCut ShortCut) const { return Items->FindShortCut(ShortCut); }

  // Called when an item below this menu changed.
  virtual void MenuChanged(TMenuItem* Item) {}
  void Loaded() override;
};

class TMainMenu : public TMenu {
  CLASS_INFO(TMainMenu, TMenu)

 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  bool AutoMerge = false;
  void MenuChanged(TMenuItem* Item) override;
  // The form whose menu bar shows this menu (set through the form's Menu).
  TComponent* GetWindowForm() const { return FForm; }

 private:
  friend struct TMenuBarBackend;
  TComponent* FForm = nullptr;
  void* FBar = nullptr;  // the Qt menu bar while attached
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
  CLASS_INFO(TPopupMenu, TMenu)

 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Shows the menu with its top-left corner at the screen point (X, Y): OnPopup runs
  // first, then the menu is tracked until the user chooses or dismisses it. The chosen
  // item's Click runs from the message loop after Popup has returned, as a menu
  // command message is delivered: before any mouse or key input that comes later.
  virtual void Popup(int X, int Y);
  // The control whose right click opened the menu last (set before OnPopup).
  TComponent* PopupComponent = nullptr;
  // The screen point of the last Popup.
  TPoint PopupPoint;
  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;

  TNotifyEvent OnPopup;

  // Replaces the user's interaction with the shown menu (tests): the hook gets the menu and
  // the point and returns the item it chooses, or null to dismiss. Null restores the real
  // menu.
  using TTrackHook = std::function<TMenuItem*(TPopupMenu* Menu, int X, int Y)>;
  static void SetTrackHook(TTrackHook Hook);

 protected:
  virtual void DoPopup(TObject* Sender);
};

// Registers the unit's classes (idempotent).
void RegisterMenusClasses();
