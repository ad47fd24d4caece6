/*
 * Implements ShellExecuteA by building a QUrl from the ANSI file argument and passing it to
 * QDesktopServices: an address is taken as written, and a file is resolved against the given
 * folder or the current one. MessageBeep logs the beep to the scripted answers, then beeps through
 * QApplication.
 */
#include "shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdint>
#include <string>

#include "codepage.h"
#include "scripted.h"

namespace {
HINSTANCE Result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

bool IsAddress(const QString& s) {
  // "scheme:" with a scheme of two characters at least (a one-letter one is a drive).
  int colon = s.indexOf(':');
  if (colon < 2) return false;
  for (int i = 0; i < colon; ++i) {
    QChar c = s[i];
    if (!(c.isLetterOrNumber() || c == '+' || c == '-' || c == '.')) return false;
  }
  return s[0].isLetter();
}
}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR directory, INT) {
  if (!file || !*file) return Result(SE_ERR_FNF);
  if (operation && std::string(operation) != "open") return Result(SE_ERR_NOASSOC);
  // Without a Qt application object, the call gives up with SE_ERR_NOASSOC.
  if (!QCoreApplication::instance()) return Result(SE_ERR_NOASSOC);
  QString target = QString::fromStdString(win32::AnsiToUtf8(file));
  QUrl url;
  if (IsAddress(target)) {
    url = QUrl(target, QUrl::TolerantMode);
  } else {
    QString base = directory && *directory ? QString::fromStdString(win32::AnsiToUtf8(directory)) : QDir::currentPath();
    QFileInfo info(QDir(base), target);
    if (!info.exists()) return Result(SE_ERR_FNF);
    url = QUrl::fromLocalFile(info.absoluteFilePath());
  }
  if (!url.isValid()) return Result(SE_ERR_FNF);
  // Any result above 32 means success; 42 is one such value.
  return QDesktopServices::openUrl(url) ? Result(42) : Result(SE_ERR_NOASSOC);
}

BOOL MessageBeep(UINT type) {
  win32::scripted::Note(win32::scripted::Kind::Beep, "", std::to_string(type));
  // The beep is logged even when no widget application exists to play it.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  QApplication::beep();
  return TRUE;
}
