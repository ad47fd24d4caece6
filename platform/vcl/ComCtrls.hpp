// ComCtrls: the common controls of the class library.
//
// TPageControl / TTabSheet  pages with a tab each; one page shows at a time.
// TProgressBar              a bar showing Position between Min and Max.
// TStatusBar                a bar at the bottom of a window showing a simple text.
// TTreeView                 a tree of nodes with text, data and pictures, one selected.
// TListView                 a report list: columns, items with sub-items, check boxes and
//                           small pictures, one item selected.
//
// Each control keeps its whole state itself (items, nodes, selection) and works with no
// native widget; the widget behind the .cpp only shows that state and reports what the user
// does through the same operations a program calls.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.hpp"
#include "Controls.hpp"
#include "Graphics.hpp"
#include "ImgList.hpp"
#include "PackedTexts.h"


// A pointer-valued property: read like the pointer (Selected->Text), written by assignment
// through the owner's setter.
template <class O, class T, T* (O::*Get)() const, void (O::*Set)(T*)>
class TPointerProp {
 public:
  explicit TPointerProp(O* Owner) : owner_(Owner) {}
  TPointerProp(const TPointerProp&) = delete;
  operator T*() const { return (owner_->*Get)(); }
  T* operator()() const { return (owner_->*Get)(); }
  T* operator->() const { return (owner_->*Get)(); }
  TPointerProp& operator=(T* Value) {
    (owner_->*Set)(Value);
    return *this;
  }
  TPointerProp& operator=(const TPointerProp& Other) { return *this = Other(); }

 private:
  O* owner_;
};

// What a custom-draw handler is told about the item being drawn.
enum TCustomDrawStateItem { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
typedef Set<TCustomDrawStateItem, cdsSelected, cdsHot> TCustomDrawState;

// ---- TPageControl / TTabSheet ----------------------------------------------------------------
class TPageControl;

class TTabSheet : public TWinControl {
  CLASS_INFO(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  // The page control the sheet belongs to (its parent); setting it moves the sheet there.
  TPageControl* GetPageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* Value);
  // The sheet's place among its page control's sheets (-1 without a page control).
  int GetPageIndex() const;
  void SetPageIndex(int Value);
  // A sheet whose tab is hidden can't be shown.
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The position of its tab among the shown tabs, -1 when its tab is hidden.
  int TabIndex() const;

  void SetParent(TWinControl* AParent) override;
  // A sheet always fills its page control's display area.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void TextChanged() override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

typedef std::function<void(TObject* Sender, bool& AllowChange)> TTabChangingEvent;

class TPageControl : public TCustomControl {
  CLASS_INFO(TPageControl, TCustomControl)

 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int Index) const;  // EListError when out of range
  // The sheet shown (null: none). Setting it shows that sheet and hides the others; it
  // fires no OnChanging / OnChange (those come from the user's clicks on the tabs). A focus
  // on the sheet that goes away moves to the first tab stop of the new one, or else to the
  // page control.
  TTabSheet* GetActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Value);
  int GetActivePageIndex() const;
  void SetActivePageIndex(int Value);
  TPointerProp<TPageControl, TTabSheet, &TPageControl::GetActivePage, &TPageControl::SetActivePage> ActivePage{this};
  TProp<TPageControl, int, &TPageControl::GetActivePageIndex, &TPageControl::SetActivePageIndex> ActivePageIndex{this};

