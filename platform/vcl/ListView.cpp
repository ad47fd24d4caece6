// TListView: columns, items, selection, the deletion and custom-draw events, and the Qt
// back end.
//
// Items are kept in a deque, so adding at either end costs the same however long the list
// is (a log of 65535 samples is built by inserting each at the top). An item's index is
// cached and renumbered only when asked after an insertion or deletion inside the list.
// The widget is a QTableView on a model that reads the items directly. Outside an update
// bracket the model is told of each change as it happens; inside one it is told nothing
// and reset once at the end, so a bracketed fill stays linear.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

#include "ComCtrls.hpp"
#include "ControlsQt.h"
#include "ImgListQt.h"
#include "TypInfo.hpp"
#include "gdi_qt.h"

namespace {
// Both conversions go through UTF-8 in each direction.
QString ToQ(const AnsiString& s) { return QString::fromStdString(s.ToUtf8()); }
AnsiString FromQ(const QString& s) { return AnsiString::FromUtf8(s.toStdString()); }
using vclqt::QColorOf;
// Any alignment other than right or centre maps to left. All three are centred vertically.
Qt::Alignment QAlignOf(TAlignment a) {
  switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}
}  // namespace

// ---- The Qt side ----------------------------------------------------------------------------
namespace {
// A flat table model with one row per item that reads the list view's items on every call. It has
// one column per TListColumn in vsReport and a single column in every other style; a report view
// with no columns therefore has none.
class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(TCustomListView* lv) : lv_(lv) {}

  // Rows outside the items give null, and every caller treats null as "nothing to show".
  TListItem* ItemAt(int row) const {
    return row >= 0 && row < lv_->Items->Count() ? lv_->Items->GetItem(row) : nullptr;
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : lv_->Items->Count(); }
  int columnCount(const QModelIndex& parent) const override {
    if (parent.isValid()) return 0;
    return lv_->GetViewStyle() == vsReport ? lv_->Columns->Count() : 1;
  }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= lv_->Columns->Count()) return QVariant();
    TListColumn* c = lv_->Columns->GetItem(section);
    if (role == Qt::DisplayRole) return ToQ(c->GetCaption());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(QAlignOf(c->GetAlignment()));
    return QVariant();
  }

  void BeginInsert(int row) { beginInsertRows(QModelIndex(), row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  // With no columns, std::max keeps the last column at 0, so the range stays valid.
  void RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount(QModelIndex()) - 1)));
  }

  // Filled by TListViewBackend::MakePixmaps during each SyncNative. An item's ImageIndex selects
  // its entry.
  std::vector<QPixmap> pixmaps;  // the small pictures, made once per image-list change
  QPixmap blank;                 // an empty picture of their size, for items without one

 private:
  TCustomListView* lv_;
};

// Column 0 shows the caption and column c shows sub-item c-1; for example column 2 shows
// SubItems[1]. Columns past the last sub-item stay empty. Alignment comes from the matching
// column, if there is one.
QVariant ListModel::data(const QModelIndex& index, int role) const {
  TListItem* it = ItemAt(index.row());
  if (!it) return QVariant();
  int col = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (col == 0) return ToQ(it->GetCaption());
      if (col - 1 < it->SubItems->Count()) return ToQ(it->SubItems->Get(col - 1));
      return QVariant();
    case Qt::CheckStateRole:
      if (col == 0 && lv_->GetCheckboxes()) return it->GetChecked() ? Qt::Checked : Qt::Unchecked;
      return QVariant();
    case Qt::DecorationRole: {
      // With small images assigned, every caption keeps the picture's place, so captions
      // with and without a picture start at the same x.
      if (col != 0 || !lv_->GetSmallImages()) return QVariant();
      int i = it->GetImageIndex();
      // An ImageIndex that is negative or past the pixmaps gets the blank picture, so the caption
      // keeps its indent.
      if (i >= 0 && i < static_cast<int>(pixmaps.size())) return pixmaps[static_cast<size_t>(i)];
      return blank;
    }
    case Qt::TextAlignmentRole:
      if (col < lv_->Columns->Count()) return QVariant::fromValue(QAlignOf(lv_->Columns->GetItem(col)->GetAlignment()));
      return QVariant();
    default:
      return QVariant();
  }
}

// Only column 0 is editable or checkable. An edit reaches OnEdited before SetCaption stores the
// text, and SetCaption then repaints the row through Changed.
bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TListItem* it = ItemAt(index.row());
  if (!it || index.column() != 0) return false;
  if (role == Qt::CheckStateRole) {
    it->SetChecked(value.toInt() == Qt::Checked);
    return true;
  }
  if (role == Qt::EditRole) {
    AnsiString s = FromQ(value.toString());
    if (lv_->OnEdited) lv_->OnEdited(lv_, it, s);
    it->SetCaption(s);
    return true;
  }
  return false;
}

