// Form descriptions: reading into a root (stored order, Loaded, events, fields,
// parents, values of every kind), writing what differs from the defaults, round trips,
// and faulty texts rejected with their line and nothing left behind.
#include <gtest/gtest.h>
#include <clocale>
#include <string>
#include <vector>
#include "Classes.hpp"
#include "FormDesc.hpp"
#include "TypInfo.hpp"

namespace {

// Shared by every widget and the test form. SetUp and each loop case clear it, so a test compares
// the exact sequence of one read.
std::vector<std::string> Trace;  // setter calls and Loaded, in order

enum TTestStyle { tsBold, tsItalic, tsUnderline };
using TTestStyles = Set<TTestStyle, tsBold, tsUnderline>;
enum TTestAlign { taLeft, taRight, taMiddle };

class TTestFont : public TPersistent {
  CLASS_INFO(TTestFont, TPersistent)
 public:
  AnsiString Name = "Arial";
  int Size = 8;
  TTestStyles Style;
};
// Written as Font.Name, Font.Size and Font.Style. Name is stored only when it differs from 'Arial'
// and Size only when it differs from 8, so a default font adds nothing to the written text.
PUBLISHED(TTestFont) {
  published.String("Name", &TTestFont::Name, &TTestFont::Name)
      .Stored([](TTestFont* f) { return !(f->Name == "Arial"); })
      .Int("Size", &TTestFont::Size, &TTestFont::Size, 8)
      .SetOf("Style", &TTestFont::Style, &TTestFont::Style, TTestStyles(), {"tsBold", "tsItalic", "tsUnderline"});
}

class TTestColumn : public TCollectionItem {
  CLASS_INFO(TTestColumn, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString Caption;
  int Width = 50;
};
// Width defaults to 50. In FullForm the first column is therefore written without a Width and the
// second as Width = 80.
PUBLISHED(TTestColumn) {
  published.String("Caption", &TTestColumn::Caption, &TTestColumn::Caption)
      .Int("Width", &TTestColumn::Width, &TTestColumn::Width, 50);
}

// A control-like component: it has a parent component and properties of every kind.
class TWidget : public TComponent {
  CLASS_INFO(TWidget, TComponent)
 public:
  // Columns gets the item class and this widget, so items read inside 'Columns = < ... >' are
  // created as TTestColumn.
  explicit TWidget(TComponent* AOwner) : TComponent(AOwner), Columns(TTestColumn::StaticClass(), this) {}
  TComponent* Parent = nullptr;
  // Because HasParent returns true, the reader hands each widget the object it is nested in.
  // wInner gets wOuter as Parent while its Owner stays the form.
  void SetParentComponent(TComponent* Value) override { Parent = Value; }
  // Every call is counted in parentQueries, a static shared by all widgets, so the writer's number
  // of queries can be measured.
  TComponent* GetParentComponent() const override {
    ++parentQueries;
    return Parent;
  }
  static inline long parentQueries = 0;
  bool HasParent() const override { return true; }
  // Logged and counted so the tests can check that each component is Loaded exactly once and only
  // after all properties are read.
  void Loaded() override {
    Trace.push_back(Name.str() + ".Loaded");
    loadedCount++;
    TComponent::Loaded();
  }