  // Selects the sheet of a tab as a click on it does: asks OnChanging, shows the sheet,
  // fires OnChange. False when the change was refused or the tab is already shown.
  bool SelectTab(int TabIndex);
  // Selects the next (or previous) shown tab after the active one, wrapping round at the
  // ends, as SelectTab does: what Ctrl+Tab (Ctrl+Shift+Tab) does while the focus is inside.
  bool SelectNextPage(bool GoForward);
  // The tab under a client point (-1: none) and the rectangle of a shown tab.
  int TabAt(int X, int Y) const;
  TRect TabRect(int TabIndex) const;
  // Where the sheets go: the client area below the tabs, inside the frame.
  TRect DisplayRect() const;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  // Ctrl+Tab and Ctrl+Shift+Tab while the focus is on the page control or inside it, unless a
  // page control inside the shown sheet holds the focus and takes the key first.
  bool DialogKey(WORD Key, TShiftState Shift) override;
  // The painted surface, shown to assistive technology as a list of page tabs.
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void PagesChanged();
  std::vector<TTabSheet*> VisibleTabs() const;
  int TabHeight() const;
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  TTabSheet* FPendingActive = nullptr;  // ActivePage named while loading
};

// ---- TProgressBar -----------------------------------------------------------------------------
enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
  CLASS_INFO(TProgressBar, TWinControl)

 public:
  explicit TProgressBar(TComponent* AOwner);

  // Position always lies within Min..Max; setting Min above Max (or Max below Min) moves
  // the other bound along.
  int GetMin() const { return FMin; }
  void SetMin(int Value);
  int GetMax() const { return FMax; }
  void SetMax(int Value);
  int GetPosition() const { return FPosition; }
  void SetPosition(int Value);
  int GetStep() const { return FStep; }
  void SetStep(int Value) { FStep = Value; }
  bool GetSmooth() const { return FSmooth; }
  void SetSmooth(bool Value);
  TProgressBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);
  TProp<TProgressBar, int, &TProgressBar::GetMin, &TProgressBar::SetMin> Min{this};
  TProp<TProgressBar, int, &TProgressBar::GetMax, &TProgressBar::SetMax> Max{this};
  TProp<TProgressBar, int, &TProgressBar::GetPosition, &TProgressBar::SetPosition> Position{this};
  TProp<TProgressBar, int, &TProgressBar::GetStep, &TProgressBar::SetStep> Step{this};

  // Advances Position by Step; passing Max starts again from Min, as the bar does.
  void StepIt();
  // Advances Position by Delta, stopping at Max (or Min for a negative Delta).
  void StepBy(int Delta);

 protected:
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;

 private:
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
};

// ---- TStatusBar -------------------------------------------------------------------------------
class TStatusBar : public TCustomControl {
  CLASS_INFO(TStatusBar, TCustomControl)

 public:
  explicit TStatusBar(TComponent* AOwner);

  // With SimplePanel the whole bar is one sunken panel showing SimpleText.
  bool GetSimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  AnsiString GetSimpleText() const { return FSimpleText; }
  void SetSimpleText(AnsiString Value);
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  TProp<TStatusBar, bool, &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel> SimplePanel{this};
  TProp<TStatusBar, AnsiString, &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText> SimpleText{this};

 protected:
  void Paint() override;

 private:
  bool FSimplePanel = false;
  AnsiString FSimpleText;
  bool FSizeGrip = true;
};

// ---- TTreeView --------------------------------------------------------------------------------
class TTreeNodes;
class TCustomTreeView;

class TTreeNode : public TPersistent {
 public:
  explicit TTreeNode(TTreeNodes* AOwner);
  ~TTreeNode() override;
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeNodes* Owner() const { return FOwner; }
  TCustomTreeView* TreeView() const;
  TTreeNode* const& Parent = FParent;
  // The program's own value for the node; the tree never looks at it.
  void* Data = nullptr;

