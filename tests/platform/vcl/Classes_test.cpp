// Components (ownership, freeing order, notifications, names, design state), events,
// the registry and palette, and the lists.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Classes.hpp"
#include "TypInfo.hpp"

namespace {

// Holds the events in the order they happen; each TRecorder appends to it, and the ComponentTest
// fixture empties it before every test, so each expected vector starts from nothing.
std::vector<std::string> Log;

// A component that writes what happens to it into Log.
class TRecorder : public TComponent {
  // Gives the class the identity that ClassName, ClassType and StaticClass report in
  // ClassNamesAndInheritance, with TComponent as its parent.
  CLASS_INFO(TRecorder, TComponent)
 public:
  // The name is the label in the log (the name outlives the derived part while the
  // base destructor sends its notifications).
  explicit TRecorder(TComponent* AOwner, const char* Label = "") : TComponent(AOwner) {
    SetName(Label);
    // Runs after the base constructor has taken the owner, so this entry appears only when the
    // owner's design state was already applied at that point.
    if (ComponentState.Contains(csDesigning)) Log.push_back(Name.str() + " made designing");
  }
  ~TRecorder() override {
    // The " destroying" suffix tells apart a component freed by its owner, which is marked
    // csDestroying, from one deleted directly, which is not.
    Log.push_back("~" + Name.str() + (ComponentState.Contains(csDestroying) ? " destroying" : ""));
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Entries read as "<receiver> insert|remove <subject>"; a subject still inside its constructor
    // has no name yet, so its entry ends in a space.
    Log.push_back(Name.str() + (Operation == opInsert ? " insert " : " remove ") + AComponent->Name.str());
    TComponent::Notification(AComponent, Operation);
  }
};
PUBLISHED(TRecorder) {}

// Writes nothing to Log, so it serves where notifications must not show up, and as an unrelated
// sibling class for the InheritsFrom check.
class TOther : public TComponent {
  CLASS_INFO(TOther, TComponent)
 public:
  using TComponent::TComponent;
};
PUBLISHED(TOther) {}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { Log.clear(); }
};

// O owns A and B, A owns A1, so O counts 2 components; the log is cleared so only the freeing
// order is compared: B before A (last made first), and A1 after its owner A.
TEST_F(ComponentTest, OwnerFreesItsComponentsLastMadeFirst) {
  auto* owner = new TRecorder(nullptr, "O");
  auto* a = new TRecorder(owner, "A");
  new TRecorder(owner, "B");
  new TRecorder(a, "A1");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components[0], a);
  EXPECT_EQ(a->Owner, owner);
  Log.clear();
  delete owner;
  // The owner's own destructor body runs first, then the owned ones, each marked as
  // being destroyed, and no notification reaches the owner that is going away.
  EXPECT_EQ(Log, (std::vector<std::string>{"~O", "~B destroying", "~A destroying", "~A1 destroying"}));
}

// O has no owner, so making it logs nothing; deleting A runs its own destructor body first, then
// tells the owner and then the remaining sibling.
TEST_F(ComponentTest, FreeingOneComponentTellsItsOwnerAndSiblings) {
  TRecorder owner(nullptr, "O");
  EXPECT_EQ(Log, (std::vector<std::string>{}));
  auto* a = new TRecorder(&owner, "A");
  new TRecorder(&owner, "B");
  // The owner passes the message on to what it owns (a component still in its
  // constructor, not yet named, is not told about itself).
  EXPECT_EQ(Log, (std::vector<std::string>{"O insert ", "O insert ", "A insert "}));
  Log.clear();
  delete a;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"~A", "O remove A", "B remove A"}));
}

// Registering the same watcher twice still gives one removal message; the second half checks that
// freeing the watcher unhooks it from B.
TEST_F(ComponentTest, FreeNotificationReachesUnrelatedComponentsOnce) {
  auto* watcher = new TRecorder(nullptr, "W");
  auto* a = new TRecorder(nullptr, "A");
  a->FreeNotification(watcher);
  a->FreeNotification(watcher);
  delete a;
  EXPECT_EQ(Log, (std::vector<std::string>{"~A", "W remove A"}));
  Log.clear();
  // The link works both ways: a watcher freed first is not called later.
  auto* b = new TRecorder(nullptr, "B");
  b->FreeNotification(watcher);
  delete watcher;
  Log.clear();
  delete b;
  EXPECT_EQ(Log, (std::vector<std::string>{"~B"}));
}

