// Edit controls: the change notification, typed characters through KeyPress, the typing
// rules, the memo's lines, the published defaults, the native line edit in step, and edits
// made by assistive technology taken as the user's.
#include "EditCtrls.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "CSpin.hpp"
#include "ControlsQt.h"
#include "Forms.hpp"
#include "TypInfo.hpp"

namespace {

// An edit that counts its changes and can replace or swallow keys in its KeyPress.
class ProbeEdit : public TEdit {
 public:
  using TEdit::TEdit;
  using TEdit::DoEnter;
  int changes = 0;
  AnsiString textAtChange;
  char swallow = 0;  // KeyPress sets this key to 0
  void Change() override {
    ++changes;
    textAtChange = Text;
    TEdit::Change();
  }
  void KeyPress(char& Key) override {
    if (Key == swallow) Key = 0;
    if (Key) TEdit::KeyPress(Key);
  }
};

TEST(EditCtrls, ChangeRunsOnEveryTextChangeAndOnlyThen) {
  ProbeEdit e(nullptr);
  int events = 0;
  e.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &e);
    ++events;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* text;
    int changes;
  } steps[] = {
      {"program sets a text", [&] { e.SetText("12"); }, "12", 1},
      {"the same text again", [&] { e.SetText("12"); }, "12", 1},
      {"typed where the text left the caret", [&] { e.TypeChar('0'); }, "012", 2},
      {"typed at the end", [&] { e.SetSelStart(3); e.TypeChar('3'); }, "0123", 3},
      {"a character message", [&] { e.Perform(WM_CHAR, '4', 0); }, "01234", 4},
      {"backspace", [&] { e.TypeChar(8); }, "0123", 5},
      {"a control character enters nothing", [&] { e.TypeChar(1); }, "0123", 5},
      {"selected text replaced", [&] { e.SelectAll(); e.TypeChar('x'); }, "x", 6},
      {"cleared", [&] { e.Clear(); }, "", 7},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(e.Text, s.text) << s.what;
    EXPECT_EQ(e.changes, s.changes) << s.what;
    EXPECT_EQ(events, s.changes) << s.what;
    if (s.changes) {
      EXPECT_EQ(e.textAtChange, e.Text) << s.what;  // Change sees the new text
    }
  }
}

TEST(EditCtrls, KeyPressSeesEachCharacterFirstAndMaySwallowOrReplaceIt) {
  ProbeEdit e(nullptr);
  e.swallow = 'q';
  std::vector<char> seen;
  e.OnKeyPress = [&](TObject*, char& Key) {
    seen.push_back(Key);
    if (Key == 'a') Key = 'A';  // replaced
    if (Key == '!') Key = 0;    // swallowed by the handler
  };
  for (char c : std::string("xaq!b")) e.TypeChar(c);
  EXPECT_EQ(e.Text, "xAb");
  EXPECT_EQ(e.changes, 3);
  // The override swallowed q before the handler saw it.
  EXPECT_EQ(seen, (std::vector<char>{'x', 'a', '!', 'b'}));
}

TEST(EditCtrls, TypingRespectsMaxLengthAndReadOnlyButTheProgramDoesNot) {
  ProbeEdit e(nullptr);
  e.SetMaxLength(3);
  for (char c : std::string("abcde")) e.TypeChar(c);  // the caret follows each one
  EXPECT_EQ(e.Text, "abc");
  EXPECT_TRUE(e.Modified);
  e.SetText("longer text");
  EXPECT_EQ(e.Text, "longer text");
  EXPECT_FALSE(e.Modified);
  e.SetReadOnly(true);
  e.TypeChar('z');
  e.TypeChar(8);
  EXPECT_EQ(e.Text, "longer text");
  e.SetText("ro");
  EXPECT_EQ(e.Text, "ro");
}

TEST(EditCtrls, SelectionAndAutoSelectOnEntry) {
  ProbeEdit e(nullptr);
  e.SetText("hello");
  e.SetSelStart(1);
  e.SetSelLength(3);
  EXPECT_EQ(e.GetSelText(), "ell");
  e.SetSelText("ipp");
  EXPECT_EQ(e.Text, "hippo");
  EXPECT_EQ(e.GetSelStart(), 4);
  EXPECT_EQ(e.GetSelLength(), 0);
  e.SetSelLength(99);  // clipped to the text
  EXPECT_EQ(e.GetSelLength(), 1);
  e.DoEnter();
  EXPECT_EQ(e.GetSelStart(), 0);
  EXPECT_EQ(e.GetSelLength(), 5);
  e.SetAutoSelect(false);
  e.SetSelStart(2);
  e.DoEnter();
  EXPECT_EQ(e.GetSelLength(), 0);
}

