// Version resources: the program file's own version, read back from the file.
#pragma once
#include "wintypes.h"

typedef UINT* PUINT;

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VFT_APP 0x00000001L

// The fixed part of a version resource (the value of the root block "\").
typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;         // VS_FFI_SIGNATURE
  DWORD dwStrucVersion;      // VS_FFI_STRUCVERSION
  DWORD dwFileVersionMS;     // file version: major << 16 | minor
  DWORD dwFileVersionLS;     // file version: build << 16 | revision
  DWORD dwProductVersionMS;  // product version, as the file version
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;          // VFT_APP
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// Full path of the running program (module null only; others fail with
// ERROR_MOD_NOT_FOUND), from /proc/self/exe, in the code page. Returns its length; a path
// that does not fit is cut to size - 1 characters, returns size and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Size of the file's version resource, read from the file now; 0 when it has none
// (ERROR_RESOURCE_TYPE_NOT_FOUND) or can't be read. *handle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
// Copies the file's version resource, read from the file now, into data. FALSE without one,
// and with ERROR_INSUFFICIENT_BUFFER when len is smaller than the resource (a cut resource
// could not be walked safely).
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);
// Looks a value up in a resource copied by GetFileVersionInfoA: "\" gives the
// VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the language / code page pairs,
// "\StringFileInfo\<lang><codepage>\<key>" a NUL-terminated string (len counts the NUL).
// Block names compare without regard to case. A block without a value succeeds with len 0.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len);
