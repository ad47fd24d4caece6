// Control base classes: form descriptions build parented children, bounds go through
// SetBounds, alignment and anchors lay children out, painting reaches Paint / WndProc with a
// GDI canvas whose pixels read back, mouse and key messages reach the handlers (keys by
// reference; moves without a button too), focus moves with DoExit before DoEnter, tab orders
// of a description, widgets carry the names that assistive technology reads.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "Controls.hpp"
#include "ControlsQt.h"
#include "EditCtrls.hpp"
#include "FormDesc.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "Graphics.hpp"
#include "StdCtrls.hpp"
#include "TypInfo.hpp"

namespace {

std::vector<std::string> gLog;

// A custom control that records its bounds changes and paints itself in its colour with a
// black 1-pixel frame.
class TBox : public TCustomControl {
  CLASS_INFO(TBox, TCustomControl)

 public:
  explicit TBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  int boundsCalls = 0;
  int paints = 0;
  void SetBounds(int l, int t, int w, int h) override {
    ++boundsCalls;
    TCustomControl::SetBounds(l, t, w, h);
  }

 protected:
  void Paint() override {
    ++paints;
    Canvas->Brush->Color = Color;
    Canvas->FillRect(TRect(0, 0, Width, Height));
    Canvas->Brush->Color = clBlack;
    Canvas->FrameRect(TRect(0, 0, Width, Height));
  }
};
PUBLISHED(TBox) {
  published.Publish("Align").Publish("Anchors").Publish("Color").Publish("Caption").Publish("Visible")
      .Publish("TabStop").Publish("TabOrder").Publish("OnClick").Publish("OnEnter").Publish("OnExit")
      .Publish("OnMouseDown").Publish("OnKeyDown").Publish("OnKeyPress");
}

// A control that answers WM_PAINT itself (drawing a green square at 2,2..6,6 through
// BeginPaint) and never erases; every other message goes to the inherited procedure.
class TSelfPainter : public TCustomControl {
  CLASS_INFO(TSelfPainter, TCustomControl)

 public:
  explicit TSelfPainter(TComponent* AOwner) : TCustomControl(AOwner) {}
  int erases = 0, paintMessages = 0, paints = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ERASEBKGND) {
      ++erases;
      return;
    }
    if (Message.Msg == WM_PAINT) {
      ++paintMessages;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
      RECT r{2, 2, 6, 6};
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(Handle(), &ps);
      return;
    }
    TCustomControl::WndProc(Message);
  }

 protected:
  void Paint() override { ++paints; }
};
PUBLISHED(TSelfPainter) {}

// A light control drawing a red cross-bar through its Canvas.
class TBar : public TGraphicControl {
  CLASS_INFO(TBar, TGraphicControl)

 public:
  explicit TBar(TComponent* AOwner) : TGraphicControl(AOwner) {}

 protected:
  void Paint() override {
    Canvas->Brush->Color = clRed;
    Canvas->FillRect(TRect(0, Height / 2, Width, Height / 2 + 1));
  }
};
PUBLISHED(TBar) { published.Publish("Align").Publish("Visible"); }

class TBoxForm : public TForm {
  CLASS_INFO(TBoxForm, TForm)

 public:
  explicit TBoxForm(TComponent* AOwner, const char* text) : TForm(AOwner) { InitInheritedComponent(text); }
  TBox* Outer = nullptr;
  TBox* Inner = nullptr;
  TBox* Second = nullptr;
  void BoxClick(TObject*) { gLog.push_back("click"); }
};
PUBLISHED(TBoxForm) {
  published.Field("Outer", &TBoxForm::Outer)
      .Field("Inner", &TBoxForm::Inner)
      .Field("Second", &TBoxForm::Second)
      .Method("BoxClick", &TBoxForm::BoxClick);
}