  AnsiString GetText() const { return FText; }
  void SetText(AnsiString Value);
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int Value);
  bool GetSelected() const;
  void SetSelected(bool Value);
  bool GetFocused() const;
  void SetFocused(bool Value);
  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  TProp<TTreeNode, AnsiString, &TTreeNode::GetText, &TTreeNode::SetText> Text{this};
  TProp<TTreeNode, int, &TTreeNode::GetImageIndex, &TTreeNode::SetImageIndex> ImageIndex{this};
  TProp<TTreeNode, int, &TTreeNode::GetSelectedIndex, &TTreeNode::SetSelectedIndex> SelectedIndex{this};
  TProp<TTreeNode, bool, &TTreeNode::GetSelected, &TTreeNode::SetSelected> Selected{this};
  TProp<TTreeNode, bool, &TTreeNode::GetFocused, &TTreeNode::SetFocused> Focused{this};
  TProp<TTreeNode, bool, &TTreeNode::GetExpanded, &TTreeNode::SetExpanded> Expanded{this};

  // Place among its siblings, depth (0 for a root node), children.
  int Index() const;
  int Level() const;
  int Count() const { return static_cast<int>(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  TTreeNode* Item(int Index) const;  // child Index; EListError when out of range
  TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
  TTreeNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node in depth-first order (null after the last).
  TTreeNode* GetNext() const;
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  // Deletes the node and its children from the tree.
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend struct TTreeViewBackend;
  TTreeNodes* FOwner;
  TTreeNode* FParent = nullptr;
  std::vector<TTreeNode*> FChildren;
  AnsiString FText;
  int FImageIndex = -1;
  int FSelectedIndex = -1;
  bool FExpanded = false;
};

// All nodes of a tree view. Item[i] and Count run over every node in depth-first order.
class TTreeNodes : public TPersistent {
 public:
  struct ItemIndexer {
    const TTreeNodes* Owner;
    TTreeNode* operator[](int Index) const { return Owner->GetNode(Index); }
  };
  explicit TTreeNodes(TCustomTreeView* AOwner);
  ~TTreeNodes() override;
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  TCustomTreeView* Owner() const { return FOwner; }
  // A new last sibling of Sibling (null: a new last root node).
  TTreeNode* Add(TTreeNode* Sibling, const AnsiString& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  // A new first sibling of Sibling (null: a new first root node).
  TTreeNode* AddFirst(TTreeNode* Sibling, const AnsiString& S);
  TTreeNode* AddObjectFirst(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  // A new last (first) child of Parent (null: a root node).
  TTreeNode* AddChild(TTreeNode* Parent, const AnsiString& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const AnsiString& S);
  TTreeNode* AddChildObjectFirst(TTreeNode* Parent, const AnsiString& S, void* Ptr);
  // A new node just before Sibling, on its level (null Sibling: a new last root node).
  TTreeNode* Insert(TTreeNode* Sibling, const AnsiString& S);
  TTreeNode* InsertObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr);
  // Deletes a node with its children; the view fires OnDeletion for each, children first.
  void Delete(TTreeNode* Node);
  void Clear();
  int Count() const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
  TTreeNode* GetNode(int Index) const;  // EListError when out of range
  ItemIndexer Item{this};
  // Between BeginUpdate and the matching EndUpdate the view is not redrawn.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  // The root nodes in order.
  const std::vector<TTreeNode*>& Roots() const { return FRoots; }

 private:
  friend class TTreeNode;
  TTreeNode* InsertAt(TTreeNode* Parent, int Index, const AnsiString& S, void* Ptr);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Parent) { return Parent ? Parent->FChildren : FRoots; }
  TCustomTreeView* FOwner;
  std::vector<TTreeNode*> FRoots;
  int FUpdateCount = 0;
};

typedef std::function<void(TObject* Sender, TTreeNode* Node)> TTVChangedEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)> TTVChangingEvent;
typedef std::function<void(TObject* Sender, TTreeNode* Node)> TTVExpandedEvent;

class TCustomTreeView : public TWinControl {
  CLASS_INFO(TCustomTreeView, TWinControl)

 public:
  explicit TCustomTreeView(TComponent* AOwner);
  // Deletes every node, firing OnDeletion for each (never OnChange).
  ~TCustomTreeView() override;

