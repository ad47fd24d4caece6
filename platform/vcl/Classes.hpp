// Classes: the object model of the class library. TObject with class metadata,
// TPersistent with Assign, TComponent with ownership, names, state, Loaded and
// notifications, method-pointer events, sets, TList, TStrings / TStringList and
// collections. Published property tables live in TypInfo.hpp; form descriptions in
// FormDesc.hpp.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "SysUtils.hpp"
#include "System.hpp"

struct TClassInfo;
template <class C> class TClassBuilder;
class TComponent;

// ---------------------------------------------------------------------------
// Sets of an enumeration (elements Min..Max, at most 64), as the class library's
// Set<T, Min, Max>: s << e adds, s >> e removes, s.Contains(e) tests.
template <class T, int Min, int Max>
class Set {
  static_assert(Max - Min < 64, "a set holds at most 64 elements");
 public:
  static constexpr int MinElement = Min;
  static constexpr int MaxElement = Max;
  using Element = T;
  constexpr Set() = default;
  constexpr Set(std::initializer_list<T> items) { for (T e : items) *this << e; }
  constexpr Set& operator<<(T e) { bits_ |= Bit(e); return *this; }
  constexpr Set& operator>>(T e) { bits_ &= ~Bit(e); return *this; }
  constexpr bool Contains(T e) const { return (bits_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Set& Clear() { bits_ = 0; return *this; }
  constexpr Set operator+(const Set& o) const { return FromBits(bits_ | o.bits_); }
  constexpr Set operator-(const Set& o) const { return FromBits(bits_ & ~o.bits_); }
  constexpr Set operator*(const Set& o) const { return FromBits(bits_ & o.bits_); }
  constexpr bool operator==(const Set& o) const = default;
  // Bit i stands for element Min + i.
  constexpr uint64_t ToBits() const { return bits_; }
  static constexpr Set FromBits(uint64_t b) { Set s; s.bits_ = b & Mask(); return s; }

 private:
  static constexpr uint64_t Mask() { return Max - Min == 63 ? ~uint64_t(0) : (uint64_t(1) << (Max - Min + 1)) - 1; }
  static constexpr uint64_t Bit(T e) {
    int i = static_cast<int>(e) - Min;
    return (i < 0 || i > Max - Min) ? 0 : uint64_t(1) << i;
  }
  uint64_t bits_ = 0;
};

template <class S> struct IsSetType : std::false_type {};
template <class T, int Min, int Max> struct IsSetType<Set<T, Min, Max>> : std::true_type {};

// ---------------------------------------------------------------------------
// Method-pointer events: a std::function that is tested with if (OnClick) and
// called as OnClick(this). MakeEvent binds a member function to its object.
class TObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Horizontal alignment of text in labels, edits, list columns and grid cells (one byte).
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
// Its names in form descriptions ("taLeftJustify" ...), in value order.
const std::vector<AnsiString>& AlignmentNames();

template <class O, class C, class R, class... A>
std::function<R(A...)> MakeEvent(O* Obj, R (C::*Method)(A...)) {
  C* target = Obj;
  return [target, Method](A... args) -> R { return (target->*Method)(std::forward<A>(args)...); };
}
template <class O, class C, class R, class... A>
std::function<R(A...)> MakeEvent(const O* Obj, R (C::*Method)(A...) const) {
  const C* target = Obj;
  return [target, Method](A... args) -> R { return (target->*Method)(std::forward<A>(args)...); };
}

// ---------------------------------------------------------------------------
// Errors of this unit.
class EListError : public Exception { public: using Exception::Exception; };
class EStringListError : public Exception { public: using Exception::Exception; };
class EComponentError : public Exception { public: using Exception::Exception; };
class EFilerError : public Exception { public: using Exception::Exception; };
class EReadError : public EFilerError { public: using EFilerError::EFilerError; };
class EClassNotFound : public EFilerError { public: using EFilerError::EFilerError; };

// ---------------------------------------------------------------------------
// Class metadata hooks. Put CLASS_INFO(Class, Parent) first in the body of every class
// that has its own metadata, and PUBLISHED(Class) { published.Int(...)...; } in its
// .cpp (see TypInfo.hpp). It declares `inherited`, StaticClass() and ClassType().
#define CLASS_INFO(Class, Parent)                                            \
 public:                                                                     \
  using inherited = Parent;                                                  \
  static TClassInfo* StaticClass();                                          \
  TClassInfo* ClassType() const override { return Class::StaticClass(); }    \
  static void Publish(TClassBuilder<Class>& published);                      \
                                                                             \
 private:

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
  static TClassInfo* StaticClass();
  // The metadata of the object's own class.
  virtual TClassInfo* ClassType() const { return StaticClass(); }
  AnsiString ClassName() const;
  bool InheritsFrom(const TClassInfo* Class) const;
};

class TPersistent : public TObject {
  CLASS_INFO(TPersistent, TObject)
 public:
  // Copies Source into this object; the base asks Source->AssignTo and fails with
  // EConvertError "Cannot assign a X to a Y" when neither side knows the other.
  virtual void Assign(TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest);
};

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers.
class TList {
 public:
  struct ItemsIndexer {
    TList* List;
    void*& operator[](int Index) const;
  };
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  virtual ~TList() = default;
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);  // index it had, -1 when absent
  int IndexOf(void* Item) const;
  void Clear();
  void Exchange(int Index1, int Index2);
  void* First() const;
  void* Last() const;
  int Count() const { return static_cast<int>(items_.size()); }
  void*& operator[](int Index);
  void* operator[](int Index) const;
  ItemsIndexer Items{this};  // Items[i], checked: EListError when out of range