const char* kForm = R"(object BoxForm: TBoxForm
  Left = 10
  Top = 20
  Caption = 'Boxes'
  ClientWidth = 200
  ClientHeight = 120
  object Outer: TBox
    Left = 8
    Top = 8
    Width = 100
    Height = 60
    Color = clYellow
    OnClick = BoxClick
    object Inner: TBox
      Left = 4
      Top = 4
      Width = 20
      Height = 10
      Color = clBlue
    end
  end
  object Second: TBox
    Left = 120
    Top = 8
    Width = 40
    Height = 40
  end
end
)";

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses({TBox::StaticClass(), TSelfPainter::StaticClass(), TBar::StaticClass(), TBoxForm::StaticClass()});
    gLog.clear();
  }
};

COLORREF Pixel(TBitmap* b, int x, int y) { return static_cast<COLORREF>(b->Canvas->GetPixel(x, y)); }

TEST_F(ControlsTest, FormDescriptionBuildsParentedChildrenThatShowOffscreen) {
  TBoxForm form(nullptr, kForm);
  ASSERT_NE(form.Outer, nullptr);
  EXPECT_EQ(form.Outer->Parent, &form);
  EXPECT_EQ(form.Inner->Parent, form.Outer);
  EXPECT_EQ(form.Second->Parent, &form);
  EXPECT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(form.Outer->ControlCount(), 1);
  EXPECT_EQ(form.ClientWidth(), 200);
  EXPECT_EQ(form.ClientHeight(), 120);
  EXPECT_EQ(form.GetCaption(), "Boxes");

  form.Show();
  QApplication::processEvents();
  QWidget* top = vclqt::WidgetOf(&form);
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Boxes");
  // Widgets are found by the names of the description, nested as the controls are.
  QWidget* inner = top->findChild<QWidget*>("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parentWidget()->objectName(), "Outer");
  EXPECT_EQ(inner->geometry(), QRect(4, 4, 20, 10));
  EXPECT_TRUE(inner->isVisible());
  form.Hide();
}

TEST_F(ControlsTest, EveryBoundsChangeGoesThroughSetBounds) {
  TBox box(nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    TRect expect;
  };
  std::vector<Step> steps = {
      {"SetLeft", [&] { box.SetLeft(5); }, TRect(5, 0, 5, 0)},
      {"SetTop", [&] { box.SetTop(6); }, TRect(5, 6, 5, 6)},
      {"SetWidth", [&] { box.SetWidth(30); }, TRect(5, 6, 35, 6)},
      {"SetHeight", [&] { box.SetHeight(20); }, TRect(5, 6, 35, 26)},
      {"SetBoundsRect", [&] { box.SetBoundsRect(TRect(1, 2, 11, 22)); }, TRect(1, 2, 11, 22)},
      {"SetClientWidth", [&] { box.SetClientWidth(40); }, TRect(1, 2, 41, 22)},
      {"SetClientHeight", [&] { box.SetClientHeight(4); }, TRect(1, 2, 41, 6)},
  };
  for (const Step& s : steps) {
    int before = box.boundsCalls;
    s.act();
    EXPECT_EQ(box.boundsCalls, before + 1) << s.what;
    TRect r = box.BoundsRect();
    EXPECT_EQ(r.Left, s.expect.Left) << s.what;
    EXPECT_EQ(r.Top, s.expect.Top) << s.what;
    EXPECT_EQ(r.Right, s.expect.Right) << s.what;
    EXPECT_EQ(r.Bottom, s.expect.Bottom) << s.what;
  }
  // A description's Left/Top/Width/Height are four calls as well.
  TBoxForm form(nullptr, kForm);
  EXPECT_GE(form.Second->boundsCalls, 4);
}

TEST_F(ControlsTest, AlignedChildrenShareTheClientArea) {
  TBox parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  struct Case {
    const char* name;
    TAlign align;
    int size;  // height for top/bottom, width for left/right
    TRect expect;
  };
  // Added in this order; alignment order is top, bottom, left, right, client.
  std::vector<Case> cases = {
      {"client", alClient, 0, TRect(30, 10, 180, 80)},
      {"top", alTop, 10, TRect(0, 0, 200, 10)},
      {"bottom", alBottom, 20, TRect(0, 80, 200, 100)},
      {"left", alLeft, 30, TRect(0, 10, 30, 80)},
      {"right", alRight, 20, TRect(180, 10, 200, 80)},
  };
  std::vector<TBox*> boxes;
  for (const Case& c : cases) {
    TBox* b = new TBox(&parent);
    b->SetBounds(0, 0, c.size, c.size);
    b->SetAlign(c.align);
    b->SetParent(&parent);
    boxes.push_back(b);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    TRect r = boxes[i]->BoundsRect();
    EXPECT_EQ(r.Left, cases[i].expect.Left) << cases[i].name;
    EXPECT_EQ(r.Top, cases[i].expect.Top) << cases[i].name;
    EXPECT_EQ(r.Right, cases[i].expect.Right) << cases[i].name;
    EXPECT_EQ(r.Bottom, cases[i].expect.Bottom) << cases[i].name;
  }
  // Hiding the top bar gives its strip to the others.
  boxes[1]->Hide();
  EXPECT_EQ(boxes[0]->Top, 0);
  EXPECT_EQ(boxes[3]->Height, 80);
  // Resizing the parent relays out.
  parent.SetWidth(300);
  EXPECT_EQ(boxes[4]->Left, 280);
  EXPECT_EQ(boxes[0]->Width, 300 - 30 - 20);
}

TEST_F(ControlsTest, AnchorsFollowTheParentsSize) {
  TBox parent(nullptr);
  parent.SetBounds(0, 0, 100, 100);
  struct Case {
    TAnchors anchors;
    TRect expect;  // after the parent grows by 20 x 10
  };
  std::vector<Case> cases = {
      {TAnchors{akLeft, akTop}, TRect(10, 10, 30, 30)},
      {TAnchors{akRight, akTop}, TRect(30, 10, 50, 30)},
      {TAnchors{akLeft, akRight, akTop, akBottom}, TRect(10, 10, 50, 40)},
      {TAnchors{akLeft, akBottom}, TRect(10, 20, 30, 40)},
  };
  std::vector<TBox*> boxes;
  for (const Case& c : cases) {
    TBox* b = new TBox(&parent);
    b->SetBounds(10, 10, 20, 20);
    b->SetAnchors(c.anchors);
    b->SetParent(&parent);
    boxes.push_back(b);
  }
  parent.SetBounds(0, 0, 120, 110);
  for (size_t i = 0; i < cases.size(); ++i) {
    TRect r = boxes[i]->BoundsRect();
    EXPECT_EQ(r.Left, cases[i].expect.Left) << i;
    EXPECT_EQ(r.Top, cases[i].expect.Top) << i;
    EXPECT_EQ(r.Right, cases[i].expect.Right) << i;
    EXPECT_EQ(r.Bottom, cases[i].expect.Bottom) << i;
  }
}

TEST_F(ControlsTest, PaintReachesPaintWithACanvasWhosePixelsReadBack) {
  TBoxForm form(nullptr, kForm);
  TBitmap bmp;
  PaintControlToBitmap(form.Outer, &bmp);
  EXPECT_GT(form.Outer->paints, 0);
  EXPECT_GT(form.Inner->paints, 0);
  EXPECT_EQ(bmp.Width(), 100);
  EXPECT_EQ(bmp.Height(), 60);
  EXPECT_EQ(Pixel(&bmp, 0, 0), RGB(0, 0, 0));          // frame
  EXPECT_EQ(Pixel(&bmp, 50, 30), RGB(255, 255, 0));    // yellow body
  EXPECT_EQ(Pixel(&bmp, 10, 8), RGB(0, 0, 255));       // the inner child at 4,4
  EXPECT_EQ(Pixel(&bmp, 99, 59), RGB(0, 0, 0));        // frame's last pixel inside
  // A whole form: the client area starts at the client origin.
  TBitmap whole;
  PaintControlToBitmap(&form, &whole);
  TPoint o = form.ClientOrigin();
  EXPECT_EQ(Pixel(&whole, o.x + 8 + 50, o.y + 8 + 30), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(&whole, o.x + 190, o.y + 110), ColorToRGB(clBtnFace));
}

TEST_F(ControlsTest, GraphicControlPaintsThroughItsCanvasOverItsParent) {
  TBox parent(nullptr);
  parent.SetBounds(0, 0, 40, 20);
  parent.SetColor(clWhite);
  TBar* bar = new TBar(&parent);
  bar->SetBounds(0, 0, 40, 20);
  bar->SetParent(&parent);
  TBitmap bmp;
  PaintControlToBitmap(&parent, &bmp);
  EXPECT_EQ(Pixel(&bmp, 20, 10), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(&bmp, 20, 5), RGB(255, 255, 255));  // the parent's colour shows through
}

TEST_F(ControlsTest, WndProcOverrideTakesPaintAndSwallowsErase) {
  TSelfPainter p(nullptr);
  p.SetBounds(0, 0, 10, 10);
  TBitmap bmp;
  PaintControlToBitmap(&p, &bmp);
  EXPECT_EQ(p.paintMessages, 1);
  EXPECT_EQ(p.erases, 1);
  EXPECT_EQ(p.paints, 0);  // no inherited painting
  EXPECT_EQ(Pixel(&bmp, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(&bmp, 5, 5), RGB(0, 255, 0));
  EXPECT_NE(Pixel(&bmp, 6, 6), RGB(0, 255, 0));
  // Other messages still reach the inherited window procedure.
  int downs = 0;
  p.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  p.Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(downs, 1);
}

TEST_F(ControlsTest, MouseMessagesReachTheHandlersWithButtonShiftAndPosition) {
  TBoxForm form(nullptr, kForm);
  form.Show();
  QApplication::processEvents();
  TBox* b = form.Second;
  struct Got {
    std::string what;
    TMouseButton button;
    bool shift, left, dbl;
    int x, y;
  };
  std::vector<Got> got;
  b->OnMouseDown = [&](TObject*, TMouseButton bt, TShiftState s, int x, int y) {
    got.push_back({"down", bt, s.Contains(ssShift), s.Contains(ssLeft), s.Contains(ssDouble), x, y});
  };
  b->OnMouseUp = [&](TObject*, TMouseButton bt, TShiftState s, int x, int y) {
    got.push_back({"up", bt, s.Contains(ssShift), s.Contains(ssLeft), false, x, y});
  };
  b->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    got.push_back({"move", mbLeft, s.Contains(ssShift), s.Contains(ssLeft), false, x, y});
  };
  int clicks = 0, dbl = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->OnDblClick = [&](TObject*) { ++dbl; };

  QWidget* w = vclqt::WidgetOf(b);
  auto send = [&](QEvent::Type t, Qt::MouseButton bt, Qt::MouseButtons held, Qt::KeyboardModifiers m, QPoint p) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), bt, held, m);
    QApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(6, 8));
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier, QPoint(1, 2));
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));

  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].what, "down");
  EXPECT_EQ(got[0].button, mbLeft);
  EXPECT_TRUE(got[0].shift);
  EXPECT_TRUE(got[0].left);
  EXPECT_EQ(got[0].x, 5);
  EXPECT_EQ(got[0].y, 7);
  EXPECT_EQ(got[1].what, "move");
  EXPECT_TRUE(got[1].left);
  EXPECT_EQ(got[1].x, 6);
  EXPECT_EQ(got[2].what, "up");
  EXPECT_EQ(got[3].button, mbRight);
  EXPECT_EQ(got[4].what, "down");
  EXPECT_TRUE(got[4].dbl);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dbl, 1);
  // A click on Outer fires the handler bound by the description.
  form.Outer->Click();
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0], "click");
  form.Hide();
}