// Cells outside column 0 become selectable only with RowSelect. Check boxes and editing apply to
// column 0 alone, editing only when the view is not ReadOnly.
Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (index.column() == 0 || lv_->GetRowSelect()) f |= Qt::ItemIsSelectable;
  if (index.column() == 0) {
    if (lv_->GetCheckboxes()) f |= Qt::ItemIsUserCheckable;
    if (!lv_->GetReadOnly()) f |= Qt::ItemIsEditable;
  }
  return f;
}

// Draws each cell in the font (and background) the custom-draw handler chose for it.
class ListDelegate : public QStyledItemDelegate {
 public:
  ListDelegate(TCustomListView* lv, ListModel* model, QObject* parent)
      : QStyledItemDelegate(parent), lv_(lv), model_(model) {}

  // Without an OnCustomDrawSubItem handler, Qt draws the cell itself. Otherwise the Qt state maps
  // to a TCustomDrawState, and a false result from CustomDrawSubItem leaves the cell undrawn. The
  // canvas font and colour then replace the defaults. The background is used only when the brush
  // differs from the view's Color and is not bsClear.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TListItem* it = model_->ItemAt(index.row());
    if (!it || !lv_->OnCustomDrawSubItem) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    TCustomDrawState state;
    if (option.state & QStyle::State_Selected) state << cdsSelected;
    if (option.state & QStyle::State_HasFocus) state << cdsFocused;
    if (it->GetChecked()) state << cdsChecked;
    if (!lv_->CustomDrawSubItem(it, index.column(), state)) return;
    QStyleOptionViewItem opt(option);
    opt.font = win32::QFontOf(lv_->Canvas->Font->Handle());
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.palette.setColor(QPalette::Text, QColorOf(lv_->Canvas->Font->GetColor()));
    if (lv_->Canvas->Brush->GetColor() != lv_->Color && lv_->Canvas->Brush->GetStyle() != bsClear)
      opt.backgroundBrush = QBrush(QColorOf(lv_->Canvas->Brush->GetColor()));
    QStyledItemDelegate::paint(painter, opt, index);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TCustomListView* lv_;
  ListModel* model_;
};

}  // namespace

// The view and model are null until CreateNativeWidget runs and again after the widget is
// destroyed. While syncing is set, the Qt signal handlers ignore selection, focus and resize
// echoes caused by the code itself.
struct TCustomListView::Backend {
  QTableView* view = nullptr;
  ListModel* model = nullptr;
  bool syncing = false;
  bool stale = false;  // the items changed inside an update bracket: reset at its end
};

// Lets the Qt signal lambdas and the delegate reach protected and private members of the list
// view.
struct TListViewBackend {
  static bool CanEdit(TCustomListView* lv, TListItem* it) { return lv->CanEdit(it); }
  // Only user actions get through. Selections pushed by PushSelection or a model reset happen
  // while syncing is set and are dropped here.
  static void UserSelected(TCustomListView* lv, TListItem* it) {
    if (!lv->FBackend->view || lv->FBackend->syncing) return;
    if (it != lv->FSelected) lv->SetSelected(it);
  }
  static void UserFocused(TCustomListView* lv, TListItem* it) {
    if (!lv->FBackend->view || lv->FBackend->syncing) return;
    lv->FFocused = it;
  }
  // Writes FWidth directly rather than calling SetWidth, so no Changed runs and a drag does not
  // trigger a full resync.
  static void ColumnResized(TCustomListView* lv, int col, int size) {
    if (lv->FBackend->syncing || col < 0 || col >= lv->Columns->Count()) return;
    lv->Columns->GetItem(col)->FWidth = size;
  }
  // Makes one pixmap per picture, plus a transparent blank of the list's size, at least 1 x 1.
  // Without SmallImages both stay empty, and data() then returns no decoration.
  static void MakePixmaps(TCustomListView* lv) {
    if (!lv->FBackend->model) return;
    std::vector<QPixmap>& p = lv->FBackend->model->pixmaps;
    p.clear();
    lv->FBackend->model->blank = QPixmap();
    if (TCustomImageList* il = lv->FSmallImages) {
      for (int i = 0; i < il->Count(); ++i) p.push_back(QPixmap::fromImage(vclqt::ImageListPicture(il, i)));
      QPixmap blank(std::max(1, il->GetWidth()), std::max(1, il->GetHeight()));
      blank.fill(Qt::transparent);
      lv->FBackend->model->blank = blank;
    }
  }
};

// No editor opens when CanEdit refuses, that is, with ReadOnly or when OnEditing clears its flag.
QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  TListItem* it = model_->ItemAt(index.row());
  if (!it || !TListViewBackend::CanEdit(lv_, it)) return nullptr;
  return QStyledItemDelegate::createEditor(parent, option, index);
}

