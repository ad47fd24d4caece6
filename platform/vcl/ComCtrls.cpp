// ComCtrls: page control and tab sheets, progress bar, status bar, and the unit's
// registration. The tree view and the list view live in TreeView.cpp and ListView.cpp.
//
// The page control and the status bar paint themselves through their Canvas (classic
// raised tabs and sunken panels), so they look and measure the same on screen and in tests.
// The progress bar shows its state on a QProgressBar drawn in the classic look.
#include "ComCtrls.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

#include "ControlsQt.h"
#include "Forms.hpp"
#include "TypInfo.hpp"

namespace {
// Text width in a font, measured on a scratch bitmap (no control surface is needed).
int MeasureText(TFont* Font, const AnsiString& Text) {
  // The scratch bitmap is made once, on the first call, and kept from then on. Every call assigns
  // the caller's font to it before measuring, so no call measures with an earlier caller's font.
  static TBitmap* scratch = [] {
    auto* b = new TBitmap;
    b->SetSize(1, 1);
    return b;
  }();
  scratch->Canvas->Font->Assign(Font);
  return scratch->Canvas->TextWidth(Text);
}

// The classic progress bar: a one-pixel sunken edge round the button face, and the part done
// in the highlight colour one pixel inside it, either as one bar (smooth) or as blocks two
// thirds of the height wide with two-pixel gaps. It fills every pixel itself, so nothing
// behind it is painted first: the bar is redrawn often while a long operation runs.
class ClassicProgressBar : public QProgressBar {
 public:
  // WA_OpaquePaintEvent tells Qt that paintEvent covers the whole rectangle, so the toolkit does
  // not erase the background before each repaint.
  explicit ClassicProgressBar(QWidget* Parent) : QProgressBar(Parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  // TProgressBar::SyncNative copies its Smooth property here. paintEvent reads it to choose
  // between one bar and blocks.
  bool Smooth = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    // The face is filled first, so a bar smaller than 2×2 pixels shows only the face colour.
    p.fillRect(r, vclqt::QColorOf(clBtnFace));
    if (r.width() < 2 || r.height() < 2) return;
    // Shadow runs along the top and left, and highlight along the bottom and right, giving the
    // sunken edge. In Qt, rect().bottom() and right() are the last pixel row and column.
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), vclqt::QColorOf(clBtnShadow));
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), vclqt::QColorOf(clBtnShadow));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), vclqt::QColorOf(clBtnHighlight));
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), vclqt::QColorOf(clBtnHighlight));
    // The inner area is two pixels in from each side: the edge plus a one-pixel gap. A 150×16 bar
    // gives an inner area of 146×12 at (2,2).
    const QRect inner = r.adjusted(2, 2, -2, -2);
    // The range is computed in 64 bits, so Max − Min cannot overflow int when the bounds lie far
    // apart. A range of zero or less draws no fill.
    const long long range = static_cast<long long>(maximum()) - minimum();
    if (inner.isEmpty() || range <= 0) return;
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? inner.height() : inner.width();
    // The filled length scales the value's offset within the range to the inner length, rounding
    // down. For Min 0, Max 100, value 40 and a 146-pixel width: 40*146/100 = 58 pixels.
    const int done = static_cast<int>((static_cast<long long>(value()) - minimum()) * length / range);
    const QColor fill = vclqt::QColorOf(clHighlight);
    // span fills size pixels starting at offset from along the bar. Horizontal bars grow
    // rightwards from the left. Vertical bars grow upwards from inner.bottom()+1, the first row
    // below the inner area.
    auto span = [&](int from, int size) {
      if (size <= 0) return;
      if (vertical) p.fillRect(QRect(inner.left(), inner.bottom() + 1 - from - size, inner.width(), size), fill);
      else p.fillRect(QRect(inner.left() + from, inner.top(), size, inner.height()), fill);
    };
    if (Smooth) return span(0, done);
    // A block is two thirds of the bar's thickness, at least one pixel. With a 12-pixel-high inner
    // area, blocks are 8 long and start at 0, 10, 20… while below done. A partly reached block is
    // drawn whole and cut only at the bar's end: for done = 58, the last block spans 50–57.
    const int block = std::max(1, (vertical ? inner.width() : inner.height()) * 2 / 3);
    for (int from = 0; from < done; from += block + 2) span(from, std::min(block, length - from));
  }
};

