// The Windows calls the program and its controls use, grouped by area. Each area's
// header lists its calls; each call's comment gives the Windows rule it keeps.
#pragma once
#include "wintypes.h"
#include "codepage.h"
#if __has_include("comm.h")
#include "comm.h"
#endif
#if __has_include("gdi.h")
#include "gdi.h"
#endif
#if __has_include("winuser.h")
#include "winuser.h"
#endif
#if __has_include("sync.h")
#include "sync.h"
#endif
#if __has_include("winmsg.h")
#include "winmsg.h"
#endif
#if __has_include("version.h")
#include "version.h"
#endif
#if __has_include("shell.h")
#include "shell.h"
#endif
#if __has_include("commdlg.h")
#include "commdlg.h"
#endif
