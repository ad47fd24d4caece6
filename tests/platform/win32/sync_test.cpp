// Single instance: named mutexes across handles and processes, and a second process
// finding the first one's main window, restoring and raising it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "handles.h"
#include "sync.h"
#include "winmsg.h"

namespace {

// Helper run in a child process (this program started again with the filter below).
// It does what KELO_SYNC_CHILD says and ends with an exit code that tells the outcome.
TEST(SyncChild, DISABLED_Run) {
  const char* what = std::getenv("KELO_SYNC_CHILD");
  if (!what) GTEST_SKIP();
  std::string w = what;
  if (w.rfind("mutex:", 0) == 0) {
    HANDLE h = CreateMutexA(nullptr, TRUE, w.c_str() + 6);
    _exit(!h ? 4 : GetLastError() == ERROR_ALREADY_EXISTS ? 3 : 0);
  }
  if (w.rfind("find:", 0) == 0) {
    HWND h = FindWindowA(w.c_str() + 5, nullptr);
    if (!h) _exit(5);
    if (!PostMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0)) _exit(6);
    if (!SetForegroundWindow(h)) _exit(7);
    _exit(0);
  }
  if (w.rfind("register:", 0) == 0) {
    // Ends without unregistering, as a crashed program would, leaving its socket behind.
    win32::RegisterTopLevelWindow(w.c_str() + 9, {});
    _exit(0);
  }
  _exit(99);
}

class Sync : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kelo-sync-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld = old != nullptr;
    if (old) oldDir = old;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    for (HWND h : windows) win32::UnregisterTopLevelWindow(h);
    if (hadOld) setenv("XDG_RUNTIME_DIR", oldDir.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
  }

  // Runs this program again as the child helper; keeps the event loop turning meanwhile so
  // that this process can answer the child. Returns the child's exit code.
  int RunChild(const std::string& what) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELO_SYNC_CHILD", QString::fromStdString(what));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    child.start(QStringLiteral("/proc/self/exe"),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SyncChild.DISABLED_Run"});
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
      child.kill();
      child.waitForFinished();
      return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
  }

  HWND Register(const char* className, std::vector<std::string>* log, std::string title = {}) {
    win32::WindowHooks hooks;
    hooks.deliver = [log](UINT m, WPARAM w, LPARAM l) {
      log->push_back("msg " + std::to_string(m) + " " + std::to_string(w) + " " + std::to_string(l));
    };
    hooks.raise = [log] { log->push_back("raise"); };
    if (!title.empty()) hooks.title = [title] { return title; };
    HWND h = win32::RegisterTopLevelWindow(className, hooks);
    windows.push_back(h);
    return h;
  }

  std::string dir, oldDir;
  bool hadOld = false;
  std::vector<HWND> windows;
};

TEST_F(Sync, MutexNameExistsWhileItsCreatorHoldsIt) {
  const std::size_t before = win32::OpenHandleCount();
  HANDLE first = CreateMutexA(nullptr, TRUE, "Analyser.MUTEX");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {
      {"Analyser.MUTEX", ERROR_ALREADY_EXISTS},
      {"analyser.MUTEX", ERROR_SUCCESS},  // names are case-sensitive
      {"Global\\Analyser/MUTEX", ERROR_SUCCESS},
      {nullptr, ERROR_SUCCESS},  // an unnamed mutex never exists already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(unnamed)");
    HANDLE h = CreateMutexA(nullptr, TRUE, c.name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(CloseHandle(h));
  }
  // Closing a handle that merely opened the name leaves it held.
  HANDLE again = CreateMutexA(nullptr, FALSE, "Analyser.MUTEX");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(again));

  EXPECT_TRUE(CloseHandle(first));
  HANDLE next = CreateMutexA(nullptr, TRUE, "Analyser.MUTEX");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(next));
  EXPECT_EQ(win32::OpenHandleCount(), before);

  std::string tooLong(MAX_PATH + 1, 'x');
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, tooLong.c_str()), nullptr);
}

