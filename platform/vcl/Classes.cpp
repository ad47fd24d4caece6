/*
 * Implements runtime class support, a checked pointer list, string lists, owned item collections,
 * a component ownership tree and a process-wide class and palette registry. TStrings builds its
 * operations on a few virtual primitives that TStringList supplies over a vector of string/object
 * pairs: Put, Move, Exchange, text and comma-text parsing, and name=value access. Bulk edits are
 * bracketed by BeginUpdate/EndUpdate so that change notices fire at the batch edges. A TCollection
 * item joins its collection when constructed and leaves it when destroyed. TComponent keeps owned
 * children in a vector plus a lowercase name index, frees them last-made first, and clears two-way
 * free-notification links on destruction.
 */
#include "Classes.hpp"
#include <algorithm>
#include <cctype>
#include <iterator>
#include "TypInfo.hpp"

namespace {

// Lengths are compared first, so the loop never reads past the shorter string; characters go
// through unsigned char because std::tolower is undefined for negative values other than EOF.
bool SameText(const AnsiString& a, const AnsiString& b) {
  if (a.Length() != b.Length()) return false;
  for (int i = 1; i <= a.Length(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Case-insensitive order, as the string lists sort.
int CompareText(const AnsiString& a, const AnsiString& b) {
  const std::string& x = a.str();
  const std::string& y = b.str();
  // When one string is a prefix of the other, the shorter sorts first: "ab" against "ABC" matches
  // on two characters, then 2 < 3 gives -1.
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    int cx = std::tolower(static_cast<unsigned char>(x[i]));
    int cy = std::tolower(static_cast<unsigned char>(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// The key of a component name in its owner's index (names are ASCII identifiers).
std::string NameKey(const AnsiString& Name) {
  // Lowercasing makes "Button1" and "BUTTON1" the same key, which is how name lookups and clashes
  // ignore case.
  std::string k = Name.str();
  for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

// The first character must be a letter or underscore and later ones may also be digits; bytes of
// 128 and above are rejected. "_a1" passes, while "1a" and the empty string fail.
bool IsValidIdent(const AnsiString& s) {
  if (s.IsEmpty()) return false;
  for (int i = 1; i <= s.Length(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool ok = c == '_' || (c < 128 && std::isalpha(c)) || (i > 1 && c < 128 && std::isdigit(c));
    if (!ok) return false;
  }
  return true;
}

// Marked noreturn so callers can index straight after their bounds check without needing a return
// path.
[[noreturn]] void ListIndexError(int Index) {
  throw EListError(AnsiString::Format("List index out of bounds (%d)", Index));
}

}  // namespace

// ---------------------------------------------------------------------------
TClassInfo* TObject::StaticClass() {
  // A function-local static, so the info is built once on the first call and shared by every later
  // call.
  static TClassInfo* info = typinfo_detail::NewClassInfo("TObject", nullptr);
  return info;
}

AnsiString TObject::ClassName() const { return ClassType()->ClassName; }

bool TObject::InheritsFrom(const TClassInfo* Class) const { return ClassType()->InheritsFrom(Class); }

PUBLISHED(TPersistent) {}

// Double dispatch: a non-null source is asked to copy itself into this object. The base AssignTo
// always throws, so without an override on either side the call ends in EConvertError. A null
// source throws at once.
void TPersistent::Assign(TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
  // The message names Dest's class, or "nil" when Dest is null.
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + (Dest ? Dest->ClassName() : AnsiString("nil")));
}

// ---------------------------------------------------------------------------
void*& TList::ItemsIndexer::operator[](int Index) const { return (*List)[Index]; }

// The returned index is the new last position, Count() - 1 after the push.
int TList::Add(void* Item) {
  items_.push_back(Item);
  return Count() - 1;
}

// Index == Count() is allowed and appends; anything outside 0..Count() raises EListError before
// the vector is touched.
void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) ListIndexError(Index);
  items_.insert(items_.begin() + Index, Item);
}

void TList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  items_.erase(items_.begin() + Index);
}

// Only the first matching pointer is removed; the result is its former index, or -1 when the item
// is absent.
int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

int TList::IndexOf(void* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Clear() { items_.clear(); }

void TList::Exchange(int Index1, int Index2) {
  // Both references come from the checked operator[] before std::swap runs, so a bad index raises
  // before anything moves.
  std::swap((*this)[Index1], (*this)[Index2]);
}

// On an empty list these index 0 or -1, which fails the bounds check and raises EListError.
void* TList::First() const { return (*this)[0]; }
void* TList::Last() const { return (*this)[Count() - 1]; }

void*& TList::operator[](int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return items_[static_cast<size_t>(Index)];
}

void* TList::operator[](int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return items_[static_cast<size_t>(Index)];
}

// ---------------------------------------------------------------------------
TStringRef::operator AnsiString() const { return s_->Get(i_); }
// Assignment goes through the list's virtual Put, so the list's own checks and change notices
// apply.
TStringRef& TStringRef::operator=(const AnsiString& v) {
  s_->Put(i_, v);
  return *this;
}
TObjectRef::operator TObject*() const { return s_->GetObject(i_); }
// Likewise routes through PutObject rather than touching storage directly.
TObjectRef& TObjectRef::operator=(TObject* v) {
  s_->PutObject(i_, v);
  return *this;
}

PUBLISHED(TStrings) {
  // A form description keeps the lines as Items.Strings = ( 'a' 'b' ).
  published.StringList(
      "Strings",
      [](TStrings* s) {
        // Each line is copied through Get, so this works for any TStrings subclass.
        std::vector<AnsiString> v;
        for (int i = 0; i < s->Count(); ++i) v.push_back(s->Get(i));
        return v;
      },
      [](TStrings* s, const std::vector<AnsiString>& v) {
        // The update bracket is closed on the error path too; otherwise a throwing Add would leave
        // the update count raised and silence later change notices.
        s->BeginUpdate();
        try {
          s->Clear();
          for (const AnsiString& line : v) s->Add(line);
        } catch (...) {
          s->EndUpdate();
          throw;
        }
        s->EndUpdate();
      });
}

// Msg is used as a printf-style format with Index as its one argument, so it may hold at most one
// integer conversion. This always throws EStringListError.
void TStrings::Error(const char* Msg, int Index) const {
  throw EStringListError(AnsiString::Format(Msg, Index));
}

// The base version keeps a line's object by deleting the line and reinserting it with that object
// at the same index.
void TStrings::Put(int Index, const AnsiString& S) {
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

// The base class stores no objects: GetObject always yields null and PutObject discards its
// argument.
TObject* TStrings::GetObject(int Index) const { return nullptr; }
void TStrings::PutObject(int Index, TObject* AObject) {}

// Appends by inserting at Count(), so subclasses only need to supply Insert.
int TStrings::Add(const AnsiString& S) {
  int i = Count();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
  // The object is attached at the index Add reports, which for a sorted list is wherever the line
  // landed.
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(TStrings* Strings) {
  BeginUpdate();
  try {
    // Each string is copied together with its object, all inside one update bracket.
    for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Linear, case-insensitive search that returns the first match.
int TStrings::IndexOf(const AnsiString& S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), S)) return i;
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// NewIndex refers to positions after the removal: moving index 0 to 2 in [a,b,c] deletes a to give
// [b,c], then inserts at 2 to give [b,c,a].
void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  AnsiString s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
  EndUpdate();
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  // The first entry's string and object are saved before they are overwritten by the second
  // entry's.
  AnsiString s = Get(Index1);
  TObject* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
  EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    // Self-assignment returns early; Clear would otherwise empty the source before anything was
    // copied.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  // A source that is not a string list falls back to the base, which dispatches to the source's
  // AssignTo.
  TPersistent::Assign(Source);
}

bool TStrings::Equals(TStrings* Strings) const {
  // Comparison is case-sensitive through operator==, unlike IndexOf, and objects are not compared.
  if (Count() != Strings->Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!(Get(i) == Strings->Get(i))) return false;
  return true;
}

// Every line, including the last, is followed by CRLF: ["a","b"] gives "a\r\nb\r\n", and an empty
// list gives an empty string.
AnsiString TStrings::GetText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i).str();
    out += "\r\n";
  }
  return AnsiString(std::move(out));
}

// CR, LF and CRLF each end a line, so "a\r\nb\nc" gives a, b, c. A trailing break adds no empty
// line ("a\r\n" gives one line), while "\n\n" gives two empty lines.
void TStrings::SetText(const AnsiString& Value) {
  BeginUpdate();
  try {
    Clear();
    const std::string& t = Value.str();
    size_t start = 0, i = 0;
    while (i < t.size()) {
      if (t[i] == '\r' || t[i] == '\n') {
        Add(AnsiString(t.substr(start, i - start)));
        // Consumes the LF of a CRLF pair so that it does not produce an extra empty line.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        start = ++i;
      } else {
        ++i;
      }
    }
    // Text after the last line break becomes a final line.
    if (start < t.size()) Add(AnsiString(t.substr(start)));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::GetCommaText() const {
  int n = Count();
  // A single empty line is written as "" so that it reads back as one empty item rather than as an
  // empty list.
  if (n == 1 && Get(0).IsEmpty()) return "\"\"";
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i).str();
    bool quote = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') quote = true;
    if (i) out += ',';
    if (quote) {
      out += '"';
      for (char c : s) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    } else {
      out += s;
    }
  }
  return AnsiString(std::move(out));
}

// Separators are commas or blanks (bytes up to space), so "a b,c" gives a, b, c. Quoted items may
// hold separators, a doubled quote inside quotes yields one quote, and an unclosed quote runs to
// the end of the text.
void TStrings::SetCommaText(const AnsiString& Value) {
  BeginUpdate();
  try {
    Clear();
    const std::string& t = Value.str();
    size_t i = 0;
    auto skipBlank = [&] { while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ') ++i; };
    skipBlank();
    while (i < t.size()) {
      std::string item;
      if (t[i] == '"') {
        ++i;
        while (i < t.size()) {
          if (t[i] == '"') {
            if (i + 1 < t.size() && t[i + 1] == '"') {
              item += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          item += t[i++];
        }
      } else {
        while (i < t.size() && static_cast<unsigned char>(t[i]) > ' ' && t[i] != ',') item += t[i++];
      }
      Add(AnsiString(std::move(item)));
      skipBlank();
      // After a comma is consumed, reaching the end means the text ended with a comma, which
      // stands for one trailing empty item.
      if (i < t.size() && t[i] == ',') {
        ++i;
        skipBlank();
        if (i >= t.size()) Add("");
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::Names(int Index) const {
  AnsiString s = Get(Index);
  // The name is the text before the first '='; a line with no '=' has an empty name.
  int p = s.Pos("=");
  return p > 0 ? s.SubString(1, p - 1) : AnsiString();
}

int TStrings::IndexOfName(const AnsiString& Name) const {
  for (int i = 0; i < Count(); ++i) {
    AnsiString s = Get(i);
    int p = s.Pos("=");
    // Only lines containing '=' are considered, and their names are matched case-insensitively.
    if (p > 0 && SameText(s.SubString(1, p - 1), Name)) return i;
  }
  return -1;
}

AnsiString TStrings::GetValue(const AnsiString& Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return AnsiString();
  AnsiString s = Get(i);
  // SameText only matches equal lengths, so Name.Length() + 2 is the position just past '=': for
  // "Key=v" looked up as "key" the value starts at position 5, giving "v".
  return s.SubString(Name.Length() + 2, s.Length());
}

// An empty Value removes the entry. Otherwise the entry is replaced or appended as "Name=Value"
// using the caller's spelling of Name.
void TStrings::SetValue(const AnsiString& Name, const AnsiString& Value) {
  int i = IndexOfName(Name);
  if (Value.IsEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) Add(Name + "=" + Value);
  else Put(i, Name + "=" + Value);
}

void TStrings::BeginUpdate() {
  // Nested brackets are counted. SetUpdateState(true) runs only on the outermost BeginUpdate,
  // before the count rises from 0.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored; SetUpdateState(false) runs only when
  // the count drops back to 0.
  if (updateCount_ <= 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------------------
PUBLISHED(TStringList) {}

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::Changing() {
  // Suppressed while an update is open. BeginUpdate calls SetUpdateState before raising its count
  // and EndUpdate after lowering it, so a batch yields one OnChanging at its start and one
  // OnChange at its end.
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating) Changing();
  else Changed();
}

AnsiString TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  return items_[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int Index, const AnsiString& S) {
  // Writing or inserting at a chosen index would break the order of a sorted list, so these are
  // refused; the message has no conversion, and the 0 only fills Error's argument.
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  Changing();
  items_[static_cast<size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  return items_[static_cast<size_t>(Index)].O;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  Changing();
  items_[static_cast<size_t>(Index)].O = AObject;
  Changed();
}

// Index may equal Count() to append. New lines start with no object.
void TStringList::Insert(int Index, const AnsiString& S) {
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
  Changing();
  items_.insert(items_.begin() + Index, Item{S, nullptr});
  Changed();
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
  Changing();
  items_.erase(items_.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an already empty list fires no events.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

int TStringList::Add(const AnsiString& S) {
  // For a sorted list, Find supplies the insertion position. dupIgnore returns the existing index
  // without adding, dupError throws, and any other setting inserts at the found position.
  if (!sorted_) return TStrings::Add(S);
  int index;
  if (Find(S, index)) {
    if (Duplicates == dupIgnore) return index;
    if (Duplicates == dupError) Error("String list does not allow duplicates", 0);
  }
  Changing();
  items_.insert(items_.begin() + index, Item{S, nullptr});
  Changed();
  return index;
}

int TStringList::IndexOf(const AnsiString& S) const {
  // A sorted list uses binary search; an unsorted one uses the base linear scan.
  if (!sorted_) return TStrings::IndexOf(S);
  int index;
  return Find(S, index) ? index : -1;
}

void TStringList::SetText(const AnsiString& Value) { TStrings::SetText(Value); }

// Binary search in CompareText order, relying on items_ being sorted. On a miss, Index is the
// insertion point: for ["a","c"] and "b", lo moves to 1, hi falls to 0, and Index is 1. On a hit
// without dupAccept, lo = mid ends the loop at that match; with dupAccept the search keeps going
// left and ends at the first equal item.
bool TStringList::Find(const AnsiString& S, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareText(items_[static_cast<size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  Changing();
  // A stable sort keeps strings that compare equal ignoring case in their current relative order;
  // objects move with their strings because each Item holds both.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return CompareText(a.S, b.S) < 0; });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Turning sorting on sorts the list first; turning it off keeps the current order.
  if (Value) Sort();
  sorted_ = Value;
}

// ---------------------------------------------------------------------------
PUBLISHED(TCollectionItem) {}

TCollectionItem::TCollectionItem(TCollection* Collection) {
  // The item appends itself to the collection; a null collection leaves it unowned.
  if (Collection) Collection->InsertItem(this, Collection->Count());
}

TCollectionItem::~TCollectionItem() {
  // Leaving the collection on destruction is what lets the collection's own deletion loops end:
  // each deleted item erases itself from items_.
  if (collection_) collection_->RemoveItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  const auto& v = collection_->items_;
  // Linear search of the owner's list; -1 when the item has no collection.
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int cur = Index();
  // Unowned items and out-of-range or unchanged targets are ignored silently. Otherwise the move
  // is an erase then insert, so moving A to 2 in [A,B,C] gives [B,C,A], and the change is reported
  // for all items.
  if (cur < 0 || cur == Value || Value < 0 || Value >= collection_->Count()) return;
  auto& v = collection_->items_;
  v.erase(v.begin() + cur);
  v.insert(v.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  // A null argument to Update stands for every item. Nothing is reported while the collection has
  // an update open.
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

PUBLISHED(TCollection) {}

TCollection::TCollection(TClassInfo* ItemClass, TPersistent* Owner) : itemClass_(ItemClass), owner_(Owner) {}

TCollection::~TCollection() {
  updateCount_ = 1;  // no Update calls from a collection being destroyed
  while (!items_.empty()) delete items_.back();
}

TCollectionItem* TCollection::Add() {
  // Items are made only through the class info's CreateItem hook; a missing class or hook raises
  // EComponentError.
  if (!itemClass_ || !itemClass_->CreateItem)
    throw EComponentError("Cannot create an item of class " + (itemClass_ ? itemClass_->ClassName : AnsiString("nil")));
  return itemClass_->CreateItem(this);
}

TCollectionItem* TCollection::Insert(int Index) {
  // The bracket makes the append and the move produce a single Update at EndUpdate. An
  // out-of-range Index leaves the new item at the end, because SetIndex ignores it.
  BeginUpdate();
  TCollectionItem* item;
  try {
    item = Add();
    item->SetIndex(Index);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

// Deleting the item is enough, since its destructor removes it from items_.
void TCollection::Delete(int Index) { delete GetItem(Index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  // The bracket collapses one Update per removed item into a single Update at the end.
  BeginUpdate();
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

TCollectionItem* TCollection::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return items_[static_cast<size_t>(Index)];
}

void TCollection::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCollection*>(Source)) {
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      // Each new item copies its source item through the item's own Assign.
      for (TCollectionItem* item : src->items_) Add()->Assign(item);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  // Unlike TStrings, closing the outermost bracket always reports a whole-collection change, and
  // extra EndUpdate calls are ignored.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item, int Index) {
  Item->collection_ = this;
  // Out-of-range positions are clamped: -5 becomes 0 and 99 becomes Count().
  items_.insert(items_.begin() + std::clamp(Index, 0, Count()), Item);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  // An item that is not in the list is ignored, so removing it twice is harmless.
  if (it == items_.end()) return;
  items_.erase(it);
  Item->collection_ = nullptr;
  Changed();
}

// ---------------------------------------------------------------------------
PUBLISHED(TComponent) {
  published.String("Name", &TComponent::GetName, &TComponent::SetName)
      .Stored(false)
      .Int("Tag", &TComponent::Tag, &TComponent::Tag, 0);
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) {
    // A child of a designing owner starts in design state; InsertComponent then also marks the
    // child's own subtree.
    if (AOwner->FComponentState.Contains(csDesigning)) FComponentState << csDesigning;
    AOwner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  // Teardown order: mark the whole subtree as destroying, break free-notification links, free
  // owned children, then leave the owner.
  Destroying();
  // Everyone linked through FreeNotification forgets us.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& back = other->freeNotifies_;
    // The link is cut from both sides before Notification runs, so the other component's handler
    // finds no link back to this one.
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& NewName) {
  if (NewName == FName) return;
  // An empty name is allowed and takes the component out of its owner's index.
  if (!NewName.IsEmpty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner && !NewName.IsEmpty()) {
    TComponent* other = FOwner->FindComponent(NewName);
    // The clash check ignores case through the index; renaming to a different case of the same
    // name finds this component and is allowed.
    if (other && other != this) throw EComponentError("A component named " + NewName + " already exists");
  }
  if (FOwner) {
    // The old key is erased before the new one is set; when only case changes both keys are equal,
    // and the reverse order would delete the new entry.
    if (!FName.IsEmpty()) FOwner->byName_.erase(NameKey(FName));
    if (!NewName.IsEmpty()) FOwner->byName_[NameKey(NewName)] = this;
  }
  FName = NewName;
}

TComponent* TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) ListIndexError(Index);
  return components_[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const auto& v = FOwner->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
  // An index keeps a lookup from costing a pass over every component: reading a form
  // names each of its components in turn.
  if (AName.IsEmpty()) return nullptr;
  // Looked up by lowercase key, so lookups ignore case.
  auto it = byName_.find(NameKey(AName));
  return it == byName_.end() ? nullptr : it->second;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Re-inserting under the same owner does nothing.
  if (!AComponent || AComponent->FOwner == this) return;
  if (!AComponent->FName.IsEmpty()) {
    // The clash check runs before the component leaves its old owner, so a throw leaves it where
    // it was.
    TComponent* other = FindComponent(AComponent->FName);
    if (other && other != AComponent) throw EComponentError("A component named " + AComponent->FName + " already exists");
  }
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Owned components are notified while the removed one is still listed and indexed.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  // No checks are made here; callers check names and any earlier owner first.
  components_.push_back(AComponent);
  AComponent->FOwner = this;
  if (!AComponent->FName.IsEmpty()) byName_[NameKey(AComponent->FName)] = AComponent;
}

void TComponent::Remove(TComponent* AComponent) {
  // From the back: components leave last-made first when their owner goes.
  auto it = std::find(components_.rbegin(), components_.rend(), AComponent);
  // std::next(it).base() converts the reverse iterator into a forward iterator pointing at the
  // found element.
  if (it != components_.rend()) components_.erase(std::next(it).base());
  if (!AComponent->FName.IsEmpty()) {
    auto named = byName_.find(NameKey(AComponent->FName));
    // The index entry is erased only if it maps to this component, so a different component under
    // the same key keeps its entry.
    if (named != byName_.end() && named->second == AComponent) byName_.erase(named);
  }
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // Last made, first freed. Each leaves the list before it is freed, so its
  // destructor does not notify an owner that is going away.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    Remove(c);
    delete c;
  }
}

void TComponent::Destroying() {
  // The flag check stops repeated walks; the flag is set on every owned descendant.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState << csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // Links are kept on both sides without duplicates; null and self are ignored.
  if (!AComponent || AComponent == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end())
    freeNotifies_.push_back(AComponent);
  auto& back = AComponent->freeNotifies_;
  if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  // Removes the link in both directions.
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), AComponent), freeNotifies_.end());
  auto& back = AComponent->freeNotifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::SetDesigning(bool Value) {
  if (Value) FComponentState << csDesigning;
  else FComponentState >> csDesigning;
  // The design flag is applied to the whole owned subtree.
  for (TComponent* c : components_) c->SetDesigning(Value);
}

AnsiString TComponent::EventHandlerName(const AnsiString& PropName) const {
  // Property names match ignoring case; a property with no handler gives an empty string.
  for (const auto& [prop, handler] : eventNames_)
    if (SameText(prop, PropName)) return handler;
  return AnsiString();
}

void TComponent::SetEventHandlerName(const AnsiString& PropName, const AnsiString& Handler) {
  for (auto it = eventNames_.begin(); it != eventNames_.end(); ++it) {
    if (SameText(it->first, PropName)) {
      // Returning right after erase means the invalidated iterator is never used again; an empty
      // Handler removes the pair.
      if (Handler.IsEmpty()) eventNames_.erase(it);
      else it->second = Handler;
      return;
    }
  }
  if (!Handler.IsEmpty()) eventNames_.emplace_back(PropName, Handler);
}

void TComponent::SetLoadingState(bool Loading) {
  if (Loading) FComponentState << csLoading;
  else FComponentState >> csLoading;
}

void TComponent::SetReadingState(bool Reading) {
  if (Reading) FComponentState << csReading;
  else FComponentState >> csReading;
}

// Clears only csLoading; csReading is left to SetReadingState.
void TComponent::Loaded() { FComponentState >> csLoading; }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A component that is going away drops any free-notification link with this one first.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // The list may shrink while we pass the message on.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // A child's handler may remove components, so indexes past the current end are skipped.
    if (i >= ComponentCount()) continue;
    components_[static_cast<size_t>(i)]->Notification(AComponent, Operation);
  }
}

// ---------------------------------------------------------------------------
namespace {
// Classes are kept in registration order; pages are an ordered list of pairs, so palette order is
// the order in which each page was first named.
struct Registry {
  std::vector<TClassInfo*> classes;
  std::vector<std::pair<AnsiString, std::vector<TClassInfo*>>> pages;
};
// Constructed on first call, so registration works even when it is called while other units are
// being initialised.
Registry& TheRegistry() {
  static Registry r;
  return r;
}
}  // namespace

void RegisterClass(TClassInfo* Class) {
  // Null classes and repeated registrations are ignored.
  if (!Class) return;
  auto& v = TheRegistry().classes;
  if (std::find(v.begin(), v.end(), Class) == v.end()) v.push_back(Class);
}

void RegisterClasses(std::initializer_list<TClassInfo*> Classes) {
  for (TClassInfo* c : Classes) RegisterClass(c);
}

void UnRegisterClass(TClassInfo* Class) {
  auto& v = TheRegistry().classes;
  // Removing a class that was never registered does nothing.
  v.erase(std::remove(v.begin(), v.end(), Class), v.end());
}

TClassInfo* GetClass(const AnsiString& ClassName) {
  // Linear, case-insensitive scan that returns the first match, or null when nothing matches.
  for (TClassInfo* c : TheRegistry().classes)
    if (SameText(c->ClassName, ClassName)) return c;
  return nullptr;
}

TClassInfo* FindClass(const AnsiString& ClassName) {
  TClassInfo* c = GetClass(ClassName);
  // Same lookup as GetClass, but a miss throws EClassNotFound.
  if (!c) throw EClassNotFound("Class " + ClassName + " not found");
  return c;
}

void RegisterComponents(const AnsiString& Page, std::initializer_list<TClassInfo*> Classes) {
  auto& pages = TheRegistry().pages;
  // Page names are matched case-sensitively; a new page is created on first use.
  auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == Page; });
  if (it == pages.end()) {
    pages.emplace_back(Page, std::vector<TClassInfo*>());
    it = pages.end() - 1;
  }
  for (TClassInfo* c : Classes) {
    if (!c) continue;
    // Each class is also registered globally. Nulls and classes already on the page are skipped.
    RegisterClass(c);
    if (std::find(it->second.begin(), it->second.end(), c) == it->second.end()) it->second.push_back(c);
  }
}

std::vector<AnsiString> PalettePages() {
  std::vector<AnsiString> out;
  for (const auto& p : TheRegistry().pages) out.push_back(p.first);
  return out;
}

std::vector<TClassInfo*> PaletteClasses(const AnsiString& Page) {
  // Returns a copy of the page's classes, or an empty list for an unknown page.
  for (const auto& p : TheRegistry().pages)
    if (p.first == Page) return p.second;
  return {};
}

// Made on first use: property tables are built while units are still being initialised.
const std::vector<AnsiString>& AlignmentNames() {
  static const std::vector<AnsiString> names = {"taLeftJustify", "taRightJustify", "taCenter"};
  return names;
}