// InsertComponent takes A from F without freeing it; after RemoveComponent A has no owner and
// index -1, so the test must free it, and nobody is notified.
TEST_F(ComponentTest, InsertAndRemoveMoveOwnershipWithoutFreeing) {
  TRecorder first(nullptr, "F"), second(nullptr, "S");
  auto* a = new TRecorder(&first, "A");
  second.InsertComponent(a);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
  EXPECT_EQ(a->Owner, &second);
  second.RemoveComponent(a);
  EXPECT_EQ(a->Owner, nullptr);
  EXPECT_EQ(a->ComponentIndex(), -1);
  Log.clear();
  delete a;
  EXPECT_EQ(Log, (std::vector<std::string>{"~A"}));
}

// FindComponent ignores case ("BSEARCH" finds "bSearch") and finds nothing for an empty name; a
// clashing rename throws and keeps the old name.
TEST_F(ComponentTest, NamesAreIdentifiersUniqueWithinTheOwner) {
  TRecorder owner(nullptr, "O");
  auto* a = new TRecorder(&owner, "A");
  auto* b = new TRecorder(&owner, "B");
  a->SetName("bSearch");
  EXPECT_EQ(owner.FindComponent("BSEARCH"), a);
  EXPECT_EQ(owner.FindComponent("nothing"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_THROW(b->SetName("bsearch"), EComponentError);
  EXPECT_EQ(b->Name, "B");
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"Button1", true}, {"_x", true}, {"", true}, {"1st", false}, {"a b", false}, {"a.b", false}, {"caf\xe9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecorder lone(nullptr, "L");
    if (c.valid) {
      EXPECT_NO_THROW(lone.SetName(c.name));
      EXPECT_EQ(lone.Name, c.name);
    } else {
      EXPECT_THROW(lone.SetName(c.name), EComponentError);
    }
  }
  // A renamed component may take its old name back, and a named component cannot
  // join an owner that already has the name.
  a->SetName("bSearch");
  TRecorder other(nullptr, "X");
  auto* c = new TRecorder(&other, "C");
  c->SetName("BSearch");
  // The clash is checked case-insensitively against "bSearch"; on failure C stays with its first
  // owner, which frees it at scope end.
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner, &other);
}

