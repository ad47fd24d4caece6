// TTreeView: nodes, selection and deletion events, and the Qt back end.
//
// The nodes live in TTreeNodes; the view is a QTreeView on a model that reads them
// directly (a node is its index's internal pointer), told of each insertion and removal as
// it happens. The selection is the component's: the user's clicks come back through
// SetSelected, and the program's changes are pushed to the widget with its signals ignored.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeView>
#include <algorithm>

#include "ComCtrls.hpp"
#include "ControlsQt.h"
#include "ImgListQt.h"
#include "TypInfo.hpp"
#include "gdi_qt.h"

namespace {
// Qt works with UTF-8, so the Windows-1252 text is converted at this boundary.
QString ToQ(const AnsiString& s) { return QString::fromStdString(s.ToUtf8()); }

class TreeModel : public QAbstractItemModel {
 public:
  explicit TreeModel(TCustomTreeView* tv) : tv_(tv) {}

  // Each model index carries its TTreeNode as the internal pointer, so no separate item store
  // exists; an invalid index stands for the invisible root.
  static TTreeNode* NodeOf(const QModelIndex& i) {
    return i.isValid() ? static_cast<TTreeNode*>(i.internalPointer()) : nullptr;
  }
  // Index() searches the node's sibling list, so this works only while the node is still in that
  // list.
  QModelIndex IndexOf(TTreeNode* n) const { return n ? createIndex(n->Index(), 0, n) : QModelIndex(); }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (column != 0 || row < 0) return QModelIndex();
    TTreeNode* p = NodeOf(parent);
    // Top-level rows come from Items->Roots(); deeper rows come from the parent node's children.
    int count = p ? p->Count() : static_cast<int>(tv_->Items->Roots().size());
    if (row >= count) return QModelIndex();
    return createIndex(row, 0, p ? p->Item(row) : tv_->Items->Roots()[static_cast<size_t>(row)]);
  }
  QModelIndex parent(const QModelIndex& child) const override {
    TTreeNode* n = NodeOf(child);
    // Root nodes have no parent, so they get the invalid index, which is Qt's top level.
    return n && n->Parent ? IndexOf(n->Parent) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    TTreeNode* p = NodeOf(parent);
    return p ? p->Count() : static_cast<int>(tv_->Items->Roots().size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    TTreeNode* n = NodeOf(index);
    if (!n) return QVariant();
    if (role == Qt::DisplayRole) return ToQ(n->GetText());
    if (role == Qt::DecorationRole && tv_->GetImages()) {
      // The selected node shows its SelectedIndex picture, which is why SetSelected sends
      // dataChanged for both the old and the new selection.
      int image = n == tv_->GetSelected() ? n->GetSelectedIndex() : n->GetImageIndex();
      QImage pic = vclqt::ImageListPicture(tv_->GetImages(), image);
      if (!pic.isNull()) return QPixmap::fromImage(pic);
      // A node without a picture keeps the picture's place, so texts line up.
      QPixmap blank(std::max(1, tv_->GetImages()->GetWidth()), std::max(1, tv_->GetImages()->GetHeight()));
      blank.fill(Qt::transparent);
      return blank;
    }
    return QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void BeginInsert(TTreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
  void EndInsert() { endInsertRows(); }
  // Must run before the node leaves its sibling list, since both the row and the parent index are
  // taken from that list.
  void BeginRemove(TTreeNode* n) {
    int row = n->Index();
    beginRemoveRows(IndexOf(n->Parent), row, row);
  }
  void EndRemove() { endRemoveRows(); }
  void NodeChanged(TTreeNode* n) {
    QModelIndex i = IndexOf(n);
    emit dataChanged(i, i);
  }
  // A reset drops Qt's expansion and current index; SyncNative re-expands nodes and pushes the
  // selection after calling this.
  void Refresh() {
    beginResetModel();
    endResetModel();
  }

 private:
  TCustomTreeView* tv_;
};

// The platform's tree keeps its selection on a right click (only the class library's
// RightClickSelect, off by default, would move it), where Qt's would select the node under
// the pointer: opening a tree's menu must not change what is selected. So the right button
// is not Qt's to act on; the control still gets the press and the release from the
// viewport, and with them its menu.
class TreeWidget : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Accepting the event without passing it on keeps Qt from moving the current index.
    if (e->button() == Qt::RightButton) return e->accept();
    QTreeView::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) return e->accept();
    QTreeView::mouseReleaseEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) return e->accept();
    QTreeView::mouseDoubleClickEvent(e);
  }
};
}  // namespace