TEST_F(ControlsTest, KeyHandlersTakeTheKeyByReference) {
  TBoxForm form(nullptr, kForm);
  form.Show();
  QApplication::processEvents();
  TBox* b = form.Second;
  std::vector<std::string> seen;
  b->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) {
    seen.push_back("down " + std::to_string(Key));
    if (Key == VK_DELETE) Key = 0;  // swallowed
  };
  b->OnKeyPress = [&](TObject*, char& Key) {
    seen.push_back(std::string("press ") + Key);
    if (Key == 'a') Key = 'b';
    if (Key == 'x') Key = 0;
  };
  struct Case {
    UINT msg;
    WPARAM in;
    LRESULT out;
  };
  std::vector<Case> cases = {
      {WM_KEYDOWN, VK_DELETE, 0},
      {WM_KEYDOWN, VK_LEFT, VK_LEFT},
      {WM_CHAR, 'a', 'b'},
      {WM_CHAR, 'x', 0},
      {WM_CHAR, 'q', 'q'},
  };
  for (const Case& c : cases) EXPECT_EQ(b->Perform(c.msg, c.in, 0), c.out) << c.in;
  EXPECT_EQ(seen, (std::vector<std::string>{"down 46", "down 37", "press a", "press x", "press q"}));

  // Typed through the widget: the Qt key becomes the virtual key and the character.
  seen.clear();
  b->SetFocus();
  QWidget* w = vclqt::WidgetOf(b);
  QKeyEvent k(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(w, &k);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 81", "press q"}));
  form.Hide();
}

