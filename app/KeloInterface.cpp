// The program's entry point: one instance per user session. A second start hands over to the
// running main window (restore, bring to the front) and ends.
#include <windows.h>

#include "Forms.hpp"
#include "Main.h"

int main() {
  AnsiString mutexName = Application->Title + ".MUTEX";
  HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName.c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (mutex) CloseHandle(mutex);
    Application->SetTitle("");
    if (HWND window = FindWindowA("TMainForm", nullptr)) {
      PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
      SetForegroundWindow(window);
    }
    return 0;
  }
  try {
    Application->Initialize();
    Application->SetTitle("Kelo Interface");
    Application->CreateForm(MainForm);
    Application->Run();
  } catch (Exception& e) {
    Application->ShowException(&e);
  }
  return 0;
}
