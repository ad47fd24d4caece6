/*
 * Keeps one process-wide script state behind a mutex. Begin() empties the queue and log and turns
 * scripting on, Push() appends answers, and Take(), called by code about to show a box, logs the
 * box and hands out the front answer only when it fits. A mismatch leaves the queue alone and goes
 * through Fail(), which calls the registered handler or prints and aborts. End() reports each
 * answer still queued through Fail() and turns scripting off. Fail() is always reached with the
 * lock released.
 */
#include "scripted.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace win32::scripted {

namespace {
// The boxes are shown from the window thread only, but a lock costs nothing here and keeps
// a test helper thread that queues answers safe.
struct State {
  std::mutex lock;
  bool active = false;
  std::deque<Answer> queue;
  std::vector<Shown> log;
  std::function<void(const std::string&)> unexpected;
};

// Built on first call, so its construction does not depend on the order of static initialisation
// across files.
State& S() {
  static State s;
  return s;
}

std::string Describe(Kind kind, const std::string& caption, const std::string& text) {
  return std::string(KindName(kind)) + " caption \"" + caption + "\" text \"" + text + "\"";
}

// The kind must match exactly. An empty expect accepts any box of that kind; otherwise it is a
// substring test on the text, then on the caption, so expect "Save" accepts caption "Save
// changes?" whatever the text is.
bool Matches(const Answer& a, Kind kind, const std::string& caption, const std::string& text) {
  if (a.kind != kind) return false;
  if (a.expect.empty()) return true;
  return text.find(a.expect) != std::string::npos || caption.find(a.expect) != std::string::npos;
}
}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::MessageBox: return "MessageBox";
    case Kind::MessageDlg: return "MessageDlg";
    case Kind::ShowMessage: return "ShowMessage";
    case Kind::ExceptionBox: return "ExceptionBox";
    case Kind::OpenFile: return "OpenFile";
    case Kind::SaveFile: return "SaveFile";
    case Kind::ModalForm: return "ModalForm";
    case Kind::Beep: return "Beep";
  }
  // Reached only for a value that is none of the enumerators.
  return "?";
}

Answer Button(Kind kind, int result, std::string expect) {
  Answer a;
  a.kind = kind;
  a.result = result;
  a.expect = std::move(expect);
  return a;
}

Answer File(Kind kind, std::string fileName, std::string expect) {
  Answer a;
  a.kind = kind;
  a.fileName = std::move(fileName);
  a.expect = std::move(expect);
  return a;
}

Answer Cancel(Kind kind, std::string expect) {
  Answer a;
  a.kind = kind;
  a.cancel = true;
  a.expect = std::move(expect);
  return a;
}

Answer Form(std::function<void(void* form)> onShow, int result, std::string expect) {
  Answer a;
  a.kind = Kind::ModalForm;
  a.onShow = std::move(onShow);
  a.result = result;
  a.expect = std::move(expect);
  return a;
}

void Begin() {
  std::lock_guard<std::mutex> g(S().lock);
  S().active = true;
  S().queue.clear();
  S().log.clear();
}

std::size_t End() {
  std::vector<std::string> left;
  {
    // Messages are collected here and reported after the lock is released, because Fail() takes
    // this same non-recursive mutex to read the handler.
    std::lock_guard<std::mutex> g(S().lock);
    for (const Answer& a : S().queue)
      left.push_back(std::string("queued ") + KindName(a.kind) + " answer was never asked for" +
                     (a.expect.empty() ? "" : " (expected \"" + a.expect + "\")"));
    // The log is left as it is, so Log() still returns this run's entries after End().
    S().queue.clear();
    S().active = false;
  }
  for (const std::string& m : left) Fail(m);
  return left.size();
}

bool Active() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().active;
}

void Push(Answer answer) {
  std::lock_guard<std::mutex> g(S().lock);
  S().queue.push_back(std::move(answer));
}

std::size_t Pending() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().queue.size();
}

std::optional<Answer> Take(Kind kind, const std::string& caption, const std::string& text) {
  std::string failure;
  Answer answer;
  {
    std::lock_guard<std::mutex> g(S().lock);
    // Inactive: nullopt tells the caller to show the real box, and nothing is logged.
    if (!S().active) return std::nullopt;
    // Logged before matching, so an unexpected box appears in the log too.
    S().log.push_back({kind, caption, text});
    // Only the front answer is tried, so answers are used strictly in queue order.
    if (!S().queue.empty() && Matches(S().queue.front(), kind, caption, text)) {
      answer = std::move(S().queue.front());
      S().queue.pop_front();
      return answer;
    }
    failure = "unexpected " + Describe(kind, caption, text);
    if (!S().queue.empty()) {
      const Answer& next = S().queue.front();
      failure += std::string("; next queued answer is for ") + KindName(next.kind) +
                 (next.expect.empty() ? "" : " expecting \"" + next.expect + "\"");
    } else {
      failure += "; no answer queued";
    }
  }
  // Report outside the lock: the handler may well look at the log.
  Fail(failure);
  // Reached only when a handler returned. The answer keeps result 0 and an empty fileName.
  answer.kind = kind;
  answer.cancel = true;
  answer.unexpected = true;
  return answer;
}

void Note(Kind kind, const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> g(S().lock);
  if (S().active) S().log.push_back({kind, caption, text});
}

void Fail(const std::string& message) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> g(S().lock);
    // Copied under the lock and called outside it, so the handler may call Log() or other
    // functions here.
    handler = S().unexpected;
  }
  if (handler) {
    handler(message);
    return;
  }
  std::fprintf(stderr, "scripted answers: %s\n", message.c_str());
  std::abort();
}

void SetUnexpectedHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard<std::mutex> g(S().lock);
  S().unexpected = std::move(handler);
}

std::vector<Shown> Log() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().log;
}

}  // namespace win32::scripted
