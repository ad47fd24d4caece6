/*
 * Holds run-time class metadata: each class's property list is built from its parent's list and
 * its own declarations, and property, method and field lookups ignore case. The GetOrdProp and
 * similar accessors find a published property by name, check its kind and call its getter or
 * setter. A registry keyed by lower-cased type name maps identifiers to integers for ident
 * properties.
 */
#include "TypInfo.hpp"
#include <algorithm>
#include <cctype>
#include <map>

namespace {

bool SameText(const AnsiString& a, const AnsiString& b) {
  // Strings of different lengths never match; otherwise the bytes are compared through
  // std::tolower.
  if (a.Length() != b.Length()) return false;
  for (int i = 1; i <= a.Length(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Lower(const AnsiString& s) {
  std::string out = s.str();
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct IdentTable {
  std::vector<TIdentMapEntry> map;
};
std::map<std::string, IdentTable>& IdentTables() {
  // A function-local static is built on first use, so registrations made during static
  // initialization find it ready.
  static std::map<std::string, IdentTable> tables;
  return tables;
}

}  // namespace

// ---------------------------------------------------------------------------
bool TPropInfo::IsStored(TObject* Instance) const {
  if (StoredFn) return StoredFn(Instance);
  switch (Kind) {
    case pkInteger:
    case pkBool:
    case pkEnum:
    case pkSet:
    case pkIdent:
      // Ordinal kinds are stored when no default is declared or the value differs from it: Default
      // 0 with value 0 writes nothing, and value 3 is written.
      return !Default || GetOrd(Instance) != *Default;
    case pkFloat:
      return GetFloat(Instance) != 0.0;
    case pkString:
      return !GetStr(Instance).IsEmpty();
    case pkStrings:
      return !GetList(Instance).empty();
    case pkBinary:
      return !GetBin(Instance).empty();
    case pkEvent:
      return EventAssigned(Instance);
    case pkClass:
    case pkCollection:
      return GetObj(Instance) != nullptr;
    case pkComponent:
      return GetComp(Instance) != nullptr;
  }
  return true;
}

bool TClassInfo::InheritsFrom(const TClassInfo* Class) const {
  // Starts at this class, so a class inherits from itself.
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == Class) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProp(const AnsiString& Name) const {
  // Props already holds the inherited entries, so this needs no walk up to the parent; only
  // published entries are found.
  for (const TPropInfo& p : Props)
    if (p.Published && SameText(p.Name, Name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::PublishedProps() const {
  std::vector<const TPropInfo*> out;
  for (const TPropInfo& p : Props)
    if (p.Published) out.push_back(&p);
  return out;
}

const TMethodInfo* TClassInfo::FindMethod(const AnsiString& Name) const {
  // Searches from the child upward, so a name declared by the child hides the same name in an
  // ancestor.
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const AnsiString& Name) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TFieldInfo& f : c->Fields)
      if (SameText(f.Name, Name)) return &f;
  return nullptr;
}

std::vector<const TFieldInfo*> TClassInfo::AllFields() const {
  std::vector<const TFieldInfo*> out;
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TFieldInfo& f : c->Fields) out.push_back(&f);
  return out;
}

namespace typinfo_detail {

TClassInfo* NewClassInfo(const char* Name, TClassInfo* Parent) {
  // Metadata lives as long as the program.
  auto* info = new TClassInfo;
  info->ClassName = Name;
  info->Parent = Parent;
  // Starts from a copy of the parent's finished list, so the parent must be finished before any
  // child; FinishClassInfo merges that copy with the child's own entries.
  if (Parent) info->Props = Parent->Props;
  return info;
}

// The parent's list, less the entries this class declares again, followed by this
// class's entries in declaration order: a redeclared property moves to the child's
// position. Publish(name) entries take the ancestor's entry of that name (hidden or
// not) and publish it.
void FinishClassInfo(TClassInfo* Info, std::vector<TPropInfo>&& Own) {
  std::vector<TPropInfo> inherited = std::move(Info->Props);
  std::vector<TPropInfo> result;
  for (TPropInfo& own : Own) {
    auto it = std::find_if(inherited.begin(), inherited.end(), [&](const TPropInfo& p) { return SameText(p.Name, own.Name); });
    if (own.PublishOnly) {
      if (it == inherited.end())
        throw EPropertyError(Info->ClassName + " publishes " + own.Name + ", which no ancestor declares");
      TPropInfo promoted = *it;
      promoted.Published = true;
      own = std::move(promoted);
    }
    // An empty name marks the inherited entry for dropping. For example, parent [A, B, C] with
    // child entries [B, D] becomes [A, C, B, D].
    if (it != inherited.end()) it->Name = AnsiString();  // replaced by the child's entry
  }
  for (TPropInfo& p : inherited)
    if (!p.Name.IsEmpty()) result.push_back(std::move(p));
  for (TPropInfo& p : Own) result.push_back(std::move(p));
  Info->Props = std::move(result);
}

}  // namespace typinfo_detail

// ---------------------------------------------------------------------------
void RegisterIntegerIdents(const AnsiString& TypeName, std::vector<TIdentMapEntry> Map) {
  // Type names are lower-cased so lookups ignore case; registering a type again replaces its
  // table.
  IdentTables()[Lower(TypeName)].map = std::move(Map);
}

bool IdentToInt(const AnsiString& TypeName, const AnsiString& Ident, int& Value) {
  auto it = IdentTables().find(Lower(TypeName));
  if (it == IdentTables().end()) return false;
  for (const TIdentMapEntry& e : it->second.map)
    if (SameText(e.Name, Ident)) {
      Value = e.Value;
      return true;
    }
  return false;
}

bool IntToIdent(const AnsiString& TypeName, int Value, AnsiString& Ident) {
  auto it = IdentTables().find(Lower(TypeName));
  if (it == IdentTables().end()) return false;
  for (const TIdentMapEntry& e : it->second.map)
    if (e.Value == Value) {
      Ident = e.Name;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
namespace {
const TPropInfo& PropOfKind(TObject* Instance, const AnsiString& PropName, std::initializer_list<TPropKind> Kinds) {
  const TPropInfo* p = GetPropInfo(Instance, PropName);
  // A null Instance finds no property, so it also raises this error.
  if (!p) throw EPropertyError("Property " + PropName + " does not exist");
  if (std::find(Kinds.begin(), Kinds.end(), p->Kind) == Kinds.end())
    throw EPropertyError("Invalid property type: " + PropName);
  return *p;
}
}  // namespace

const TPropInfo* GetPropInfo(TObject* Instance, const AnsiString& PropName) {
  return Instance ? Instance->ClassType()->FindProp(PropName) : nullptr;
}

int64_t GetOrdProp(TObject* Instance, const AnsiString& PropName) {
  return PropOfKind(Instance, PropName, {pkInteger, pkBool, pkEnum, pkSet, pkIdent}).GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const AnsiString& PropName, int64_t Value) {
  PropOfKind(Instance, PropName, {pkInteger, pkBool, pkEnum, pkSet, pkIdent}).SetOrd(Instance, Value);
}

double GetFloatProp(TObject* Instance, const AnsiString& PropName) {
  return PropOfKind(Instance, PropName, {pkFloat}).GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, const AnsiString& PropName, double Value) {
  PropOfKind(Instance, PropName, {pkFloat}).SetFloat(Instance, Value);
}

AnsiString GetStrProp(TObject* Instance, const AnsiString& PropName) {
  return PropOfKind(Instance, PropName, {pkString}).GetStr(Instance);
}

void SetStrProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value) {
  PropOfKind(Instance, PropName, {pkString}).SetStr(Instance, Value);
}

TPersistent* GetObjectProp(TObject* Instance, const AnsiString& PropName) {
  return PropOfKind(Instance, PropName, {pkClass, pkCollection}).GetObj(Instance);
}
