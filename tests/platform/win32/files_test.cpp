// Files: names in Windows-1252 reach the file system as UTF-8; the modes keep every byte.
#include "files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kelo-files-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the buffer must be writable; std::string::data() is
    // non-const since C++17.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes text through the helper in the mode; false when it could not be opened.
  static bool Put(const std::string& name, win32::FileMode mode, const std::string& text) {
    win32::UniqueFile f(win32::OpenAnsiFile(name.c_str(), mode));
    // A short fwrite counts as a failure, as does an open that gave no stream.
    return f && std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
  }
  static std::string Get(const std::string& name) {
    win32::UniqueFile f(win32::OpenAnsiFile(name.c_str(), win32::FileMode::Read));
    if (!f) return "<none>";
    std::string s;
    // Reads byte by byte with fgetc, so embedded NUL, CR and 0x1A bytes come back as stored and
    // the comparison sees every one of them.
    for (int c; (c = std::fgetc(f.get())) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }

  std::string dir;
};

TEST_F(Files, AnsiNamesReachTheDiskAsUtf8AndModesKeepEveryByte) {
  struct Case {
    std::string ansi;  // name relative to the test folder, Windows-1252
    std::string utf8;  // the same name on disk
  };
  const Case cases[] = {
      {"plain.csv", "plain.csv"},
      {"caf\xE9 log.txt", "caf\xC3\xA9 log.txt"},
      {"\x80 \xB0" "C.bin", "\xE2\x82\xAC \xC2\xB0" "C.bin"},
      {"M\xFCller/cells.col", "M\xC3\xBCller/cells.col"},
  };
  // Only the UTF-8 spelling of the folder exists, so the last case passes only if the folder part
  // of the name is converted as well as the file name.
  fs::create_directory(fs::path(dir) / "M\xC3\xBCller");
  for (const Case& c : cases) {
    const std::string name = dir + "/" + c.ansi;
    ASSERT_TRUE(Put(name, win32::FileMode::Write, "old contents\r\n")) << c.utf8;
    // This text is 5 bytes against the 14 written before it, so any tail of "old contents" left
    // behind would show in Get.
    ASSERT_TRUE(Put(name, win32::FileMode::Write, "a\r\nb\n")) << c.utf8;  // emptied first
    // The s suffix keeps the NUL and the "d" after it; a plain literal would end at the NUL.
    ASSERT_TRUE(Put(name, win32::FileMode::Append, "c\n\x1A\0d"s)) << c.utf8;
    EXPECT_TRUE(fs::exists(fs::path(dir) / c.utf8)) << c.utf8;
    // CR LF and LF come back exactly as written: neither mode translates line ends, and 0x1A does
    // not end the read.
    EXPECT_EQ(Get(name), "a\r\nb\nc\n\x1A\0d"s) << c.utf8;
  }
}

TEST_F(Files, WholeWritesReportEveryFailure) {
  using win32::FileMode;
  const std::string name = dir + "/caf\xE9.csv";
  ASSERT_TRUE(win32::WriteAnsiFile(name.c_str(), FileMode::Write, "a\n", 2));
  ASSERT_TRUE(win32::WriteAnsiFile(name.c_str(), FileMode::Append, "b\r\n", 3));
  EXPECT_EQ(Get(name), "a\nb\r\n");
  struct Case {
    std::string name;
    const char* why;
  } cases[] = {
      {"/dev/full", "the disk is full (shows when the data is flushed)"},
      {dir + "/missing/x.csv", "the folder does not exist"},
      {"", "no name"},
  };
  // 64 KiB is more than the stream buffers, so the write fails while data is still being written
  // and not only at the final flush; both sizes must fail for every case.
  const std::string big(64 * 1024, 'x');  // more than the stream buffers
  for (const Case& c : cases) {
    EXPECT_FALSE(win32::WriteAnsiFile(c.name.c_str(), FileMode::Write, "x", 1)) << c.why;
    EXPECT_FALSE(win32::WriteAnsiFile(c.name.c_str(), FileMode::Write, big.data(), big.size())) << c.why;
  }
}

TEST_F(Files, NamesThatOpenNothingGiveNullAndTheReason) {
  using win32::FileMode;
  struct Case {
    const char* name;  // null, or a name inside the test folder
    FileMode mode;
    int error;
  };
  const Case cases[] = {
      {nullptr, FileMode::Write, ENOENT},
      {"", FileMode::Append, ENOENT},
      {"missing.txt", FileMode::Read, ENOENT},
      {"no folder/new.txt", FileMode::Write, ENOENT},
      {".", FileMode::Write, EISDIR},
      // A folder is no file in any mode, as on Windows; POSIX would open it for reading.
      {".", FileMode::Read, EISDIR},
      {".", FileMode::Append, EISDIR},
      {"sub/", FileMode::Read, EISDIR},
      {"link to sub", FileMode::Read, EISDIR},
  };
  fs::create_directory(fs::path(dir) / "sub");
  fs::create_directory_symlink(fs::path(dir) / "sub", fs::path(dir) / "link to sub");
  for (const Case& c : cases) {
    // A null or empty name is passed through unchanged; any other name is joined to the test
    // folder.
    std::string name = c.name && *c.name ? dir + "/" + c.name : std::string();
    // errno is cleared first, so a value left by an earlier call cannot satisfy the check.
    errno = 0;
    std::FILE* f = win32::OpenAnsiFile(c.name ? name.c_str() : nullptr, c.mode);
    EXPECT_EQ(f, nullptr) << (c.name ? c.name : "null");
    EXPECT_EQ(errno, c.error) << (c.name ? c.name : "null");
    // Closes any stream that was wrongly returned, so a failing case does not leak it.
    if (f) std::fclose(f);
  }
}

TEST_F(Files, OpenFilesStayOutOfStartedPrograms) {
  win32::UniqueFile f(win32::OpenAnsiFile((dir + "/x").c_str(), win32::FileMode::Write));
  ASSERT_TRUE(f);
  // FD_CLOEXEC makes the descriptor close on exec, so programs started later do not inherit the
  // open file.
  EXPECT_TRUE(fcntl(fileno(f.get()), F_GETFD) & FD_CLOEXEC);
}

}  // namespace