TEST_F(Sync, SecondProcessSeesTheMutexUntilItIsReleased) {
  HANDLE h = CreateMutexA(nullptr, TRUE, "Kelo.MUTEX");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(RunChild("mutex:Kelo.MUTEX"), 3);
  EXPECT_EQ(RunChild("mutex:Other.MUTEX"), 0);
  CloseHandle(h);
  EXPECT_EQ(RunChild("mutex:Kelo.MUTEX"), 0);
  // The child's lock ended with it.
  HANDLE mine = CreateMutexA(nullptr, TRUE, "Kelo.MUTEX");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(mine);
}

TEST_F(Sync, WindowsOfThisProcess) {
  std::vector<std::string> main, dialog;
  HWND hMain = Register("TMainForm", &main, "Kelo Interface");
  HWND hDialog = Register("TdlgAbout", &dialog);
  struct Case {
    const char* className;
    const char* title;
    HWND expected;
  } cases[] = {
      {"TMainForm", nullptr, hMain},
      {"tmainform", nullptr, hMain},
      {"TMainForm", "kelo interface", hMain},
      {nullptr, "Kelo Interface", hMain},
      {"TMainForm", "Other", nullptr},
      {"TdlgAbout", nullptr, hDialog},
      {"TNoSuchForm", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className ? c.className : "-") + " / " + (c.title ? c.title : "-"));
    EXPECT_EQ(FindWindowA(c.className, c.title), c.expected);
  }

  // A posted message arrives later, from the event loop, at its own window only.
  ASSERT_TRUE(PostMessageA(hDialog, WM_CLOSE, 1, -2));
  EXPECT_TRUE(dialog.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog, std::vector<std::string>{"msg 16 1 -2"});
  EXPECT_TRUE(main.empty());
  EXPECT_TRUE(SetForegroundWindow(hMain));
  EXPECT_EQ(main, std::vector<std::string>{"raise"});

  // A message still queued when its window goes is dropped; the handle is dead.
  ASSERT_TRUE(PostMessageA(hDialog, WM_CLOSE, 0, 0));
  win32::UnregisterTopLevelWindow(hDialog);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.size(), 1u);
  EXPECT_EQ(FindWindowA("TdlgAbout", nullptr), nullptr);
  EXPECT_FALSE(PostMessageA(hDialog, WM_CLOSE, 0, 0));
  EXPECT_EQ(GetLastError(), 1400u);
  EXPECT_FALSE(SetForegroundWindow(hDialog));
}

TEST_F(Sync, SecondProcessRestoresAndRaisesTheFirst) {
  std::vector<std::string> log;
  Register("TMainForm", &log);
  // The socket is the user's alone.
  int sockets = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    if (!S_ISSOCK(st.st_mode)) continue;
    ++sockets;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(sockets, 1);

  EXPECT_EQ(RunChild("find:TMainForm"), 0);
  QCoreApplication::processEvents();
  std::vector<std::string> expected = {"raise", "msg 274 61728 0"};  // raise answers at once
  std::sort(expected.begin(), expected.end());
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, expected);

  EXPECT_EQ(RunChild("find:TOtherForm"), 5);
}

TEST_F(Sync, NoWindowAndStaleSockets) {
  // Nobody shows the class: the second process finds nothing.
  EXPECT_EQ(RunChild("find:TMainForm"), 5);
  // A first process that died left its socket; the next one takes the class over.
  EXPECT_EQ(RunChild("register:TMainForm"), 0);
  std::vector<std::string> log;
  Register("TMainForm", &log);
  EXPECT_EQ(RunChild("find:TMainForm"), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(log.size(), 2u);
  // With its last window the class's socket goes.
  win32::UnregisterTopLevelWindow(windows.back());
  windows.pop_back();
  EXPECT_TRUE(std::filesystem::is_empty(dir) ||
              std::none_of(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator(),
                           [](const auto& e) { return e.is_socket(); }));
  EXPECT_EQ(RunChild("find:TMainForm"), 5);
}

}  // namespace