// ---- TListColumn / TListColumns -------------------------------------------------------------
namespace {
}

PUBLISHED(TListColumn) {
  published.Enum("Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment, taLeftJustify, AlignmentNames())
      .String("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption)
      .Int("Width", &TListColumn::GetWidth, &TListColumn::SetWidth, 50);
}

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

// Each setter returns early on an unchanged value. Changed(false) reaches TListColumns::Update,
// which resyncs the whole view.
void TListColumn::SetCaption(AnsiString Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(false);
}

// Negative widths are stored as 0.
void TListColumn::SetWidth(int Value) {
  if (FWidth == Value) return;
  FWidth = std::max(0, Value);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed(false);
}

// Copies all three fields, then sends a single change notice. Sources that are not columns go to
// the base class.
void TListColumn::Assign(TPersistent* Source) {
  if (auto* c = dynamic_cast<TListColumn*>(Source)) {
    FCaption = c->FCaption;
    FWidth = c->FWidth;
    FAlignment = c->FAlignment;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

PUBLISHED(TListColumns) {}

TListColumns::TListColumns(TCustomListView* AOwner) : TCollection(TListColumn::StaticClass(), AOwner), FOwner(AOwner) {}

// Every column change, whether an edit, an add or a delete, ends in ColumnsChanged and so in a
// resync.
void TListColumns::Update(TCollectionItem*) {
  if (FOwner) FOwner->ColumnsChanged();
}

// ---- TListSubItems --------------------------------------------------------------------------
// The caption is text 0 of the packed texts: sub-item i is text i + 1.
int TListSubItems::Count() const { return std::max(0, FTexts.Count() - 1); }

// Error raises for anything outside 0..Count()-1.
void TListSubItems::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
}

AnsiString TListSubItems::Get(int Index) const {
  CheckIndex(Index);
  return FTexts.Get(Index + 1);
}

void TListSubItems::Put(int Index, const AnsiString& S) {
  CheckIndex(Index);
  FTexts.Put(Index + 1, S);
  Changed();
}

TObject* TListSubItems::GetObject(int Index) const {
  CheckIndex(Index);
  return FTexts.GetObject(Index + 1);
}

void TListSubItems::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  FTexts.PutObject(Index + 1, AObject);
  Changed();
}

// Index may equal Count(), which appends. An empty text list gets an empty caption slot first; for
// example Insert(0, "a") on a new item leaves the texts as "", "a".
void TListSubItems::Insert(int Index, const AnsiString& S) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
  if (FTexts.Count() == 0) FTexts.Insert(0, "", nullptr);
  FTexts.Insert(Index + 1, S, nullptr);
  Changed();
}

void TListSubItems::Delete(int Index) {
  CheckIndex(Index);
  FTexts.Delete(Index + 1);
  Changed();
}

// Truncate(1) keeps text 0, the item's caption.
void TListSubItems::Clear() {
  if (Count() == 0) return;
  FTexts.Truncate(1);
  Changed();
}

// At the end of an update, one notice stands in for every change made during it.
void TListSubItems::SetUpdateState(bool Updating) {
  if (!Updating) Changed();
}

// Changes inside this sub-item list's own update bracket are held back until
// SetUpdateState(false).
void TListSubItems::Changed() {
  if (UpdateCount() == 0) ItemChanged();
}

AnsiString TListSubItems::Caption() const { return FTexts.Count() > 0 ? FTexts.Get(0) : AnsiString(); }

// Sends no change notice; TListItem::SetCaption sends it.
void TListSubItems::SetCaption(const AnsiString& Value) {
  if (FTexts.Count() > 0) FTexts.Put(0, Value);
  else FTexts.Insert(0, Value, nullptr);
}

// After an insertion or deletion inside the list, the first ItemIndex call renumbers every item
// once. Later calls read the cache until the next such change.
int TListSubItems::ItemIndex() const {
  if (!FOwner->FIndexValid) FOwner->Renumber();
  return FIndex;
}

void TListSubItems::ItemChanged() const {
  if (TCustomListView* lv = FOwner ? FOwner->Owner() : nullptr) lv->ItemChanged(*this);
}

// ---- TListItem ------------------------------------------------------------------------------
// An item is allocated by the ten thousand: keep it within 120 bytes (an allocation of 128).
static_assert(sizeof(void*) != 8 || sizeof(TListItem) <= 120, "a list item has grown");

// SubItems is a pointer to the item's own FSubItems. That object holds the caption, the sub-item
// texts and the cached index.
TListItem::TListItem(TListItems* AOwner) : SubItems(&FSubItems), FSubItems(AOwner) {}

TCustomListView* TListItem::ListView() const { return Owner() ? Owner()->Owner() : nullptr; }

void TListItem::SetCaption(AnsiString Value) {
  if (GetCaption() == Value) return;
  FSubItems.SetCaption(Value);
  Changed();
}

void TListItem::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Changed();
}