// ---- The page control for assistive technology ------------------------------------------------
// The platform's tab control shows its tabs to assistive technology as page tabs named by their
// captions, each of which can be chosen. The page control paints its tabs itself, so its
// widget says the same through these two interfaces: the page control as a page tab list whose
// first children are its shown tabs (its sheets follow), and each tab, whose press action
// selects its sheet as a click on it does.
TPageControl* PageControlOf(QObject* o) {
  // Only a widget can be a page control's surface; ControlOf maps the widget back to its control.
  if (!o || !o->isWidgetType()) return nullptr;
  auto* pc = dynamic_cast<TPageControl*>(vclqt::ControlOf(o));
  // Null unless o is exactly that page control's own allocated native widget.
  return pc && pc->NativeAllocated() && vclqt::Widget(pc->NativeWidget()) == o ? pc : nullptr;
}

// Counts the sheets whose TabVisible is set, which is the number of tab positions the accessible
// list exposes.
int ShownTabCount(const TPageControl* pc) {
  int n = 0;
  for (int i = 0; i < pc->PageCount(); ++i) n += pc->Pages(i)->GetTabVisible() ? 1 : 0;
  return n;
}

// Searches by TabIndex, which builds the shown-tab list anew for each sheet. Returns null when no
// shown tab has position Tab.
TTabSheet* SheetOfTab(const TPageControl* pc, int Tab) {
  for (int i = 0; i < pc->PageCount(); ++i)
    if (pc->Pages(i)->TabIndex() == Tab) return pc->Pages(i);
  return nullptr;
}

// A tab is identified by its list widget and its position, not by a sheet. After sheets are hidden
// or reordered, it speaks for whichever sheet now holds that position, and it is invalid when none
// does.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PageTabAccessible(QWidget* List, int Tab) : list_(List), tab_(Tab) {}

  // list_ is a QPointer and becomes null once the widget is destroyed, so every later query sees
  // no control.
  TPageControl* Control() const { return list_ ? PageControlOf(list_) : nullptr; }
  TTabSheet* Sheet() const {
    TPageControl* pc = Control();
    return pc ? SheetOfTab(pc, tab_) : nullptr;
  }

  bool isValid() const override { return Sheet() != nullptr; }
  // No QObject stands behind a tab, since the tab is only painted.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  // The parent is whatever interface Qt holds for the list widget.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QString text(QAccessible::Text t) const override {
    TTabSheet* sheet = Sheet();
    if (!sheet) return QString();
    // Named by the caption its tab shows; the sheet's component name is the description, as
    // for every control.
    if (t == QAccessible::Name) return QString::fromStdString(sheet->GetText().ToUtf8());
    if (t == QAccessible::Description) return QString::fromStdString(sheet->Name.ToUtf8());
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  // TabRect is in client coordinates. Mapping its top-left corner through the widget gives the
  // screen coordinates Qt expects. An empty rectangle is returned while the widget is hidden.
  QRect rect() const override {
    TPageControl* pc = Control();
    if (!pc || !list_->isVisible()) return QRect();
    TRect r = pc->TabRect(tab_);
    return QRect(list_->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    TPageControl* pc = Control();
    if (!pc) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    // Selected when this position's sheet is the active page. Focused only when the widget also
    // has keyboard focus, since the painted tabs have no focus of their own.
    s.selected = Sheet() == pc->GetActivePage();
    s.focusable = true;
    s.focused = s.selected && list_->hasFocus();
    if (!list_->isVisible()) s.invisible = true;
    if (!list_->isEnabled()) s.disabled = true;
    return s;
  }
  // Only the action interface is offered; any other interface type gets null.
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // Press is the only action, and it is offered only while the widget is enabled.
  QStringList actionNames() const override {
    return list_ && list_->isEnabled() ? QStringList{pressAction()} : QStringList();
  }
  void doAction(const QString& actionName) override {
    TPageControl* pc = Control();
    // Any other action name, a vanished control or a disabled widget leaves the tabs as they are.
    if (actionName != pressAction() || !pc || !list_->isEnabled()) return;
    pc->SelectTab(tab_);  // asks OnChanging, shows the sheet, fires OnChange
  }
  QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

 private:
  QPointer<QWidget> list_;
  int tab_;
};