// view and model are null until CreateNativeWidget runs and again once the widget is destroyed.
// syncing is true while the component itself is changing Qt's current index, so currentChanged is
// not taken for a user click.
struct TCustomTreeView::Backend {
  QTreeView* view = nullptr;
  TreeModel* model = nullptr;
  bool syncing = false;
};

struct TTreeViewBackend {
  // Called from currentChanged. It is ignored while syncing, and when the widget only repeats the
  // component's own selection.
  static void UserSelected(TCustomTreeView* tv, TTreeNode* node) {
    if (!tv->FBackend || tv->FBackend->syncing) return;
    if (node == tv->FSelected) return;
    tv->SetSelected(node);
    // A refused change puts the widget back on the component's selection.
    if (tv->FSelected != node) tv->PushSelection();
  }
  static void UserExpanded(TTreeNode* node, bool expanded) {
    // Writes the flag directly rather than through SetExpanded, which would call setExpanded on
    // the widget that just reported the change.
    if (node) node->FExpanded = expanded;
  }
};

// ---- TTreeNode ------------------------------------------------------------------------------
TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

// Children go first, and each child's destructor erases it from FChildren, so this loop ends.
// Deletion events then fire bottom-up, and Qt removes child rows before their parent's row.
TTreeNode::~TTreeNode() {
  while (!FChildren.empty()) delete FChildren.front();
  TCustomTreeView* tv = TreeView();
  // Clears the selection and fires OnDeletion while the node is still linked into the tree.
  if (tv) tv->NodeDying(this);
  std::vector<TTreeNode*>& sibs = FOwner->SiblingsOf(FParent);
  auto it = std::find(sibs.begin(), sibs.end(), this);
  if (it != sibs.end()) {
    // The erase sits between beginRemoveRows and endRemoveRows, as Qt's model contract needs; the
    // begin call reads the node's row from the list it is about to leave.
    if (tv) tv->NodeRemoving(this);
    sibs.erase(it);
    if (tv) tv->NodeRemoved();
  }
}

// Null when the node has no owning collection or the collection has no view.
TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

void TTreeNode::SetText(AnsiString Value) {
  // Equal values return early, so no redundant repaint is sent to the model.
  if (FText == Value) return;
  FText = Value;
  if (TreeView()) TreeView()->NodeChanged(this);
}

void TTreeNode::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  if (TreeView()) TreeView()->NodeChanged(this);
}

void TTreeNode::SetSelectedIndex(int Value) {
  if (FSelectedIndex == Value) return;
  FSelectedIndex = Value;
  if (TreeView()) TreeView()->NodeChanged(this);
}

bool TTreeNode::GetSelected() const { return TreeView() && TreeView()->GetSelected() == this; }

void TTreeNode::SetSelected(bool Value) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  if (Value) tv->SetSelected(this);
  else if (tv->GetSelected() == this) tv->SetSelected(nullptr);
}

// One node has the keyboard focus: the selected one.
bool TTreeNode::GetFocused() const { return GetSelected(); }
void TTreeNode::SetFocused(bool Value) {
  if (Value) SetSelected(true);
}