// The owner finds a component by the name it has now, through every way a name or an
// owner changes, and never by a name it gave up or after it left.
TEST_F(ComponentTest, LookupFollowsRenamesAndMoves) {
  struct Case {
    const char* what;
    // The component pointer is passed by reference so a case can free it and set it to null, or
    // replace it with a new component.
    std::function<void(TComponent& owner, TComponent& other, TComponent*& a)> change;
    const char* found;    // the name the owner finds a by
    const char* lost;     // names the owner no longer knows
    bool ownedByOther;    // a went to the other owner
  };
  const Case cases[] = {
      {"renamed", [](TComponent&, TComponent&, TComponent*& a) { a->SetName("bNew"); }, "BNEW", "bOld", false},
      {"renamed in case only", [](TComponent&, TComponent&, TComponent*& a) { a->SetName("BOLD"); }, "bold", "", false},
      {"name cleared", [](TComponent&, TComponent&, TComponent*& a) { a->SetName(""); }, nullptr, "bOld", false},
      {"moved", [](TComponent&, TComponent& other, TComponent*& a) { other.InsertComponent(a); }, nullptr, "bOld", true},
      {"removed", [](TComponent& owner, TComponent&, TComponent*& a) { owner.RemoveComponent(a); }, nullptr, "bOld", false},
      {"freed", [](TComponent&, TComponent&, TComponent*& a) { delete a; a = nullptr; }, nullptr, "bOld", false},
      {"freed, name taken again",
       [](TComponent& owner, TComponent&, TComponent*& a) {
         // The replacement takes the freed component's name, which only works if freeing released
         // that name from the owner.
         delete a;
         a = new TOther(&owner);
         a->SetName("bOld");
       },
       "bold", "", false},
  };
  // Each case gets fresh owners, so one case's renames or frees cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOther owner(nullptr), other(nullptr);
    TComponent* a = new TOther(&owner);
    a->SetName("bOld");
    auto* b = new TOther(&owner);
    b->SetName("bKeep");
    c.change(owner, other, a);
    // A null found means the owner should no longer reach the component under any name.
    if (c.found) {
      EXPECT_EQ(owner.FindComponent(c.found), a);
    }
    // An empty lost skips the check: after a rename in case only, or a retaking of the name, the
    // old spelling still finds a component.
    if (*c.lost) {
      EXPECT_EQ(owner.FindComponent(c.lost), nullptr);
    }
    EXPECT_EQ(owner.FindComponent("bkeep"), b);
    if (c.ownedByOther) {
      EXPECT_EQ(other.FindComponent("BOLD"), a);
    }
    // Once the owner has dropped the name, the sibling can take it without an EComponentError.
    if (!c.found) {
      EXPECT_NO_THROW(b->SetName("bOld")) << "a name given up may be used again";
      EXPECT_EQ(owner.FindComponent("BOLD"), b);
    }
    // Only the removed case leaves an ownerless component to free here; owned ones go with their
    // owner, and the freed cases have already deleted theirs.
    if (a && a->Owner == nullptr) delete a;
  }
}

// SetDesigning reaches a child made before it, a child made after it, and on false both the owner
// and the child lose the state.
TEST_F(ComponentTest, DesignStateReachesOwnedComponentsAndNewOnes) {
  TRecorder owner(nullptr, "O");
  auto* before = new TRecorder(&owner, "A");
  owner.SetDesigning(true);
  EXPECT_TRUE(before->ComponentState.Contains(csDesigning));
  Log.clear();
  auto* after = new TRecorder(&owner, "B");
  // Designing already inside the constructor, where controls decide what to make.
  EXPECT_NE(std::find(Log.begin(), Log.end(), "B made designing"), Log.end());
  owner.SetDesigning(false);
  EXPECT_FALSE(after->ComponentState.Contains(csDesigning));
  EXPECT_FALSE(owner.ComponentState.Contains(csDesigning));
}

// SetLoadingState(true) sets csLoading and Loaded clears it.
TEST_F(ComponentTest, LoadedEndsTheLoadingState) {
  TRecorder c(nullptr, "C");
  c.SetLoadingState(true);
  EXPECT_TRUE(c.ComponentState.Contains(csLoading));
  c.Loaded();
  EXPECT_FALSE(c.ComponentState.Contains(csLoading));
}

