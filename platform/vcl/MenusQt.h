// The Qt side of the menus, for other platform .cpp files only (the form unit): attaching
// a main menu to a form's window as its menu bar.
#pragma once
#include <QWidget>

class TCustomForm;
class TMainMenu;

namespace vclmenus {

// Shows Menu as the menu bar of Form: makes (or refreshes) a menu bar widget inside
// FormWindow, the form's top-level widget, keeps it at the top edge across the window's
// width, and tells the form its height with SetMenuBarHeight. The bar follows later
// changes of the menu's items. A null Menu removes the form's bar (height 0).
void AttachMenuBar(TCustomForm* Form, TMainMenu* Menu, QWidget* FormWindow);

// The menu bar widget shown for Menu (null while it is not attached).
QWidget* MenuBarWidget(TMainMenu* Menu);

}  // namespace vclmenus

// Starts answering the shortcuts of forms' main menus and action lists and the Alt +
// accelerator keys of labels (once; needs the application object). Menus, action lists
// and labels call it when they are made.
void InstallMenuShortCutFilter();