void TListItem::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed();
}

// The list view holds one selected item; an item is selected only if it is that one. Items with no
// list view report false.
bool TListItem::GetSelected() const { return ListView() && ListView()->GetSelected() == this; }

// Clearing the selection flag of an item that is not the selected one changes nothing.
void TListItem::SetSelected(bool Value) {
  TCustomListView* lv = ListView();
  if (!lv) return;
  if (Value) lv->SetSelected(this);
  else if (lv->GetSelected() == this) lv->SetSelected(nullptr);
}

bool TListItem::GetFocused() const { return ListView() && ListView()->GetItemFocused() == this; }

void TListItem::SetFocused(bool Value) {
  TCustomListView* lv = ListView();
  if (!lv) return;
  if (Value) lv->SetItemFocused(this);
  else if (lv->GetItemFocused() == this) lv->SetItemFocused(nullptr);
}

int TListItem::Index() const { return FSubItems.ItemIndex(); }

void TListItem::Delete() { Owner()->Delete(Index()); }

// Returns true without scrolling when there is no widget or the model is stale. Otherwise it
// scrolls the item into view and compares its rectangle with the viewport: any overlap when
// PartialOK is set, full containment otherwise.
bool TListItem::MakeVisible(bool PartialOK) {
  TCustomListView* lv = ListView();
  if (!lv || !lv->FBackend->view || lv->FBackend->stale) return true;
  QTableView* v = lv->FBackend->view;
  QModelIndex i = lv->FBackend->model->index(Index(), 0);
  v->scrollTo(i, QAbstractItemView::EnsureVisible);
  QRect r = v->visualRect(i);
  QRect vp = v->viewport()->rect();
  return PartialOK ? vp.intersects(r) : vp.contains(r);
}

void TListItem::Update() { Changed(); }

void TListItem::Changed() { FSubItems.ItemChanged(); }

// ---- TListItems -----------------------------------------------------------------------------
TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

TListItems::~TListItems() { Clear(); }

// The new index equals the old Count() and earlier items keep theirs, so the cached numbering
// stays valid. The hooks frame the push_back so the model sees matching begin and end calls around
// the change.
TListItem* TListItems::Add() {
  auto* it = new TListItem(this);
  int row = Count();
  it->FSubItems.FIndex = row;
  if (FOwner) FOwner->ItemsInserting(row);
  FItems.push_back(it);
  if (FOwner) FOwner->ItemsInserted();
  return it;
}

// Any index outside 0..Count()-1, including Count() itself, appends through Add. A real insertion
// shifts every later item, so the cached indexes are marked invalid.
TListItem* TListItems::Insert(int Index) {
  if (Index < 0 || Index >= Count()) return Add();
  auto* it = new TListItem(this);
  FIndexValid = false;
  if (FOwner) FOwner->ItemsInserting(Index);
  FItems.insert(FItems.begin() + Index, it);
  if (FOwner) FOwner->ItemsInserted();
  return it;
}

// GetItem throws on a bad index before anything happens. ItemDying fires OnDeletion and drops the
// selection and focus. The item is freed even if the handler already removed it from the list.
void TListItems::Delete(int Index) {
  TListItem* it = GetItem(Index);
  if (FOwner) FOwner->ItemDying(it);
  // The deletion handler may have changed the list: find the item again.
  int row = IndexOf(it);
  if (row >= 0) Remove(row);
  delete it;
}

// Removing the last item shifts no other item, so the cache stays valid in that case only.
void TListItems::Remove(int Index) {
  if (FOwner) FOwner->ItemsRemoving(Index);
  if (Index != Count() - 1) FIndexValid = false;
  FItems.erase(FItems.begin() + Index);
  if (FOwner) FOwner->ItemsRemoved();
}

void TListItems::Clear() {
  if (FItems.empty()) return;
  // Every item is told of first, while the list still holds them all.
  std::deque<TListItem*> gone = FItems;
  for (TListItem* it : gone)
    if (FOwner) FOwner->ItemDying(it);
  // The model is reset only after every item's handler has run. The items are freed only after
  // ItemsReset, so the model never reads a freed item.
  if (FOwner) FOwner->ItemsResetting();
  FItems.clear();
  FIndexValid = true;
  if (FOwner) FOwner->ItemsReset();
  for (TListItem* it : gone) delete it;
}

// Raises EListError for any index outside 0..Count()-1.
TListItem* TListItems::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

// Uses the item's cached index, renumbering first if needed, then checks that the slot really
// holds the item. A foreign item, or one already removed, gives -1.
int TListItems::IndexOf(const TListItem* Item) const {
  if (!Item || Item->Owner() != this) return -1;
  int i = Item->Index();
  return i >= 0 && i < Count() && FItems[static_cast<size_t>(i)] == Item ? i : -1;
}