TEST_F(ComponentTest, ClassNamesAndInheritance) {
  TRecorder r(nullptr);
  TOther o(nullptr);
  EXPECT_EQ(r.ClassName(), "TRecorder");
  EXPECT_EQ(r.ClassType(), TRecorder::StaticClass());
  EXPECT_TRUE(r.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(r.InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(r.InheritsFrom(TOther::StaticClass()));
  EXPECT_EQ(TRecorder::StaticClass()->Parent, TComponent::StaticClass());
}

// The message names the source class first and the destination second; a list assigned from null
// also throws EConvertError.
TEST_F(ComponentTest, AssignBetweenUnrelatedClassesFailsWithBothNames) {
  TStringList list;
  TRecorder r(nullptr);
  try {
    r.Assign(&list);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TStringList to a TRecorder");
  }
  EXPECT_THROW(list.Assign(nullptr), EConvertError);
}

// ---------------------------------------------------------------------------
struct TGridOwner {
  int entered = -1;
  void CellEnter(TObject* Sender, int ACol, int ARow, bool& CanSelect) {
    // Packs column and row into one number, so column 3, row 4 gives 34.
    entered = ACol * 10 + ARow;
    // Refuses selection in column 3 only, which shows the bool reference is written back to the
    // caller.
    CanSelect = ACol != 3;
  }
  // Records whether a sender was passed: 1 for any object, 0 for null.
  void Click(TObject* Sender) { entered = Sender ? 1 : 0; }
};

// MakeEvent binds an object and a member function into a callable; an unassigned std::function
// tests false.
TEST(Events, BoundMemberFunctionsAreCalledWithTheirArguments) {
  using TCellEvent = std::function<void(TObject*, int, int, bool&)>;
  TGridOwner owner;
  TCellEvent onCell;
  EXPECT_FALSE(onCell);
  onCell = MakeEvent(&owner, &TGridOwner::CellEnter);
  ASSERT_TRUE(onCell);
  bool can = true;
  onCell(nullptr, 3, 4, can);
  EXPECT_EQ(owner.entered, 34);
  EXPECT_FALSE(can);  // the out-argument reaches the caller
  TNotifyEvent onClick = MakeEvent(&owner, &TGridOwner::Click);
  TStringList sender;
  onClick(&sender);
  EXPECT_EQ(owner.entered, 1);
}

// ---------------------------------------------------------------------------
class TPaletteA : public TComponent {
  CLASS_INFO(TPaletteA, TComponent)
 public:
  using TComponent::TComponent;
};
PUBLISHED(TPaletteA) {}
class TPaletteB : public TComponent {
  CLASS_INFO(TPaletteB, TComponent)
 public:
  using TComponent::TComponent;
};
PUBLISHED(TPaletteB) {}

void RegisterTwoPages() {
  // B is registered before A so the checks below show the palette keeps registration order.
  RegisterComponents("Tessary", {TPaletteB::StaticClass(), TPaletteA::StaticClass()});
  RegisterComponents("Samples", {TRecorder::StaticClass()});
}

// Registering the pages twice and A once more adds no duplicates; pages keep first-registration
// order, and an unknown page is empty. FindClass ignores case and throws for an unknown name,
// while GetClass returns null.
TEST(Registry, RegisteringTwiceAddsNothingTwiceAndPagesKeepTheirOrder) {
  RegisterTwoPages();
  RegisterTwoPages();
  RegisterComponents("Tessary", {TPaletteA::StaticClass()});
  std::vector<AnsiString> pages = PalettePages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], "Tessary");
  EXPECT_EQ(pages[1], "Samples");
  EXPECT_EQ(PaletteClasses("Tessary"), (std::vector<TClassInfo*>{TPaletteB::StaticClass(), TPaletteA::StaticClass()}));
  EXPECT_EQ(PaletteClasses("Samples"), (std::vector<TClassInfo*>{TRecorder::StaticClass()}));
  EXPECT_TRUE(PaletteClasses("Standard").empty());
  EXPECT_EQ(FindClass("tpalettea"), TPaletteA::StaticClass());
  EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);
  EXPECT_THROW(FindClass("TNoSuchThing"), EClassNotFound);
  // The factory makes an owned instance of the class itself.
  TPaletteA owner(nullptr);
  // The made component is owned by the stack-allocated owner, which frees it at the end of the
  // test.
  TComponent* made = FindClass("TPaletteB")->Create(&owner);
  EXPECT_EQ(made->ClassName(), "TPaletteB");
  EXPECT_EQ(made->Owner, &owner);
}

// ---------------------------------------------------------------------------
TEST(StringList, TextSplitsOnEveryLineBreakAndJoinsWithCrLf) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\n\nthree", {"one", "two", "", "three"}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList l;
    l.SetText(c.text);
    std::vector<std::string> got;
    for (int i = 0; i < l.Count(); ++i) got.push_back(l.Strings[i].operator AnsiString().str());
    EXPECT_EQ(got, c.lines);
  }
  TStringList l;
  l.Add("a");
  l.Add("");
  l.Add("b");
  EXPECT_EQ(l.GetText(), "a\r\n\r\nb\r\n");
}

