// Class metadata: property order with redeclarations, declared defaults and what is
// stored, factories, published methods and fields, identifier tables, access by name.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Classes.hpp"
#include "TypInfo.hpp"

namespace {

// Enumeration and set types for the Side and Edges properties. TEdges covers edTop to edBottom.
enum TSide { sdLeft, sdRight, sdCenter };
enum TEdge { edTop, edLeft, edBottom };
using TEdges = Set<TEdge, edTop, edBottom>;

class TBase : public TComponent {
  CLASS_INFO(TBase, TComponent)
 public:
  using TComponent::TComponent;
  // Max goes through getter and setter, while the other fields are read and written directly,
  // covering both accessor forms.
  int Max = 0, Min = 0, Value = 0;
  int Hidden = 5;
  TNotifyEvent OnChange;
  int GetMax() const { return Max; }
  void SetMax(int v) { Max = v; }
};
PUBLISHED(TBase) {
  // Registration order gives property order, and each Int takes read, write and default. Hidden
  // removes the Secret just declared from TBase's published list.
  published.Int("Value", &TBase::Value, &TBase::Value, 0)
      .Int("Max", &TBase::GetMax, &TBase::SetMax, 0)
      .Int("Min", &TBase::Min, &TBase::Min, 0)
      .Int("Secret", &TBase::Hidden, &TBase::Hidden, 5)
      .Hidden()
      .Event("OnChange", &TBase::OnChange);
}

// Redeclares Max, Min, Value in that order (as a spin edit does with its own fields)
// and publishes the base's hidden Secret.
class TChild : public TBase {
  CLASS_INFO(TChild, TBase)
 public:
  using TBase::TBase;
  int OwnMax = 0;
  TSide Side = sdLeft;
  TEdges Edges{edTop, edLeft};
  double Ratio = 0;
  AnsiString Caption;
  int Color = 0xFF;
  void Changed(TObject*) {}
  void Cell(TObject*, int, int, bool&) {}
};
PUBLISHED(TChild) {
  // MaxValue and Max both point at OwnMax. Value is redeclared with no default, and Publish
  // reopens the base's hidden Secret with its accessors and default 5.
  published.Int("MaxValue", &TChild::OwnMax, &TChild::OwnMax, 0)
      .Int("Max", &TChild::OwnMax, &TChild::OwnMax, 0)
      .Int("Min", &TChild::Min, &TChild::Min, 0)
      .Int("Value", &TChild::Value, &TChild::Value)
      .Publish("Secret")
      .Enum("Side", &TChild::Side, &TChild::Side, sdLeft, {"sdLeft", "sdRight", "sdCenter"})
      .SetOf("Edges", &TChild::Edges, &TChild::Edges, TEdges{edTop, edLeft}, {"edTop", "edLeft", "edBottom"})
      .Float("Ratio", &TChild::Ratio, &TChild::Ratio)
      .String("Caption", &TChild::Caption, &TChild::Caption)
      .Ident("Color", "TTestColor", &TChild::Color, &TChild::Color, 0xFF)
      .Method("Changed", &TChild::Changed)
      .Method("Cell", &TChild::Cell);
}

class TAbstractPart : public TComponent {
  CLASS_INFO(TAbstractPart, TComponent)
 public:
  using TComponent::TComponent;
  // The pure virtual leaves the class without a factory.
  virtual void Draw() = 0;
};
PUBLISHED(TAbstractPart) {}

class THolder : public TComponent {
  CLASS_INFO(THolder, TComponent)
 public:
  using TComponent::TComponent;
  TChild* child = nullptr;
};
// Registers child as a component field typed TChild.
PUBLISHED(THolder) { published.Field("child", &THolder::child); }

// Collects property names in published order.
std::vector<std::string> Names(const TClassInfo* c) {
  std::vector<std::string> out;
  for (const TPropInfo* p : c->PublishedProps()) out.push_back(p->Name.str());
  return out;
}

TEST(TypInfo, RedeclaredPropertiesTakeTheChildsPosition) {
  // TComponent's Name and Tag come first, then the order of TBase's registration.
  EXPECT_EQ(Names(TBase::StaticClass()), (std::vector<std::string>{"Name", "Tag", "Value", "Max", "Min", "OnChange"}));
  // Redeclared Max, Min and Value leave their inherited slots and follow MaxValue, while OnChange
  // keeps its inherited place after Tag.
  EXPECT_EQ(Names(TChild::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "OnChange", "MaxValue", "Max", "Min", "Value", "Secret", "Side", "Edges",
                                      "Ratio", "Caption", "Color"}));
  // The redeclaration's accessors and default replace the parent's.
  TChild c(nullptr);
  // "Max" now writes OwnMax through TChild's accessors and leaves TBase::Max untouched.
  SetOrdProp(&c, "Max", 7);
  EXPECT_EQ(c.OwnMax, 7);
  EXPECT_EQ(c.Max, 0);
  EXPECT_FALSE(TChild::StaticClass()->FindProp("Value")->Default.has_value());
  // Lookup ignores case, and Secret reads Hidden through the base accessor.
  EXPECT_EQ(GetOrdProp(&c, "secret"), 5);
  EXPECT_EQ(TBase::StaticClass()->FindProp("Secret"), nullptr);
}

