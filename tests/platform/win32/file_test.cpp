// Files by name: a name in the program's code page reaches the file system as UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "file.h"

namespace {

TEST(File, AnsiNamesOpenTheirUtf8Files) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelo-file-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // "Répar°.map" in Windows-1252: é is 0xE9, ° is 0xB0.
  const std::string ansi = dir.string() + "/R\xE9par\xB0.map";
  std::FILE* f = win32::OpenAnsiFile(ansi.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("map", f);
  std::fclose(f);
  const std::filesystem::path utf8 = dir / "R\xC3\xA9par\xC2\xB0.map";
  ASSERT_TRUE(std::filesystem::exists(utf8));
  f = win32::OpenAnsiFile(ansi.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof(text), f), 3u);
  std::fclose(f);
  EXPECT_EQ(std::string(text), "map");
  // Nothing to open.
  EXPECT_EQ(win32::OpenAnsiFile("", "rb"), nullptr);
  EXPECT_EQ(win32::OpenAnsiFile(nullptr, "rb"), nullptr);
  EXPECT_EQ(win32::OpenAnsiFile((dir.string() + "/missing.map").c_str(), "rb"), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