 private:
  std::vector<void*> items_;
};

// ---------------------------------------------------------------------------
// TStrings: an abstract list of strings with an object per string.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings;
class TStringRef {  // Strings[i] as an assignable value
 public:
  TStringRef(TStrings* s, int i) : s_(s), i_(i) {}
  operator AnsiString() const;
  TStringRef& operator=(const AnsiString& v);
  TStringRef& operator=(const TStringRef& v) { return *this = AnsiString(v); }
  const char* c_str() const = delete;  // convert to AnsiString first
  friend AnsiString operator+(const char* a, const TStringRef& b) { return a + AnsiString(b); }
  friend AnsiString operator+(const TStringRef& a, const char* b) { return AnsiString(a) + b; }
  friend AnsiString operator+(const AnsiString& a, const TStringRef& b) { return a + AnsiString(b); }
  friend AnsiString operator+(const TStringRef& a, const AnsiString& b) { return AnsiString(a) + b; }
  friend bool operator==(const TStringRef& a, const AnsiString& b) { return AnsiString(a) == b; }
  friend bool operator==(const TStringRef& a, const char* b) { return AnsiString(a) == b; }

 private:
  TStrings* s_;
  int i_;
};
class TObjectRef {  // Objects[i] as an assignable value
 public:
  TObjectRef(TStrings* s, int i) : s_(s), i_(i) {}
  operator TObject*() const;
  TObjectRef& operator=(TObject* v);
  TObject* operator->() const { return *this; }

 private:
  TStrings* s_;
  int i_;
};