  int Max = 0, Min = 0, Value = 0;
  void SetMax(int v) { Trace.push_back(Name.str() + ".Max"); Max = v; }
  void SetMin(int v) { Trace.push_back(Name.str() + ".Min"); Min = v; }
  // Records whether csLoading was set during the call, and clamps to the Min and Max set so far.
  // Value = 5 with Min 10 and Max 50 gives 10, but with both still 0 it gives 0.
  void SetValue(int v) {
    Trace.push_back(Name.str() + ".Value");
    loadingWhileSet = ComponentState.Contains(csLoading);
    Value = v < Min ? Min : v > Max ? Max : v;
  }
  bool Enabled = true;
  TTestAlign Align = taLeft;
  double Ratio = 0;
  AnsiString Caption;
  int Color = 0x00FFFFFF;
  TTestFont Font;
  TStringList Items;
  std::string Data;
  TCollection Columns;
  TWidget* Buddy = nullptr;
  TNotifyEvent OnClick;
  std::function<void(TObject*, int, int, bool&)> OnCell;
  int loadedCount = 0;
  bool loadingWhileSet = false;
};
// Properties are read and written in this listed order with these defaults, and a value equal to
// its default is left out. Color goes through the TTestColor names registered in SetUp, and
// Columns is stored only while it holds items.
PUBLISHED(TWidget) {
  published.Int("Max", &TWidget::Max, &TWidget::SetMax, 0)
      .Int("Min", &TWidget::Min, &TWidget::SetMin, 0)
      .Int("Value", &TWidget::Value, &TWidget::SetValue, 0)
      .Bool("Enabled", &TWidget::Enabled, &TWidget::Enabled, true)
      .Enum("Align", &TWidget::Align, &TWidget::Align, taLeft, {"taLeft", "taRight", "taMiddle"})
      .Float("Ratio", &TWidget::Ratio, &TWidget::Ratio)
      .String("Caption", &TWidget::Caption, &TWidget::Caption)
      .Ident("Color", "TTestColor", &TWidget::Color, &TWidget::Color, 0x00FFFFFF)
      .Object("Font", [](TWidget* w) { return &w->Font; })
      .Object("Items", [](TWidget* w) { return &w->Items; })
      .Binary("Data", &TWidget::Data, &TWidget::Data)
      .Collection("Columns", [](TWidget* w) { return &w->Columns; })
      .Stored([](TWidget* w) { return w->Columns.Count() > 0; })
      .Component("Buddy", &TWidget::Buddy, &TWidget::Buddy)
      .Event("OnClick", &TWidget::OnClick)
      .Event("OnCell", &TWidget::OnCell);
}

class TTestForm : public TComponent {
  CLASS_INFO(TTestForm, TComponent)
 public:
  using TComponent::TComponent;
  void Loaded() override {
    Trace.push_back("form.Loaded");
    TComponent::Loaded();
  }
  void WidgetClick(TObject* Sender) { clicked = Sender; }
  void CellEnter(TObject*, int, int, bool& CanSelect) { CanSelect = false; }
  AnsiString Caption;
  TWidget* wOuter = nullptr;
  TWidget* wInner = nullptr;
  TObject* clicked = nullptr;
};
// wOuter and wInner receive the components of those names. The two methods are the handler names
// an event line may use, and CellEnter has OnCell's signature, not OnClick's.
PUBLISHED(TTestForm) {
  published.String("Caption", &TTestForm::Caption, &TTestForm::Caption)
      .Field("wOuter", &TTestForm::wOuter)
      .Field("wInner", &TTestForm::wInner)
      .Method("WidgetClick", &TTestForm::WidgetClick)
      .Method("CellEnter", &TTestForm::CellEnter);
}

// #39 and #13#10 are character codes inside strings. Buddy names wInner before its object appears,
// and wInner nests inside wOuter while both belong to Form1. wInner's Color = 255 equals
// clTestRed's value.
const char* const FullForm =
    "object Form1: TTestForm\r\n"
    "  Caption = 'Kelo'#39's window'\r\n"
    "  object wOuter: TWidget\r\n"
    "    Max = 100\r\n"
    "    Value = 40\r\n"
    "    Enabled = False\r\n"
    "    Align = taMiddle\r\n"
    "    Ratio = 1.5\r\n"
    "    Caption = 'line'#13#10'two'\r\n"
    "    Color = clTestRed\r\n"
    "    Font.Name = 'Courier'\r\n"
    "    Font.Style = [tsBold, tsUnderline]\r\n"
    "    Items.Strings = (\r\n"
    "      'one'\r\n"
    "      'it''s')\r\n"
    "    Data = {\r\n"
    "      00FF7F}\r\n"
    "    Columns = <\r\n"
    "      item\r\n"
    "        Caption = 'Date'\r\n"
    "      end\r\n"
    "      item\r\n"
    "        Width = 80\r\n"
    "      end>\r\n"
    "    Buddy = wInner\r\n"
    "    OnClick = WidgetClick\r\n"
    "    OnCell = CellEnter\r\n"
    "    object wInner: TWidget\r\n"
    "      Max = -3\r\n"
    "      Color = 255\r\n"
    "    end\r\n"
    "  end\r\n"
    "  object wLoose: TWidget\r\n"
    "  end\r\n"
    "end\r\n";

// Builds times copies of piece for the runaway nesting cases.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class FormDescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C locale fixes the decimal point used by C library number conversions, so '1.5' reads
    // and writes the same way everywhere.
    std::setlocale(LC_ALL, "C");
    Trace.clear();
    // Registering the class lets the reader create TWidget from its name. The idents let Color
    // accept and write clTestRed and clTestWhite.
    RegisterClass(TWidget::StaticClass());
    RegisterIntegerIdents("TTestColor", {{0x000000FF, "clTestRed"}, {0x00FFFFFF, "clTestWhite"}});
  }
};