// Child indices 0 up to the shown-tab count minus one are PageTabAccessible tabs. Higher indices
// are the widget's ordinary children shifted by that count. With 3 shown tabs and 2 sheet widgets,
// children 0–2 are tabs and 3–4 are the sheets.
class PageTabListAccessible : public QAccessibleWidget {
 public:
  explicit PageTabListAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
  // child() registered the tab interfaces with Qt, so they are released through Qt by id when the
  // list interface goes.
  ~PageTabListAccessible() override {
    for (QAccessible::Id id : tabs_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return Tabs() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int tabs = Tabs();
    if (index < 0) return nullptr;
    if (index >= tabs) return QAccessibleWidget::child(index - tabs);
    // Tab interfaces are created lazily for every position up to the highest one asked for, and
    // their ids are kept and reused. Interfaces for positions beyond a later, smaller tab count
    // stay registered but report invalid.
    while (static_cast<int>(tabs_.size()) <= index)
      tabs_.push_back(QAccessible::registerAccessibleInterface(
          new PageTabAccessible(widget(), static_cast<int>(tabs_.size()))));
    return QAccessible::accessibleInterface(tabs_[static_cast<size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // A known tab interface whose position is no longer among the shown tabs gets -1.
    for (size_t i = 0; i < tabs_.size(); ++i)
      if (QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) == tabs_[i])
        return static_cast<int>(i) < Tabs() ? static_cast<int>(i) : -1;
    const int i = QAccessibleWidget::indexOfChild(child);
    // Widget children come after the tabs, so their index is shifted by the tab count.
    return i < 0 ? -1 : Tabs() + i;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (TPageControl* pc = PageControlOf(widget())) {
      // Qt passes screen coordinates, and TabAt wants client coordinates. A point on a tab gives
      // that tab's interface; anywhere else falls back to the widget children.
      const QPoint p = widget()->mapFromGlobal(QPoint(x, y));
      const int tab = pc->TabAt(p.x(), p.y());
      if (tab >= 0) return child(tab);
    }
    return QAccessibleWidget::childAt(x, y);
  }

 private:
  int Tabs() const {
    TPageControl* pc = PageControlOf(widget());
    return pc ? ShownTabCount(pc) : 0;
  }
  mutable std::vector<QAccessible::Id> tabs_;  // made on first use, one per tab position
};

QAccessibleInterface* PageControlAccessibleFactory(const QString&, QObject* o) {
  // Null for anything but a page control's own surface, leaving that object to Qt's other
  // factories.
  return PageControlOf(o) ? new PageTabListAccessible(static_cast<QWidget*>(o)) : nullptr;
}

// A one-pixel 3-D edge: TopLeft colour along the top and left, BottomRight along the others.
void Edge(TCanvas* C, const TRect& R, TColor TopLeft, TColor BottomRight) {
  // An empty rectangle draws nothing. Right and Bottom are exclusive, so the lines run on the last
  // column and row inside the rectangle.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  C->Pen->Color = TopLeft;
  C->MoveTo(R.Left, R.Bottom - 1);
  C->LineTo(R.Left, R.Top);
  C->LineTo(R.Right - 1, R.Top);
  C->Pen->Color = BottomRight;
  C->LineTo(R.Right - 1, R.Bottom - 1);
  C->LineTo(R.Left - 1, R.Bottom - 1);
}
}  // namespace

// ---- TTabSheet ------------------------------------------------------------------------------
PUBLISHED(TTabSheet) {
  // PageIndex is not stored, so a sheet's place comes from the order in which the sheets are
  // inserted.
  published.Publish("Caption")
      .Publish("Color")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("ParentColor")
      .Int("PageIndex", &TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex, -1).Stored(false)
      .Bool("TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible, true)
      .Publish("OnEnter")
      .Publish("OnExit")
      .Publish("OnResize");
}

// Sheets take their colour from the parent by default, and csAcceptsControls lets other controls
// be placed on a sheet.
TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clBtnFace;
  FParentColor = true;
  ControlStyle << csAcceptsControls;
}

TTabSheet::~TTabSheet() {
  // Removing itself means its page control keeps no pointer to a destroyed sheet. RemovePage also
  // picks a new active page if this one was active.
  if (FPageControl) FPageControl->RemovePage(this);
}

// Page-control membership follows parentage: SetParent leaves the old control and joins the new
// one.
void TTabSheet::SetPageControl(TPageControl* Value) { SetParent(Value); }

int TTabSheet::GetPageIndex() const {
  if (!FPageControl) return -1;
  const auto& p = FPageControl->FPages;
  // The search always finds the sheet, because InsertPage and RemovePage keep FPageControl and
  // FPages in step.
  return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  if (!FPageControl) return;
  auto& p = FPageControl->FPages;
  // Out-of-range places are clamped, so -1 moves the sheet to the front and 99 to the end. After
  // the erase, the list is one shorter, so a clamped index of at most size−1 is still a valid
  // insert position, at most the end.
  Value = std::clamp(Value, 0, static_cast<int>(p.size()) - 1);
  p.erase(std::find(p.begin(), p.end(), this));
  p.insert(p.begin() + Value, this);
  FPageControl->PagesChanged();
}

void TTabSheet::SetTabVisible(bool Value) {
  if (FTabVisible == Value) return;
  FTabVisible = Value;
  if (!FPageControl) return;
  // Hiding the active sheet's tab makes the first sheet whose tab is still shown active, or none.
  // The tab positions shift either way, hence the re-layout.
  if (!Value && FPageControl->FActivePage == this) {
    std::vector<TTabSheet*> tabs = FPageControl->VisibleTabs();
    FPageControl->SetActivePage(tabs.empty() ? nullptr : tabs.front());
  }
  FPageControl->PagesChanged();
}

int TTabSheet::TabIndex() const {
  // -1 without a page control or when the tab is hidden.
  if (!FPageControl || !FTabVisible) return -1;
  std::vector<TTabSheet*> tabs = FPageControl->VisibleTabs();
  return static_cast<int>(std::find(tabs.begin(), tabs.end(), this) - tabs.begin());
}

void TTabSheet::SetParent(TWinControl* AParent) {
  // The sheet leaves its old page control before reparenting and joins the new one after, so
  // InsertPage sees the sheet already parented to it.
  if (AParent == FParent) return;
  if (FPageControl) FPageControl->RemovePage(this);
  TWinControl::SetParent(AParent);
  if (auto* pc = dynamic_cast<TPageControl*>(AParent)) pc->InsertPage(this);
}

void TTabSheet::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Requested bounds are ignored while the sheet is on a page control: it always takes
  // DisplayRect, so neither streamed bounds nor layout can move it.
  if (FPageControl) {
    TRect r = FPageControl->DisplayRect();
    TWinControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
    return;
  }
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TTabSheet::TextChanged() {
  // A caption change alters the tab widths and labels, so the whole control is repainted.
  if (FPageControl) FPageControl->Invalidate();
}

// ---- TPageControl ---------------------------------------------------------------------------
PUBLISHED(TPageControl) {
  // ActivePage is a component reference. While loading, SetActivePage remembers it in
  // FPendingActive until Loaded.
  published.Component("ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage)
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Enabled")
      .Publish("Visible")
      .Publish("Color")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("ParentColor")
      .Publish("PopupMenu")
      .Publish("TabOrder")
      .Bool("TabStop", &TPageControl::FTabStop, &TPageControl::SetTabStop, true)
      .Event("OnChange", &TPageControl::OnChange)
      .Event("OnChanging", &TPageControl::OnChanging)
      .Publish("OnEnter")
      .Publish("OnExit")
      .Publish("OnResize");
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clBtnFace;
  FParentColor = true;
  FTabStop = true;
  ControlStyle << csAcceptsControls << csOpaque;
  // The default size is 289×193.
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // Clearing each sheet's back pointer means a sheet destroyed later does not call RemovePage on
  // this destroyed control.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  // The message carries the index, e.g. "List index out of bounds (5)".
  if (Index < 0 || Index >= PageCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FPages[static_cast<size_t>(Index)];
}

void TPageControl::SetActivePage(TTabSheet* Value) {
  // A sheet of another page control, or of none, is ignored. Null is accepted and shows no sheet.
  if (Value && Value->FPageControl != this) return;
  // The name is remembered even when it equals the current page, so Loaded can apply it once all
  // sheets exist.
  if (ComponentState.Contains(csLoading)) FPendingActive = Value;
  if (FActivePage == Value) return;
  TTabSheet* old = FActivePage;
  FActivePage = Value;
  // The shown sheet first, so the focus never lands on a hidden one.
  if (Value) Value->SetVisible(true);
  // The focus stays with the page control (so Ctrl+Tab goes on turning pages) rather than
  // being left to whatever the widget toolkit picks when its control is hidden.
  TCustomForm* form = GetParentForm();
  TWinControl* focus = form ? form->FocusedControl() : nullptr;
  // Focus moves only when it was inside the sheet being left. It goes to the first tab stop of the
  // new sheet, or else to the page control if that can take focus.
  if (old && focus && old->ContainsControl(focus)) {
    TWinControl* to = Value ? Value->FindNextControl(nullptr, true, true) : nullptr;
    if (!to && CanFocus()) to = this;
    if (to) to->SetFocus();
  }
  // The other sheets are hidden only after the focus has moved, so the focused control is not
  // hidden while it holds the focus.
  for (TTabSheet* p : FPages)
    if (p != Value) p->SetVisible(false);
  if (Value) Value->BringToFront();
  Invalidate();
}

int TPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  // Any index out of range, -1 included, clears the active page.
  SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<size_t>(Value)] : nullptr);
}