TEST(EditCtrls, CharCaseConvertsTypedAndSetText) {
  ProbeEdit e(nullptr);
  e.SetText("MiXed");
  e.SetCharCase(ecUpperCase);
  EXPECT_EQ(e.Text, "MIXED");
  e.SetSelStart(5);
  e.TypeChar('z');
  EXPECT_EQ(e.Text, "MIXEDZ");
}

TEST(EditCtrls, MemoLinesAreItsText) {
  TMemo m(nullptr);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  m.Lines->Add("first");
  m.Lines->Add("second");
  EXPECT_EQ(m.Text, "first\r\nsecond");
  EXPECT_EQ(m.Lines->Count(), 2);
  EXPECT_EQ(changes, 2);
  m.SetText("a\r\nb\r\nc");
  EXPECT_EQ(m.Lines->Count(), 3);
  EXPECT_EQ(AnsiString(m.Lines->Strings[1]), "b");
  m.Lines->Delete(0);
  EXPECT_EQ(m.Text, "b\r\nc");
  m.TypeChar(13);  // Enter is text in a memo (the caret was left at 0)
  EXPECT_EQ(m.Lines->Count(), 3);
  m.SetSelStart(m.Text.Length());
  m.TypeChar(8);
  m.TypeChar(8);
  EXPECT_EQ(m.Text, "\r\nb");  // the last c, then a whole line break
}

TEST(EditCtrls, MemoWithoutBorderDrawsNoFrame) {
  // The top edge is the frame's with a border and the memo's own colour without one.
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 120);
  for (TBorderStyle style : {bsSingle, bsNone}) {
    SCOPED_TRACE(style == bsNone ? "bsNone" : "bsSingle");
    TMemo m(&form);
    m.SetParent(&form);
    m.SetBounds(10, 10, 80, 40);
    m.SetColor(clWhite);
    m.SetBorderStyle(style);
    TBitmap picture;
    PaintControlToBitmap(&m, &picture);
    const TColor edge = picture.Canvas->GetPixel(20, 0);
    if (style == bsNone)
      EXPECT_EQ(ColorToRGB(edge), ColorToRGB(clWhite));
    else
      EXPECT_NE(ColorToRGB(edge), ColorToRGB(clWhite));
  }
}

TEST(EditCtrls, PublishedDefaults) {
  TEdit e(nullptr);
  struct Case {
    const char* prop;
    int64_t value;
  } cases[] = {{"AutoSelect", 1}, {"MaxLength", 0}, {"ReadOnly", 0}, {"TabStop", 1}, {"CharCase", ecNormal}};
  for (const auto& c : cases) {
    const TPropInfo* p = GetPropInfo(&e, c.prop);
    ASSERT_NE(p, nullptr) << c.prop;
    EXPECT_TRUE(p->Published) << c.prop;
    EXPECT_EQ(GetOrdProp(&e, c.prop), c.value) << c.prop;
    EXPECT_FALSE(p->IsStored(&e)) << c.prop;
  }
  // The base edit declares them without publishing them (a descendant chooses).
  const auto& props = TCustomEdit::StaticClass()->Props;
  auto it = std::find_if(props.begin(), props.end(), [](const TPropInfo& p) { return p.Name == "ReadOnly"; });
  ASSERT_NE(it, props.end());
  EXPECT_FALSE(it->Published);
}

TEST(EditCtrls, NativeLineEditTypesThroughKeyPressAndFollowsTheModel) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 80);
  auto* e = new ProbeEdit(&form);
  e->SetParent(&form);
  e->swallow = 'q';
  form.Show();
  auto* le = qobject_cast<QLineEdit*>(vclqt::WidgetOf(e));
  ASSERT_NE(le, nullptr);
  for (char c : std::string("wqe")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(le, &press);
  }
  EXPECT_EQ(e->Text, "we");
  EXPECT_EQ(le->text(), "we");
  e->SetText("from program");
  EXPECT_EQ(le->text(), "from program");
  EXPECT_EQ(e->changes, 3);
  // An edit made in the widget itself (here: the widget's own Delete key) comes back.
  le->setCursorPosition(0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(le, &del);
  EXPECT_EQ(e->Text, "rom program");
  EXPECT_TRUE(e->Modified);
  EXPECT_EQ(e->changes, 4);
}