// Items containing a space, a quote or a comma are quoted, with inner quotes doubled, and so is an
// empty item; reading the text back must give an equal list.
TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  struct Case {
    std::vector<std::string> items;
    const char* comma;
  } cases[] = {
      {{"a", "b"}, "a,b"},
      {{"two words", "x"}, "\"two words\",x"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a,b"}, "\"a,b\""},
      {{""}, "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comma);
    TStringList l;
    for (const auto& s : c.items) l.Add(s);
    EXPECT_EQ(l.GetCommaText(), c.comma);
    TStringList back;
    back.SetCommaText(c.comma);
    EXPECT_TRUE(back.Equals(&l));
  }
}

// IndexOf ignores case; Insert at index 3 on a two-line list is out of range. SetValue appends
// "Port=COM3" as the third line, so Names(2) is "Port", and GetValue finds the key in any case.
TEST(StringList, IndexedAccessObjectsAndErrors) {
  TStringList l;
  TStringList tag;
  l.AddObject("first", &tag);
  l.Add("second");
  l.Strings[1] = "changed";
  EXPECT_EQ(AnsiString(l.Strings[1]), "changed");
  EXPECT_EQ(static_cast<TObject*>(l.Objects[0]), &tag);
  l.Objects[1] = &tag;
  EXPECT_EQ(l.IndexOfObject(&tag), 0);
  EXPECT_EQ(l.IndexOf("FIRST"), 0);
  EXPECT_EQ(l.IndexOf("none"), -1);
  EXPECT_EQ("<" + l.Strings[0] + ">", "<first>");
  EXPECT_THROW(l.Get(2), EStringListError);
  EXPECT_THROW(l.Delete(-1), EStringListError);
  EXPECT_THROW(l.Insert(3, "x"), EStringListError);
  l.SetValue("Port", "COM3");
  EXPECT_EQ(l.GetValue("port"), "COM3");
  EXPECT_EQ(l.Names(2), "Port");
}

// The sort ignores case; with dupAccept the new "banana" goes before its equal "Banana", and with
// dupError the add throws and leaves the list as it was. A positional Insert into a sorted list
// always throws.
TEST(StringList, SortedListsKeepOrderAndHandleDuplicates) {
  struct Case {
    TDuplicates dup;
    std::vector<std::string> result;
    bool throws;
  } cases[] = {
      {dupIgnore, {"apple", "Banana", "cherry"}, false},
      {dupAccept, {"apple", "banana", "Banana", "cherry"}, false},  // before its equal
      {dupError, {"apple", "Banana", "cherry"}, true},
  };
  for (const Case& c : cases) {
    TStringList l;
    l.Duplicates = c.dup;
    l.SetSorted(true);
    l.Add("cherry");
    l.Add("Banana");
    l.Add("apple");
    if (c.throws) EXPECT_THROW(l.Add("banana"), EStringListError);
    else l.Add("banana");
    std::vector<std::string> got;
    for (int i = 0; i < l.Count(); ++i) got.push_back(l.Get(i).str());
    EXPECT_EQ(got, c.result);
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_GE(l.IndexOf("CHERRY"), 0);
  }
}

// The first Add fires one change. Updates nest: nothing fires until the outer EndUpdate, which
// sends one change for the whole batch, so both counters end at 2.
TEST(StringList, ChangeEventsAreHeldBackDuringUpdates) {
  TStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TObject*) { ++changing; };
  l.OnChange = [&](TObject* s) { EXPECT_EQ(s, &l); ++changed; };
  l.Add("a");
  EXPECT_EQ(changed, 1);
  l.BeginUpdate();
  l.BeginUpdate();
  l.SetText("x\ny\nz");
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(changed, 1);
  l.EndUpdate();
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(changing, 2);
  TStringList copy;
  copy.Assign(&l);
  EXPECT_EQ(copy.GetText(), "y\r\nz\r\n");
}