std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* p : FPages)
    if (p->FTabVisible) v.push_back(p);
  return v;
}

// Unlike SetActivePage, this path fires the events: OnChanging can veto through allow, and
// OnChange fires after the sheet is shown.
bool TPageControl::SelectTab(int TabIndex) {
  std::vector<TTabSheet*> tabs = VisibleTabs();
  if (TabIndex < 0 || TabIndex >= static_cast<int>(tabs.size())) return false;
  TTabSheet* page = tabs[static_cast<size_t>(TabIndex)];
  if (page == FActivePage) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(page);
  if (OnChange) OnChange(this);
  return true;
}

bool TPageControl::SelectNextPage(bool GoForward) {
  std::vector<TTabSheet*> tabs = VisibleTabs();
  const int n = static_cast<int>(tabs.size());
  if (n == 0) return false;
  const int at = static_cast<int>(std::find(tabs.begin(), tabs.end(), FActivePage) - tabs.begin());
  // at equals n when there is no active page or its tab is hidden. Forward then starts at the
  // first tab, and backward at the last.
  if (at == n) return SelectTab(GoForward ? 0 : n - 1);
  // Steps by one with wraparound. With 4 tabs and the active one at 3, forward gives (3+1)%4 = 0,
  // and backward gives (3+3)%4 = 2.
  return SelectTab((at + (GoForward ? 1 : n - 1)) % n);
}