TEST(TypInfo, StoredFollowsDeclaredDefaults) {
  TChild c(nullptr);
  const TClassInfo* ci = TChild::StaticClass();
  // IsStored compares the current value with the declared default.
  auto stored = [&](const char* name) { return ci->FindProp(name)->IsStored(&c); };
  // Everything at its default: only the property without a default is stored.
  for (const char* n : {"Name", "Tag", "OnChange", "Max", "Min", "Secret", "Side", "Edges", "Ratio", "Caption", "Color"})
    EXPECT_FALSE(stored(n)) << n;
  // With no default declared, Value is always stored.
  EXPECT_TRUE(stored("Value"));
  struct Case {
    const char* prop;
    std::function<void()> change;
  } cases[] = {
      {"Tag", [&] { c.Tag = 1; }},
      {"Max", [&] { c.OwnMax = -1; }},
      {"Secret", [&] { c.Hidden = 0; }},
      {"Side", [&] { c.Side = sdCenter; }},
      {"Edges", [&] { c.Edges = TEdges(); }},
      {"Ratio", [&] { c.Ratio = 1e-300; }},
      {"Caption", [&] { c.Caption = " "; }},
      {"Color", [&] { c.Color = 0; }},
      {"OnChange", [&] { c.OnChange = [](TObject*) {}; }},
  };
  // The changes accumulate, and each property is checked right after its own change. 1e-300
  // differs from 0, " " from the empty caption, and the empty set from {edTop, edLeft}.
  for (const Case& k : cases) {
    k.change();
    EXPECT_TRUE(stored(k.prop)) << k.prop;
  }
  EXPECT_FALSE(stored("Name"));  // the object header carries the name
}

