// Top-level windows across processes: finding a window by class, posting it a message and
// bringing it to the foreground. The controls layer registers each top-level window it
// creates; a window of another process of the same user is reached through a local socket
// ($XDG_RUNTIME_DIR, else /tmp/kelo-<uid>; mode 0600) that the first process showing a
// window of that class listens on.
#pragma once
#include <functional>
#include <string>

#include "wintypes.h"

#ifndef WM_PAINT
#define WM_PAINT 0x000F
#endif
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010
#endif
#ifndef WM_QUIT
#define WM_QUIT 0x0012
#endif
#ifndef WM_ERASEBKGND
#define WM_ERASEBKGND 0x0014
#endif
#ifndef WM_KEYDOWN
#define WM_KEYDOWN 0x0100
#endif
#ifndef WM_SYSCOMMAND
#define WM_SYSCOMMAND 0x0112
#endif
#ifndef SC_RESTORE
#define SC_RESTORE 0xF120
#endif

// Finds a top-level window by class name and/or title (null: any; both compared without
// regard to case), first among this process's windows, then in the process that serves that
// class over the per-user socket. Null when there is none.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
// Queues a message for the window and returns at once; the window's deliver callback runs
// later from the event loop (in its own process for a window found in another one). FALSE
// with ERROR_INVALID_HANDLE for a window that is gone.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Brings the window to the front and activates it (its raise callback, in its own process).
BOOL SetForegroundWindow(HWND hwnd);

namespace win32 {

// What the controls layer provides for a registered window.
struct WindowHooks {
  // Handles a posted message; runs from the event loop of the window's process.
  std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> deliver;
  // Restores the window if needed, raises and activates it.
  std::function<void()> raise;
  // Its current title (Windows-1252), for FindWindowA by title; null: untitled.
  std::function<std::string()> title;
  // The QWidget behind it (as void*), so dialogs can be modal over it; may be null.
  void* widget = nullptr;
};

// Registers a top-level window of a class and returns its handle. The first window of a
// class in this process also starts the per-user socket for that class, unless another
// live process already serves it.
HWND RegisterTopLevelWindow(const char* className, WindowHooks hooks);
// Forgets a window (before it is destroyed); its handle becomes invalid. The socket of its
// class closes with the last window of the class.
void UnregisterTopLevelWindow(HWND hwnd);
// The widget given at registration, or null (for an unknown or remote window too).
void* WindowWidget(HWND hwnd);

}  // namespace win32