bool TPageControl::DialogKey(WORD Key, TShiftState Shift) {
  // The base handling goes first. Only a Ctrl+Tab it leaves, without Alt, is taken here.
  if (TCustomControl::DialogKey(Key, Shift)) return true;
  if (Key != VK_TAB || !Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
  TCustomForm* form = GetParentForm();
  TWinControl* focus = form ? form->FocusedControl() : nullptr;
  if (!focus || !ContainsControl(focus)) return false;
  // The key counts as handled even when SelectNextPage changes nothing, for example after an
  // OnChanging refusal.
  SelectNextPage(!Shift.Contains(ssShift));
  return true;
}

// The tab height is the font height plus 9, at least 18. A font height of -13 gives 22, and -8
// gives 18.
int TPageControl::TabHeight() const { return std::max(18, std::abs(Font->GetHeight()) + 9); }

// Tabs are laid out left to right from x = 2, each as wide as its caption plus 12 pixels, and from
// y = 2 down to TabHeight. With captions 40 and 30 pixels wide, tab 0 spans 2–54 and tab 1 spans
// 54–96. The loop always ends, because TabIndex was checked against the tab count.
TRect TPageControl::TabRect(int TabIndex) const {
  std::vector<TTabSheet*> tabs = VisibleTabs();
  if (TabIndex < 0 || TabIndex >= static_cast<int>(tabs.size())) return TRect();
  int x = 2;
  for (int i = 0;; ++i) {
    int w = MeasureText(Font, tabs[static_cast<size_t>(i)]->GetText()) + 12;
    if (i == TabIndex) return TRect(x, 2, x + w, TabHeight());
    x += w;
  }
}

int TPageControl::TabAt(int X, int Y) const {
  int n = static_cast<int>(VisibleTabs().size());
  for (int i = 0; i < n; ++i) {
    TRect r = TabRect(i);
    // The active tab is hit-tested on its raised rectangle, as Paint draws it: two pixels wider on
    // each side and reaching the top. Tabs are tried in order, so in the two-pixel overlap the
    // lower-indexed tab wins.
    if (VisibleTabs()[static_cast<size_t>(i)] == FActivePage) r = TRect(r.Left - 2, 0, r.Right + 2, r.Bottom);
    if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
  }
  return -1;
}

TRect TPageControl::DisplayRect() const {
  // Any page, even one with a hidden tab, reserves the tab strip. At 289×193 with TabHeight 22,
  // the area is (4,26)–(285,189). The max calls keep the rectangle from inverting when the control
  // is tiny.
  int top = PageCount() ? TabHeight() + 2 : 2;
  return TRect(4, top + 2, std::max(4, Width - 4), std::max(top + 2, Height - 4));
}

void TPageControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Each sheet ignores these arguments and takes the new DisplayRect.
  for (TTabSheet* p : FPages) p->SetBounds(0, 0, 0, 0);
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    int tab = TabAt(X, Y);
    // A left press on a tab goes through SelectTab, so OnChanging and OnChange fire. The base
    // MouseDown then runs for every button.
    if (tab >= 0) SelectTab(tab);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TPageControl::Loaded() {
  TCustomControl::Loaded();
  // With all sheets now inserted, the sheet named while loading, or else the first shown tab, is
  // applied.
  TTabSheet* want = FPendingActive;
  FPendingActive = nullptr;
  if (!want) {
    std::vector<TTabSheet*> tabs = VisibleTabs();
    if (!tabs.empty()) want = tabs.front();
  }
  // Clearing FActivePage first means SetActivePage does not return early on an unchanged page, so
  // it always shows the chosen sheet and hides the rest.
  FActivePage = nullptr;
  SetActivePage(want);
}

void TPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Forgets the pending sheet if it is freed before Loaded.
  if (Operation == opRemove && AComponent == FPendingActive) FPendingActive = nullptr;
}

