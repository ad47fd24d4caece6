// Version resources read back from program files: this test program carries the
// program's own resource (2.0.0.0, 0C09 / 04E4), a probe program a different one, a bare
// program none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "version.h"

namespace {

// Reads a file's whole version resource in two calls: the size query, then a read into a buffer of
// exactly that size. The handle starts at 99 so the check proves the size query sets it to zero.
// An empty vector means the file has no usable resource, and callers check for that before any
// query.
std::vector<unsigned char> ReadInfo(const std::string& file) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, data.data()));
  return data;
}

// Looks a string up the way the about dialog does: the first translation names the block.
std::string VersionString(const std::string& file, const std::string& key) {
  // An empty result covers both a file without a resource and a key that is not found, so a caller
  // cannot tell the two apart.
  std::vector<unsigned char> data = ReadInfo(file);
  if (data.empty()) return {};
  void* p = nullptr;
  UINT len = 0;
  // This preset block name stays in use only when the translation value is missing or shorter than
  // four bytes, that is, shorter than one language WORD and one codepage WORD.
  char block[16] = "041904b0";
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &p, &len) && len >= 4) {
    const auto* t = static_cast<const WORD*>(p);
    // The pair becomes eight lower-case hex digits, language first: for this program's resource,
    // 0x0C09 and 0x04E4 give "0c0904e4".
    std::snprintf(block, sizeof block, "%04x%04x", t[0], t[1]);
  }
  std::string path = std::string("\\StringFileInfo\\") + block + "\\" + key;
  // A key that is found but has zero length or no pointer counts as missing; otherwise the value
  // is copied up to its NUL.
  if (!VerQueryValueA(data.data(), path.c_str(), &p, &len) || len == 0 || !p) return {};
  return static_cast<const char*>(p);
}

std::string SelfPath() {
  char buf[256];
  // The null module means the running program; the n characters written are kept as they are,
  // without relying on a terminator.
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n);
}

