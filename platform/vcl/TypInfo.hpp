// TypInfo: run-time class metadata. One TClassInfo per class (name, parent, factory),
// its published properties with their declared defaults, its published methods (event
// handlers a form description binds by name) and its published component fields.
//
// A class declares CLASS_INFO(Class, Parent) in its body and describes itself in its
// .cpp:
//
//   PUBLISHED(TColGrid) {
//     published
//         .Enum("Alignment", &TColGrid::FAlignment, &TColGrid::SetAlign, taLeftJustify, AlignmentNames)
//         .Bool("HiliteSelection", &TColGrid::HiliteSelection, &TColGrid::HiliteSelection, true)
//         .Int("ColCount", &TColGrid::GetColCount, &TColGrid::SetColCount, 0)
//         .Float("LineSpacing", &TColGrid::LineSpacing, &TColGrid::SetLineSpace)
//         .Object("FixedFont", &TColGrid::FixedFont)
//         .Event("OnCellEnter", &TColGrid::OnCellEnter);
//   }
//
// Getters may be member functions (R Get() const), data members or callables taking
// Class*; setters member functions (void Set(T) / void Set(const T&)), data members or
// callables taking (Class*, T).
//
// Order: a class's property list is its parent's list followed by its own entries. A
// property that a class declares again under a parent's name replaces the parent's entry
// and takes the child's position ("the child's order wins"), so a class that redeclares
// MaxValue, MinValue, Value in that order has them stored and read in that order.
//
// Storing (what a form description leaves out): an integer, boolean, enumeration, set or
// identifier-valued property equal to its declared default; with NoDefault it is always
// stored. A float equal to 0, an empty string, an empty string list, an unassigned event,
// empty binary data and a null component reference are not stored. Stored(pred) replaces
// the rule for the entry just added.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>
#include "Classes.hpp"

enum TPropKind {
  pkInteger,     // int
  pkBool,        // True / False
  pkEnum,        // identifier from Names
  pkSet,         // [a, b] of Names
  pkFloat,       // double
  pkString,      // 'text'
  pkIdent,       // integer that may be written as a name of a registered table (TColor)
  pkClass,       // persistent sub-object (Font.Name = ...)
  pkStrings,     // ( 'a' 'b' ) list of strings
  pkCollection,  // < item ... end >
  pkBinary,      // { hex }
  pkEvent,       // handler name
  pkComponent,   // name of another component of the same root (PopupMenu = pmMain)
};

inline constexpr std::nullopt_t NoDefault = std::nullopt;

struct TPropInfo {
  AnsiString Name;
  TPropKind Kind = pkInteger;
  std::vector<AnsiString> Names;   // pkEnum, pkSet: the name of value (bit) i
  AnsiString IdentType;            // pkIdent: name of the identifier table
  std::optional<int64_t> Default;  // ordinal kinds; none: always stored
  std::function<bool(TObject*)> StoredFn;
  bool Published = true;
  bool PublishOnly = false;  // a builder marker: publish the ancestor's entry of this name

  std::function<int64_t(TObject*)> GetOrd;  // pkInteger, pkBool, pkEnum, pkSet (bits), pkIdent
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<AnsiString(TObject*)> GetStr;
  std::function<void(TObject*, const AnsiString&)> SetStr;
  std::function<TPersistent*(TObject*)> GetObj;  // pkClass, pkCollection
  std::function<std::vector<AnsiString>(TObject*)> GetList;  // pkStrings
  std::function<void(TObject*, const std::vector<AnsiString>&)> SetList;
  std::function<std::string(TObject*)> GetBin;  // pkBinary
  std::function<void(TObject*, const std::string&)> SetBin;
  std::function<TComponent*(TObject*)> GetComp;  // pkComponent
  // False (and nothing set) when Value is not of the property's class.
  std::function<bool(TObject*, TComponent* Value)> SetComp;
  const std::type_info* EventType = nullptr;  // pkEvent: the std::function type
  std::function<bool(TObject*)> EventAssigned;
  // Throws EReadError when the handler's type is not EventType.
  std::function<void(TObject*, const std::any&)> SetEvent;

  // Whether a form description holds this property of Instance.
  bool IsStored(TObject* Instance) const;
};

struct TMethodInfo {
  AnsiString Name;
  const std::type_info* Type = nullptr;           // the std::function type of the handler
  std::function<std::any(TObject*)> Bind;  // the handler bound to an instance
};