  TTreeNodes* const Items;
  // The selected node (null: none). Setting it asks OnChanging (a refusal keeps the
  // selection) and fires OnChange, also when the selection becomes none.
  TTreeNode* GetSelected() const { return FSelected; }
  void SetSelected(TTreeNode* Value);
  TPointerProp<TCustomTreeView, TTreeNode, &TCustomTreeView::GetSelected, &TCustomTreeView::SetSelected> Selected{this};
  TTreeNode* GetTopItem() const { return Items->GetFirstNode(); }

  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetShowLines() const { return FShowLines; }
  void SetShowLines(bool Value);
  bool GetShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool Value);
  bool GetShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);

  void FullExpand();
  void FullCollapse();
  // The node at a client point, or null.
  TTreeNode* GetNodeAt(int X, int Y);
  // The arrow and paging keys move the selection: they are the tree's, not the form's.
  bool WantsKey(WORD Key, TShiftState Shift) const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnDeletion;

 protected:
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;
  // Whether the selection may move to Node (OnChanging).
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  // A node is being deleted (OnDeletion).
  virtual void Delete(TTreeNode* Node);

 private:
  friend class TTreeNodes;
  friend class TTreeNode;
  friend struct TTreeViewBackend;
  struct Backend;
  // Hooks the nodes call around structural changes (the native side follows).
  void NodeInserting(TTreeNode* Parent, int Row);
  void NodeInserted();
  void NodeRemoving(TTreeNode* Node);
  void NodeRemoved();
  void NodeChanged(TTreeNode* Node);
  void NodeDying(TTreeNode* Node);
  void UpdatingChanged();
  void PushSelection();
  std::unique_ptr<Backend> FBackend;
  TTreeNode* FSelected = nullptr;
  bool FReadOnly = false;
  bool FShowLines = true;
  bool FShowRoot = true;
  bool FShowButtons = true;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = bsSingle;
  TCustomImageList* FImages = nullptr;
  bool FDestroying = false;
};

class TTreeView : public TCustomTreeView {
  CLASS_INFO(TTreeView, TCustomTreeView)

 public:
  explicit TTreeView(TComponent* AOwner);
};

// ---- TListView --------------------------------------------------------------------------------
class TListItems;
class TCustomListView;
class TListColumns;

class TListColumn : public TCollectionItem {
  CLASS_INFO(TListColumn, TCollectionItem)

 public:
  explicit TListColumn(TCollection* Collection);

  AnsiString GetCaption() const { return FCaption; }
  void SetCaption(AnsiString Value);
  int GetWidth() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TProp<TListColumn, AnsiString, &TListColumn::GetCaption, &TListColumn::SetCaption> Caption{this};
  TProp<TListColumn, int, &TListColumn::GetWidth, &TListColumn::SetWidth> Width{this};
  TProp<TListColumn, TAlignment, &TListColumn::GetAlignment, &TListColumn::SetAlignment> Alignment{this};
  void Assign(TPersistent* Source) override;