TEST_F(ControlsTest, FocusMovesWithExitBeforeEnterAndFollowsTabOrder) {
  TBoxForm form(nullptr, kForm);
  std::vector<std::string> order;
  for (TBox* b : {form.Outer, form.Inner, form.Second}) {
    std::string n = b->Name.str();
    b->OnEnter = [&order, n](TObject*) { order.push_back("enter " + n); };
    b->OnExit = [&order, n](TObject*) { order.push_back("exit " + n); };
  }
  // Hidden form: nothing can take the focus.
  EXPECT_FALSE(form.Second->CanFocus());
  EXPECT_THROW(form.Second->SetFocus(), EInvalidOperation);

  form.Show();  // the first tab stop takes the focus
  QApplication::processEvents();
  EXPECT_TRUE(form.Outer->Focused());
  form.Second->SetFocus();
  EXPECT_TRUE(form.Second->Focused());
  EXPECT_FALSE(form.Outer->Focused());
  // Tab posted to the form's window moves on in tab order (Outer, Inner, Second): wraps.
  PostMessageA(form.Handle(), WM_KEYDOWN, VK_TAB, 1);
  Application->ProcessMessages();
  EXPECT_TRUE(form.Outer->Focused());
  form.Inner->SetEnabled(false);
  form.SelectNext(form.Outer, true, true);
  EXPECT_TRUE(form.Second->Focused());
  EXPECT_EQ(order, (std::vector<std::string>{"enter Outer", "exit Outer", "enter Second", "exit Second",
                                             "enter Outer", "exit Outer", "enter Second"}));
  form.Hide();
}

