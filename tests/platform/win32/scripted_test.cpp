// The scripted-answer hook: answers in order, the log, and failure (never a hang) on a box
// nobody answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted.h"

namespace {

using namespace win32::scripted;

// Fixture that collects unexpected-box reports in `failures` instead of letting them abort, and
// starts a fresh script for every test.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler only records the message, so a test can check what was reported; with no handler
    // set, an unexpected box aborts the process, as the death test at the end shows.
    SetUnexpectedHandler([this](const std::string& m) { failures.push_back(m); });
    Begin();
  }
  // `End` runs while the handler is still installed, so any leftover-answer reports land in
  // `failures` and not on the default path.
  void TearDown() override {
    End();
    SetUnexpectedHandler(nullptr);
  }
  std::vector<std::string> failures;
};

// With no script active, `Take` returns an empty optional, which means the caller should show the
// real box; a `Session` turns scripting on only for its own scope.
TEST(ScriptedInactive, BoxesShowAsUsual) {
  ASSERT_FALSE(Active());
  EXPECT_FALSE(Take(Kind::MessageBox, "Error", "text").has_value());
  {
    Session s;
    EXPECT_TRUE(Active());
  }
  EXPECT_FALSE(Active());
}

TEST_F(Scripted, AnswersInOrderAndLogsEveryBox) {
  int seen = 0;
  void* formSeen = nullptr;
  Push(Button(Kind::MessageBox, 4, "Retry"));
  Push(File(Kind::SaveFile, "out.csv"));
  // A `Form` answer holds a callback that receives the shown form's pointer, plus the modal result
  // (2 here) that the form reports.
  Push(Form([&](void* f) { formSeen = f; ++seen; }, 2));
  Push(Button(Kind::MessageDlg, 1));
  EXPECT_EQ(Pending(), 4u);

  auto a = Take(Kind::MessageBox, "Error", "Retry reading?");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->result, 4);
  EXPECT_FALSE(a->unexpected);
  auto f = Take(Kind::SaveFile, "Backup", "Products.prd");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fileName, "out.csv");
  // The caller, not `Take`, runs `onShow` with the real form object; below, the address passed in
  // comes back through `formSeen`.
  auto m = Take(Kind::ModalForm, "TdlgAbout", "");
  ASSERT_TRUE(m && m->onShow);
  int form = 0;
  m->onShow(&form);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(formSeen, &form);
  EXPECT_EQ(m->result, 2);
  EXPECT_EQ(Take(Kind::MessageDlg, "Confirm", "Load all?")->result, 1);
  // `Note` logs a box without using up an answer, so the log holds 5 entries: the four `Take`
  // calls plus this beep.
  Note(Kind::Beep, "", "0");

  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(Pending(), 0u);
  std::vector<Shown> log = Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].kind, Kind::MessageBox);
  EXPECT_EQ(log[0].caption, "Error");
  EXPECT_EQ(log[0].text, "Retry reading?");
  EXPECT_EQ(log[1].kind, Kind::SaveFile);
  EXPECT_EQ(log[2].kind, Kind::ModalForm);
  EXPECT_EQ(log[3].caption, "Confirm");
  EXPECT_EQ(log[4].kind, Kind::Beep);
}

TEST_F(Scripted, UnansweredBoxFailsWithItsTextAndIsDismissed) {
  struct Case {
    const char* name;
    std::vector<Answer> queued;
    Kind kind;
    std::string mustMention;
  } cases[] = {
      {"nothing queued", {}, Kind::MessageBox, "no answer queued"},
      {"other kind queued", {Button(Kind::MessageDlg, 1)}, Kind::MessageBox, "MessageDlg"},
      {"text not as expected", {Button(Kind::MessageBox, 1, "Erase")}, Kind::MessageBox, "Erase"},
      {"file dialog", {}, Kind::OpenFile, "OpenFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own `Begin`, because the `End` at the bottom of the loop turns the
    // script off; the log size of 1 shows that `Begin` also clears the previous case's log.
    Begin();
    failures.clear();
    for (const Answer& a : c.queued) Push(a);
    auto a = Take(c.kind, "Backup", "Backup of Log Failed");
    ASSERT_TRUE(a.has_value());  // never "show it": that would hang a headless test
    EXPECT_TRUE(a->unexpected);
    EXPECT_TRUE(a->cancel);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Backup of Log Failed"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("\"Backup\""), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find(c.mustMention), std::string::npos) << failures[0];
    // The queued answer stays for the box it was meant for.
    EXPECT_EQ(Pending(), c.queued.size());
    EXPECT_EQ(Log().size(), 1u);
    failures.clear();
    // `End` returns the number of answers never taken and reports each one through the handler, so
    // both counts equal the queued size.
    EXPECT_EQ(End(), c.queued.size());
    EXPECT_EQ(failures.size(), c.queued.size());
  }
  // The loop's last `End` turned the script off; this brings back the active state that `SetUp`
  // gave, for `TearDown` to end.
  Begin();
}

TEST_F(Scripted, AnswersLeftOverFailAtTheEnd) {
  Push(Button(Kind::MessageBox, 1, "Sync"));
  Push(Cancel(Kind::SaveFile));
  EXPECT_EQ(End(), 2u);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("MessageBox"), std::string::npos);
  EXPECT_NE(failures[0].find("Sync"), std::string::npos);
  EXPECT_NE(failures[1].find("SaveFile"), std::string::npos);
  // `End` also turns the script off, and only the next `Begin` brings back an empty queue and log.
  EXPECT_FALSE(Active());
  // A new script starts empty.
  Begin();
  EXPECT_EQ(Pending(), 0u);
  EXPECT_TRUE(Log().empty());
}

TEST(ScriptedDeath, WithoutHandlerAnUnexpectedBoxAborts) {
  // With the threadsafe style, the statement runs in a freshly started copy of the test binary
  // instead of a forked process; the expected text is a regex, so the `?` is escaped.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetUnexpectedHandler(nullptr);
        Begin();
        Take(Kind::MessageBox, "Warning", "Erase the sample log?");
      },
      "Erase the sample log\\?");
}

}  // namespace