void TTreeNode::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  TCustomTreeView* tv = TreeView();
  // With no widget, only FExpanded is kept; SyncNative applies it once the widget exists.
  if (tv && tv->FBackend && tv->FBackend->view) tv->FBackend->view->setExpanded(tv->FBackend->model->IndexOf(this), Value);
}

int TTreeNode::Index() const {
  const std::vector<TTreeNode*>& sibs = FParent ? FParent->FChildren : FOwner->FRoots;
  // A linear search: a node not in its sibling list gets the list's size.
  return static_cast<int>(std::find(sibs.begin(), sibs.end(), this) - sibs.begin());
}

int TTreeNode::Level() const {
  int l = 0;
  // Counts ancestors, so roots are level 0.
  for (TTreeNode* p = FParent; p; p = p->FParent) ++l;
  return l;
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FChildren[static_cast<size_t>(Index)];
}

TTreeNode* TTreeNode::getNextSibling() const {
  const std::vector<TTreeNode*>& sibs = FParent ? FParent->FChildren : FOwner->FRoots;
  size_t i = static_cast<size_t>(Index()) + 1;
  return i < sibs.size() ? sibs[i] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  const std::vector<TTreeNode*>& sibs = FParent ? FParent->FChildren : FOwner->FRoots;
  int i = Index();
  return i > 0 ? sibs[static_cast<size_t>(i - 1)] : nullptr;
}

// Pre-order walk. In a tree A(B, C), D, the order is A, B, C, D: C has no child and no next
// sibling, so the loop climbs to A and returns A's next sibling, D.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

void TTreeNode::Expand(bool Recurse) {
  SetExpanded(true);
  if (Recurse)
    for (TTreeNode* c : FChildren) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  SetExpanded(false);
  if (Recurse)
    for (TTreeNode* c : FChildren) c->Collapse(true);
}

void TTreeNode::Delete() { delete this; }

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) delete FChildren.front();
}

// ---- TTreeNodes -----------------------------------------------------------------------------
TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() { Clear(); }

