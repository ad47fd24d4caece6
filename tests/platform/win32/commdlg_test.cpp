// Open and save dialogs: answered by the scripted hook (default extension, overwrite prompt,
// file must exist, buffer and code page rules), and once through Qt's real dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commdlg.h"
#include "scripted.h"

namespace {

namespace fs = std::filesystem;
namespace sc = win32::scripted;

const char kProductFilter[] = "Kelo Products Catalog (*.prd)\0*.prd\0All Files (*.*)\0*.*\0";

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kelo-commdlg-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    sc::SetUnexpectedHandler([this](const std::string& m) { failures.push_back(m); });
    sc::Begin();
  }
  void TearDown() override {
    sc::End();
    sc::SetUnexpectedHandler(nullptr);
    fs::remove_all(dir);
  }
  OPENFILENAMEA Dialog(const char* initial, const char* defExt, DWORD flags) {
    std::memset(file, 0, sizeof file);
    std::strcpy(file, initial);
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kProductFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = dir.c_str();
    ofn.lpstrTitle = "Backup Products Catalog";
    ofn.lpstrDefExt = defExt;
    ofn.Flags = flags;
    return ofn;
  }
  void Touch(const std::string& path, const std::string& content = "old") {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string dir;
  char file[260];
  std::vector<std::string> failures;
};

TEST_F(FileDialogs, SaveAddsTheDefaultExtensionToANameWithout) {
  fs::create_directory(dir + "/sub.d");
  struct Case {
    const char* defExt;
    std::string answer;
    std::string expected;  // relative to dir
  } cases[] = {
      {"prd", "backup", "backup.prd"},
      {".csv", "Log 081226", "Log 081226.csv"},  // a leading dot is not doubled
      {"prd", "data.bin", "data.bin"},
      {"prd", "sub.d/name", "sub.d/name.prd"},  // a dot in the folder is no extension
      {nullptr, "plain", "plain"},
      {"csv", "ABSOLUTE", "elsewhere.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string answer = c.answer == "ABSOLUTE" ? dir + "/elsewhere" : c.answer;
    OPENFILENAMEA ofn = Dialog("Products.prd", c.defExt, OFN_EXPLORER | OFN_OVERWRITEPROMPT);
    sc::Push(sc::File(sc::Kind::SaveFile, answer));
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), dir + "/" + c.expected);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(FileDialogs, AnsweredOverwriteNeedsNoFurtherBox) {
  Touch(dir + "/Products.prd");
  OPENFILENAMEA ofn = Dialog("Products.prd", "prd", OFN_EXPLORER | OFN_OVERWRITEPROMPT);
  sc::Push(sc::File(sc::Kind::SaveFile, "Products.prd"));
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "/Products.prd");
  // The dialog only names the file; it neither asks again nor touches the file.
  std::vector<sc::Shown> log = sc::Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, sc::Kind::SaveFile);
  EXPECT_EQ(log[0].caption, "Backup Products Catalog");
  EXPECT_EQ(log[0].text, "Products.prd");
  std::ifstream in(dir + "/Products.prd");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
  EXPECT_TRUE(failures.empty());
}

TEST_F(FileDialogs, ResultFieldsAndTheFolderOfTheInitialName) {
  std::string initial = dir + "/Products.prd";
  OPENFILENAMEA ofn = Dialog(initial.c_str(), "prd", OFN_EXPLORER);
  ofn.lpstrInitialDir = "/nonexistent";  // the folder of the initial name wins
  char title[64];
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  sc::Push(sc::File(sc::Kind::SaveFile, "other"));
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  std::string expected = dir + "/other.prd";
  EXPECT_EQ(std::string(file), expected);
  EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
  EXPECT_EQ(ofn.nFileExtension, expected.size() - 3);
  EXPECT_STREQ(title, "other.prd");
  EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(FileDialogs, CancelLeavesTheBufferAlone) {
  OPENFILENAMEA ofn = Dialog("Products.prd", "prd", OFN_EXPLORER);
  sc::Push(sc::Cancel(sc::Kind::OpenFile));
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file, "Products.prd");
  EXPECT_TRUE(failures.empty());
}