TEST_F(FormDescTest, ReadSetsEveryKindOfValue) {
  TTestForm form(nullptr);
  ReadForm(&form, FullForm);
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Caption, "Kelo's window");
  ASSERT_NE(form.wOuter, nullptr);
  ASSERT_NE(form.wInner, nullptr);
  TWidget& w = *form.wOuter;
  EXPECT_EQ(w.Owner, &form);
  EXPECT_EQ(w.Parent, &form);
  EXPECT_EQ(form.wInner->Parent, &w);
  EXPECT_EQ(form.wInner->Owner, &form);
  // wOuter, wInner and wLoose all belong to the form, whatever their nesting.
  EXPECT_EQ(form.ComponentCount(), 3);
  EXPECT_EQ(w.Value, 40);
  EXPECT_FALSE(w.Enabled);
  EXPECT_EQ(w.Align, taMiddle);
  EXPECT_EQ(w.Ratio, 1.5);
  EXPECT_EQ(w.Caption, "line\r\ntwo");
  // clTestRed maps to 0x000000FF, so the stored integer is 0xFF.
  EXPECT_EQ(w.Color, 0xFF);
  EXPECT_EQ(w.Font.Name, "Courier");
  EXPECT_EQ(w.Font.Style, (TTestStyles{tsBold, tsUnderline}));
  EXPECT_EQ(w.Items.GetText(), "one\r\nit's\r\n");
  EXPECT_EQ(w.Data, std::string("\x00\xFF\x7F", 3));
  ASSERT_EQ(w.Columns.Count(), 2);
  EXPECT_EQ(static_cast<TTestColumn*>(w.Columns.Items[0])->Caption, "Date");
  EXPECT_EQ(static_cast<TTestColumn*>(w.Columns.Items[1])->Width, 80);
  EXPECT_EQ(w.Buddy, form.wInner);  // named before the object that defines it
  EXPECT_EQ(form.wInner->Max, -3);
  ASSERT_TRUE(w.OnClick);
  w.OnClick(&w);
  EXPECT_EQ(form.clicked, &w);
  bool can = true;
  // CellEnter sets CanSelect to false, which shows that OnCell is bound to it.
  w.OnCell(&w, 1, 1, can);
  EXPECT_FALSE(can);
  EXPECT_NE(form.FindComponent("wLoose"), nullptr);
}