TTreeNode* TTreeNodes::InsertAt(TTreeNode* Parent, int Index, const AnsiString& S, void* Ptr) {
  auto* n = new TTreeNode(this);
  n->FParent = Parent;
  n->FText = S;
  n->Data = Ptr;
  std::vector<TTreeNode*>& sibs = SiblingsOf(Parent);
  // Out-of-range positions are clamped: Index 10 among 3 siblings becomes 3, an append.
  Index = std::clamp(Index, 0, static_cast<int>(sibs.size()));
  // The model is told before the vector changes, so beginInsertRows sees the old row count; the
  // node's fields are already set so data() can read it once it is inserted.
  if (FOwner) FOwner->NodeInserting(Parent, Index);
  sibs.insert(sibs.begin() + Index, n);
  if (FOwner) FOwner->NodeInserted();
  return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const AnsiString& S) { return AddObject(Sibling, S, nullptr); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  // Adds as the last sibling of Sibling; a null Sibling makes a new root.
  TTreeNode* parent = Sibling ? Sibling->FParent : nullptr;
  return InsertAt(parent, static_cast<int>(SiblingsOf(parent).size()), S, Ptr);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const AnsiString& S) { return AddObjectFirst(Sibling, S, nullptr); }
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  return InsertAt(Sibling ? Sibling->FParent : nullptr, 0, S, Ptr);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const AnsiString& S) { return AddChildObject(Parent, S, nullptr); }
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const AnsiString& S, void* Ptr) {
  return InsertAt(Parent, static_cast<int>(SiblingsOf(Parent).size()), S, Ptr);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const AnsiString& S) {
  return AddChildObjectFirst(Parent, S, nullptr);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const AnsiString& S, void* Ptr) {
  return InsertAt(Parent, 0, S, Ptr);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const AnsiString& S) { return InsertObject(Sibling, S, nullptr); }
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const AnsiString& S, void* Ptr) {
  if (!Sibling) return InsertAt(nullptr, static_cast<int>(FRoots.size()), S, Ptr);
  // Takes Sibling's position, so the new node goes just before Sibling.
  return InsertAt(Sibling->FParent, Sibling->Index(), S, Ptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  // Nodes owned by another collection are ignored.
  if (Node && Node->FOwner == this) delete Node;
}

void TTreeNodes::Clear() {
  // The update bracket turns off widget painting while the whole tree is deleted.
  BeginUpdate();
  while (!FRoots.empty()) delete FRoots.front();
  EndUpdate();
}

int TTreeNodes::Count() const {
  int n = 0;
  // Walks every node with GetNext, so the cost grows with the tree size; GetNode is the same.
  for (TTreeNode* r = GetFirstNode(); r; r = r->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::GetNode(int Index) const {
  int i = 0;
  if (Index >= 0)
    for (TTreeNode* r = GetFirstNode(); r; r = r->GetNext(), ++i)
      if (i == Index) return r;
  throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void TTreeNodes::BeginUpdate() {
  // Only the change from 0 to 1 notifies the view; nested calls just count.
  if (FUpdateCount++ == 0 && FOwner) FOwner->UpdatingChanged();
}

void TTreeNodes::EndUpdate() {
  // An unbalanced EndUpdate at 0 is ignored instead of letting the count go negative.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner) FOwner->UpdatingChanged();
}

// ---- TCustomTreeView ------------------------------------------------------------------------
namespace {
}

PUBLISHED(TCustomTreeView) {
  // Registers the streamed properties with their defaults (bsSingle, TabStop true, HideSelection
  // true and so on); the Publish entries make properties declared by ancestors visible.
  published.Enum("BorderStyle", &TCustomTreeView::GetBorderStyle, &TCustomTreeView::SetBorderStyle, bsSingle, BorderStyleNames())
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Enabled")
      .Publish("Visible")
      .Publish("Color")
      .Publish("Font")
      .Publish("ParentColor")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Publish("TabOrder")
      .Bool("TabStop", &TCustomTreeView::FTabStop, &TCustomTreeView::SetTabStop, true)
      .Bool("HideSelection", &TCustomTreeView::GetHideSelection, &TCustomTreeView::SetHideSelection, true)
      .Component("Images", &TCustomTreeView::GetImages, &TCustomTreeView::SetImages)
      .Bool("ReadOnly", &TCustomTreeView::GetReadOnly, &TCustomTreeView::SetReadOnly, false)
      .Bool("ShowButtons", &TCustomTreeView::GetShowButtons, &TCustomTreeView::SetShowButtons, true)
      .Bool("ShowLines", &TCustomTreeView::GetShowLines, &TCustomTreeView::SetShowLines, true)
      .Bool("ShowRoot", &TCustomTreeView::GetShowRoot, &TCustomTreeView::SetShowRoot, true)
      .Event("OnChange", &TCustomTreeView::OnChange)
      .Event("OnChanging", &TCustomTreeView::OnChanging)
      .Event("OnDeletion", &TCustomTreeView::OnDeletion)
      .Publish("OnClick")
      .Publish("OnDblClick")
      .Publish("OnEnter")
      .Publish("OnExit")
      .Publish("OnKeyDown")
      .Publish("OnKeyPress")
      .Publish("OnMouseDown")
      .Publish("OnMouseUp");
}

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner), Items(new TTreeNodes(this)), FBackend(new Backend) {
  FTabStop = true;
  SetBounds(0, 0, 121, 97);
}

TCustomTreeView::~TCustomTreeView() {
  // Set first so the OnChanging and OnChange events are suppressed while nodes are cleared;
  // OnDeletion still fires for each node.
  FDestroying = true;
  // The widget and model go before the nodes, so clearing them sends no row removals to Qt.
  DestroyNative();
  Items->Clear();
  // Drops the change link, whose lambda captures this, so the image list cannot call back into a
  // destroyed view.
  SetImages(nullptr);
  delete Items;
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
  // A node from another tree is ignored, as is reselecting the current node. OnChanging can veto
  // through CanChange.
  if (Value && Value->TreeView() != this) return;
  if (Value == FSelected) return;
  if (!CanChange(Value)) return;
  TTreeNode* old = FSelected;
  FSelected = Value;
  PushSelection();
  if (FBackend->model) {
    // The pictures of the old and new selection may differ (SelectedIndex).
    if (old) FBackend->model->NodeChanged(old);
    if (Value) FBackend->model->NodeChanged(Value);
  }
  Change(Value);
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  bool allow = true;
  // allow starts true, so with no handler, or during destruction, every change is allowed.
  if (OnChanging && !FDestroying) OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
  if (OnChange && !FDestroying) OnChange(this, Node);
}

void TCustomTreeView::Delete(TTreeNode* Node) {
  if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::SetReadOnly(bool Value) { FReadOnly = Value; }

void TCustomTreeView::SetShowLines(bool Value) {
  FShowLines = Value;
  Changed(syncOwn);
}
void TCustomTreeView::SetShowRoot(bool Value) {
  FShowRoot = Value;
  Changed(syncOwn);
}
void TCustomTreeView::SetShowButtons(bool Value) {
  FShowButtons = Value;
  Changed(syncOwn);
}
void TCustomTreeView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  Changed(syncOwn);
}
void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Changed(syncOwn);
}

void TCustomTreeView::SetImages(TCustomImageList* Value) {
  if (FImages == Value) return;
  if (FImages) {
    FImages->RemoveChangeLink(this);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    // Any change in the image list re-syncs the widget, because row pictures come from it.
    FImages->AddChangeLink(this, [this] { Changed(syncOwn); });
    FImages->FreeNotification(this);
  }
  Changed(syncOwn);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  // The image list is going away, so only the pointer is dropped, with no calls back into it.
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    Changed(syncOwn);
  }
}

void TCustomTreeView::FullExpand() {
  for (TTreeNode* n : Items->Roots()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n : Items->Roots()) n->Collapse(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
  // Creates the widget if needed. X and Y are in the view's coordinates, which are mapped to the
  // viewport's because indexAt expects viewport coordinates.
  EnsureNative();
  if (!FBackend->view) return nullptr;
  QPoint p = FBackend->view->viewport()->mapFrom(FBackend->view, QPoint(X, Y));
  return TreeModel::NodeOf(FBackend->view->indexAt(p));
}

void TCustomTreeView::NodeInserting(TTreeNode* Parent, int Row) {
  if (FBackend->model) FBackend->model->BeginInsert(Parent, Row);
}
void TCustomTreeView::NodeInserted() {
  if (FBackend->model) FBackend->model->EndInsert();
}

void TCustomTreeView::NodeRemoving(TTreeNode* Node) {
  if (!FBackend->model) return;
  // While the row goes away, Qt moves its current index to a neighbour and emits currentChanged;
  // syncing makes UserSelected ignore that.
  FBackend->syncing = true;  // Qt moves its current row away from the removed one
  FBackend->model->BeginRemove(Node);
}

void TCustomTreeView::NodeRemoved() {
  if (!FBackend->model) return;
  FBackend->model->EndRemove();
  FBackend->syncing = false;
  // Puts Qt's current index back on the component's selection after the removal moved it.
  PushSelection();
}

void TCustomTreeView::NodeChanged(TTreeNode* Node) {
  if (FBackend->model) FBackend->model->NodeChanged(Node);
}

void TCustomTreeView::NodeDying(TTreeNode* Node) {
  if (Node == FSelected) {
    // The selection goes with the node; the tree tells the program unless it is going too.
    FSelected = nullptr;
    PushSelection();
    Change(nullptr);
  }
  Delete(Node);
}

void TCustomTreeView::UpdatingChanged() {
  if (FBackend->view) {
    // Painting is off while any BeginUpdate is open; when the count returns to 0 the viewport is
    // repainted once.
    bool on = Items->UpdateCount() == 0;
    FBackend->view->setUpdatesEnabled(on);
    if (on) FBackend->view->viewport()->update();
  }
}

void TCustomTreeView::PushSelection() {
  if (!FBackend->view) return;
  // setCurrentIndex emits currentChanged; syncing keeps that signal from coming back as a user
  // selection.
  FBackend->syncing = true;
  QItemSelectionModel* sm = FBackend->view->selectionModel();
  if (FSelected) {
    sm->setCurrentIndex(FBackend->model->IndexOf(FSelected), QItemSelectionModel::ClearAndSelect);
  } else {
    // Clearing takes two calls: one removes the highlight and one unsets the current index,
    // without a selection update.
    sm->clearSelection();
    sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  FBackend->syncing = false;
}

TNativeWidget* TCustomTreeView::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* view = new TreeWidget(vclqt::Widget(ParentWidget));
  auto* model = new TreeModel(this);
  // The model is owned by the view and is destroyed with it.
  model->setParent(view);
  view->setModel(model);
  view->header()->hide();
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setUniformRowHeights(true);
  view->setIconSize(QSize(16, 16));
  FBackend->view = view;
  FBackend->model = model;
  // Captures the Backend rather than this, so destroying the widget anywhere leaves the pointers
  // null and later calls skip Qt.
  QObject::connect(view, &QObject::destroyed, [b = FBackend.get()] {
    b->view = nullptr;
    b->model = nullptr;
  });
  // With view as the context object, these connections end when the widget is destroyed.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [this](const QModelIndex& cur, const QModelIndex&) {
                     TTreeViewBackend::UserSelected(this, TreeModel::NodeOf(cur));
                   });
  QObject::connect(view, &QTreeView::expanded, view,
                   [](const QModelIndex& i) { TTreeViewBackend::UserExpanded(TreeModel::NodeOf(i), true); });
  QObject::connect(view, &QTreeView::collapsed, view,
                   [](const QModelIndex& i) { TTreeViewBackend::UserExpanded(TreeModel::NodeOf(i), false); });
  return vclqt::Native(view);
}