TEST_F(ControlsTest, FontAndColourFollowTheParentUntilSetOwnValues) {
  TBox parent(nullptr);
  TBox* child = new TBox(&parent);
  child->SetParentColor(true);
  child->SetParent(&parent);
  parent.SetColor(clRed);
  parent.Font->Height = -20;
  EXPECT_EQ(child->Color, clRed);
  EXPECT_EQ(child->Font->GetHeight(), -20);
  EXPECT_TRUE(child->ParentFont);
  child->Font->Height = -9;  // its own font now
  EXPECT_FALSE(child->ParentFont);
  parent.Font->Height = -30;
  EXPECT_EQ(child->Font->GetHeight(), -9);
  child->SetColor(clBlue);
  EXPECT_FALSE(child->ParentColor);
}

}  // namespace

namespace {

// Cursors are named in form descriptions; window controls publish their help topic and
// graphic controls do not.
TEST_F(ControlsTest, CursorNamesAndHelpTopicInFormDescriptions) {
  struct Case {
    const char* text;
    TCursor cursor;
  };
  const Case cases[] = {{"crHandPoint", crHandPoint}, {"crHourGlass", crHourGlass}, {"crSizeAll", crSizeAll},
                        {"crCross", crCross},         {"crNone", crNone},           {"-3", crCross}};
  for (const Case& c : cases) {
    std::string text = kForm;
    text.replace(text.find("    Color = clBlue\n"), 0, std::string("    Cursor = ") + c.text + "\n");
    TBoxForm form(nullptr, text.c_str());
    EXPECT_EQ(form.Inner->Cursor, c.cursor) << c.text;
    std::string out = WriteForm(&form).str();
    AnsiString name;
    ASSERT_TRUE(IntToIdent("TCursor", c.cursor, name)) << c.text;
    const std::string line = "Cursor = " + name.str();
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << c.text;
    EXPECT_TRUE(out[at + line.size()] == '\r' || out[at + line.size()] == '\n') << c.text;
  }
  auto published = [](const TClassInfo* info, const char* name) {
    const TPropInfo* p = info->FindProp(name);
    return p && p->Published;
  };
  EXPECT_TRUE(published(TBox::StaticClass(), "HelpContext"));
  EXPECT_FALSE(published(TBar::StaticClass(), "HelpContext"));
  EXPECT_TRUE(published(TBar::StaticClass(), "Cursor"));
}

}  // namespace