void TListItems::Renumber() const {
  int i = 0;
  for (TListItem* it : FItems) it->FSubItems.FIndex = i++;
  FIndexValid = true;
}

// Brackets nest. Only the outermost BeginUpdate and EndUpdate reach UpdatingChanged.
void TListItems::BeginUpdate() {
  if (FUpdateCount++ == 0 && FOwner) FOwner->UpdatingChanged(true);
}

// An EndUpdate with no open bracket is ignored.
void TListItems::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FOwner) FOwner->UpdatingChanged(false);
}

// ---- TCustomListView ------------------------------------------------------------------------
namespace {
// Built on first use: the class tables may be made during static initialisation.
const std::vector<AnsiString>& kViewStyleNames() {
  static const std::vector<AnsiString> names = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};
  return names;
}
}  // namespace

PUBLISHED(TCustomListView) {
  published.Enum("BorderStyle", &TCustomListView::GetBorderStyle, &TCustomListView::SetBorderStyle, bsSingle, BorderStyleNames())
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Enabled")
      .Publish("Visible")
      .Bool("Checkboxes", &TCustomListView::GetCheckboxes, &TCustomListView::SetCheckboxes, false)
      .Publish("Color")
      .Collection("Columns", &TCustomListView::Columns)
      .Bool("ColumnClick", &TCustomListView::GetColumnClick, &TCustomListView::SetColumnClick, true)
      .Publish("Font")
      .Bool("GridLines", &TCustomListView::GetGridLines, &TCustomListView::SetGridLines, false)
      .Bool("HideSelection", &TCustomListView::GetHideSelection, &TCustomListView::SetHideSelection, true)
      .Publish("ParentColor")
      .Publish("ParentFont")
      .Publish("PopupMenu")
      .Bool("ReadOnly", &TCustomListView::GetReadOnly, &TCustomListView::SetReadOnly, false)
      .Bool("RowSelect", &TCustomListView::GetRowSelect, &TCustomListView::SetRowSelect, false)
      .Publish("ShowHint")
      .Bool("ShowColumnHeaders", &TCustomListView::GetShowColumnHeaders, &TCustomListView::SetShowColumnHeaders, true)
      .Component("SmallImages", &TCustomListView::GetSmallImages, &TCustomListView::SetSmallImages)
      .Publish("TabOrder")
      .Bool("TabStop", &TCustomListView::FTabStop, &TCustomListView::SetTabStop, true)
      .Enum("ViewStyle", &TCustomListView::GetViewStyle, &TCustomListView::SetViewStyle, vsIcon, kViewStyleNames())
      .Publish("OnClick")
      .Event("OnCustomDrawSubItem", &TCustomListView::OnCustomDrawSubItem)
      .Publish("OnDblClick")
      .Event("OnDeletion", &TCustomListView::OnDeletion)
      .Event("OnEdited", &TCustomListView::OnEdited)
      .Event("OnEditing", &TCustomListView::OnEditing)
      .Publish("OnEnter")
      .Publish("OnExit")
      .Publish("OnKeyDown")
      .Publish("OnKeyPress")
      .Publish("OnMouseDown")
      .Publish("OnMouseUp")
      .Publish("OnResize")
      .Event("OnSelectItem", &TCustomListView::OnSelectItem);
}

// The list view owns Columns, Items, Canvas and the back end, and starts at 250 x 150 with TabStop
// set.
TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner),
      Columns(new TListColumns(this)),
      Items(new TListItems(this)),
      Canvas(new TCanvas),
      FBackend(new Backend) {
  FTabStop = true;
  SetBounds(0, 0, 250, 150);
}

// FDestroying mutes OnSelectItem while the items are cleared. The widget is destroyed first, and
// its destroyed signal nulls the back end, so Clear only fires OnDeletion. Detaching the image
// list removes the change link and the free notification.
TCustomListView::~TCustomListView() {
  FDestroying = true;
  DestroyNative();
  Items->Clear();
  SetSmallImages(nullptr);
  delete Items;
  delete Columns;
  delete Canvas;
}

// Items from another list are ignored. Selecting also moves the focus. The old item hears false
// before the new one hears true, and the second call is skipped if the first handler changed the
// selection.
void TCustomListView::SetSelected(TListItem* Value) {
  if (Value && Value->ListView() != this) return;
  if (Value == FSelected) return;
  TListItem* old = FSelected;
  FSelected = Value;
  if (Value) FFocused = Value;
  PushSelection();
  if (old && OnSelectItem && !FDestroying) OnSelectItem(this, old, false);
  // A handler of the first notification may have moved the selection on.
  if (Value && FSelected == Value && OnSelectItem && !FDestroying) OnSelectItem(this, Value, true);
}

