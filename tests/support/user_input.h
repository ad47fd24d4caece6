// Playing the user on shown windows: widgets are found by the names of the components
// they show (a form's window carries the form's name), and clicked or typed at through
// Qt's input handling, as the desktop would deliver a click or a key.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

namespace user_input {

// The widget named control on the top-level window named form (null when not shown).
inline QWidget* FindWidget(const std::string& form, const std::string& control) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName().toStdString() != form) continue;
    if (control == form) return top;
    if (auto* w = top->findChild<QWidget*>(QString::fromStdString(control))) return w;
  }
  return nullptr;
}

// A left click in the middle of the widget.
inline void Click(QWidget* w) {
  if (w) QTest::mouseClick(w, Qt::LeftButton);
}

// A key pressed and released on the widget.
inline void Type(QWidget* w, Qt::Key key) {
  if (w) QTest::keyClick(w, key);
}

// A point on a row of an item view (a list or a tree), in its window's pixels, a little in from
// the row's left edge: where the desktop delivers a click to the view's viewport.
inline QPoint RowPoint(QAbstractItemView* view, int row) {
  QWidget* top = view->window();
  const QRect r = view->visualRect(view->model()->index(row, 0));
  EXPECT_TRUE(r.isValid()) << "row " << row;
  const QPoint p = view->viewport()->mapTo(top, QPoint(r.left() + 30, r.center().y()));
  EXPECT_EQ(top->childAt(p), view->viewport());
  return p;
}

// A left click on a row of an item view, given to its window as the desktop gives it.
inline void ClickRow(QAbstractItemView* view, int row) {
  QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, RowPoint(view, row));
}

// A right click on a row of an item view (press and release, as the desktop gives them), which
// opens the view's pop-up menu.
inline void RightClickRow(QAbstractItemView* view, int row) {
  const QPoint at = RowPoint(view, row);
  QWindow* window = view->window()->windowHandle();
  QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at);
}

}  // namespace user_input