// Assistive technology edits a field through the widget (AT-SPI's EditableText: set the
// contents, insert, delete), which changes the widget's text directly. The control takes each
// such edit as the user's: its text follows, OnChange runs once, and Modified is set.
TEST(EditCtrls, AssistiveTechnologyEditsReachTheControlOnce) {
  struct Kind {
    const char* name;
    std::function<TCustomEdit*(TForm*)> make;
  };
  const Kind kinds[] = {
      {"edit", [](TForm* f) { return new TEdit(f); }},
      {"memo", [](TForm* f) { return new TMemo(f); }},
      {"spin edit", [](TForm* f) { return new TCSpinEdit(f); }},
  };
  using Editable = QAccessibleEditableTextInterface;
  struct Step {
    const char* what;
    std::function<void(Editable*, int count)> act;
    const char* text;
    int memoChanges;  // Qt replaces in a memo by deleting, then inserting: two edits
  };
  const Step steps[] = {
      {"set the contents", [](Editable* e, int n) { e->replaceText(0, n, "12"); }, "12", 1},
      {"insert", [](Editable* e, int) { e->insertText(1, "05"); }, "1052", 1},
      {"delete", [](Editable* e, int) { e->deleteText(0, 2); }, "52", 1},
      {"replace a part", [](Editable* e, int) { e->replaceText(1, 2, "7"); }, "57", 2},
  };
  for (const Kind& k : kinds) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 240, 120);
    TCustomEdit* e = k.make(&form);
    e->SetParent(&form);
    form.Show();
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(e));
    ASSERT_NE(a, nullptr) << k.name;
    ASSERT_NE(a->editableTextInterface(), nullptr) << k.name;
    ASSERT_NE(a->textInterface(), nullptr) << k.name;
    for (const Step& s : steps) {
      changes = 0;
      e->Modified = false;
      s.act(a->editableTextInterface(), a->textInterface()->characterCount());
      EXPECT_EQ(e->GetText().str(), s.text) << k.name << ": " << s.what;
      EXPECT_EQ(changes, dynamic_cast<TMemo*>(e) ? s.memoChanges : 1) << k.name << ": " << s.what;
      EXPECT_TRUE(e->Modified) << k.name << ": " << s.what;
      EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()).toStdString(), s.text)
          << k.name << ": " << s.what;
    }
    // The program's own text goes to the widget without a second change from there.
    changes = 0;
    e->SetText("9");
    EXPECT_EQ(changes, 1) << k.name;
    EXPECT_EQ(a->text(QAccessible::Value).toStdString(), "9") << k.name;
    form.Hide();
  }
}

// The typing rules hold for those edits too: a read-only box keeps its text, and MaxLength
// cuts what is put in (as a paste is cut).
TEST(EditCtrls, AssistiveTechnologyEditsKeepReadOnlyAndMaxLength) {
  struct Case {
    const char* what;
    bool memo;
    bool readOnly;
    int maxLength;
    std::function<void(QAccessibleEditableTextInterface*)> act;
    const char* text;
    int changes;
  };
  const Case cases[] = {
      {"read-only edit", false, true, 0, [](auto* e) { e->replaceText(0, 2, "xyz"); }, "ab", 0},
      {"read-only memo", true, true, 0, [](auto* e) { e->insertText(1, "xyz"); }, "ab", 0},
      {"edit: insert cut to the room", false, false, 4, [](auto* e) { e->insertText(1, "wxyz"); }, "awxb", 1},
      {"edit: set cut", false, false, 3, [](auto* e) { e->replaceText(0, 2, "uvwxyz"); }, "uvw", 1},
      {"edit: no room", false, false, 2, [](auto* e) { e->insertText(2, "z"); }, "ab", 0},
      {"memo: a line break is not split", true, false, 4, [](auto* e) { e->insertText(1, "\n\nz"); },
       "a\r\nb", 1},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 240, 120);
    TCustomEdit* e = c.memo ? static_cast<TCustomEdit*>(new TMemo(&form)) : new TEdit(&form);
    e->SetParent(&form);
    e->SetText("ab");
    e->SetReadOnly(c.readOnly);
    e->SetMaxLength(c.maxLength);
    form.Show();
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(e));
    ASSERT_NE(a, nullptr) << c.what;
    c.act(a->editableTextInterface());
    EXPECT_EQ(e->GetText().str(), c.text) << c.what;
    EXPECT_EQ(changes, c.changes) << c.what;
    // The widget shows the model's text (a memo's line breaks as Qt keeps them), not what was
    // put into it.
    const QString shown = c.memo ? qobject_cast<QPlainTextEdit*>(vclqt::WidgetOf(e))->toPlainText()
                                 : qobject_cast<QLineEdit*>(vclqt::WidgetOf(e))->text();
    EXPECT_EQ(shown, QString(c.text).replace("\r\n", "\n")) << c.what;
    form.Hide();
  }
}

}  // namespace