int TCustomListView::GetItemIndex() const { return FSelected ? FSelected->Index() : -1; }

// An index outside the items clears the selection.
void TCustomListView::SetItemIndex(int Value) {
  SetSelected(Value >= 0 && Value < Items->Count() ? Items->GetItem(Value) : nullptr);
}

// Moves only the focus, with no notification.
void TCustomListView::SetItemFocused(TListItem* Value) {
  if (Value && Value->ListView() != this) return;
  FFocused = Value;
  PushSelection();
}

// Without a widget, or with a stale model, returns the first item. Otherwise rowAt(0) gives the
// row at the top of the viewport.
TListItem* TCustomListView::GetTopItem() const {
  if (Items->Count() == 0) return nullptr;
  if (!FBackend->view || FBackend->stale) return Items->GetItem(0);
  int row = FBackend->view->rowAt(0);
  return row >= 0 && row < Items->Count() ? Items->GetItem(row) : Items->GetItem(0);
}

namespace {
// For example, a font height of -13 gives 19, and a font height of 8 gives 17 because of the
// minimum.
int RowHeightOf(TFont* font) { return std::max(17, std::abs(font->GetHeight()) + 6); }
}

// Without a widget, the count is estimated from the client height. Example: ClientHeight 150, a
// report view with headers and font height -13 gives row height 19 and header 21, so (150-21-4)/19
// = 6.
int TCustomListView::VisibleRowCount() const {
  if (FBackend->view) return std::max(0, FBackend->view->viewport()->height() / RowHeightOf(Font));
  int header = FShowColumnHeaders && FViewStyle == vsReport ? RowHeightOf(Font) + 2 : 0;
  return std::max(0, (ClientHeight() - header - 4) / RowHeightOf(Font));
}

// DX moves the horizontal bar in pixels, because ScrollPerPixel is set. DY is turned into rows for
// the vertical bar, which keeps Qt's per-item mode: DY 10 with row height 17 gives 1, and -40
// gives -2.
void TCustomListView::Scroll(int DX, int DY) {
  if (!FBackend->view) return;
  QTableView* v = FBackend->view;
  v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + DX);
  int rh = RowHeightOf(Font);
  int rows = DY / rh;
  if (rows == 0 && DY != 0) rows = DY > 0 ? 1 : -1;
  v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + rows);
}

// Creates the widget if needed. X and Y are relative to the view, so the point is mapped into the
// viewport, which lies below the header, before the lookup.
TListItem* TCustomListView::GetItemAt(int X, int Y) {
  EnsureNative();
  if (!FBackend->view || FBackend->stale) return nullptr;
  QPoint p = FBackend->view->viewport()->mapFrom(FBackend->view, QPoint(X, Y));
  QModelIndex i = FBackend->view->indexAt(p);
  return i.isValid() ? FBackend->model->ItemAt(i.row()) : nullptr;
}

// The model's column count depends on the style, so a change goes through the full resync.
void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (FViewStyle == Value) return;
  FViewStyle = Value;
  ColumnsChanged();
}
void TCustomListView::SetCheckboxes(bool Value) {
  if (FCheckboxes == Value) return;
  FCheckboxes = Value;
  ColumnsChanged();
}
// These setters resync even when the value is unchanged.
void TCustomListView::SetGridLines(bool Value) {
  FGridLines = Value;
  Changed(syncOwn);
}
void TCustomListView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  Changed(syncOwn);
}
void TCustomListView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  Changed(syncOwn);
}
void TCustomListView::SetReadOnly(bool Value) {
  FReadOnly = Value;
  Changed(syncOwn);
}
void TCustomListView::SetColumnClick(bool Value) {
  FColumnClick = Value;
  Changed(syncOwn);
}
void TCustomListView::SetShowColumnHeaders(bool Value) {
  FShowColumnHeaders = Value;
  Changed(syncOwn);
}
void TCustomListView::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Changed(syncOwn);
}

// The change link is keyed by this, so each list view has a single link. Every image-list change
// resyncs the view, which rebuilds the pixmaps. The free notification lets Notification drop the
// pointer when the list is destroyed.
void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  if (FSmallImages == Value) return;
  if (FSmallImages) {
    FSmallImages->RemoveChangeLink(this);
    FSmallImages->RemoveFreeNotification(this);
  }
  FSmallImages = Value;
  if (FSmallImages) {
    FSmallImages->AddChangeLink(this, [this] { Changed(syncOwn); });
    FSmallImages->FreeNotification(this);
  }
  Changed(syncOwn);
}

// Clears the pointer without RemoveChangeLink because the image list is going away.
void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSmallImages) {
    FSmallImages = nullptr;
    Changed(syncOwn);
  }
}

