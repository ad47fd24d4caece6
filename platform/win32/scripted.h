// Scripted answers for modal boxes, file dialogs and modal forms, so that tests run
// headless. A test queues answers; the platform code that would show a box asks Take()
// first. While a script is active no box is ever shown: a box without a matching answer is
// reported through the unexpected handler and dismissed (cancelled), so a test fails
// with the box's text instead of hanging.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32::scripted {

// What is being shown. Beep is logged only (it never takes an answer).
enum class Kind { MessageBox, MessageDlg, ShowMessage, ExceptionBox, OpenFile, SaveFile, ModalForm, Beep };

// Readable name of a kind ("MessageBox", "SaveFile", ...).
const char* KindName(Kind kind);

// One queued answer.
struct Answer {
  Kind kind = Kind::MessageBox;
  // Boxes: the button the user pressed (IDOK, IDYES, mrOk ... as the showing layer defines).
  // Modal forms: the modal result used when onShow leaves the form open.
  int result = 0;
  // File dialogs and boxes: the user cancelled / dismissed the box.
  bool cancel = false;
  // File dialogs: the name the user chose or typed (UTF-8; relative names are taken
  // relative to the dialog's folder; a name without extension gets the default one).
  std::string fileName;
  // Modal forms: runs while the form is up; may set fields and press buttons. Boxes and
  // file dialogs: runs (with null) while the box or dialog counts as up, before its answer.
  std::function<void(void* form)> onShow;
  // When not empty: the box's text or caption must contain this, else it is unexpected.
  std::string expect;
  // Set by Take() on the dismissal it returns for an unexpected box.
  bool unexpected = false;
};

// Queued-answer builders.
Answer Button(Kind kind, int result, std::string expect = {});
Answer File(Kind kind, std::string fileName, std::string expect = {});
Answer Cancel(Kind kind, std::string expect = {});
Answer Form(std::function<void(void* form)> onShow, int result = 0, std::string expect = {});

// One entry of the log of everything shown while a script was active.
struct Shown {
  Kind kind;
  std::string caption;
  std::string text;
};

// Starts scripting: clears the queue and the log. Boxes no longer show.
void Begin();
// Ends scripting; answers still queued are reported as unexpected (a test that queued
// more than was asked for is wrong too). Returns how many were left.
std::size_t End();
// True between Begin() and End().
bool Active();

// Queues an answer for a later box (in order).
void Push(Answer answer);
// Answers still queued.
std::size_t Pending();

// Called by the code about to show a box. Inactive: nothing (show the box). Active: logs
// the box and returns the first queued answer when it is of this kind (and matches its
// expect text); otherwise reports the box as unexpected and returns a cancelling answer
// with unexpected = true, leaving the queue as it was.
std::optional<Answer> Take(Kind kind, const std::string& caption, const std::string& text);

// Logs an event that takes no answer (a beep) while active.
void Note(Kind kind, const std::string& caption, const std::string& text);

// Reports a fault of the script (an unexpected box, an answer the box can't take).
void Fail(const std::string& message);

// What Fail() calls; tests set one that records a GoogleTest failure. Without one, the
// message goes to stderr and the process aborts (a hang is never the outcome).
void SetUnexpectedHandler(std::function<void(const std::string& message)> handler);

// Everything shown since Begin(), in order.
std::vector<Shown> Log();

// RAII scripting for a test: Begin() on construction, End() on destruction.
class Session {
 public:
  Session() { Begin(); }
  ~Session() { End(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

}  // namespace win32::scripted