void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  Page->FPageControl = this;
  Page->SetBounds(0, 0, 0, 0);
  // While the control or the sheet is loading, no sheet becomes active automatically, and the new
  // sheet stays hidden unless it is already the active page. Otherwise, the first shown-tab sheet
  // added to a control with no active page becomes active.
  bool loading = ComponentState.Contains(csLoading) || Page->ComponentState.Contains(csLoading);
  if (!FActivePage && !loading && Page->FTabVisible) {
    SetActivePage(Page);
  } else {
    Page->SetVisible(Page == FActivePage);
  }
  PagesChanged();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  FPages.erase(it);
  Page->FPageControl = nullptr;
  if (FPendingActive == Page) FPendingActive = nullptr;
  // Clearing first means SetActivePage sees no old page, so it does not move focus off the
  // departing sheet. No replacement is chosen while the control itself is being destroyed.
  if (FActivePage == Page) {
    FActivePage = nullptr;
    if (!ComponentState.Contains(csDestroying)) {
      std::vector<TTabSheet*> tabs = VisibleTabs();
      SetActivePage(tabs.empty() ? nullptr : tabs.front());
    }
  }
  PagesChanged();
}

void TPageControl::PagesChanged() {
  // Every sheet is re-laid, since the display area depends on whether any page exists.
  for (TTabSheet* p : FPages) p->SetBounds(0, 0, 0, 0);
  Invalidate();
}

TNativeWidget* TPageControl::CreateNativeWidget(TNativeWidget* ParentWidget) {
  // The last factory installed is asked first: this one must come after the one the
  // application object installs for every widget (and a new application object installs
  // that again).
  QAccessible::removeFactory(PageControlAccessibleFactory);
  QAccessible::installFactory(PageControlAccessibleFactory);
  return TCustomControl::CreateNativeWidget(ParentWidget);
}

// Paint order: the background, then the frame below the tab strip, then each tab over the frame.
// With no pages, the frame starts at the top.
void TPageControl::Paint() {
  TCanvas* c = Canvas;
  TRect all = ClientRect();
  c->Brush->Style = bsSolid;
  c->Brush->Color = FColor;
  c->FillRect(all);
  int th = PageCount() ? TabHeight() : 0;
  // The raised frame around the sheets.
  TRect frame(0, th, all.Right, all.Bottom);
  // Two nested edges give the raised frame: highlight and dark shadow outside, light and shadow
  // inside.
  Edge(c, frame, clBtnHighlight, cl3DDkShadow);
  Edge(c, TRect(frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1), cl3DLight, clBtnShadow);
  // The tabs, the active one raised above the others and open towards its sheet.
  std::vector<TTabSheet*> tabs = VisibleTabs();
  c->Brush->Style = bsClear;
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    TRect r = TabRect(i);
    bool active = tabs[static_cast<size_t>(i)] == FActivePage;
    // The active tab is two pixels wider on each side, starts at y 0 instead of 2, and reaches one
    // pixel lower, over the frame's top edge, so it opens into its sheet.
    if (active) r = TRect(r.Left - 2, 0, r.Right + 2, r.Bottom + 1);
    c->Brush->Style = bsSolid;
    c->Brush->Color = FColor;
    c->FillRect(TRect(r.Left, r.Top, r.Right, r.Bottom));
    c->Pen->Color = clBtnHighlight;
    // The outline is highlight on the left and top, with two-pixel cut corners, and dark shadow on
    // the right with shadow just inside it. The sides of inactive tabs stop one pixel short of the
    // bottom.
    c->MoveTo(r.Left, r.Bottom - (active ? 0 : 1));
    c->LineTo(r.Left, r.Top + 2);
    c->LineTo(r.Left + 2, r.Top);
    c->LineTo(r.Right - 2, r.Top);
    c->Pen->Color = cl3DDkShadow;
    c->MoveTo(r.Right - 2, r.Top + 1);
    c->LineTo(r.Right - 1, r.Top + 2);
    c->LineTo(r.Right - 1, r.Bottom - (active ? 0 : 1));
    c->Pen->Color = clBtnShadow;
    c->MoveTo(r.Right - 2, r.Top + 2);
    c->LineTo(r.Right - 2, r.Bottom - (active ? 0 : 1));
    c->Brush->Style = bsClear;
    AnsiString text = tabs[static_cast<size_t>(i)]->GetText();
    int tx = r.Left + (r.Width() - c->TextWidth(text)) / 2;
    // The caption is centred, and on inactive tabs it sits one pixel lower.
    int ty = r.Top + (r.Height() - c->TextHeight(text)) / 2 + (active ? 0 : 1);
    c->TextOut(tx, ty, text);
  }
}

