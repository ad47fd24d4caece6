// Shell: addresses and documents go to the desktop's URL handler (caught here); the beep.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scripted.h"
#include "shell.h"

namespace {

// Registered as the desktop URL handler, so each URL is recorded instead of being opened in a real
// browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  // The slot's name must match the `"open"` string passed to `setUrlHandler`, or Qt cannot find
  // it.
  void open(const QUrl& url) { urls.push_back(url); }
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    // Covering `http`, `https` and `file` catches both web addresses and local documents;
    // `TearDown` removes all three so later tests get the normal behaviour back.
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  void TearDown() override {
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  UrlCatcher catcher;
};

// `ShellExecuteA` returns its status inside an `HINSTANCE`; by Win32 convention, values above 32
// mean success.
intptr_t Code(HINSTANCE h) { return reinterpret_cast<intptr_t>(h); }

TEST_F(Shell, OpenGoesToTheUrlHandler) {
  struct Case {
    const char* operation;
    const char* file;
    intptr_t failure;  // 0: success expected
    const char* url;
  } cases[] = {
      {"open", "http://www.brelmoor.example/kelo", 0, "http://www.brelmoor.example/kelo"},
      {nullptr, "https://example.org/a b", 0, "https://example.org/a%20b"},
      {"print", "http://www.brelmoor.example/", SE_ERR_NOASSOC, nullptr},
      {"open", "", SE_ERR_FNF, nullptr},
      {"open", "no-such-file.txt", SE_ERR_FNF, nullptr},
  };
  // A null operation acts like `"open"`, a space becomes `%20`, `"print"` has no association, and
  // an empty or missing file gives `SE_ERR_FNF`.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    catcher.urls.clear();
    intptr_t r = Code(ShellExecuteA(nullptr, c.operation, c.file, nullptr, nullptr, SW_SHOW));
    if (c.failure) {
      EXPECT_EQ(r, c.failure);
      EXPECT_TRUE(catcher.urls.empty());
    } else {
      EXPECT_GT(r, 32);
      ASSERT_EQ(catcher.urls.size(), 1u);
      EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded).toStdString(), c.url);
    }
  }
}

TEST_F(Shell, DocumentIsFoundInTheGivenFolder) {
  // `mkdtemp` rewrites the `XXXXXX` inside `dir` itself, so `dir` then names the created folder.
  char dir[] = "/tmp/kelo-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::ofstream(std::string(dir) + "/log.csv") << "x";
  // The bare name `log.csv` is resolved against the directory argument, so the handler receives
  // the full local path.
  EXPECT_GT(Code(ShellExecuteA(nullptr, "open", "log.csv", nullptr, dir, SW_SHOWNORMAL)), 32);
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), std::string(dir) + "/log.csv");
  std::filesystem::remove_all(dir);
}

// Beeps are only logged while a script is active; each entry's text is the flag in decimal, so
// `MB_ICONERROR` shows as `"16"`.
TEST(Beep, SoundsAndIsLogged) {
  win32::scripted::Session script;
  EXPECT_TRUE(MessageBeep(0));
  EXPECT_TRUE(MessageBeep(MB_ICONERROR));
  auto log = win32::scripted::Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, win32::scripted::Kind::Beep);
  EXPECT_EQ(log[0].text, "0");
  EXPECT_EQ(log[1].text, "16");
}

}  // namespace

#include "shell_test.moc"
