// The Qt side of the controls, for other platform .cpp files only (never included by app/
// or the component units): a control's widget, the event routing and the paint bridge.
#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <vector>

#include "Controls.hpp"

namespace vclqt {

inline QWidget* Widget(TNativeWidget* w) { return reinterpret_cast<QWidget*>(w); }
inline TNativeWidget* Native(QWidget* w) { return reinterpret_cast<TNativeWidget*>(w); }

// Makes sure a QApplication exists (one is made with the program's name when none does) and
// draws in the classic style.
void EnsureQApplication();
// Frees the application object that EnsureQApplication made, with all it holds for the
// desktop (fonts, windows), once the program is done with it: its message loop has ended and
// its forms are gone. Nothing is left behind at exit; a later call of EnsureQApplication makes
// a new one. An application object the program made itself is left to the program.
void ReleaseQApplication();
// Makes the application's style the classic look of the platform's own painting (edit and
// view frames, scroll bars), once per application object.
void EnsureClassicStyle();

// The control's widget, made on demand.
QWidget* WidgetOf(TControl* control);
// The control a widget belongs to (the control's own widget or a form's client widget).
TControl* ControlOf(const QObject* widget);

// Qt's colour for a colour of the class library (system colours as the scheme has them).
QColor QColorOf(TColor c);

// Qt's pointer shape for a cursor of the class library (crDefault gives the arrow).
Qt::CursorShape CursorShapeOf(TCursor cursor);

// Qt modifiers and buttons as a shift state.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// Qt key code to a virtual key (0 when there is none).
WORD VirtualKeyOf(int qtKey);

// The back-buffer image a control paints into (the size of its client area; made on first
// use). Pixels read from it are the ones on screen.
QImage* BackingImage(TControl* control);

// The plain widget of custom-painted controls: it paints from the control's back buffer
// after running WM_ERASEBKGND / WM_PAINT through the control's window procedure.
class PaintWidget : public QWidget {
 public:
  PaintWidget(TControl* control, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  TControl* control_;
};

// Runs the erase and paint messages of a control into its back buffer for the dirty
// rectangle (client pixels).
void PaintIntoBackBuffer(TControl* control, const QRect& dirty, bool erase);

// One button of a message box: the result it gives and its kind.
enum class BoxIcon { None, Error, Warning, Information, Question };
struct BoxButton {
  int result;
  int qtButton;  // QMessageBox::StandardButton
};
// Whose window a box is: the system's (the application's message box, the exception box),
// which leaves the active form as it is, or a form of the program (the message dialogs),
// which takes activation while it is up and gives it back when it closes.
enum class BoxWindow { System, ProgramForm };
// Shows a modal message box (or takes its answer from the scripted hook while a script is
// active): the result of the button pressed; escapeResult when it is closed.
int RunMessageBox(int scriptedKind, BoxWindow window, const AnsiString& text, const AnsiString& caption,
                  BoxIcon icon, const std::vector<BoxButton>& buttons, int defaultResult, int escapeResult);

}  // namespace vclqt