struct TFieldInfo {
  AnsiString Name;
  TClassInfo* (*FieldClass)() = nullptr;  // the field's class (made on first use)
  // Stores the component in the instance's field; false when it is not of the field's
  // class. Null clears the field.
  std::function<bool(TObject* Instance, TComponent* Value)> Set;
};

struct TClassInfo {
  AnsiString ClassName;
  TClassInfo* Parent = nullptr;
  TComponent* (*Create)(TComponent* Owner) = nullptr;  // null: cannot be made by name
  TCollectionItem* (*CreateItem)(TCollection* Collection) = nullptr;
  std::vector<TPropInfo> Props;  // all properties, parents' first, resolved (see above)
  std::vector<TMethodInfo> Methods;  // own only
  std::vector<TFieldInfo> Fields;    // own only

  bool InheritsFrom(const TClassInfo* Class) const;
  // Published property by name (case-insensitive), or null.
  const TPropInfo* FindProp(const AnsiString& Name) const;
  std::vector<const TPropInfo*> PublishedProps() const;
  // Published method or field by name, own class first, then the parents.
  const TMethodInfo* FindMethod(const AnsiString& Name) const;
  const TFieldInfo* FindField(const AnsiString& Name) const;
  std::vector<const TFieldInfo*> AllFields() const;
};

// Identifier tables for integer properties (colour names, cursor names), registered by
// the unit that owns the type.
struct TIdentMapEntry {
  int Value;
  const char* Name;
};
void RegisterIntegerIdents(const AnsiString& TypeName, std::vector<TIdentMapEntry> Map);
bool IdentToInt(const AnsiString& TypeName, const AnsiString& Ident, int& Value);
bool IntToIdent(const AnsiString& TypeName, int Value, AnsiString& Ident);

// Property access by name on an instance (EPropertyError when absent or of another
// kind).
class EPropertyError : public Exception { public: using Exception::Exception; };
const TPropInfo* GetPropInfo(TObject* Instance, const AnsiString& PropName);
int64_t GetOrdProp(TObject* Instance, const AnsiString& PropName);
void SetOrdProp(TObject* Instance, const AnsiString& PropName, int64_t Value);
double GetFloatProp(TObject* Instance, const AnsiString& PropName);
void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value);
AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName);
void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);
TPersistent* GetObjectProp(TObject* Instance, const AnsiString& PropName);

// ---------------------------------------------------------------------------
namespace typinfo_detail {
template <class T> struct MemberPtr;
template <class T, class B> struct MemberPtr<T B::*> { using Type = T; using Base = B; };

template <class C, class G> auto MakeGetter(G g) {
  return [g](TObject* o) { return std::invoke(g, static_cast<C*>(o)); };
}

template <class C, class V, class S> std::function<void(TObject*, V)> MakeSetter(S s) {
  if constexpr (std::is_member_function_pointer_v<S>)
    return [s](TObject* o, V v) { (static_cast<C*>(o)->*s)(v); };
  else if constexpr (std::is_member_object_pointer_v<S>)
    return [s](TObject* o, V v) { static_cast<C*>(o)->*s = v; };
  else
    return [s](TObject* o, V v) { s(static_cast<C*>(o), v); };
}

template <class T> int64_t OrdOf(const T& v) {
  if constexpr (IsSetType<T>::value) return static_cast<int64_t>(v.ToBits());
  else return static_cast<int64_t>(v);
}
template <class T> T OrdTo(int64_t v) {
  if constexpr (IsSetType<T>::value) return T::FromBits(static_cast<uint64_t>(v));
  else return static_cast<T>(v);
}
template <class D> std::optional<int64_t> DefaultOf(const D& d) {
  if constexpr (std::is_same_v<D, std::nullopt_t>) return std::nullopt;
  else return OrdOf(d);
}

template <class F> struct MethodSig;
template <class C, class R, class... A> struct MethodSig<R (C::*)(A...)> { using Event = std::function<R(A...)>; };

// The metadata of Class, made on first use (parents first).
TClassInfo* NewClassInfo(const char* Name, TClassInfo* Parent);
void FinishClassInfo(TClassInfo* Info, std::vector<TPropInfo>&& Own);
}  // namespace typinfo_detail

template <class C>
class TClassBuilder {
 public:
  explicit TClassBuilder(TClassInfo* Info) : info_(Info) {}

