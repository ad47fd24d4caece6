// Screen cursor: each cursor of the class library shows as its desktop shape over every
// window; crDefault gives the pointer back to the controls; a control's own cursor shows on
// its widget.
#include "Screen.hpp"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include "ControlsQt.h"
#include "ExtCtrls.hpp"
#include "Forms.hpp"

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

}  // namespace