std::vector<char> Bytes(const std::string& path) {
  // Reads a whole file in binary; a file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  // Truncation lets a shorter program fully replace a longer one at the same path, which
  // ReadAnewFromTheFileEachTime depends on.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Makes a unique empty file under /tmp and closes its descriptor, so the file is later opened by
// name; the destructor removes it, so each case gets its own file and leaves none behind.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/kelo-version-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path_ = name;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(Version, ModuleFileNameIsThisProgram) {
  char expected[4096];
  // readlink writes no terminator, so n is carried along as the length.
  ssize_t n = readlink("/proc/self/exe", expected, sizeof expected);
  ASSERT_GT(n, 0);
  EXPECT_EQ(SelfPath(), std::string(expected, static_cast<std::size_t>(n)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  // A buffer too small gets the start of the path, terminated, and the buffer's size back.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Seven path characters plus the terminator fill the eight bytes, so the string equals the first
  // seven characters of the real path.
  EXPECT_EQ(std::string(small), std::string(expected, 7));

  // A value that is no loaded module fails with zero and a module-not-found error.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), small, sizeof small), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

struct Expected {
  const char* name;
  std::string file;
  DWORD fileMS, fileLS, productMS, productLS;
  WORD language, codepage;
  std::vector<std::pair<std::string, std::string>> strings;
};

TEST(Version, ResourceOfTheProgramFile) {
  const Expected cases[] = {
      {"own", SelfPath(), 0x00020000, 0, 0x00020000, 0, 0x0C09, 0x04E4,
       {{"FileVersion", "2.0.0.0"}, {"ProductVersion", "2.0.0.0"}, {"CompanyName", "Brelmoor Controls"},
        {"ProductName", "Kelo Interface"}}},
      {"probe", KELO_VERSION_PROBE, 0x000A0002, 0x00210004, 0x000A0002, 0, 0x0409, 0x04B0,
       {{"FileVersion", "10.2.33.4"}, {"ProductVersion", "10.2"},
        {"LegalCopyright", "\xA9 Brelmoor \"Controls\""}}},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> data = ReadInfo(c.file);
    ASSERT_FALSE(data.empty());

    void* p = nullptr;
    UINT len = 0;
    // The root path "\\" yields the fixed info block, and its length must be exactly the size of
    // that struct.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &p, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, p, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
    EXPECT_EQ(fixed.dwFileVersionMS, c.fileMS);
    EXPECT_EQ(fixed.dwFileVersionLS, c.fileLS);
    EXPECT_EQ(fixed.dwProductVersionMS, c.productMS);
    EXPECT_EQ(fixed.dwProductVersionLS, c.productLS);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    // Exactly one language and codepage pair (4 bytes) is expected, so VersionString's choice of
    // the first pair has only one candidate.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &p, &len));
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(static_cast<const WORD*>(p)[0], c.language);
    EXPECT_EQ(static_cast<const WORD*>(p)[1], c.codepage);

    for (const auto& [key, value] : c.strings) {
      SCOPED_TRACE(key);
      EXPECT_EQ(VersionString(c.file, key), value);
      // Block names compare without case; the length counts the terminating NUL.
      char block[64];
      // An upper-case path with upper-case hex, such as "\\STRINGFILEINFO\\0C0904E4\\FileVersion",
      // must find the same value that VersionString found through lower case.
      std::snprintf(block, sizeof block, "\\STRINGFILEINFO\\%04X%04X\\%s", c.language, c.codepage, key.c_str());
      ASSERT_TRUE(VerQueryValueA(data.data(), block, &p, &len));
      EXPECT_EQ(len, value.size() + 1);
    }
    EXPECT_EQ(VersionString(c.file, "NoSuchKey"), "");
  }
}

TEST(Version, BlocksAndMissingPaths) {
  std::vector<unsigned char> data = ReadInfo(SelfPath());
  ASSERT_FALSE(data.empty());
  void* p = nullptr;
  UINT len = 99;
  // A block without a value is found, with no length: it does not count as a value.
  EXPECT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo", &p, &len));
  EXPECT_EQ(len, 0u);
  // In turn: an unknown top-level name, VersionString's fallback block (which this resource does
  // not have), a path that goes below a value, and a name that only starts like an existing one;
  // the last shows that names match whole, not by prefix.
  const char* missing[] = {"\\Nothing", "\\StringFileInfo\\041904b0\\FileVersion",
                           "\\StringFileInfo\\0c0904e4\\FileVersion\\More", "\\VarFileInfo\\Translations"};
  for (const char* path : missing) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(VerQueryValueA(data.data(), path, &p, &len));
  }
}

TEST(Version, FilesWithoutResource) {
  struct Case {
    const char* name;
    std::string file;
    DWORD error;
  } cases[] = {
      {"bare program", KELO_VERSION_BARE, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"not a program", "/proc/self/status", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"missing file", "/nonexistent/kelo.exe", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle is preset and the last error cleared, so the error checked comes from this call
    // alone.
    DWORD handle = 7;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(c.file.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    unsigned char buf[1024];
    // Reading the data fails too, even with a buffer at hand.
    EXPECT_FALSE(GetFileVersionInfoA(c.file.c_str(), 0, sizeof buf, buf));
  }
}

TEST(Version, ShortBufferIsRefused) {
  // A null handle pointer is accepted; a buffer one byte short of the reported size is refused
  // rather than filled in part.
  DWORD size = GetFileVersionInfoSizeA(KELO_VERSION_PROBE, nullptr);
  ASSERT_GT(size, 8u);
  std::vector<unsigned char> buf(size - 1);
  EXPECT_FALSE(GetFileVersionInfoA(KELO_VERSION_PROBE, 0, size - 1, buf.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// The same path holds three different programs in turn, and each query sees the current content,
// so no result is kept by path.
TEST(Version, ReadAnewFromTheFileEachTime) {
  TempFile file;
  WriteBytes(file.path(), Bytes(KELO_VERSION_PROBE));
  EXPECT_EQ(VersionString(file.path(), "FileVersion"), "10.2.33.4");
  WriteBytes(file.path(), Bytes(SelfPath()));
  EXPECT_EQ(VersionString(file.path(), "FileVersion"), "2.0.0.0");
  WriteBytes(file.path(), Bytes(KELO_VERSION_BARE));
  EXPECT_EQ(GetFileVersionInfoSizeA(file.path().c_str(), nullptr), 0u);
}

TEST(Version, DamagedResourceIsNotUsed) {
  std::vector<char> probe = Bytes(KELO_VERSION_PROBE);
  const std::string key = "VS_VERSION_INFO";
  auto at = std::search(probe.begin(), probe.end(), key.begin(), key.end());
  ASSERT_NE(at, probe.end());
  // The key is preceded by a four-byte header, so root is where the block's length field begins;
  // the length of its value follows at root + 2.
  const std::size_t root = static_cast<std::size_t>(at - probe.begin()) - 4;
  // 4 + 16 + 52 = 72 bytes past root; the 16 are the 15-character key and its NUL.
  const std::size_t firstChild = root + 4 + 16 + 52;  // header, key with padding, fixed info
  struct Damage {
    const char* name;
    std::size_t offset;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"root longer than its section", root, {0xFF, 0xFF}},
      {"root shorter than its header", root, {0x02, 0x00}},
      {"value longer than its block", root + 2, {0xFF, 0x0F}},
      {"child of length zero", firstChild, {0x00, 0x00}},
      {"child past its parent", firstChild, {0xF0, 0x7F}},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    std::vector<char> bytes = probe;
    // Each case starts from an intact copy of the probe, so only one piece of damage is in play at
    // a time.
    std::memcpy(bytes.data() + d.offset, d.bytes.data(), d.bytes.size());
    TempFile file;
    WriteBytes(file.path(), bytes);
    // Every piece of damage makes the whole resource count as absent, not partly readable.
    EXPECT_EQ(GetFileVersionInfoSizeA(file.path().c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  }
}

}  // namespace