// Returns whether an editor actually opened. The request passes through
// ListDelegate::createEditor, so ReadOnly and OnEditing can still refuse it.
bool TCustomListView::EditCaption(TListItem* Item) {
  if (!Item || Item->ListView() != this || FReadOnly) return false;
  EnsureNative();
  if (!FBackend->view || FBackend->stale) return false;
  QModelIndex i = FBackend->model->index(Item->Index(), 0);
  FBackend->view->edit(i);
  return FBackend->view->indexWidget(i) != nullptr;
}

bool TCustomListView::CanEdit(TListItem* Item) {
  if (FReadOnly) return false;
  bool allow = true;
  if (OnEditing) OnEditing(this, Item, allow);
  return allow;
}

// The canvas is reset to the view's font and colour before each cell, so one handler call's
// changes do not carry into the next cell.
bool TCustomListView::CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State) {
  Canvas->Font->Assign(Font);
  Canvas->Brush->Color = FColor;
  Canvas->Brush->Style = bsSolid;
  bool defaultDraw = true;
  if (OnCustomDrawSubItem) OnCustomDrawSubItem(this, Item, SubItem, State, defaultDraw);
  return defaultDraw;
}

// Reached for every removed item through ItemDying.
void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

// The row height follows the font, so a font change resyncs the view.
void TCustomListView::FontChanged() {
  TWinControl::FontChanged();
  Changed(syncOwn);
}

// Hooks from the items. Inside an update bracket the model only learns that it is stale.
void TCustomListView::ItemsInserting(int Row) {
  if (!FBackend->model) return;
  if (Items->UpdateCount() > 0 || FBackend->stale) {
    FBackend->stale = true;
    return;
  }
  FBackend->model->BeginInsert(Row);
}

// The end call is paired with the begin call in ItemsInserting, which ran only when stale was
// false.
void TCustomListView::ItemsInserted() {
  if (FBackend->model && !FBackend->stale) FBackend->model->EndInsert();
}

// As the row goes, Qt moves its current row and selection. syncing keeps those echoes out of
// UserSelected and UserFocused, and ItemsRemoved then pushes the list view's own selection back.
void TCustomListView::ItemsRemoving(int Row) {
  if (!FBackend->model) return;
  if (Items->UpdateCount() > 0 || FBackend->stale) {
    FBackend->stale = true;
    return;
  }
  FBackend->syncing = true;  // Qt moves its current row away from the removed one
  FBackend->model->BeginRemove(Row);
}

void TCustomListView::ItemsRemoved() {
  if (!FBackend->model || FBackend->stale) return;
  FBackend->model->EndRemove();
  FBackend->syncing = false;
  PushSelection();
}

// Same guards as removal: a stale model waits for the end of the bracket, otherwise the reset is
// muted and followed by PushSelection.
void TCustomListView::ItemsResetting() {
  if (!FBackend->model) return;
  if (Items->UpdateCount() > 0 || FBackend->stale) {
    FBackend->stale = true;
    return;
  }
  FBackend->syncing = true;
  FBackend->model->BeginReset();
}

void TCustomListView::ItemsReset() {
  if (!FBackend->model || FBackend->stale) return;
  FBackend->model->EndReset();
  FBackend->syncing = false;
  PushSelection();
}

// Repaints one row. Inside a bracket or while stale, this is skipped because the reset at the end
// redraws everything.
void TCustomListView::ItemChanged(const TListSubItems& Item) {
  if (!FBackend->model || FBackend->stale || Items->UpdateCount() > 0) return;
  FBackend->model->RowChanged(Item.ItemIndex());
}

// OnDeletion runs before the selection and focus are cleared, so a handler still sees the item as
// selected.
void TCustomListView::ItemDying(TListItem* Item) {
  Delete(Item);
  // The selection and focus go with the item, without notifications.
  if (Item == FSelected) FSelected = nullptr;
  if (Item == FFocused) FFocused = nullptr;
}

// Inside a bracket, painting is switched off. At the outermost end, a stale model gets one reset,
// so a bracketed fill of n items costs a single reset. Then the selection is pushed and painting
// resumes.
void TCustomListView::UpdatingChanged(bool Updating) {
  QTableView* v = FBackend->view;
  if (!v) return;
  if (Updating) {
    v->setUpdatesEnabled(false);
    return;
  }
  if (FBackend->stale) {
    FBackend->syncing = true;
    FBackend->model->BeginReset();
    FBackend->stale = false;
    FBackend->model->EndReset();
    FBackend->syncing = false;
    PushSelection();
  }
  v->setUpdatesEnabled(true);
  v->viewport()->update();
}

void TCustomListView::ColumnsChanged() {
  Changed(syncOwn);
}