  template <class G, class S, class D = std::nullopt_t>
  TClassBuilder& Int(const char* Name, G Get, S Set, D Default = NoDefault) {
    return Ordinal(Name, pkInteger, Get, Set, Default);
  }
  template <class G, class S, class D = std::nullopt_t>
  TClassBuilder& Bool(const char* Name, G Get, S Set, D Default = NoDefault) {
    return Ordinal(Name, pkBool, Get, Set, Default);
  }
  template <class G, class S, class D>
  TClassBuilder& Enum(const char* Name, G Get, S Set, D Default, std::vector<AnsiString> Names) {
    Ordinal(Name, pkEnum, Get, Set, Default);
    own_.back().Names = std::move(Names);
    return *this;
  }
  // Names[i] is the set's element Min + i.
  template <class G, class S, class D>
  TClassBuilder& SetOf(const char* Name, G Get, S Set, D Default, std::vector<AnsiString> Names) {
    Ordinal(Name, pkSet, Get, Set, Default);
    own_.back().Names = std::move(Names);
    return *this;
  }
  // An integer-like value (TColor) written by name when IdentType's table has one.
  template <class G, class S, class D = std::nullopt_t>
  TClassBuilder& Ident(const char* Name, const char* IdentType, G Get, S Set, D Default = NoDefault) {
    Ordinal(Name, pkIdent, Get, Set, Default);
    own_.back().IdentType = IdentType;
    return *this;
  }
  template <class G, class S>
  TClassBuilder& Float(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkFloat);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    p.GetFloat = [get](TObject* o) { return static_cast<double>(get(o)); };
    using T = std::decay_t<decltype(get(nullptr))>;
    auto set = typinfo_detail::MakeSetter<C, T>(Set);
    p.SetFloat = [set](TObject* o, double v) { set(o, static_cast<T>(v)); };
    return *this;
  }
  template <class G, class S>
  TClassBuilder& String(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkString);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    p.GetStr = [get](TObject* o) { return AnsiString(get(o)); };
    p.SetStr = typinfo_detail::MakeSetter<C, const AnsiString&>(Set);
    return *this;
  }
  // A persistent sub-object that the description fills property by property (Font,
  // and TStrings: Items.Strings = (...)). Get returns a pointer to it.
  template <class G>
  TClassBuilder& Object(const char* Name, G Get) {
    TPropInfo& p = Add(Name, pkClass);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    p.GetObj = [get](TObject* o) -> TPersistent* { return get(o); };
    return *this;
  }
  template <class G>
  TClassBuilder& Collection(const char* Name, G Get) {
    Object(Name, Get);
    own_.back().Kind = pkCollection;
    return *this;
  }
  // A list of strings given as values (TStrings publishes its lines this way).
  template <class G, class S>
  TClassBuilder& StringList(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkStrings);
    p.GetList = typinfo_detail::MakeGetter<C>(Get);
    p.SetList = typinfo_detail::MakeSetter<C, const std::vector<AnsiString>&>(Set);
    return *this;
  }
  // Bytes (std::string) written as hexadecimal.
  template <class G, class S>
  TClassBuilder& Binary(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkBinary);
    p.GetBin = typinfo_detail::MakeGetter<C>(Get);
    p.SetBin = typinfo_detail::MakeSetter<C, const std::string&>(Set);
    return *this;
  }
  // A reference to another component (T*), resolved by name once every component of
  // the description exists.
  template <class G, class S>
  TClassBuilder& Component(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkComponent);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    using P = std::decay_t<decltype(get(nullptr))>;
    using T = std::remove_pointer_t<P>;
    auto set = typinfo_detail::MakeSetter<C, P>(Set);
    p.GetComp = [get](TObject* o) -> TComponent* { return get(o); };
    p.SetComp = [set](TObject* o, TComponent* v) {
      T* t = nullptr;
      if (v && !(t = dynamic_cast<T*>(v))) return false;
      set(o, t);
      return true;
    };
    return *this;
  }
  // An event: a data member of a std::function type.
  template <class M>
  TClassBuilder& Event(const char* Name, M Member) {
    using F = typename typinfo_detail::MemberPtr<M>::Type;
    return Event(Name, [Member](C* o) { return o->*Member; }, [Member](C* o, const F& f) { o->*Member = f; });
  }
  // An event read and written through callables taking C* / (C*, const F&).
  template <class G, class S>
  TClassBuilder& Event(const char* Name, G Get, S Set) {
    TPropInfo& p = Add(Name, pkEvent);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    using F = std::decay_t<decltype(get(nullptr))>;
    auto set = typinfo_detail::MakeSetter<C, const F&>(Set);
    p.EventType = &typeid(F);
    p.EventAssigned = [get](TObject* o) { return static_cast<bool>(get(o)); };
    AnsiString name = Name;
    p.SetEvent = [set, name](TObject* o, const std::any& handler) {
      if (!handler.has_value()) { set(o, F()); return; }
      const F* f = std::any_cast<F>(&handler);
      if (!f) throw EReadError("The handler does not fit the type of event " + name);
      set(o, *f);
    };
    return *this;
  }

  // A published method: an event handler a description may name.
  template <class M>
  TClassBuilder& Method(const char* Name, M Member) {
    using F = typename typinfo_detail::MethodSig<M>::Event;
    info_->Methods.push_back({Name, &typeid(F), [Member](TObject* o) { return std::any(F(MakeEvent(static_cast<C*>(o), Member))); }});
    return *this;
  }
  // A published component field: a nested object of that name is stored in it. Reading
  // a description registers the classes of the root's fields, so it may name them.
  template <class M>
  TClassBuilder& Field(const char* Name, M Member) {
    using P = typename typinfo_detail::MemberPtr<M>::Type;
    using T = std::remove_pointer_t<P>;
    info_->Fields.push_back({Name, &T::StaticClass, [Member](TObject* o, TComponent* v) {
                               if (!v) { static_cast<C*>(o)->*Member = nullptr; return true; }
                               T* t = dynamic_cast<T*>(v);
                               if (!t) return false;
                               static_cast<C*>(o)->*Member = t;
                               return true;
                             }});
    return *this;
  }

  // Publishes a property that an ancestor declared Hidden(), at this class's position.
  TClassBuilder& Publish(const char* Name) {
    Add(Name, pkInteger).PublishOnly = true;
    return *this;
  }
  // The entry just added is declared but not published (a descendant may Publish it).
  TClassBuilder& Hidden() {
    own_.back().Published = false;
    return *this;
  }
  // The entry just added is stored when Pred(instance) says so.
  template <class P>
  TClassBuilder& Stored(P Pred) {
    own_.back().StoredFn = [Pred](TObject* o) { return static_cast<bool>(std::invoke(Pred, static_cast<C*>(o))); };
    return *this;
  }
  TClassBuilder& Stored(bool Always) {
    own_.back().StoredFn = [Always](TObject*) { return Always; };
    return *this;
  }

  void Finish() { typinfo_detail::FinishClassInfo(info_, std::move(own_)); }

 private:
  TPropInfo& Add(const char* Name, TPropKind Kind) {
    own_.emplace_back();
    own_.back().Name = Name;
    own_.back().Kind = Kind;
    return own_.back();
  }
  template <class G, class S, class D>
  TClassBuilder& Ordinal(const char* Name, TPropKind Kind, G Get, S Set, const D& Default) {
    TPropInfo& p = Add(Name, Kind);
    auto get = typinfo_detail::MakeGetter<C>(Get);
    using T = std::decay_t<decltype(get(nullptr))>;
    p.GetOrd = [get](TObject* o) { return typinfo_detail::OrdOf<T>(get(o)); };
    auto set = typinfo_detail::MakeSetter<C, T>(Set);
    p.SetOrd = [set](TObject* o, int64_t v) { set(o, typinfo_detail::OrdTo<T>(v)); };
    p.Default = typinfo_detail::DefaultOf(Default);
    return *this;
  }
  TClassInfo* info_;
  std::vector<TPropInfo> own_;
};

namespace typinfo_detail {
template <class C> TClassInfo* MakeClassInfo(const char* Name) {
  TClassInfo* info = NewClassInfo(Name, C::inherited::StaticClass());
  if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*> && !std::is_abstract_v<C>)
    info->Create = [](TComponent* Owner) -> TComponent* { return new C(Owner); };
  if constexpr (std::is_base_of_v<TCollectionItem, C> && std::is_constructible_v<C, TCollection*> && !std::is_abstract_v<C>)
    info->CreateItem = [](TCollection* Owner) -> TCollectionItem* { return new C(Owner); };
  TClassBuilder<C> builder(info);
  C::Publish(builder);
  builder.Finish();
  return info;
}
}  // namespace typinfo_detail

// Defines Class::StaticClass() and opens the body of Class::Publish.
#define PUBLISHED(Class)                                                                \
  TClassInfo* Class::StaticClass() {                                                    \
    static TClassInfo* info = typinfo_detail::MakeClassInfo<Class>(#Class);             \
    return info;                                                                        \
  }                                                                                     \
  void Class::Publish([[maybe_unused]] TClassBuilder<Class>& published)