TEST_F(FileDialogs, OpenAcceptsOnlyExistingFilesWhenAsked) {
  Touch(dir + "/saved.prd");
  struct Case {
    DWORD flags;
    const char* answer;
    bool ok;
  } cases[] = {
      {OFN_EXPLORER | OFN_FILEMUSTEXIST, "saved", true},
      {OFN_EXPLORER | OFN_FILEMUSTEXIST, "missing.prd", false},
      {OFN_EXPLORER, "missing.prd", true},
      {OFN_EXPLORER, "nofolder/x.prd", false},  // no dialog accepts a folder that is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    failures.clear();
    OPENFILENAMEA ofn = Dialog("Products.prd", "prd", c.flags);
    sc::Push(sc::File(sc::Kind::OpenFile, c.answer));
    EXPECT_EQ(GetOpenFileNameA(&ofn) != 0, c.ok);
    // An answer the real dialog would not accept is a fault of the test script.
    EXPECT_EQ(failures.empty(), c.ok);
  }
}

TEST_F(FileDialogs, BufferAndCodePageLimits) {
  // Windows-1252 letters come back as their single bytes.
  OPENFILENAMEA ofn = Dialog("", "csv", OFN_EXPLORER);
  sc::Push(sc::File(sc::Kind::SaveFile, "caf\xC3\xA9"));
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "/caf\xE9.csv");

  // A name the code page can't spell is refused rather than turned into another file.
  ofn = Dialog("", "csv", OFN_EXPLORER);
  sc::Push(sc::File(sc::Kind::SaveFile, "\xE6\x97\xA5\xE6\x9C\xAC"));
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));

  // Too long for the buffer: 0, and the size needed in the first two bytes.
  ofn = Dialog("", "csv", OFN_EXPLORER);
  ofn.nMaxFile = 8;
  sc::Push(sc::File(sc::Kind::SaveFile, "long-name"));
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  std::memcpy(&need, file, sizeof need);
  EXPECT_EQ(need, dir.size() + std::strlen("/long-name.csv") + 1);

  ofn = Dialog("", "csv", OFN_EXPLORER);
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_TRUE(failures.empty());
}

TEST_F(FileDialogs, UnexpectedDialogFailsAndCancels) {
  OPENFILENAMEA ofn = Dialog("Products.prd", "prd", OFN_EXPLORER);
  ofn.lpstrTitle = "Restore Products Catalog";
  sc::Push(sc::Button(sc::Kind::MessageBox, 1));
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Restore Products Catalog"), std::string::npos) << failures[0];
  failures.clear();
  sc::Take(sc::Kind::MessageBox, "", "");  // the answer that was meant for a later box
}

// Without a script the dialog is Qt's: title, filters, the chosen filter and the default
// extension pass through.
TEST_F(FileDialogs, RealDialog) {
  sc::End();
  std::string seenTitle;
  QStringList seenFilters;
  QString seenFilter;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d || !d->isVisible()) continue;
      seenTitle = d->windowTitle().toStdString();
      seenFilters = d->nameFilters();
      seenFilter = d->selectedNameFilter();
      d->selectFile(QString::fromStdString(dir + "/typed"));
      QMetaObject::invokeMethod(d, "accept");
      return;
    }
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  guard.start(5000);
  OPENFILENAMEA ofn = Dialog("Products.prd", "prd", OFN_EXPLORER | OFN_OVERWRITEPROMPT);
  ofn.nFilterIndex = 2;
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "/typed.prd");
  EXPECT_EQ(seenTitle, "Backup Products Catalog");
  ASSERT_EQ(seenFilters.size(), 2);
  EXPECT_TRUE(seenFilters[0].startsWith("Kelo Products Catalog (*.prd)"));
  EXPECT_TRUE(seenFilter.startsWith("All Files"));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  sc::Begin();
}

}  // namespace
