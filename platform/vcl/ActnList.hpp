// ActnList: actions and action lists.
//
// TBasicAction      a command with OnExecute / OnUpdate and the links of the controls
//                   and menu items that show it.
// TBasicActionLink  the client side of that link: the action pushes its caption,
//                   enabled, checked, visible, hint, shortcut and image index to it, and
//                   the client's click runs the action through it.
// TCustomAction     the action with those properties; TAction publishes them.
// TActionList       holds actions; on a form it answers the actions' shortcuts.
#pragma once
#include <vector>

#include "Classes.hpp"
#include "TypInfo.hpp"
#include "windows.h"

// A key with its modifiers: the virtual key in the low byte, scShift / scCtrl / scAlt.
typedef WORD TShortCut;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

class TBasicAction;
class TCustomActionList;

class TBasicActionLink : public TObject {
  CLASS_INFO(TBasicActionLink, TObject)

 public:
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TBasicAction* GetAction() const { return FAction; }
  // Links to Value (null: unlinks). The client is then brought up to date by the caller.
  void SetAction(TBasicAction* Value);
  TObject* GetClient() const { return FClient; }
  // Runs the action for the client; false when there is none or it did not run.
  virtual bool Execute(TComponent* Target = nullptr);
  // Runs the action's update (OnUpdate).
  virtual bool Update();

  // What the action pushes to its client; the base ignores them.
  virtual void SetCaption(const AnsiString& Value) {}
  virtual void SetChecked(bool Value) {}
  virtual void SetEnabled(bool Value) {}
  virtual void SetVisible(bool Value) {}
  virtual void SetHint(const AnsiString& Value) {}
  virtual void SetShortCut(TShortCut Value) {}
  virtual void SetImageIndex(int Value) {}

 protected:
  friend class TBasicAction;
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};

class TBasicAction : public TComponent {
  CLASS_INFO(TBasicAction, TComponent)

 public:
  explicit TBasicAction(TComponent* AOwner);
  // Unlinks every client (they keep what they show).
  ~TBasicAction() override;

  // Runs OnExecute; true when there was a handler.
  virtual bool Execute();
  // Runs OnUpdate; true when there was a handler.
  virtual bool Update();
  int ClientCount() const { return static_cast<int>(FClients.size()); }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  friend class TBasicActionLink;
  // Calls F on every linked client.
  template <class F>
  void ForEachClient(F f) {
    std::vector<TBasicActionLink*> clients = FClients;  // a client may unlink itself
    for (TBasicActionLink* link : clients) f(link);
  }
  std::vector<TBasicActionLink*> FClients;
};

// An action that lives in an action list.
class TContainedAction : public TBasicAction {
  CLASS_INFO(TContainedAction, TBasicAction)

 public:
  explicit TContainedAction(TComponent* AOwner);
  ~TContainedAction() override;

  TCustomActionList* GetActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* Value);
  // Position in its list (-1 without one).
  int GetIndex() const;
  AnsiString Category;

  // Nested in an action list in a form description.
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
};

class TCustomAction : public TContainedAction {
  CLASS_INFO(TCustomAction, TContainedAction)

 public:
  explicit TCustomAction(TComponent* AOwner);

  // Each setter stores the value and passes it to every linked client.
  AnsiString GetCaption() const { return FCaption; }
  void SetCaption(const AnsiString& Value);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  AnsiString GetHint() const { return FHint; }
  void SetHint(const AnsiString& Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  int HelpContext = 0;

  // Updates first (OnUpdate); runs nothing while disabled. An AutoCheck action flips its
  // check before its handler runs.
  bool Execute() override;

 private:
  AnsiString FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  AnsiString FHint;
  TShortCut FShortCut = 0;
  int FImageIndex = -1;
  bool FAutoCheck = false;
};

class TAction : public TCustomAction {
  CLASS_INFO(TAction, TCustomAction)

 public:
  explicit TAction(TComponent* AOwner);
};

class TCustomActionList : public TComponent {
  CLASS_INFO(TCustomActionList, TComponent)

 public:
  explicit TCustomActionList(TComponent* AOwner);
  // Actions stay with their owner; they only leave the list.
  ~TCustomActionList() override;

  int GetActionCount() const { return static_cast<int>(FActions.size()); }
  TContainedAction* GetAction(int Index) const { return FActions.at(static_cast<size_t>(Index)); }
  void AddAction(TContainedAction* Action);
  void RemoveAction(TContainedAction* Action);
  int IndexOfAction(const TContainedAction* Action) const;
  // Runs the first action with this shortcut that is enabled after its update; true when
  // one ran. The form calls it for keys nothing else took.
  bool IsShortCut(TShortCut ShortCut);
  // Runs OnUpdate of every action.
  void UpdateActions();

  TComponent* Images = nullptr;

 private:
  std::vector<TContainedAction*> FActions;
};

class TActionList : public TCustomActionList {
  CLASS_INFO(TActionList, TCustomActionList)

 public:
  explicit TActionList(TComponent* AOwner);
};

// Registers the unit's classes (idempotent).
void RegisterActnListClasses();