// Copies FSelected and FFocused into Qt's selection model. syncing is set so the selectionChanged
// and currentChanged handlers ignore the echoes. Nothing is pushed while stale, because Qt's rows
// do not yet match the items. With RowSelect the whole row is selected.
void TCustomListView::PushSelection() {
  QTableView* v = FBackend->view;
  if (!v || FBackend->stale) return;
  FBackend->syncing = true;
  QItemSelectionModel* sm = v->selectionModel();
  if (FSelected) {
    QModelIndex i = FBackend->model->index(FSelected->Index(), 0);
    sm->select(i, QItemSelectionModel::ClearAndSelect |
                      (FRowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
  } else {
    sm->clearSelection();
  }
  if (FFocused) sm->setCurrentIndex(FBackend->model->index(FFocused->Index(), 0), QItemSelectionModel::NoUpdate);
  else sm->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  FBackend->syncing = false;
}

// The model and delegate are children of the view and die with it. The signal connections feed the
// user's selection, focus and column resizes back through TListViewBackend.
TNativeWidget* TCustomListView::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* view = new QTableView(vclqt::Widget(ParentWidget));
  auto* model = new ListModel(this);
  model->setParent(view);
  view->setModel(model);
  view->setItemDelegate(new ListDelegate(this, model, view));
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setMinimumSectionSize(1);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setWordWrap(false);
  view->setIconSize(QSize(16, 16));
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  FBackend->view = view;
  FBackend->model = model;
  FBackend->stale = false;
  // Captures the back end rather than this, and clears its pointers so later calls see "no
  // widget".
  QObject::connect(view, &QObject::destroyed, [b = FBackend.get()] {
    b->view = nullptr;
    b->model = nullptr;
    b->stale = false;
  });
  // With single selection, the first selected index identifies the item. An empty selection passes
  // null.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                   [this, view, model](const QItemSelection&, const QItemSelection&) {
                     QModelIndexList sel = view->selectionModel()->selectedIndexes();
                     TListViewBackend::UserSelected(this, sel.isEmpty() ? nullptr : model->ItemAt(sel.first().row()));
                   });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [this, model](const QModelIndex& cur, const QModelIndex&) {
                     TListViewBackend::UserFocused(this, cur.isValid() ? model->ItemAt(cur.row()) : nullptr);
                   });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                   [this](int col, int, int size) { TListViewBackend::ColumnResized(this, col, size); });
  return vclqt::Native(view);
}

// Any own, font or colour change rebuilds the pixmaps and resets the model, which clears stale,
// then applies every setting. In styles other than report, the single column takes the view's
// width minus 4, at least 1.
void TCustomListView::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  QTableView* v = FBackend->view;
  if (!v || !(What & (syncOwn | syncFont | syncColor))) return;
  FBackend->syncing = true;
  TListViewBackend::MakePixmaps(this);
  FBackend->model->BeginReset();
  FBackend->stale = false;
  FBackend->model->EndReset();
  v->setShowGrid(FGridLines);
  v->setSelectionBehavior(FRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  v->setEditTriggers(FReadOnly ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  v->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  v->horizontalHeader()->setSectionsClickable(FColumnClick);
  v->horizontalHeader()->setVisible(FShowColumnHeaders && FViewStyle == vsReport);
  v->verticalHeader()->setDefaultSectionSize(RowHeightOf(Font));
  for (int c = 0; c < Columns->Count(); ++c) v->setColumnWidth(c, Columns->GetItem(c)->GetWidth());
  if (FViewStyle != vsReport) v->setColumnWidth(0, std::max(1, Width - 4));
  QPalette pal = v->palette();
  pal.setColor(QPalette::Base, QColorOf(FColor));
  pal.setColor(QPalette::Text, QColorOf(Font->GetColor()));
  // With HideSelection, the inactive highlight uses the background and text colours, so the
  // selection vanishes while the view is unfocused.
  if (!FHideSelection) {
    // The selection keeps its colours while the list has no focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  } else {
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColorOf(FColor));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColorOf(Font->GetColor()));
  }
  v->setPalette(pal);
  FBackend->syncing = false;
  // A resync inside an update bracket keeps painting off until EndUpdate.
  if (Items->UpdateCount() > 0) {
    v->setUpdatesEnabled(false);
  }
  PushSelection();
}

PUBLISHED(TListView) {}

TListView::TListView(TComponent* AOwner) : TCustomListView(AOwner) {}

namespace {
// Arrow keys, page keys, Home, End, Space and F2 stay with the list, for moving, checking and
// starting an edit.
bool IsNavigationKey(WORD Key) {
  switch (Key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_SPACE: case VK_F2:
      return true;
    default:
      return false;
  }
}
}  // namespace

// The list also takes every key the base control wants.
bool TCustomListView::WantsKey(WORD Key, TShiftState Shift) const {
  return IsNavigationKey(Key) || TWinControl::WantsKey(Key, Shift);
}
