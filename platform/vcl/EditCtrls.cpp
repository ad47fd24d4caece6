// Edit controls: the component side (text model, selection, typing rules) and the Qt side
// (a QLineEdit or QPlainTextEdit that shows the model and reports what the user does).
//
// The text model is the component's. Every character the user types goes through
// TypeChar, so KeyPress sees it before the text does, exactly as the window's character
// message gives it to the class library's key handler. Keys that are not characters
// (arrows, Delete, Home, mouse selection) are left to the native widget, whose changes come
// back through UserEdited, as do the changes assistive technology makes in the widget.
#include "EditCtrls.hpp"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "ControlsQt.h"
#include "TypInfo.hpp"
#include "codepage.h"
#include "gdi_qt.h"

namespace {

QString ToQ(const AnsiString& s) { return QString::fromUtf8(s.ToUtf8().c_str()); }
AnsiString FromQ(const QString& s) { return AnsiString::FromUtf8(s.toUtf8().toStdString()); }

// Windows line breaks in the model; Qt's widgets use '\n'.
AnsiString ToLf(const AnsiString& s) {
  std::string out;
  out.reserve(s.str().size());
  for (size_t i = 0; i < s.str().size(); ++i) {
    char c = s.str()[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < s.str().size() && s.str()[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return AnsiString(out);
}
AnsiString ToCrLf(const AnsiString& s) {
  std::string out;
  for (char c : s.str()) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return AnsiString(out);
}

// Over its text an edit shows the text I-beam while its Cursor is crDefault, read-only or
// not, as the desktop's edit controls do; a Cursor set to another shape shows that one.
// (The widget's own default is unset by the control's cursor sync, and Qt's read-only
// switch would put the arrow there.)
void ShowTextCursor(QWidget* text, TCursor cursor) {
  const Qt::CursorShape shape = cursor == crDefault ? Qt::IBeamCursor : vclqt::CursorShapeOf(cursor);
  if (!text->testAttribute(Qt::WA_SetCursor) || text->cursor().shape() != shape) text->setCursor(shape);
}

}  // namespace

// ---- TCustomEdit --------------------------------------------------------------------------

// The edit's properties, declared here and published by each descendant that shows them.
PUBLISHED(TCustomEdit) {
  // On by default for edits (kept and stored; the height is not adjusted from it).
  published.Bool("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::AutoSize, true).Hidden()
      .Bool("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, true).Hidden()
      .Enum("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, bsSingle,
            BorderStyleNames()).Hidden()
      .Enum("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, ecNormal,
            {"ecNormal", "ecUpperCase", "ecLowerCase"}).Hidden()
      .Bool("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, true).Hidden()
      .Int("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, 0).Hidden()
      .Int("PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar, 0).Hidden()
      .Bool("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, false).Hidden()
      .Bool("TabStop", [](TCustomEdit* e) { return e->TabStop; }, &TCustomEdit::SetTabStop, true).Hidden()
      .String("Text", &TCustomEdit::GetText, &TCustomEdit::SetText).Hidden()
      .Event("OnChange", &TCustomEdit::OnChange).Hidden();
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  AutoSize = true;
  FTabStop = true;
  FColor = clWindow;
  FWidth = 121;
  FHeight = 21;
  ControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFramed};
}

TCustomEdit::~TCustomEdit() = default;

AnsiString TCustomEdit::GetText() const { return FText; }

void TCustomEdit::SetText(const AnsiString& Value) {
  AnsiString v = CaseOf(Value);
  if (v == FText) return;
  FText = v;
  FSelStart = std::min(FSelStart, FText.Length());
  FSelLength = 0;
  Modified = false;
  Changed(syncText);
  TextChanged();
  Change();
}

void TCustomEdit::SetMaxLength(int Value) {
  FMaxLength = std::max(0, Value);
  Changed(syncOwn);
}

void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  Changed(syncOwn);
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  FCharCase = Value;
  SetText(FText);
}

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  Changed(syncOwn);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Changed(syncOwn);
}

AnsiString TCustomEdit::CaseOf(const AnsiString& S) const {
  switch (FCharCase) {
    case ecUpperCase: return S.UpperCase();
    case ecLowerCase: return S.LowerCase();
    default: return S;
  }
}

void TCustomEdit::SetSelStart(int Value) {
  FSelStart = std::clamp(Value, 0, FText.Length());
  FSelLength = 0;
  Changed(syncOwn);
}

void TCustomEdit::SetSelLength(int Value) {
  FSelLength = std::clamp(Value, 0, FText.Length() - FSelStart);
  Changed(syncOwn);
}

AnsiString TCustomEdit::GetSelText() const { return FText.SubString(FSelStart + 1, FSelLength); }

void TCustomEdit::SetSelText(const AnsiString& Value) {
  AnsiString v = CaseOf(Value);
  std::string t = FText.str();
  t.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength), v.str());
  UserEdited(AnsiString(t), FSelStart + v.Length());
}

void TCustomEdit::SelectAll() {
  FSelStart = 0;
  FSelLength = FText.Length();
  Changed(syncOwn);
}

void TCustomEdit::ClearSelection() {
  if (FSelLength > 0) SetSelText("");
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::CopyToClipboard() {
  if (FSelLength > 0 && !FPasswordChar) QGuiApplication::clipboard()->setText(ToQ(GetSelText()));
}

void TCustomEdit::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  AnsiString s = FromQ(QGuiApplication::clipboard()->text());
  if (!MultiLine()) {
    // A single-line box takes the clipboard's first line.
    int p = s.Pos("\n");
    int q = s.Pos("\r");
    int cut = p && q ? std::min(p, q) : std::max(p, q);
    if (cut) s = s.SubString(1, cut - 1);
  } else {
    s = ToCrLf(ToLf(s));
  }
  if (FMaxLength > 0) {
    int room = FMaxLength - (FText.Length() - FSelLength);
    if (room <= 0) return;
    if (s.Length() > room) s = s.SubString(1, room);
  }
  SetSelText(s);
}

void TCustomEdit::UserEdited(const AnsiString& NewText, int NewSelStart) {
  FSelStart = std::clamp(NewSelStart, 0, NewText.Length());
  FSelLength = 0;
  if (NewText == FText) {
    Changed(syncOwn);
    return;
  }
  FText = NewText;
  Modified = true;
  Changed(syncText);
  TextChanged();
  Change();
}

void TCustomEdit::TypeChar(char Key) {
  KeyPress(Key);
  if (Key == 0) return;
  unsigned char c = static_cast<unsigned char>(Key);
  switch (c) {
    case 3: CopyToClipboard(); return;
    case 22: PasteFromClipboard(); return;
    case 24: CutToClipboard(); return;
    case 8:  // Backspace: the selection, or the character before the caret
      if (FReadOnly) return;
      if (FSelLength == 0) {
        if (FSelStart == 0) return;
        --FSelStart;
        FSelLength = 1;
        // A memo's line break is two characters.
        if (FSelStart > 0 && FText[FSelStart + 1] == '\n' && FText[FSelStart] == '\r') {
          --FSelStart;
          FSelLength = 2;
        }
      }
      SetSelText("");
      return;
    case 13:
      if (!MultiLine() || FReadOnly) return;
      if (FMaxLength > 0 && FText.Length() - FSelLength + 2 > FMaxLength) return;
      SetSelText("\r\n");
      return;
    default:
      break;
  }
  if (c < 32 && !(c == 9 && MultiLine())) return;  // other control characters enter nothing
  if (FReadOnly) return;
  if (FMaxLength > 0 && FText.Length() - FSelLength + 1 > FMaxLength) return;
  SetSelText(AnsiString(Key));
}

void TCustomEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CHAR) {
    TypeChar(static_cast<char>(Message.WParam));
    Message.Result = 0;
    return;
  }
  TWinControl::WndProc(Message);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::DoEnter() {
  if (FAutoSelect && !ControlState.Contains(csLButtonDown)) SelectAll();
  TWinControl::DoEnter();
}

bool TCustomEdit::WantsKey(WORD Key, TShiftState Shift) const {
  // Arrows and Home/End move the caret; Enter, Escape and Tab stay dialog keys.
  switch (Key) {
    case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END: return true;
    default: return TWinControl::WantsKey(Key, Shift);
  }
}

// ---- TEdit --------------------------------------------------------------------------------

// The common published set of the class library's edit boxes.
static const char* const kEditPublished[] = {
    "AutoSelect", "BorderStyle", "CharCase", "Color", "Font", "HideSelection", "MaxLength",
    "ParentColor", "ParentFont", "PasswordChar", "ReadOnly", "ShowHint",
    "TabOrder", "TabStop", "Text", "OnChange", "OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown",
    "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp"};

PUBLISHED(TEdit) {
  for (const char* name : kEditPublished) published.Publish(name);
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

// ---- TMemo --------------------------------------------------------------------------------

// The memo's lines are a view of its text: reading splits it, writing joins it again.
class TMemoLines : public TStrings {
 public:
  explicit TMemoLines(TMemo* Memo) : memo_(Memo) {}
  AnsiString Get(int Index) const override {
    auto l = Split();
    if (Index < 0 || Index >= static_cast<int>(l.size())) Error("List index out of bounds (%d)", Index);
    return l[static_cast<size_t>(Index)];
  }
  int Count() const override { return static_cast<int>(Split().size()); }
  void Put(int Index, const AnsiString& S) override {
    auto l = Split();
    if (Index < 0 || Index >= static_cast<int>(l.size())) Error("List index out of bounds (%d)", Index);
    l[static_cast<size_t>(Index)] = S;
    Join(l);
  }
  void Insert(int Index, const AnsiString& S) override {
    auto l = Split();
    if (Index < 0 || Index > static_cast<int>(l.size())) Error("List index out of bounds (%d)", Index);
    l.insert(l.begin() + Index, S);
    Join(l);
  }
  void Delete(int Index) override {
    auto l = Split();
    if (Index < 0 || Index >= static_cast<int>(l.size())) Error("List index out of bounds (%d)", Index);
    l.erase(l.begin() + Index);
    Join(l);
  }
  void Clear() override { memo_->SetText(""); }
  void SetText(const AnsiString& Value) override {
    // Lines.Text ends every line with CR LF; the memo's text has no break after the last.
    AnsiString t = ToCrLf(ToLf(Value));
    if (t.Length() >= 2 && t[t.Length()] == '\n') t.SetLength(t.Length() - 2);
    memo_->SetText(t);
  }

 private:
  std::vector<AnsiString> Split() const {
    std::vector<AnsiString> l;
    const std::string& t = memo_->Text.str();
    if (t.empty()) return l;
    size_t p = 0;
    while (true) {
      size_t q = t.find('\n', p);
      std::string line = t.substr(p, q == std::string::npos ? std::string::npos : q - p);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      l.emplace_back(line);
      if (q == std::string::npos) break;
      p = q + 1;
    }
    return l;
  }
  void Join(const std::vector<AnsiString>& l) {
    std::string t;
    for (size_t i = 0; i < l.size(); ++i) {
      if (i) t += "\r\n";
      t += l[i].str();
    }
    memo_->SetText(AnsiString(t));
  }
  TMemo* memo_;
};

PUBLISHED(TMemo) {
  for (const char* name : kEditPublished)
    if (std::string_view(name) != "Text" && std::string_view(name) != "CharCase" &&
        std::string_view(name) != "PasswordChar" && std::string_view(name) != "AutoSelect")
      published.Publish(name);
  published.Object("Lines", [](TMemo* m) { return m->Lines; })
      .Enum("ScrollBars", &TMemo::GetScrollBars, &TMemo::SetScrollBars, ssNone,
            {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})
      .Bool("WordWrap", &TMemo::GetWordWrap, &TMemo::SetWordWrap, true)
      .Bool("WantReturns", &TMemo::GetWantReturns, &TMemo::SetWantReturns, true)
      .Bool("WantTabs", &TMemo::GetWantTabs, &TMemo::SetWantTabs, false);
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), Lines(new TMemoLines(this)) {
  FWidth = 185;
  FHeight = 89;
  FAutoSelect = false;
}

TMemo::~TMemo() { delete Lines; }

void TMemo::SetLines(TStrings* Value) { Lines->Assign(Value); }

void TMemo::SetScrollBars(TScrollStyle Value) {
  FScrollBars = Value;
  Changed(syncOwn);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Changed(syncOwn);
}

void TMemo::Change() { TCustomEdit::Change(); }

bool TMemo::WantsKey(WORD Key, TShiftState Shift) const {
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: return true;
    case VK_RETURN: return FWantReturns;
    case VK_TAB: return FWantTabs;
    default: return TCustomEdit::WantsKey(Key, Shift);
  }
}

// ---- Qt side ------------------------------------------------------------------------------

// Model positions count a memo's line break as two characters (CR LF); Qt's as one.
static int ModelToQtPos(const AnsiString& t, int pos) {
  int crs = 0;
  for (int i = 0; i < pos && i < t.Length(); ++i)
    if (t.str()[static_cast<size_t>(i)] == '\r') ++crs;
  return pos - crs;
}
static int QtToModelPos(const AnsiString& t, int qpos) {
  int i = 0, q = 0;
  const std::string& s = t.str();
  while (i < static_cast<int>(s.size()) && q < qpos) {
    if (s[static_cast<size_t>(i)] == '\r' && i + 1 < static_cast<int>(s.size()) && s[static_cast<size_t>(i) + 1] == '\n') ++i;
    ++i;
    ++q;
  }
  return i;
}

struct TEditBackend {
  // The widget's text changed by something other than the model: the user editing in it
  // (Delete key, clipboard menu, input methods) or assistive technology, which sets,
  // inserts and deletes text in the widget directly. Either is the user's editing and keeps
  // the typing rules: nothing changes a read-only box, and no more text goes in than
  // MaxLength leaves room for (the inserted part is cut, as a paste is).
  static void Edited(TCustomEdit* e, const AnsiString& text, int cursor) {
    if (e->FSyncingFromNative) return;
    e->FSyncingFromNative = true;
    AnsiString t = e->CaseOf(text);
    if (e->FReadOnly) {
      if (t != e->FText) e->Changed(syncText);  // the widget shows the model's text again
    } else {
      if (e->FMaxLength > 0 && t.Length() > e->FMaxLength) CutToMaxLength(e, t, cursor);
      e->UserEdited(t, cursor);
      if (t != text) e->Changed(syncText);  // the widget took more than the model did
    }
    e->FSyncingFromNative = false;
  }
  // Keeps of the text put between the unchanged start and end only what fits; the caret
  // goes after what was kept.
  static void CutToMaxLength(TCustomEdit* e, AnsiString& t, int& cursor) {
    const std::string& was = e->FText.str();
    std::string now = t.str();
    size_t head = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
    size_t tail = 0;
    while (tail < was.size() - head && tail < now.size() - head &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
      ++tail;
    const size_t kept = head + tail;
    size_t room = static_cast<size_t>(e->FMaxLength) > kept ? static_cast<size_t>(e->FMaxLength) - kept : 0;
    size_t put = now.size() - kept;
    if (put <= room) return;
    // A memo's line break is not split.
    if (room > 0 && now[head + room - 1] == '\r' && now[head + room] == '\n') --room;
    now.erase(head + room, put - room);
    t = AnsiString(now);
    cursor = static_cast<int>(head + room);
  }
  static void Selected(TCustomEdit* e, int start, int length) {
    if (e->FSyncingFromNative) return;
    e->FSelStart = std::clamp(start, 0, e->FText.Length());
    e->FSelLength = std::clamp(length, 0, e->FText.Length() - e->FSelStart);
  }
  static bool Syncing(TCustomEdit* e) { return e->FSyncingFromNative; }
  static void SetSyncing(TCustomEdit* e, bool v) { e->FSyncingFromNative = v; }
};

TNativeWidget* TCustomEdit::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* le = new QLineEdit(vclqt::Widget(ParentWidget));
  // textChanged, not textEdited: assistive technology sets the widget's text as the program
  // would (setText), and that is the user's editing too. The model's own changes come in
  // while SyncNative runs and are left out there.
  QObject::connect(le, &QLineEdit::textChanged, le, [this, le](const QString& t) {
    TEditBackend::Edited(this, FromQ(t), le->cursorPosition());
  });
  auto sel = [this, le] {
    if (le->hasSelectedText()) TEditBackend::Selected(this, le->selectionStart(), le->selectionLength());
    else TEditBackend::Selected(this, le->cursorPosition(), 0);
  };
  QObject::connect(le, &QLineEdit::selectionChanged, le, sel);
  QObject::connect(le, &QLineEdit::cursorPositionChanged, le, sel);
  return vclqt::Native(le);
}

void TCustomEdit::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  auto* le = qobject_cast<QLineEdit*>(vclqt::Widget(NativeWidget()));
  if (!le) return;
  TEditBackend::SetSyncing(this, true);
  if (What & syncText) {
    QString t = ToQ(FText);
    if (le->text() != t) le->setText(t);
  }
  if (What & (syncText | syncOwn)) {
    le->setReadOnly(FReadOnly);
    le->setEchoMode(FPasswordChar ? QLineEdit::Password : QLineEdit::Normal);
    le->setFrame(FBorderStyle != bsNone);
    // The selection ends at the caret, as the model keeps it.
    if (FSelLength > 0) le->setSelection(FSelStart, FSelLength);
    else le->setCursorPosition(FSelStart);
  }
  if (What & (syncText | syncOwn | syncCursor)) ShowTextCursor(le, Cursor);
  if (What & syncColor) {
    QPalette p = le->palette();
    p.setColor(QPalette::Base, QColor(win32::ColorrefToRgb(ColorToRGB(Color))));
    p.setColor(QPalette::Text, QColor(win32::ColorrefToRgb(ColorToRGB(Font->Color))));
    le->setPalette(p);
  }
  TEditBackend::SetSyncing(this, false);
}

TNativeWidget* TMemo::CreateNativeWidget(TNativeWidget* ParentWidget) {
  auto* te = new QPlainTextEdit(vclqt::Widget(ParentWidget));
  QObject::connect(te, &QPlainTextEdit::textChanged, te, [this, te] {
    if (TEditBackend::Syncing(this)) return;
    AnsiString t = ToCrLf(FromQ(te->toPlainText()));
    TEditBackend::Edited(this, t, QtToModelPos(t, te->textCursor().position()));
  });
  QObject::connect(te, &QPlainTextEdit::selectionChanged, te, [this, te] {
    QTextCursor c = te->textCursor();
    int a = QtToModelPos(FText, c.selectionStart()), b = QtToModelPos(FText, c.selectionEnd());
    TEditBackend::Selected(this, a, b - a);
  });
  return vclqt::Native(te);
}

void TMemo::SyncNative(uint32_t What) {
  TWinControl::SyncNative(What);
  auto* te = qobject_cast<QPlainTextEdit*>(vclqt::Widget(NativeWidget()));
  if (!te) return;
  TEditBackend::SetSyncing(this, true);
  if (What & syncText) {
    QString t = ToQ(ToLf(FText));
    if (te->toPlainText() != t) te->setPlainText(t);
  }
  if (What & (syncText | syncOwn)) {
    te->setReadOnly(FReadOnly);
    te->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    te->setLineWrapMode(FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth
                            ? QPlainTextEdit::WidgetWidth
                            : QPlainTextEdit::NoWrap);
    te->setVerticalScrollBarPolicy(FScrollBars == ssVertical || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                      : Qt::ScrollBarAlwaysOff);
    te->setHorizontalScrollBarPolicy(FScrollBars == ssHorizontal || FScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                          : Qt::ScrollBarAlwaysOff);
    QTextCursor c = te->textCursor();
    c.setPosition(ModelToQtPos(FText, FSelStart));
    if (FSelLength > 0) c.setPosition(ModelToQtPos(FText, FSelStart + FSelLength), QTextCursor::KeepAnchor);
    te->setTextCursor(c);
  }
  if (What & (syncText | syncOwn | syncCursor)) ShowTextCursor(te->viewport(), Cursor);
  if (What & syncColor) {
    QPalette p = te->palette();
    p.setColor(QPalette::Base, QColor(win32::ColorrefToRgb(ColorToRGB(Color))));
    p.setColor(QPalette::Text, QColor(win32::ColorrefToRgb(ColorToRGB(Font->Color))));
    te->setPalette(p);
  }
  TEditBackend::SetSyncing(this, false);
}