TEST_F(FormDescTest, PropertiesAreSetInStoredOrderThenEveryComponentIsLoadedOnce) {
  struct Case {
    const char* props;
    int value;
    std::vector<std::string> order;
  } cases[] = {
      // Bounds first: the value is checked against both.
      {"Max = 50 Min = 10 Value = 5", 10, {"w.Max", "w.Min", "w.Value"}},
      // Value first: it is clamped against the bounds of that moment.
      {"Value = 5 Max = 50 Min = 10", 0, {"w.Value", "w.Max", "w.Min"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.props);
    Trace.clear();
    TTestForm form(nullptr);
    ReadForm(&form, std::string("object F: TTestForm object w: TWidget ") + c.props + " object v: TWidget Max = 1 end end end");
    auto* w = static_cast<TWidget*>(form.FindComponent("w"));
    auto* v = static_cast<TWidget*>(form.FindComponent("v"));
    EXPECT_EQ(w->Value, c.value);
    EXPECT_TRUE(w->loadingWhileSet);
    std::vector<std::string> expected = c.order;
    // All setters, v's included, run before any Loaded. Loaded then goes to the form first, then
    // to w and v in the order they were read.
    expected.insert(expected.end(), {"v.Max", "form.Loaded", "w.Loaded", "v.Loaded"});
    EXPECT_EQ(Trace, expected);
    EXPECT_EQ(w->loadedCount, 1);
    EXPECT_EQ(v->loadedCount, 1);
    // After a successful read, no component keeps csLoading or csReading.
    for (TComponent* x : {static_cast<TComponent*>(&form), static_cast<TComponent*>(w), static_cast<TComponent*>(v)}) {
      EXPECT_FALSE(x->ComponentState.Contains(csLoading));
      EXPECT_FALSE(x->ComponentState.Contains(csReading));
    }
  }
}

TEST_F(FormDescTest, NumbersAndStringsInAllTheirForms) {
  struct Case {
    const char* text;
    int max;
    double ratio;
    const char* caption;
  } cases[] = {
      {"Max = $FF Ratio = 1.5E3 Caption = 'a' + 'b'", 255, 1500, "ab"},
      {"Max = -12 Ratio = -2 Caption = #65#$42'C'", -12, -2, "ABC"},
      {"Max = $FFFFFFFF Ratio = 0.25 Caption = ''''", -1, 0.25, "'"},
      {"Max = +7 Ratio = 1e-2 Caption = ''", 7, 0.01, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTestForm form(nullptr);
    ReadForm(&form, std::string("object F: TTestForm\n object w: TWidget\n") + c.text + "\nend end");
    auto* w = static_cast<TWidget*>(form.FindComponent("w"));
    EXPECT_EQ(w->Max, c.max);
    EXPECT_DOUBLE_EQ(w->Ratio, c.ratio);
    EXPECT_EQ(w->Caption, c.caption);
  }
}

TEST_F(FormDescTest, WritingLeavesOutDefaultsAndRoundTrips) {
  TTestForm form(nullptr);
  ReadForm(&form, FullForm);
  std::string text = WriteForm(&form).str();
  // Defaults and empty values are not written.
  for (const char* absent : {"Min =", "Width = 50", "Font.Size", "Tag", "  Name ="}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // wLoose has only default values, so its object is written with an empty body.
  EXPECT_NE(text.find("  object wLoose: TWidget\r\n  end\r\n"), std::string::npos);
  EXPECT_NE(text.find("Enabled = False"), std::string::npos);
  EXPECT_NE(text.find("OnClick = WidgetClick"), std::string::npos);
  EXPECT_NE(text.find("    Color = clTestRed\r\n"), std::string::npos);
  // wInner was read as Color = 255 and is written with the ident, because 255 equals clTestRed.
  EXPECT_NE(text.find("    object wInner: TWidget\r\n      Max = -3\r\n      Color = clTestRed\r\n    end\r\n"), std::string::npos);

  // The written text is read into a second form and written again. Identical text shows that
  // nothing was lost or added.
  TTestForm again(nullptr);
  ReadForm(&again, AnsiString(text));
  EXPECT_EQ(WriteForm(&again).str(), text);
  TWidget& a = *again.wOuter;
  EXPECT_EQ(again.Caption, "Kelo's window");
  EXPECT_EQ(a.Caption, "line\r\ntwo");
  EXPECT_EQ(a.Ratio, 1.5);
  EXPECT_EQ(a.Data, std::string("\x00\xFF\x7F", 3));
  EXPECT_EQ(a.Items.Count(), 2);
  EXPECT_EQ(a.Columns.Count(), 2);
  EXPECT_EQ(a.Buddy, again.wInner);
  EXPECT_EQ(again.wInner->Parent, &a);
  EXPECT_TRUE(a.OnCell);
}

// Writing asks each component for its place once, so a form's text costs time in
// proportion to its components, not to their square.
TEST_F(FormDescTest, WritingAsksEachComponentForItsPlaceOnce) {
  const int n = 1000;
  TTestForm form(nullptr);
  auto* parent = new TWidget(&form);
  parent->SetName("p");
  for (int i = 0; i < n; ++i) {
    auto* w = new TWidget(&form);
    w->SetName(AnsiString("w" + std::to_string(i)));
    w->Parent = i % 2 ? parent : nullptr;  // odd ones placed in p, even ones in the form
  }
  TWidget::parentQueries = 0;
  std::string text = WriteForm(&form).str();
  // With 1000 widgets plus the parent p, at most n + 1 = 1001 queries means one per component.
  EXPECT_LE(TWidget::parentQueries, n + 1);
  // w999 is odd, so it sits in p at four spaces. w998 is even and sits directly in the form at
  // two.
  EXPECT_NE(text.find("\r\n    object w999: TWidget\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n  object w998: TWidget\r\n"), std::string::npos);
  // Children keep their creation order within their parent, so w1 comes before w3.
  EXPECT_LT(text.find("object w1:"), text.find("object w3:"));
}

// Binary data that a Stored rule keeps even when empty.
class TBlob : public TComponent {
  CLASS_INFO(TBlob, TComponent)
 public:
  using TComponent::TComponent;
  std::string Data;
};
// Stored(true) writes Data even when it is empty, so the zero-length case round trips through an
// empty block.
PUBLISHED(TBlob) { published.Binary("Data", &TBlob::Data, &TBlob::Data).Stored(true); }

TEST_F(FormDescTest, BinaryDataOfAnyLengthSurvivesTheRoundTrip) {
  RegisterClass(TBlob::StaticClass());
  // Lengths 0, 1, 32 and 33 cover an empty block, a single byte and both sides of 32 bytes.
  for (size_t n : {size_t(0), size_t(1), size_t(32), size_t(33)}) {
    SCOPED_TRACE(n);
    TTestForm form(nullptr);
    auto* b = new TBlob(&form);
    b->SetName("b");
    // Byte i is i * 7 cut to a char, so the data holds varied values, bytes above 127 among them.
    for (size_t i = 0; i < n; ++i) b->Data += static_cast<char>(i * 7);
    std::string text = WriteForm(&form).str();
    SCOPED_TRACE(text);
    TTestForm back(nullptr);
    ASSERT_NO_THROW(ReadForm(&back, AnsiString(text)));
    EXPECT_EQ(static_cast<TBlob*>(back.FindComponent("b"))->Data, b->Data);
  }
}

TEST_F(FormDescTest, FloatsAndOddTextsSurviveTheRoundTrip) {
  struct Case {
    double ratio;
    std::string caption;
  } cases[] = {{0.1, "tab\there"}, {1e300, std::string("nul\0end", 7)}, {-3.0, "\xe9t\xe9 \xb0"}, {123456789.125, "'quoted'"}};
  for (const Case& c : cases) {
    TTestForm form(nullptr);
    auto* w = new TWidget(&form);
    w->SetName("w");
    w->Ratio = c.ratio;
    w->Caption = c.caption;
    std::string text = WriteForm(&form).str();
    SCOPED_TRACE(text);
    TTestForm back(nullptr);
    ReadForm(&back, AnsiString(text));
    auto* r = static_cast<TWidget*>(back.FindComponent("w"));
    ASSERT_NE(r, nullptr);
    // An exact comparison: the written number must read back to the very same double.
    EXPECT_EQ(r->Ratio, c.ratio);
    EXPECT_EQ(r->Caption.str(), c.caption);
  }
}

TEST_F(FormDescTest, FaultyDescriptionsNameTheLineAndLeaveNothingBehind) {
  const std::string head = "object F: TTestForm\n  object wOuter: TWidget\n    Max = 5\n";  // lines 1-3
  struct Case {
    std::string text;
    int line;
    const char* words;
  } cases[] = {
      {head + "  end\n  object x: TMissing\n  end\nend\n", 5, "TMissing"},
      {head + "    Colour = 3\n  end\nend\n", 4, "Colour"},
      {head + "    Max = 'abc'\n  end\nend\n", 4, "Max"},
      {head + "    Align = taNowhere\n  end\nend\n", 4, "taNowhere"},
      {head + "    Enabled = 1\n  end\nend\n", 4, "Enabled"},
      {head + "    Font.Style = [tsBold, tsWide]\n  end\nend\n", 4, "tsWide"},
      {head + "    Font.Weight = 3\n  end\nend\n", 4, "Font.Weight"},
      {head + "    Color = clPurple\n  end\nend\n", 4, "clPurple"},
      {head + "    Max = 99999999999\n  end\nend\n", 4, "Max"},
      {head + "    OnClick = NoSuchHandler\n  end\nend\n", 4, "NoSuchHandler"},
      {head + "    OnClick = CellEnter\n  end\nend\n", 4, "CellEnter"},
      {head + "    Buddy = nobody\n  end\nend\n", 4, "nobody"},
      {head + "    Caption = 'open\n  end\nend\n", 4, "Unterminated"},
      {head + "    Items.Strings = (\n      'a'\n", 6, "')'"},
      {head + "    Data = { 0F1 }\n  end\nend\n", 4, "binary"},
      {head + "  end\n", 5, "'end' expected"},
      {head + "  end\nend\nend\n", 6, "End of text"},
      {head + "  end\n  object wOuter: TWidget\n  end\nend\n", 5, "wOuter"},
      {"object F: TOtherForm\nend\n", 1, "TOtherForm"},
      // Runaway nesting is refused where it goes too deep, not followed until the
      // stack runs out.
      {head + "    Items.Strings = " + std::string(100000, '(') + "\n", 4, "Nesting"},
      {head + "    Columns = <" + Repeat(" item Columns = <", 300) + "\n", 4, "Nesting"},
      {head + Repeat("    object x: TWidget\n", 300), 3 + 255, "Nesting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTestForm form(nullptr);
    try {
      ReadForm(&form, AnsiString(c.text));
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      std::string msg = e.Message.str();
      // rfind with position 0 matches only at the start, so the message must begin with 'Line N:
      // '.
      EXPECT_EQ(msg.rfind("Line " + std::to_string(c.line) + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.words), std::string::npos) << msg;
    }
    // Whichever line failed, the form keeps no components, no bound fields and no loading state.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.wOuter, nullptr);
    EXPECT_EQ(form.wInner, nullptr);
    EXPECT_FALSE(form.ComponentState.Contains(csLoading));
    EXPECT_EQ(Trace, std::vector<std::string>(Trace.size(), "wOuter.Max")) << "no Loaded after a failure";
    Trace.clear();
  }
}

}  // namespace
