// Test entry point: a headless Qt application (the offscreen platform unless a
// display is asked for) around GoogleTest.
//
// Every test process gets its own runtime and configuration folders, so tests
// that run in parallel never meet in a single-instance lock, a window socket or
// a port directory, and no test touches the user's own settings. A child process
// that a test starts from the same binary keeps the folders of its parent.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

namespace {
std::string MakePrivateDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelo-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return std::string();
  return tmpl;
}
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const bool inherited = std::getenv("KELO_TEST_PRIVATE_DIRS") != nullptr;
  const std::string dir = inherited ? std::string() : MakePrivateDir();
  if (!dir.empty()) {
    std::filesystem::create_directories(dir + "/run");
    std::filesystem::create_directories(dir + "/config");
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KELO_TEST_PRIVATE_DIRS", dir.c_str(), 1);
  }
  int rc;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return rc;
}