void TCustomTreeView::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  QTreeView* view = FBackend->view;
  // Tree-specific settings are applied only when the syncOwn bit is set; other bits are left to
  // TWinControl.
  if (!view || !(What & syncOwn)) return;
  view->setRootIsDecorated(FShowRoot);
  view->setItemsExpandable(FShowButtons || FShowRoot);
  view->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  QPalette pal = view->palette();
  pal.setColor(QPalette::Base, QColor(win32::ColorrefToRgb(ColorToRGB(FColor))));
  pal.setColor(QPalette::Text, QColor(win32::ColorrefToRgb(ColorToRGB(Font->GetColor()))));
  // With HideSelection off, the inactive highlight colours copy the active ones, so the selection
  // looks the same when the tree loses focus.
  if (!FHideSelection) {
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  }
  view->setPalette(pal);
  // Resetting the model collapses everything in Qt, so the loop below re-expands each node whose
  // FExpanded is set, and the selection and update state are applied again after it.
  FBackend->model->Refresh();
  for (TTreeNode* n = Items->GetFirstNode(); n; n = n->GetNext())
    if (n->GetExpanded()) view->setExpanded(FBackend->model->IndexOf(n), true);
  PushSelection();
  UpdatingChanged();
}

PUBLISHED(TTreeView) {}

TTreeView::TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}

bool TCustomTreeView::WantsKey(WORD Key, TShiftState Shift) const {
  switch (Key) {
    // Arrow and paging keys are kept by the tree for moving between nodes instead of going to the
    // form.
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return TWinControl::WantsKey(Key, Shift);
  }
}