class TStrings : public TPersistent {
  CLASS_INFO(TStrings, TPersistent)
 public:
  struct StringsIndexer {
    TStrings* Owner;
    TStringRef operator[](int Index) const { return TStringRef(Owner, Index); }
  };
  struct ObjectsIndexer {
    TStrings* Owner;
    TObjectRef operator[](int Index) const { return TObjectRef(Owner, Index); }
  };
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // What a descendant provides.
  virtual AnsiString Get(int Index) const = 0;
  virtual void Put(int Index, const AnsiString& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual int Count() const = 0;
  virtual void Insert(int Index, const AnsiString& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  virtual int Add(const AnsiString& S);
  int AddObject(const AnsiString& S, TObject* AObject);
  void InsertObject(int Index, const AnsiString& S, TObject* AObject);
  void AddStrings(TStrings* Strings);
  virtual int IndexOf(const AnsiString& S) const;  // ignoring case, -1 when absent
  int IndexOfObject(TObject* AObject) const;
  void Move(int CurIndex, int NewIndex);
  void Exchange(int Index1, int Index2);
  void Assign(TPersistent* Source) override;
  bool Equals(TStrings* Strings) const;

  // Lines joined with CR LF (each line ends with CR LF); setting splits on CR LF, LF
  // or CR.
  AnsiString GetText() const;
  virtual void SetText(const AnsiString& Value);
  // Comma-separated, items with blanks, commas or quotes in double quotes.
  AnsiString GetCommaText() const;
  void SetCommaText(const AnsiString& Value);
  // Name=Value lines.
  AnsiString Names(int Index) const;
  AnsiString GetValue(const AnsiString& Name) const;
  void SetValue(const AnsiString& Name, const AnsiString& Value);
  int IndexOfName(const AnsiString& Name) const;

  // Between BeginUpdate and the matching EndUpdate changes are not announced; the
  // outermost EndUpdate calls SetUpdateState(false).
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  StringsIndexer Strings{this};  // Strings[i] get / set
  ObjectsIndexer Objects{this};  // Objects[i] get / set
  TStringRef operator[](int Index) { return TStringRef(this, Index); }

 protected:
  virtual void SetUpdateState(bool Updating) {}
  void Error(const char* Msg, int Index) const;

 private:
  int updateCount_ = 0;
};

// A list of strings held in memory: Sorted keeps them in order (case-insensitive, as
// AnsiCompareText), Duplicates says what Add does with a string already there when
// sorted. OnChanging / OnChange bracket every change outside BeginUpdate / EndUpdate.
class TStringList : public TStrings {
  CLASS_INFO(TStringList, TStrings)
 public:
  TStringList() = default;
  ~TStringList() override;
  AnsiString Get(int Index) const override;
  void Put(int Index, const AnsiString& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  int Count() const override { return static_cast<int>(items_.size()); }
  void Insert(int Index, const AnsiString& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int Add(const AnsiString& S) override;
  int IndexOf(const AnsiString& S) const override;
  void SetText(const AnsiString& Value) override;
  // Binary search of a sorted list: true and its index when found, else false and the
  // index where it belongs.
  bool Find(const AnsiString& S, int& Index) const;
  void Sort();
  bool GetSorted() const { return sorted_; }
  void SetSorted(bool Value);
  TDuplicates Duplicates = dupIgnore;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool Updating) override;
  virtual void Changed();
  virtual void Changing();

 private:
  struct Item {
    AnsiString S;
    TObject* O = nullptr;
  };
  std::vector<Item> items_;
  bool sorted_ = false;
};

// ---------------------------------------------------------------------------
// Collections: an owned list of items of one class (list view columns, panels). The
// item class needs a constructor from TCollection* and CLASS_INFO.
class TCollection;
class TCollectionItem : public TPersistent {
  CLASS_INFO(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;
  TCollection* Collection() const { return collection_; }
  int Index() const;
  void SetIndex(int Value);

 protected:
  // Tells the collection that this item changed (AllItems: that every item did).
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

class TCollection : public TPersistent {
  CLASS_INFO(TCollection, TPersistent)
 public:
  struct ItemsIndexer {
    const TCollection* Owner;
    TCollectionItem* operator[](int Index) const { return Owner->GetItem(Index); }
  };
  // ItemClass must be TCollectionItem or a class derived from it.
  explicit TCollection(TClassInfo* ItemClass, TPersistent* Owner = nullptr);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* GetItem(int Index) const;
  void Assign(TPersistent* Source) override;
  TClassInfo* ItemClass() const { return itemClass_; }
  TPersistent* GetOwner() const { return owner_; }
  void BeginUpdate();
  virtual void EndUpdate();
  ItemsIndexer Items{this};

 protected:
  // Called after a change (Item null: the whole collection), not while updating.
  virtual void Update(TCollectionItem* Item) {}
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, int Index);
  void RemoveItem(TCollectionItem* Item);
  TClassInfo* itemClass_;
  TPersistent* owner_;
  std::vector<TCollectionItem*> items_;
  int updateCount_ = 0;
};

// ---------------------------------------------------------------------------
// Components.
enum TOperation { opInsert, opRemove };
enum TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = Set<TComponentStateItem, csLoading, csDesigning>;

class TComponent : public TPersistent {
  CLASS_INFO(TComponent, TPersistent)
  TComponentState FComponentState;
  TComponent* FOwner = nullptr;
  AnsiString FName;

 public:
  struct ComponentsIndexer {
    const TComponent* Owner;
    TComponent* operator[](int Index) const { return Owner->GetComponent(Index); }
  };
  // The owner, when given, takes ownership: it frees this component when it is freed.
  // A component made by a designing owner is designing too.
  explicit TComponent(TComponent* AOwner);
  // Sets csDestroying, tells everyone who asked (FreeNotification), frees the owned
  // components last-made first, and leaves its owner. Owned components are marked
  // csDestroying before any of their destructors runs; a descendant whose own
  // destructor must see the mark calls Destroying() first.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const TComponentState& ComponentState = FComponentState;
  TComponent* const& Owner = FOwner;
  const AnsiString& Name = FName;
  int Tag = 0;

  AnsiString GetName() const { return FName; }
  // A name is empty or an identifier, unique among the owner's components
  // (case-insensitive); otherwise EComponentError.
  virtual void SetName(const AnsiString& NewName);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* GetComponent(int Index) const;  // EListError when out of range
  ComponentsIndexer Components{this};
  int ComponentIndex() const;
  // The owned component of that name (case-insensitive), or null.
  TComponent* FindComponent(const AnsiString& AName) const;
  // Takes AComponent over from its previous owner; the owner is told opInsert.
  void InsertComponent(TComponent* AComponent);
  // Gives AComponent up (it is not freed); the owner is told opRemove.
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  // Marks this component and its components as being destroyed.
  void Destroying();
  // AComponent will call Notification(this, opRemove) on us when it is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  // Puts the component and every component it owns into or out of design state.
  void SetDesigning(bool Value);

  // Form descriptions: the component that a nested object is placed in (a control's
  // parent) is given before the object's properties are read.
  virtual void SetParentComponent(TComponent* Value) {}
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }

  // The name a form description bound to an event property (empty when none).
  AnsiString EventHandlerName(const AnsiString& PropName) const;
  void SetEventHandlerName(const AnsiString& PropName, const AnsiString& Handler);

  // Used by the form-description reader.
  void SetLoadingState(bool Loading);
  void SetReadingState(bool Reading);

  // Runs once after all stored properties are read; clears csLoading.
  virtual void Loaded();
  // The base passes the message on to every owned component; opRemove also forgets a
  // free-notification link.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  std::vector<TComponent*> components_;
  // The named components among components_, by lower-case name.
  std::unordered_map<std::string, TComponent*> byName_;
  std::vector<TComponent*> freeNotifies_;
  std::vector<std::pair<AnsiString, AnsiString>> eventNames_;
};

// ---------------------------------------------------------------------------
// Class registry and component palette.
void RegisterClass(TClassInfo* Class);
void RegisterClasses(std::initializer_list<TClassInfo*> Classes);
void UnRegisterClass(TClassInfo* Class);
// The registered class of that name (case-insensitive); GetClass answers null,
// FindClass throws EClassNotFound.
TClassInfo* GetClass(const AnsiString& ClassName);
TClassInfo* FindClass(const AnsiString& ClassName);
// Adds the classes to the palette page (and registers them). Adding a class that is
// already on the page changes nothing.
void RegisterComponents(const AnsiString& Page, std::initializer_list<TClassInfo*> Classes);
// The pages in the order they were first used, and a page's classes in the order they
// were added.
std::vector<AnsiString> PalettePages();
std::vector<TClassInfo*> PaletteClasses(const AnsiString& Page);