// After Remove(&a) the list is b, c, and the assignment through [] gives a, c; Remove returns the
// old index, or -1 when the item is absent. Delete(2) and Insert(3) are out of range for two
// items.
TEST(List, PointerListOperationsAndBounds) {
  int a = 1, b = 2, c = 3;
  TList l;
  l.Add(&a);
  l.Add(&c);
  l.Insert(1, &b);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items[1], &b);
  EXPECT_EQ(l.IndexOf(&c), 2);
  EXPECT_EQ(l.Remove(&a), 0);
  EXPECT_EQ(l.Remove(&a), -1);
  l[0] = &a;
  EXPECT_EQ(l.First(), &a);
  EXPECT_EQ(l.Last(), &c);
  EXPECT_THROW(l.Delete(2), EListError);
  EXPECT_THROW(l.Insert(3, &a), EListError);
  EXPECT_THROW(l.Items[-1], EListError);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

// The set covers tsBold through tsUnderline, three elements, so FromBits keeps only the low three
// bits: 0xFF becomes 7.
enum TTestStyle { tsBold, tsItalic, tsUnderline };
using TTestStyles = Set<TTestStyle, tsBold, tsUnderline>;

TEST(Sets, ElementsAddRemoveAndCombine) {
  TTestStyles s;
  EXPECT_TRUE(s.Empty());
  // << adds elements and >> removes them; + is union, - difference and * intersection.
  s << tsBold << tsUnderline;
  EXPECT_TRUE(s.Contains(tsBold));
  EXPECT_FALSE(s.Contains(tsItalic));
  s >> tsBold;
  EXPECT_EQ(s, TTestStyles{tsUnderline});
  EXPECT_EQ(TTestStyles({tsBold}) + TTestStyles({tsItalic}), TTestStyles({tsBold, tsItalic}));
  EXPECT_EQ(TTestStyles({tsBold, tsItalic}) - TTestStyles({tsItalic}), TTestStyles({tsBold}));
  EXPECT_EQ(TTestStyles({tsBold, tsItalic}) * TTestStyles({tsItalic, tsUnderline}), TTestStyles({tsItalic}));
  EXPECT_EQ(TTestStyles::FromBits(0xFF).ToBits(), 7u);
}

// ---------------------------------------------------------------------------
class TColumn : public TCollectionItem {
  CLASS_INFO(TColumn, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int Width = 0;
  void Assign(TPersistent* Source) override {
    // Copies Width only from another TColumn and hands any other source to the base Assign.
    if (auto* c = dynamic_cast<TColumn*>(Source)) Width = c->Width;
    else TCollectionItem::Assign(Source);
  }
};
PUBLISHED(TColumn) {}

class TColumns : public TCollection {
 public:
  // Ties the collection to TColumn, so Add makes TColumn items.
  TColumns() : TCollection(TColumn::StaticClass()) {}
  int updates = 0;

 protected:
  // Counts calls; each Add triggers one, so two Adds give 2.
  void Update(TCollectionItem*) override { ++updates; }
};

TEST(Collections, ItemsAreMadeOwnedAndFreed) {
  TColumns cols;
  auto* a = static_cast<TColumn*>(cols.Add());
  auto* b = static_cast<TColumn*>(cols.Add());
  a->Width = 10;
  b->Width = 20;
  EXPECT_EQ(cols.Count(), 2);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(cols.updates, 2);
  // Moving b to the front makes the order b (20), a (10), which is why the copy's second item has
  // width 10.
  b->SetIndex(0);
  EXPECT_EQ(cols.Items[0], b);
  TColumns copy;
  copy.Assign(&cols);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<TColumn*>(copy.Items[1])->Width, 10);
  // Deleting an item directly takes it out of its collection, leaving one item.
  delete b;  // an item freed on its own leaves its collection
  EXPECT_EQ(cols.Count(), 1);
  cols.Delete(0);
  EXPECT_EQ(cols.Count(), 0);
  EXPECT_THROW(cols.Delete(0), EListError);
  TCollection plain(TCollectionItem::StaticClass());
  EXPECT_NO_THROW(plain.Add());
  TCollection none(TPersistent::StaticClass());
  // TPersistent is not an item class, so Add throws, while a collection of plain TCollectionItem
  // can add.
  EXPECT_THROW(none.Add(), EComponentError);
}

}  // namespace