// ---- TProgressBar ---------------------------------------------------------------------------
PUBLISHED(TProgressBar) {
  // The names follow the enum's order.
  const std::vector<AnsiString> orientations = {"pbHorizontal", "pbVertical"};
  published.Int("Min", &TProgressBar::GetMin, &TProgressBar::SetMin, 0)
      .Int("Max", &TProgressBar::GetMax, &TProgressBar::SetMax, 100)
      .Enum("Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation, pbHorizontal, orientations)
      .Int("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition, 0)
      .Bool("Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth, false)
      .Int("Step", &TProgressBar::GetStep, &TProgressBar::SetStep, 10)
      .Publish("Align")
      .Publish("Anchors")
      .Publish("Enabled")
      .Publish("Visible")
      .Publish("ParentColor")
      .Publish("ShowHint")
      .Publish("PopupMenu")
      .Publish("TabOrder")
      .Publish("TabStop");
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

// Raising Min above Max drags Max up, and Position is then clamped. With Min 0, Max 100 and
// Position 50, SetMin(120) gives Max 120 and Position 120.
void TProgressBar::SetMin(int Value) {
  FMin = Value;
  if (FMax < FMin) FMax = FMin;
  FPosition = std::clamp(FPosition, FMin, FMax);
  Changed(syncOwn);
}

void TProgressBar::SetMax(int Value) {
  FMax = Value;
  if (FMin > FMax) FMin = FMax;
  FPosition = std::clamp(FPosition, FMin, FMax);
  Changed(syncOwn);
}

void TProgressBar::SetPosition(int Value) {
  // Position is clamped to Min..Max, and an unchanged position triggers no sync.
  Value = std::clamp(Value, FMin, FMax);
  if (Value == FPosition) return;
  FPosition = Value;
  Changed(syncOwn);
}

void TProgressBar::SetSmooth(bool Value) {
  FSmooth = Value;
  Changed(syncOwn);
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
  FOrientation = Value;
  Changed(syncOwn);
}

void TProgressBar::StepIt() {
  // Passing Max wraps: the overshoot past Max+1 is taken modulo the number of positions. With Min
  // 0, Max 100, Step 10 and Position 95: next = 105 → 0 + (105−100−1)%101 = 4. A negative step
  // stops at Min. The arithmetic is 64-bit, so it cannot overflow.
  long long next = static_cast<long long>(FPosition) + FStep;
  if (next > FMax) next = FMin + (next - FMax - 1) % (static_cast<long long>(FMax) - FMin + 1);
  if (next < FMin) next = FMin;
  SetPosition(static_cast<int>(next));
}

void TProgressBar::StepBy(int Delta) {
  // Unlike StepIt, there is no wraparound: the result is clamped to Min..Max.
  long long next = static_cast<long long>(FPosition) + Delta;
  SetPosition(static_cast<int>(std::clamp<long long>(next, FMin, FMax)));
}

TNativeWidget* TProgressBar::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* bar = new ClassicProgressBar(vclqt::Widget(ParentWidget));
  // The Qt bar shows no text and never takes the focus.
  bar->setTextVisible(false);
  bar->setFocusPolicy(Qt::NoFocus);
  return vclqt::Native(bar);
}

void TProgressBar::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  auto* bar = dynamic_cast<ClassicProgressBar*>(vclqt::Widget(NativeWidget()));
  // The bar's own state is pushed only when syncOwn is in What and the widget is a
  // ClassicProgressBar. Smooth affects only painting, so a change is followed by an explicit
  // update.
  if (!bar || !(What & syncOwn)) return;
  if (bar->Smooth != FSmooth) {
    bar->Smooth = FSmooth;
    bar->update();
  }
  bar->setOrientation(FOrientation == pbVertical ? Qt::Vertical : Qt::Horizontal);
  // An empty range would make Qt show a busy bar; show an empty bar instead.
  if (FMax > FMin) {
    bar->setRange(FMin, FMax);
    bar->setValue(FPosition);
  } else {
    // With equal Min and Max, the range becomes 0..1 at value 0, which paints no fill.
    bar->setRange(0, 1);
    bar->setValue(0);
  }
}

// ---- TStatusBar -----------------------------------------------------------------------------
PUBLISHED(TStatusBar) {
  // Align is published with a default of alBottom.
  published.Enum("Align", &TStatusBar::FAlign, &TStatusBar::SetAlign, alBottom, AlignNames())
      .Publish("Color")
      .Publish("Font")
      .Publish("ParentFont")
      .Publish("ParentColor")
      .Publish("PopupMenu")
      .Publish("ShowHint")
      .Bool("SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel, false)
      .String("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText)
      .Bool("SizeGrip", &TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip, true)
      .Publish("OnClick")
      .Publish("OnDblClick")
      .Publish("OnResize");
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clBtnFace;
  ControlStyle << csOpaque;
  SetBounds(0, 0, 120, 19);
  // A new status bar docks at the bottom.
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool Value) {
  if (FSimplePanel == Value) return;
  FSimplePanel = Value;
  // Each of these setters repaints only when the value changes.
  Invalidate();
}

void TStatusBar::SetSimpleText(AnsiString Value) {
  if (FSimpleText == Value) return;
  FSimpleText = Value;
  Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
  if (FSizeGrip == Value) return;
  FSizeGrip = Value;
  Invalidate();
}

void TStatusBar::Paint() {
  TCanvas* c = Canvas;
  TRect all = ClientRect();
  c->Brush->Style = bsSolid;
  c->Brush->Color = FColor;
  c->FillRect(all);
  if (FSimplePanel) {
    // The sunken panel starts two pixels below the top. The text is centred vertically by the
    // height of "Wg" and clipped to the area inside the edge.
    TRect panel(0, 2, all.Right, all.Bottom);
    Edge(c, panel, clBtnShadow, clBtnHighlight);
    c->Brush->Style = bsClear;
    TRect inner(panel.Left + 2, panel.Top + 1, panel.Right - 2, panel.Bottom - 1);
    int ty = inner.Top + (inner.Height() - c->TextHeight("Wg")) / 2;
    c->TextRect(inner, inner.Left, ty, FSimpleText);
  }
  if (FSizeGrip) {
    // Three diagonal ridges in the bottom-right corner.
    for (int i = 0; i < 3; ++i) {
      // The ridges lie at offsets 3, 7 and 11 from the corner. Each is a highlight line and two
      // shadow lines beside it, running diagonally from the bottom edge to the right edge.
      int off = 4 * i + 3;
      c->Pen->Color = clBtnHighlight;
      c->MoveTo(all.Right - off - 1, all.Bottom - 1);
      c->LineTo(all.Right, all.Bottom - off - 2);
      c->Pen->Color = clBtnShadow;
      c->MoveTo(all.Right - off, all.Bottom - 1);
      c->LineTo(all.Right, all.Bottom - off - 1);
      c->MoveTo(all.Right - off + 1, all.Bottom - 1);
      c->LineTo(all.Right, all.Bottom - off);
    }
  }
}

// ---- Registration ---------------------------------------------------------------------------
void RegisterComCtrlsClasses() {
  // The tree view and list view classes are registered here too, along with the classes of this
  // file.
  RegisterClasses({TPageControl::StaticClass(), TTabSheet::StaticClass(), TProgressBar::StaticClass(),
                   TStatusBar::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass()});
}

namespace {
// The comma expression runs the registration during static initialization and yields a bool to
// initialise the constant.
const bool registered = (RegisterComCtrlsClasses(), true);
}
