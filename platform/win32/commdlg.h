// Common file dialogs: the open and save dialogs of the A (code page) calls.
#pragma once
#include <functional>

#include "wintypes.h"

// Dialog description and result; strings are Windows-1252.
typedef struct tagOFNA {
  DWORD lStructSize;        // sizeof(OPENFILENAMEA), checked
  HWND hwndOwner;           // window the dialog is modal over (may be null)
  HINSTANCE hInstance;      // unused
  LPCSTR lpstrFilter;       // "text\0pattern\0" pairs ending in "\0\0"; patterns split by ';'
  LPSTR lpstrCustomFilter;  // unused
  DWORD nMaxCustFilter;     // unused
  DWORD nFilterIndex;       // 1-based filter shown first (0 = the first); the one chosen on return
  LPSTR lpstrFile;          // in: initial name (may hold a folder); out: the full path chosen
  DWORD nMaxFile;           // size of lpstrFile in characters, terminating NUL included
  LPSTR lpstrFileTitle;     // optional out: the chosen name without its folder
  DWORD nMaxFileTitle;      // size of lpstrFileTitle
  LPCSTR lpstrInitialDir;   // folder shown first when lpstrFile names none
  LPCSTR lpstrTitle;        // caption of the dialog (null: "Open" / "Save As")
  DWORD Flags;              // OFN_ flags below
  WORD nFileOffset;         // out: offset of the name within lpstrFile
  WORD nFileExtension;      // out: offset of the extension (after the '.'), or of the NUL
  LPCSTR lpstrDefExt;       // extension added to a name given without one (a leading '.' is skipped)
  LPARAM lCustData;         // unused
} OPENFILENAMEA, *LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// CommDlgExtendedError codes.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Open dialog: nonzero with the chosen path in lpstrFile; 0 on cancel or error
// (CommDlgExtendedError tells which). Qt's file dialog; OFN_FILEMUSTEXIST / OFN_PATHMUSTEXIST
// accept existing files / folders only. The process's current folder is never changed.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
// Save dialog: as the open dialog; OFN_OVERWRITEPROMPT asks before an existing file is
// chosen, lpstrDefExt is added to a name typed without an extension.
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
// Why the last dialog call of this thread returned 0: 0 for a cancel, else a CDERR_/FNERR_
// code. FNERR_BUFFERTOOSMALL leaves the needed size in the first two bytes of lpstrFile.
DWORD CommDlgExtendedError();

// Back end: the window layer treats a file dialog as one of its own modal windows (the
// pointer it shows over them, for one). Hook(true) runs before a dialog opens, Hook(false)
// once it has closed; a scripted answer counts as the dialog being up.
void SetFileDialogHook(std::function<void(bool open)> Hook);