 private:
  friend struct TListViewBackend;
  AnsiString FCaption;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TCollection {
  CLASS_INFO(TListColumns, TCollection)

 public:
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* GetItem(int Index) const { return static_cast<TListColumn*>(TCollection::GetItem(Index)); }
  TCustomListView* Owner() const { return FOwner; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FOwner;
};

// The sub-item texts of a list item: what its SubItems points at. A log fills a list with
// tens of thousands of items, so an item is kept small: its caption lies here too, as the
// first of the packed texts, and so do the item's list and its place in it, by which a change
// reaches the view without a pointer back to the item. Outside its own update bracket each
// change reaches the view, and so does the end of the bracket.
class TListSubItems : public TStrings {
 public:
  AnsiString Get(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  int Count() const override;
  void Insert(int Index, const AnsiString& S) override;
  void Delete(int Index) override;
  void Clear() override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TCustomListView;
  explicit TListSubItems(TListItems* AOwner) : FOwner(AOwner) {}
  AnsiString Caption() const;
  void SetCaption(const AnsiString& Value);
  // The item's place in its list (renumbered first when the cached places are stale).
  int ItemIndex() const;
  void CheckIndex(int Index) const;
  void Changed();
  // Tells the view the item changed.
  void ItemChanged() const;
  mutable int FIndex = -1;  // lies in the base's tail padding
  TListItems* FOwner;
  TPackedTexts FTexts;  // the caption, then the sub-items
};

class TListItem : public TPersistent {
 public:
  explicit TListItem(TListItems* AOwner);
  TListItem(const TListItem&) = delete;
  TListItem& operator=(const TListItem&) = delete;

  TListItems* Owner() const { return FSubItems.FOwner; }
  TCustomListView* ListView() const;
  // The texts of columns 1, 2, ...; changes inside SubItems->BeginUpdate / EndUpdate reach
  // the view once, at the end.
  TStrings* const SubItems;
  // The program's own value for the item; the list never looks at it.
  void* Data = nullptr;

  AnsiString GetCaption() const { return FSubItems.Caption(); }
  void SetCaption(AnsiString Value);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool Value);
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool GetSelected() const;
  void SetSelected(bool Value);
  bool GetFocused() const;
  void SetFocused(bool Value);
  TProp<TListItem, AnsiString, &TListItem::GetCaption, &TListItem::SetCaption> Caption{this};
  TProp<TListItem, bool, &TListItem::GetChecked, &TListItem::SetChecked> Checked{this};
  TProp<TListItem, int, &TListItem::GetImageIndex, &TListItem::SetImageIndex> ImageIndex{this};
  TProp<TListItem, bool, &TListItem::GetSelected, &TListItem::SetSelected> Selected{this};
  TProp<TListItem, bool, &TListItem::GetFocused, &TListItem::SetFocused> Focused{this};

  int Index() const;
  // Deletes the item from its list (OnDeletion fires first).
  void Delete();
  // Scrolls the list so the item shows; true when it does.
  bool MakeVisible(bool PartialOK);
  // Redraws the item.
  void Update();

 private:
  friend class TListItems;
  void Changed();
  TListSubItems FSubItems;
  int FImageIndex = -1;
  bool FChecked = false;
};

class TListItems : public TPersistent {
 public:
  struct ItemIndexer {
    const TListItems* Owner;
    TListItem* operator[](int Index) const { return Owner->GetItem(Index); }
  };
  explicit TListItems(TCustomListView* AOwner);
  ~TListItems() override;
  TListItems(const TListItems&) = delete;
  TListItems& operator=(const TListItems&) = delete;

  TCustomListView* Owner() const { return FOwner; }
  TListItem* Add();
  // A new item at Index (0: the top; Count: the end).
  TListItem* Insert(int Index);
  // Deletes the item at Index, firing OnDeletion for it first.
  void Delete(int Index);
  // Deletes every item, firing OnDeletion for each, first to last.
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TListItem* GetItem(int Index) const;  // EListError when out of range
  ItemIndexer Item{this};
  TListItem* operator[](int Index) const { return GetItem(Index); }
  int IndexOf(const TListItem* Item) const;
  // Between BeginUpdate and the matching EndUpdate the view is not redrawn and learns of
  // the changes once, at the end (adding many items stays linear).
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

 private:
  friend class TListItem;
  friend class TListSubItems;
  friend class TCustomListView;
  void Renumber() const;
  void Remove(int Index);
  TCustomListView* FOwner;
  std::deque<TListItem*> FItems;
  mutable bool FIndexValid = true;
  int FUpdateCount = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

typedef std::function<void(TObject* Sender, TListItem* Item, bool Selected)> TLVSelectItemEvent;
typedef std::function<void(TObject* Sender, TListItem* Item)> TLVDeletedEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)> TLVEditingEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, AnsiString& S)> TLVEditedEvent;
typedef std::function<void(TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState State, bool& DefaultDraw)>
    TLVCustomDrawSubItemEvent;

class TCustomListView : public TWinControl {
  CLASS_INFO(TCustomListView, TWinControl)

 public:
  explicit TCustomListView(TComponent* AOwner);
  // Deletes every item, firing OnDeletion for each.
  ~TCustomListView() override;

  TListColumns* const Columns;
  TListItems* const Items;
  // The canvas whose Font (and Brush colour) a custom-draw handler sets for the cell about
  // to be drawn; the cell is then drawn with them. It has no surface of its own.
  TCanvas* const Canvas;