TEST(TypInfo, FactoriesExistOnlyForConcreteComponents) {
  EXPECT_NE(TChild::StaticClass()->Create, nullptr);
  EXPECT_EQ(TAbstractPart::StaticClass()->Create, nullptr);
  EXPECT_EQ(TStringList::StaticClass()->Create, nullptr);
  EXPECT_NE(TCollectionItem::StaticClass()->CreateItem, nullptr);
  TBase owner(nullptr);
  // The owner given to Create gains the new component, so its count becomes 1.
  TComponent* made = TChild::StaticClass()->Create(&owner);
  EXPECT_EQ(made->ClassType(), TChild::StaticClass());
  EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(TypInfo, EventsTakeOnlyHandlersOfTheirType) {
  TChild c(nullptr);
  const TClassInfo* ci = TChild::StaticClass();
  // Method lookup ignores case. Methods belong to the class that publishes them, so TBase has no
  // Changed.
  const TMethodInfo* changed = ci->FindMethod("changed");
  const TMethodInfo* cell = ci->FindMethod("Cell");
  ASSERT_TRUE(changed && cell);
  EXPECT_EQ(ci->FindMethod("Missing"), nullptr);
  EXPECT_EQ(TBase::StaticClass()->FindMethod("Changed"), nullptr);
  const TPropInfo* ev = ci->FindProp("OnChange");
  // Changed's signature matches OnChange's event type.
  EXPECT_EQ(*changed->Type, *ev->EventType);
  ev->SetEvent(&c, changed->Bind(&c));
  EXPECT_TRUE(c.OnChange);
  // Cell's signature differs from OnChange's, so SetEvent throws EReadError.
  EXPECT_THROW(ev->SetEvent(&c, cell->Bind(&c)), EReadError);
  EXPECT_TRUE(c.OnChange);  // the wrong handler left the old one in place
  // An empty std::any clears the handler.
  ev->SetEvent(&c, std::any());
  EXPECT_FALSE(c.OnChange);
}

TEST(TypInfo, FieldsHoldOnlyComponentsOfTheirClass) {
  THolder h(nullptr);
  TChild right(nullptr);
  TBase wrong(nullptr);
  const TFieldInfo* f = THolder::StaticClass()->FindField("CHILD");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FieldClass(), TChild::StaticClass());
  // Set checks the object's class against FieldClass. A plain TBase is refused and the field stays
  // as it was, while nullptr is accepted.
  EXPECT_FALSE(f->Set(&h, &wrong));
  EXPECT_EQ(h.child, nullptr);
  EXPECT_TRUE(f->Set(&h, &right));
  EXPECT_EQ(h.child, &right);
  EXPECT_TRUE(f->Set(&h, nullptr));
  EXPECT_EQ(h.child, nullptr);
}

TEST(TypInfo, IdentifierTablesTranslateBothWays) {
  // The table is global and registered under the same name that the Color property declares.
  RegisterIntegerIdents("TTestColor", {{0xFF, "clTestRed"}, {0xFF00, "clTestGreen"}});
  struct Case {
    const char* ident;
    bool known;
    int value;
  } cases[] = {{"clTestRed", true, 0xFF}, {"CLTESTGREEN", true, 0xFF00}, {"clBlue", false, 0}};
  for (const Case& c : cases) {
    int v = -1;
    // Table and identifier names both match regardless of case, and v is checked only for known
    // names.
    EXPECT_EQ(IdentToInt("TTestColor", c.ident, v), c.known) << c.ident;
    if (c.known) {
      EXPECT_EQ(v, c.value);
    }
  }
  AnsiString name;
  EXPECT_TRUE(IntToIdent("ttestcolor", 0xFF00, name));
  EXPECT_EQ(name, "clTestGreen");
  EXPECT_FALSE(IntToIdent("TTestColor", 1, name));
  int v = 0;
  // An unregistered table name finds nothing.
  EXPECT_FALSE(IdentToInt("TNoTable", "clTestRed", v));
}

TEST(TypInfo, AccessByNameChecksNameAndKind) {
  TChild c(nullptr);
  SetStrProp(&c, "Caption", "Kelo");
  SetFloatProp(&c, "Ratio", 2.5);
  // Set properties travel through ordinal access as the bit mask from ToBits.
  SetOrdProp(&c, "Edges", TEdges{edBottom}.ToBits());
  EXPECT_EQ(c.Caption, "Kelo");
  EXPECT_EQ(GetFloatProp(&c, "ratio"), 2.5);
  EXPECT_EQ(c.Edges, TEdges{edBottom});
  // A property of the wrong kind or an unknown name throws EPropertyError.
  EXPECT_THROW(GetOrdProp(&c, "Caption"), EPropertyError);
  EXPECT_THROW(SetStrProp(&c, "Nothing", "x"), EPropertyError);
  EXPECT_THROW(GetObjectProp(&c, "Ratio"), EPropertyError);
}

}  // namespace
