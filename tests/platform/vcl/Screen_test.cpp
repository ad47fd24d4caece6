// Screen cursor: each cursor of the class library shows as its desktop shape over every
// window; crDefault gives the pointer back to the controls; a control's own cursor shows on
// its widget; edit fields show the text I-beam over their text unless told otherwise.
#include "Screen.hpp"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <functional>

#include "CSpin.hpp"
#include "ControlsQt.h"
#include "EditCtrls.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "Grids.hpp"

namespace {

struct CursorCase {
  const char* name;
  TCursor cursor;
  Qt::CursorShape shape;
};
const CursorCase kCursors[] = {
    {"hourglass", crHourGlass, Qt::WaitCursor},     {"cross", crCross, Qt::CrossCursor},
    {"size NE-SW", crSizeNESW, Qt::SizeBDiagCursor}, {"size N-S", crSizeNS, Qt::SizeVerCursor},
    {"size NW-SE", crSizeNWSE, Qt::SizeFDiagCursor}, {"size W-E", crSizeWE, Qt::SizeHorCursor},
    {"size all", crSizeAll, Qt::SizeAllCursor},      {"hidden", TCursor(-1), Qt::BlankCursor},
    {"arrow", crArrow, Qt::ArrowCursor},
};

int OverrideDepth() {
  int n = 0;
  while (QGuiApplication::overrideCursor()) {
    QGuiApplication::restoreOverrideCursor();
    ++n;
  }
  return n;
}

TEST(ScreenCursor, EachValueShowsItsShapeAndDefaultGivesThePointerBack) {
  for (const CursorCase& c : kCursors) {
    Screen->Cursor = c.cursor;
    EXPECT_EQ(TCursor(Screen->Cursor), c.cursor) << c.name;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << c.name;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.shape) << c.name;
  }
  // Setting one cursor after another replaces it: back to crDefault, nothing is left over.
  Screen->Cursor = crDefault;
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(OverrideDepth(), 0);
  // Setting the same cursor twice needs one crDefault only.
  Screen->Cursor = crHourGlass;
  Screen->Cursor = crHourGlass;
  Screen->Cursor = crDefault;
  EXPECT_EQ(OverrideDepth(), 0);
}

// A form's client widget: the child of its window that belongs to the form itself.
QWidget* ClientWidgetOf(TForm* f) {
  for (QWidget* w : vclqt::WidgetOf(f)->findChildren<QWidget*>())
    if (vclqt::ControlOf(w) == f) return w;
  return nullptr;
}

TEST(ScreenCursor, ControlCursorShowsOverItsClientArea) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 200, 100);
  auto* panel = new TPanel(&f);
  panel->SetParent(&f);
  panel->SetBounds(8, 8, 50, 50);
  struct Where {
    const char* name;
    TControl* control;
    QWidget* widget;  // where the pointer shows the cursor
  };
  const Where places[] = {
      {"form", &f, ClientWidgetOf(&f)},
      {"panel", panel, vclqt::WidgetOf(panel)},
  };
  for (const Where& w : places) {
    ASSERT_NE(w.widget, nullptr) << w.name;
    for (const CursorCase& c : kCursors) {
      w.control->SetCursor(c.cursor);
      EXPECT_EQ(w.widget->cursor().shape(), c.shape) << w.name << " / " << c.name;
    }
    w.control->SetCursor(crDefault);
    EXPECT_EQ(w.widget->cursor().shape(), Qt::ArrowCursor) << w.name;
  }
}

// The shape the pointer takes at a point of a control: that of the widget under it, as the
// desktop asks the window (a widget without a cursor of its own shows its parent's).
Qt::CursorShape ShapeAt(TControl* c, int x, int y) {
  QWidget* w = vclqt::WidgetOf(c);
  QWidget* top = w->window();
  QWidget* under = top->childAt(w->mapTo(top, QPoint(x, y)));
  return under ? under->cursor().shape() : top->cursor().shape();
}

// Edit fields show the text I-beam over their text while their Cursor is crDefault, read-only
// or not, as the desktop's edit controls do; a Cursor set to another shape shows that one.
// The spin edit's buttons stay buttons with the arrow.
TEST(ScreenCursor, EditFieldsShowTheTextIBeamOverTheirText) {
  TForm f(nullptr);
  f.SetBounds(0, 0, 400, 300);
  auto place = [&f](auto* c, int left, int top, int width, int height) {
    c->SetParent(&f);
    c->SetBounds(left, top, width, height);
    return c;
  };
  auto* edit = place(new TEdit(&f), 8, 8, 120, 21);
  auto* readOnly = place(new TEdit(&f), 8, 40, 120, 21);
  readOnly->SetReadOnly(true);
  auto* memo = place(new TMemo(&f), 8, 70, 120, 80);
  auto* spin = place(new TCSpinEdit(&f), 140, 8, 60, 21);
  auto* grid = place(new TStringGrid(&f), 140, 70, 240, 150);
  grid->SetOptions(grid->Options + TGridOptions{goEditing});
  f.Show();
  grid->SetEditorMode(true);
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  struct Case {
    const char* name;
    TControl* control;
    int x, y;                   // a point of the control
    Qt::CursorShape byDefault;  // shown there while its Cursor is crDefault
    Qt::CursorShape handPoint;  // shown there once its Cursor is crHandPoint
  };
  const Case cases[] = {
      {"edit", edit, 30, 10, Qt::IBeamCursor, Qt::PointingHandCursor},
      {"read-only edit", readOnly, 30, 10, Qt::IBeamCursor, Qt::PointingHandCursor},
      {"memo", memo, 30, 20, Qt::IBeamCursor, Qt::PointingHandCursor},
      {"spin edit's text", spin, 10, 10, Qt::IBeamCursor, Qt::PointingHandCursor},
      // The buttons are a control of their own, with their own Cursor.
      {"spin edit's buttons", spin, 52, 5, Qt::ArrowCursor, Qt::ArrowCursor},
      {"grid's in-place editor", grid->InplaceEditor(), 10, 8, Qt::IBeamCursor, Qt::PointingHandCursor},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeAt(c.control, c.x, c.y), c.byDefault) << c.name;
    c.control->SetCursor(crHandPoint);
    EXPECT_EQ(ShapeAt(c.control, c.x, c.y), c.handPoint) << c.name;
    c.control->SetCursor(crDefault);
    EXPECT_EQ(ShapeAt(c.control, c.x, c.y), c.byDefault) << c.name;
  }
  // Switching read-only keeps the shape the Cursor asks for.
  edit->SetCursor(crHandPoint);
  edit->SetReadOnly(true);
  EXPECT_EQ(ShapeAt(edit, 30, 10), Qt::PointingHandCursor);
  edit->SetCursor(crDefault);
  edit->SetReadOnly(false);
  EXPECT_EQ(ShapeAt(edit, 30, 10), Qt::IBeamCursor);
  f.Hide();
}

}  // namespace