namespace {

// A colour or font that follows the parent is not the control's own and is not written.
TEST_F(ControlsTest, ParentColourAndFontAreNotStored) {
  TBoxForm form(nullptr, kForm);
  auto* panel = new TPanel(&form);
  panel->SetName("Plain");
  panel->SetParent(&form);
  panel->SetParentColor(true);
  auto written = [&](const char* what) {
    const std::string out = WriteForm(&form).str();
    const size_t start = out.find("object Plain"), end = out.find("end", start);
    return out.substr(start, end - start).find(what) != std::string::npos;
  };
  EXPECT_FALSE(written("Font."));
  EXPECT_FALSE(written(" Color ="));
  panel->Font->Color = clRed;  // an own font from now on
  panel->SetColor(clYellow);   // and an own colour
  EXPECT_TRUE(written("Font.Color = clRed"));
  EXPECT_TRUE(written(" Color = clYellow"));
  panel->SetParentFont(true);
  panel->SetParentColor(true);
  EXPECT_FALSE(written("Font."));
  EXPECT_FALSE(written(" Color ="));
}

// What a screen reader or an outside test tool reads from a widget (through AT-SPI).
std::string AccessibleText(TControl* c, QAccessible::Text t) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(vclqt::WidgetOf(c));
  return a ? a->text(t).toStdString() : "<none>";
}