  // The selected item (null: none). Changing the selection fires OnSelectItem for the item
  // that loses it, then for the one that gains it. Deleting items fires no OnSelectItem.
  TListItem* GetSelected() const { return FSelected; }
  void SetSelected(TListItem* Value);
  TPointerProp<TCustomListView, TListItem, &TCustomListView::GetSelected, &TCustomListView::SetSelected> Selected{this};
  int GetItemIndex() const;
  void SetItemIndex(int Value);  // -1: no selection
  TProp<TCustomListView, int, &TCustomListView::GetItemIndex, &TCustomListView::SetItemIndex> ItemIndex{this};
  TListItem* GetItemFocused() const { return FFocused; }
  void SetItemFocused(TListItem* Value);
  TPointerProp<TCustomListView, TListItem, &TCustomListView::GetItemFocused, &TCustomListView::SetItemFocused> ItemFocused{this};
  // The first item shown at the top.
  TListItem* GetTopItem() const;
  // The number of whole rows the list shows at its size.
  int VisibleRowCount() const;
  // Scrolls by DX pixels across and DY pixels down.
  void Scroll(int DX, int DY);
  // The item at a client point, or null.
  TListItem* GetItemAt(int X, int Y);
  // The arrow and paging keys move the selection: they are the list's, not the form's.
  bool WantsKey(WORD Key, TShiftState Shift) const override;

  TViewStyle GetViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle Value);
  bool GetCheckboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool Value);
  bool GetGridLines() const { return FGridLines; }
  void SetGridLines(bool Value);
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  // When false the selection stays drawn in its colours while the list has no focus.
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  // When true captions can't be edited in place.
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool Value);
  bool GetShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TCustomImageList* GetSmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* Value);

  // Starts editing an item's caption in place (when ReadOnly is off and OnEditing allows
  // it). True when editing started.
  bool EditCaption(TListItem* Item);
  // The state a cell is drawn in and, when a custom-draw handler is set, the font it asks
  // for: fires OnCustomDrawSubItem for column SubItem of Item with Canvas->Font reset to the
  // list's font, and returns DefaultDraw.
  bool CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TLVSelectItemEvent OnSelectItem;
  TLVDeletedEvent OnDeletion;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;

 protected:
  TNativeWidget* CreateNativeWidget(TNativeWidget* ParentWidget) override;
  void SyncNative(uint32_t What) override;
  void FontChanged() override;
  virtual bool CanEdit(TListItem* Item);
  virtual void Delete(TListItem* Item);

 private:
  friend class TListItems;
  friend class TListItem;
  friend class TListSubItems;
  friend class TListColumns;
  friend struct TListViewBackend;
  struct Backend;
  void ItemsInserting(int Row);
  void ItemsInserted();
  void ItemsRemoving(int Row);
  void ItemsRemoved();
  void ItemsResetting();
  void ItemsReset();
  void ItemChanged(const TListSubItems& Item);
  void ItemDying(TListItem* Item);
  void UpdatingChanged(bool Updating);
  void ColumnsChanged();
  void PushSelection();
  std::unique_ptr<Backend> FBackend;
  TListItem* FSelected = nullptr;
  TListItem* FFocused = nullptr;
  TViewStyle FViewStyle = vsIcon;
  bool FCheckboxes = false;
  bool FGridLines = false;
  bool FRowSelect = false;
  bool FHideSelection = true;
  bool FReadOnly = false;
  bool FColumnClick = true;
  bool FShowColumnHeaders = true;
  TBorderStyle FBorderStyle = bsSingle;
  TCustomImageList* FSmallImages = nullptr;
  bool FDestroying = false;
};

class TListView : public TCustomListView {
  CLASS_INFO(TListView, TCustomListView)

 public:
  explicit TListView(TComponent* AOwner);
};

// Registers the unit's classes (idempotent).
void RegisterComCtrlsClasses();
