// Actions: a command object that several controls and menu items show at once. The
// action owns the truth (caption, enabled, checked, ...) and pushes every change to the
// links of its clients; a client's click comes back through its link as Execute.
#include "ActnList.hpp"

#include <algorithm>

#include "MenusQt.h"

// ---- TBasicActionLink -----------------------------------------------------------------------
PUBLISHED(TBasicActionLink) {}

// A link starts with no action; only SetAction attaches one.
TBasicActionLink::TBasicActionLink(TObject* AClient) : FClient(AClient) {}

// Detaching on destruction removes this link from its action's client list, so the action never
// keeps a pointer to a destroyed link.
TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// Returning early on the same action keeps a link from being listed twice. Otherwise the link
// leaves the old action's list before joining the new one, and a null value only detaches.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  if (FAction) {
    auto& clients = FAction->FClients;
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  }
  FAction = Value;
  if (FAction) FAction->FClients.push_back(this);
}

// The component argument is ignored. The result is false when there is no action or when the
// action's Execute reports false.
bool TBasicActionLink::Execute(TComponent*) { return FAction && FAction->Execute(); }

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

// ---- TBasicAction ---------------------------------------------------------------------------
PUBLISHED(TBasicAction) {}

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Clears each link's pointer directly instead of calling SetAction, which would erase from
// FClients during this loop. A link that outlives its action later finds FAction null, so its own
// SetAction(nullptr) returns at once.
TBasicAction::~TBasicAction() {
  for (TBasicActionLink* link : FClients) link->FAction = nullptr;
  FClients.clear();
}

// Returns whether a handler ran, not what the handler did.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// ---- TContainedAction -----------------------------------------------------------------------
PUBLISHED(TContainedAction) {}

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

// Leaving the list on destruction keeps the list from holding a pointer to this action.
TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// FActionList is set only by AddAction and RemoveAction, not here. A null value only removes the
// action from its current list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == FActionList) return;
  if (FActionList) FActionList->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

int TContainedAction::GetIndex() const { return FActionList ? FActionList->IndexOfAction(this) : -1; }

// Only an action list is accepted as parent; any other component is ignored, and the action stays
// in whatever list it had.
void TContainedAction::SetParentComponent(TComponent* Value) {
  if (auto* list = dynamic_cast<TCustomActionList*>(Value)) SetActionList(list);
}

TComponent* TContainedAction::GetParentComponent() const { return FActionList; }

// ---- TCustomAction --------------------------------------------------------------------------
PUBLISHED(TCustomAction) {}

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// Caption and hint are pushed to the clients even when unchanged, unlike the other setters, which
// return early on an equal value.
void TCustomAction::SetCaption(const AnsiString& Value) {
  FCaption = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetCaption(Value); });
}

void TCustomAction::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetChecked(Value); });
}

void TCustomAction::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetEnabled(Value); });
}

void TCustomAction::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetVisible(Value); });
}

void TCustomAction::SetHint(const AnsiString& Value) {
  FHint = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetHint(Value); });
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetShortCut(Value); });
}

void TCustomAction::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  ForEachClient([&](TBasicActionLink* l) { l->SetImageIndex(Value); });
}

// AutoCheck flips Checked before the handler runs, so the handler sees the new state. A disabled
// action neither flips nor runs and returns false. With no OnExecute, Checked still flips but
// false is returned.
bool TCustomAction::Execute() {
  // The update handler may enable or disable the action just before it runs.
  Update();
  if (!FEnabled) return false;
  if (FAutoCheck) SetChecked(!FChecked);
  return TBasicAction::Execute();
}

// ---- TAction --------------------------------------------------------------------------------
PUBLISHED(TAction) {
  // Category and Tag are plain members, so lambdas stand in for their getter and setter.
  published
      .String("Caption", &TAction::GetCaption, &TAction::SetCaption)
      .Bool("AutoCheck", &TAction::GetAutoCheck, &TAction::SetAutoCheck, false)
      .String("Category", [](TAction* a) { return a->Category; }, [](TAction* a, const AnsiString& v) { a->Category = v; })
      .Bool("Checked", &TAction::GetChecked, &TAction::SetChecked, false)
      .Bool("Enabled", &TAction::GetEnabled, &TAction::SetEnabled, true)
      .Int("HelpContext", &TAction::HelpContext, &TAction::HelpContext, 0)
      .String("Hint", &TAction::GetHint, &TAction::SetHint)
      .Int("ImageIndex", &TAction::GetImageIndex, &TAction::SetImageIndex, -1)
      .Int("ShortCut", &TAction::GetShortCut, &TAction::SetShortCut, 0)
      .Int("Tag", [](TAction* a) { return a->Tag; }, [](TAction* a, int v) { a->Tag = v; }, 0)
      .Bool("Visible", &TAction::GetVisible, &TAction::SetVisible, true)
      .Event("OnExecute", &TAction::OnExecute)
      .Event("OnUpdate", &TAction::OnUpdate);
}

TAction::TAction(TComponent* AOwner) : TCustomAction(AOwner) {}

// ---- TCustomActionList ----------------------------------------------------------------------
PUBLISHED(TCustomActionList) {}

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) { InstallMenuShortCutFilter(); }

// Each RemoveAction clears the action's FActionList, so actions that outlive the list do not point
// to it. Taking from the back avoids shifting the vector.
TCustomActionList::~TCustomActionList() {
  while (!FActions.empty()) RemoveAction(FActions.back());
}

// A null action or one already listed is ignored. An action in another list is removed from it
// first, so it belongs to at most one list.
void TCustomActionList::AddAction(TContainedAction* Action) {
  if (!Action || IndexOfAction(Action) >= 0) return;
  if (Action->GetActionList()) Action->GetActionList()->RemoveAction(Action);
  FActions.push_back(Action);
  Action->FActionList = this;
}

// An action not in this list is ignored, so removing twice is harmless.
void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto it = std::find(FActions.begin(), FActions.end(), Action);
  if (it == FActions.end()) return;
  FActions.erase(it);
  Action->FActionList = nullptr;
}

int TCustomActionList::IndexOfAction(const TContainedAction* Action) const {
  auto it = std::find(FActions.begin(), FActions.end(), Action);
  return it == FActions.end() ? -1 : static_cast<int>(it - FActions.begin());
}

// Shortcut 0 never matches. The loop walks a copy because an action's handler may add actions to
// or remove them from this list. Contained actions that are not TCustomAction are skipped.
bool TCustomActionList::IsShortCut(TShortCut ShortCut) {
  if (ShortCut == 0) return false;
  std::vector<TContainedAction*> actions = FActions;
  for (TContainedAction* contained : actions) {
    auto* action = dynamic_cast<TCustomAction*>(contained);
    if (!action || action->GetShortCut() != ShortCut) continue;
    // The first action with the key decides: a disabled one lets the key pass on.
    return action->Execute();
  }
  return false;
}

// Walks a copy for the same reason as IsShortCut; each action's Update result is ignored.
void TCustomActionList::UpdateActions() {
  std::vector<TContainedAction*> actions = FActions;
  for (TContainedAction* a : actions) a->Update();
}

// ---- TActionList ----------------------------------------------------------------------------
PUBLISHED(TActionList) {}

TActionList::TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}

void RegisterActnListClasses() { RegisterClasses({TActionList::StaticClass(), TAction::StaticClass()}); }

namespace {
// The comma expression runs the registration during static initialisation, before main. Only
// TActionList and TAction are registered.
const bool registered = (RegisterActnListClasses(), true);
}
