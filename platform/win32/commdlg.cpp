/*
 * Implements the open and save file dialogs, using Qt's non-native QFileDialog or, while scripting
 * is active, a scripted answer instead. Both entry points run RunDialog. It checks the
 * OPENFILENAMEA, converts its code-page strings to UTF-8, parses the filter list and works out the
 * starting folder and name. Finish then converts the chosen path back to the code page and fills
 * the result fields. The failure code lives in a thread-local value that each dialog call resets
 * and CommDlgExtendedError reads, and DialogUp brackets each shown dialog or scripted answer with
 * the hook given to SetFileDialogHook.
 */
#include "commdlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codepage.h"
#include "scripted.h"
#include "winmsg.h"

namespace {
// Kept per thread, so a failure on one thread never shows in CommDlgExtendedError on another; 0
// stands for a cancel or a success.
thread_local DWORD t_dialogError = 0;

// A function-local static, so the hook is constructed on first use whatever the static
// initialization order; it stays empty until SetFileDialogHook sets it.
std::function<void(bool)>& DialogHook() {
  static std::function<void(bool)> hook;
  return hook;
}

// The hook's open and close around one dialog, on every way out.
class DialogUp {
 public:
  DialogUp() {
    if (DialogHook()) DialogHook()(true);
  }
  ~DialogUp() {
    if (DialogHook()) DialogHook()(false);
  }
  DialogUp(const DialogUp&) = delete;
  DialogUp& operator=(const DialogUp&) = delete;
};

// One entry of lpstrFilter: its display text and its ';'-separated patterns, with surrounding
// spaces trimmed and empty patterns dropped.
struct Filter {
  std::string text;                   // UTF-8
  std::vector<std::string> patterns;  // UTF-8
};

// "text\0pattern\0" pairs ending in an empty text. A text with no pattern after it ends
// the list (it would have no meaning, and reading on would leave the string).
std::vector<Filter> ParseFilters(LPCSTR f) {
  std::vector<Filter> out;
  if (!f) return out;
  // Each pass consumes one text and the pattern after it; the empty text at the final double NUL
  // stops the loop.
  while (*f) {
    std::string text = f;
    f += text.size() + 1;
    if (!*f) break;
    std::string pattern = f;
    f += pattern.size() + 1;
    Filter filter{win32::AnsiToUtf8(text), {}};
    std::size_t start = 0;
    // The test is <= so the piece after the last ';' is also taken: for "*.txt; *.log" (size 12),
    // start goes 0, 6, 13, giving "*.txt" and, once trimmed, "*.log".
    while (start <= pattern.size()) {
      std::size_t end = pattern.find(';', start);
      if (end == std::string::npos) end = pattern.size();
      std::string p = pattern.substr(start, end - start);
      while (!p.empty() && p.front() == ' ') p.erase(p.begin());
      while (!p.empty() && p.back() == ' ') p.pop_back();
      if (!p.empty()) filter.patterns.push_back(win32::AnsiToUtf8(p));
      start = end + 1;
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// Qt filter text: "text (patterns)"; the dialog hides the added parentheses again. Windows'
// "*.*" matches every name, Qt's only names with a dot, so it becomes "*".
QString QtFilter(const Filter& f) {
  QStringList patterns;
  // For example, {"Text", ["*.txt", "*.*"]} becomes "Text (*.txt *)".
  for (const std::string& p : f.patterns) patterns << (p == "*.*" ? QStringLiteral("*") : QString::fromStdString(p));
  return QString::fromStdString(f.text) + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

// A null lpstrDefExt means no default extension; leading dots are stripped, so ".txt" and "txt"
// both give "txt".
std::string DefaultExtension(LPCSTR defExt) {
  if (!defExt) return {};
  std::string ext = win32::AnsiToUtf8(defExt);
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  return ext;
}

// A name given without an extension gets the default one.
std::string WithExtension(const std::string& path, const std::string& ext) {
  if (ext.empty()) return path;
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + ext;
}

// Relative names resolve against the dialog's folder, not the process's current folder; cleanPath
// removes "." and ".." parts and doubled slashes.
std::string Absolute(const std::string& path, const QString& folder) {
  QString p = QString::fromStdString(path);
  if (QDir::isRelativePath(p)) p = QDir(folder).absoluteFilePath(p);
  return QDir::cleanPath(p).toStdString();
}

// Records the code for CommDlgExtendedError and returns FALSE, so callers can write return
// Fail(...).
BOOL Fail(DWORD code) {
  t_dialogError = code;
  return FALSE;
}

// Writes the chosen path back in the caller's code page and fills the result fields.
BOOL Finish(LPOPENFILENAMEA ofn, const std::string& path, DWORD filterIndex) {
  std::string ansi = win32::Utf8ToAnsi(path);
  // A name the code page can't spell would come back as a different file: refuse it.
  if (win32::AnsiToUtf8(ansi) != path) return Fail(FNERR_INVALIDFILENAME);
  // The needed size counts the NUL and is clamped to fit a WORD; it is stored only when the buffer
  // holds two bytes. For example, a 300-byte path with nMaxFile 260 stores 301.
  if (ansi.size() + 1 > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<std::size_t>(ansi.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  std::memcpy(ofn->lpstrFile, ansi.c_str(), ansi.size() + 1);
  // Offsets count code-page bytes in lpstrFile: "/d/run.txt" gives nFileOffset 3 and
  // nFileExtension 7; "/d.x/run" has no dot in its name, so nFileExtension is 8, the NUL's offset.
  std::size_t slash = ansi.rfind('/');
  std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = ansi.rfind('.');
  ofn->nFileOffset = static_cast<WORD>(nameAt);
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameAt ? dot + 1 : ansi.size());
  // A title longer than nMaxFileTitle - 1 is cut short to fit, and it is always NUL-terminated.
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string title = ansi.substr(nameAt);
    std::size_t n = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  // An index of 0 (a scripted answer, or no matching filter) leaves the caller's nFilterIndex as
  // it was.
  if (filterIndex) ofn->nFilterIndex = filterIndex;
  t_dialogError = 0;
  return TRUE;
}

// Returns FALSE with error 0 for a cancel, FALSE with a CDERR_/FNERR_ code for a bad structure or
// an unusable result, and TRUE once Finish has filled ofn.
BOOL RunDialog(LPOPENFILENAMEA ofn, bool save) {
  t_dialogError = 0;
  if (!ofn) return Fail(CDERR_INITIALIZATION);
  if (ofn->lStructSize != sizeof(OPENFILENAMEA)) return Fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);

  // strnlen bounds the read by nMaxFile, so a buffer without a NUL is not read past its stated
  // size.
  std::string initialAnsi(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  std::string initial = win32::AnsiToUtf8(initialAnsi);
  QString folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir
                       ? QString::fromStdString(win32::AnsiToUtf8(ofn->lpstrInitialDir))
                       : QDir::currentPath();
  // A folder part in lpstrFile overrides lpstrInitialDir: with "logs/run.txt" and folder
  // "/home/u", the dialog starts in "/home/u/logs/" with "run.txt" selected.
  std::string initialName = initial;
  std::size_t slash = initial.rfind('/');
  if (slash != std::string::npos) {
    folder = QDir(folder).absoluteFilePath(QString::fromStdString(initial.substr(0, slash + 1)));
    initialName = initial.substr(slash + 1);
  }
  const std::string ext = DefaultExtension(ofn->lpstrDefExt);
  const std::vector<Filter> filters = ParseFilters(ofn->lpstrFilter);
  // OFN_FILEMUSTEXIST is honoured only by the open dialog.
  const bool mustExist = !save && (ofn->Flags & OFN_FILEMUSTEXIST);

  if (win32::scripted::Active()) {
    using win32::scripted::Kind;
    std::optional<win32::scripted::Answer> answer;
    {
      // The scope covers Take and onShow, so the hook sees the scripted dialog as open only during
      // that time, before the answer is checked.
      DialogUp up;
      answer = win32::scripted::Take(save ? Kind::SaveFile : Kind::OpenFile, ofn->lpstrTitle ? ofn->lpstrTitle : "",
                                     initialAnsi);
      if (answer && answer->onShow && !answer->unexpected) answer->onShow(nullptr);
    }
    // No answer, or a cancel answer, returns FALSE with the error left at 0, which reads as a
    // cancel.
    if (!answer || answer->cancel) return FALSE;
    std::string path = Absolute(WithExtension(answer->fileName, ext), folder);
    // The real dialog would not close on these names; an answer naming one is a test fault.
    QFileInfo info(QString::fromStdString(path));
    if (answer->fileName.empty() || info.isDir()) {
      win32::scripted::Fail("file dialog answer \"" + answer->fileName + "\" is not a file name");
      return FALSE;
    }
    if (!info.dir().exists()) {
      win32::scripted::Fail("file dialog answer \"" + path + "\": the folder does not exist");
      return FALSE;
    }
    if (mustExist && !info.exists()) {
      win32::scripted::Fail("open dialog answer \"" + path + "\": the file does not exist");
      return FALSE;
    }
    return Finish(ofn, path, 0);
  }

  // Qt widgets need a QApplication; a core-only application, or none at all, gets
  // CDERR_INITIALIZATION.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Fail(CDERR_INITIALIZATION);
  QWidget* owner = static_cast<QWidget*>(win32::WindowWidget(ofn->hwndOwner));
  if (!owner) owner = QApplication::activeWindow();
  QString title = ofn->lpstrTitle ? QString::fromStdString(win32::AnsiToUtf8(ofn->lpstrTitle))
                                  : (save ? QStringLiteral("Save As") : QStringLiteral("Open"));
  QFileDialog dialog(owner, title, folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt asks before overwriting by default, so that question is switched off unless
  // OFN_OVERWRITEPROMPT is set.
  if (save && !(ofn->Flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  QStringList qtFilters;
  for (const Filter& f : filters) qtFilters << QtFilter(f);
  if (!qtFilters.isEmpty()) {
    dialog.setNameFilters(qtFilters);
    // nFilterIndex is 1-based, with 0 meaning the first filter; an index past the end of the list
    // leaves Qt's own choice.
    DWORD index = ofn->nFilterIndex ? ofn->nFilterIndex : 1;
    if (index <= static_cast<DWORD>(qtFilters.size())) dialog.selectNameFilter(qtFilters[index - 1]);
  }
  // Qt's default suffix and WithExtension both add ext, but WithExtension leaves a name that
  // already has a dot unchanged, so ext is never added twice.
  if (!ext.empty()) dialog.setDefaultSuffix(QString::fromStdString(ext));
  if (!initialName.empty()) dialog.selectFile(QString::fromStdString(initialName));
  int accepted;
  {
    DialogUp up;
    // exec runs a nested event loop; the hook learns the dialog has closed as soon as exec
    // returns.
    accepted = dialog.exec();
  }
  if (accepted != QDialog::Accepted) return FALSE;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return FALSE;
  // indexOf gives -1 for no match and with no filters, so filterIndex becomes 0 in those cases.
  DWORD filterIndex = static_cast<DWORD>(qtFilters.indexOf(dialog.selectedNameFilter()) + 1);
  return Finish(ofn, Absolute(WithExtension(chosen.front().toStdString(), ext), folder), filterIndex);
}
}  // namespace

// Replaces any earlier hook; an empty function turns the notifications off.
void SetFileDialogHook(std::function<void(bool open)> Hook) { DialogHook() = std::move(Hook); }

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunDialog(ofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunDialog(ofn, true); }

DWORD CommDlgExtendedError() { return t_dialogError; }
