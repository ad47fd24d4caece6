// Shell: opening documents and addresses with the desktop's handler, and the system beep.
#pragma once
#include "wintypes.h"

#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif

// ShellExecuteA failure codes (a result of 32 or less).
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// MessageBeep types.
#ifndef MB_OK
#define MB_OK 0x00000000L
#endif
#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010L
#endif
#ifndef MB_ICONERROR
#define MB_ICONERROR MB_ICONHAND
#endif

// Opens a document or address with its associated program (verb "open" or null); the
// result, cast to an integer, is above 32 on success and an SE_ERR_ code otherwise. An
// address ("scheme:...") or a file goes to the desktop's URL handler (xdg-open); parameters,
// folder and show state play no part for documents.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCmd);
// Plays the system's default sound for the type; here the desktop's beep (the type only
// names the event). TRUE when a beep could be given.
BOOL MessageBeep(UINT type);