TEST_F(ControlsTest, WidgetsCarryTheComponentNameAndPaintedControlsTheirCaption) {
  const char* text = R"(object BoxForm: TBoxForm
  ClientWidth = 300
  ClientHeight = 200
  object Outer: TBox
    Width = 40
    Height = 20
    Caption = 'Start'
  end
  object pLive: TPanel
    Top = 30
    Caption = 'Live Readings'
  end
  object bOk: TButton
    Top = 80
    Caption = 'OK'
  end
  object eName: TEdit
    Top = 120
    Text = 'abc'
  end
end
)";
  TBoxForm form(nullptr, text);
  auto* bar = new TBar(&form);  // made in code, its widget before its name
  bar->SetParent(&form);
  form.Show();
  bar->SetName("barLevel");
  bar->SetCaption("Level");
  struct Case {
    const char* name;
    const char* accessibleName;  // painted controls: their caption; others: what Qt gives
  };
  const Case cases[] = {
      {"Outer", "Start"}, {"pLive", "Live Readings"}, {"barLevel", "Level"}, {"bOk", "OK"}, {"eName", ""}};
  for (const Case& c : cases) {
    auto* ctl = static_cast<TControl*>(form.FindComponent(c.name));
    ASSERT_NE(ctl, nullptr) << c.name;
    EXPECT_EQ(vclqt::WidgetOf(ctl)->objectName().toStdString(), c.name);
    EXPECT_EQ(AccessibleText(ctl, QAccessible::Description), c.name);
    EXPECT_EQ(AccessibleText(ctl, QAccessible::Name), c.accessibleName) << c.name;
  }
  EXPECT_EQ(AccessibleText(&form, QAccessible::Description), "BoxForm");

  // Renaming and a new caption follow.
  for (const Case& c : cases) {
    auto* ctl = static_cast<TControl*>(form.FindComponent(c.name));
    ctl->SetName(AnsiString(c.name) + "2");
    EXPECT_EQ(vclqt::WidgetOf(ctl)->objectName().toStdString(), std::string(c.name) + "2");
    EXPECT_EQ(AccessibleText(ctl, QAccessible::Description), std::string(c.name) + "2");
  }
  form.Outer->SetCaption("Stop");
  EXPECT_EQ(AccessibleText(form.Outer, QAccessible::Name), "Stop");
  form.Hide();
}

}  // namespace

namespace {

// Moves of the mouse with no button held reach a control through the desktop's input path
// (Qt drops them for widgets that do not track the mouse), so a control can show what lies
// under the pointer by its cursor.
TEST_F(ControlsTest, MouseMovesWithoutAButtonReachTheControl) {
  TBoxForm form(nullptr, kForm);
  form.Show();
  QApplication::processEvents();
  TBox* b = form.Second;
  std::vector<std::string> moves;
  b->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    moves.push_back(std::to_string(x) + "," + std::to_string(y) + (s.Contains(ssLeft) ? " left" : ""));
    b->SetCursor(x < 20 ? crSizeWE : crSizeAll);
  };
  QWidget* w = vclqt::WidgetOf(b);
  QWindow* window = w->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint origin = w->mapTo(w->window(), QPoint(0, 0));
  QTest::mouseMove(window, origin + QPoint(5, 6));
  EXPECT_EQ(moves, std::vector<std::string>{"5,6"});
  EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
  QTest::mouseMove(window, origin + QPoint(30, 7));
  EXPECT_EQ(moves, (std::vector<std::string>{"5,6", "30,7"}));
  EXPECT_EQ(w->cursor().shape(), Qt::SizeAllCursor);
  form.Hide();
}

// The children of a description take the tab order places it gives them, whatever order
// they are written in.
TEST_F(ControlsTest, TabOrdersOfADescriptionApplyOnceAllSiblingsExist) {
  const char* text = R"(object BoxForm: TBoxForm
  ClientWidth = 200
  ClientHeight = 120
  object Second: TBox
    TabOrder = 2
  end
  object Outer: TBox
    TabOrder = 1
    object Inner: TBox
      TabOrder = 0
    end
  end
  object Third: TBox
    TabOrder = 0
  end
end
)";
  TBoxForm form(nullptr, text);
  auto* third = dynamic_cast<TWinControl*>(form.FindComponent("Third"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetTabOrder(), 0);
  EXPECT_EQ(form.Outer->GetTabOrder(), 1);
  EXPECT_EQ(form.Second->GetTabOrder(), 2);
  EXPECT_EQ(form.Inner->GetTabOrder(), 0);
  std::vector<TWinControl*> order = form.GetTabOrderList();
  EXPECT_EQ(order, (std::vector<TWinControl*>{third, form.Outer, form.Inner, form.Second}));
  // Set at run time, a tab order takes effect at once.
  form.Second->SetTabOrder(0);
  EXPECT_EQ(form.Second->GetTabOrder(), 0);
  EXPECT_EQ(third->GetTabOrder(), 1);
}

}  // namespace
