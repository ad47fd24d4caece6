// Serial ports: the Windows communications calls on POSIX terminals.
// "\\.\COMn" names a device through the port directory or the default map (see comm.cpp).
#pragma once
#include "handles.h"
#include "wintypes.h"

#include <string>

// CreateFileA access, sharing, creation and attribute values.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_FLAG_OVERLAPPED 0x40000000UL

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Overlapped I/O is not offered: every call takes a null OVERLAPPED pointer.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Serial time-outs in milliseconds (Windows meanings: interval between two received bytes;
// read total = multiplier x bytes requested + constant; write total likewise; 0 = unused).
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

#define MAXDWORD 0xFFFFFFFFUL

// Line state (device control block), with the Windows field names and bit widths.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
typedef DCB* LPDCB;

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3
#define CBR_9600 9600

// Queue state returned by ClearCommError.
struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
};
typedef COMSTAT* LPCOMSTAT;

// Line error flags of ClearCommError.
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010

// PurgeComm flags.
#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

// Opens "\\.\COMn" (also "COMn") for reading and writing, unshared, existing only.
// Fails with INVALID_HANDLE_VALUE: ERROR_FILE_NOT_FOUND (no such port),
// ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED (held open, or no permission),
// ERROR_NOT_SUPPORTED (not a serial device), ERROR_INVALID_NAME (not a COM name).
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reads up to n bytes within the port's time-outs; a time-out is a short count with TRUE.
// When the device has gone (ERROR_DEVICE_NOT_CONNECTED) or the read fails otherwise, the
// result is FALSE with the short count, given only when the time-out has passed.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// Writes up to n bytes within the port's write time-outs; a time-out is a short count. A
// write that fails (the device has gone) is FALSE with the short count, given only when the
// n bytes would have crossed the line at the port's speed (10 bits a byte), or when the write
// time-out has passed if that comes first.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Sets / reads the five time-outs kept with the port.
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
// Reads the line state from the terminal settings.
BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
// Applies a line state as a raw terminal (no echo, no line editing, no character mapping).
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
// Fills baud, parity, data bits, stop bits and flow control from "9600,N,8,1[,x|p]".
BOOL BuildCommDCBA(LPCSTR lpDef, LPDCB lpDCB);
// Reports (and clears) line errors and the queue sizes.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
// Discards queued input and/or output.
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);

namespace win32 {
// Directory of the comN links that assign COM numbers ($XDG_CONFIG_HOME/kelo-interface/ports,
// default ~/.config/kelo-interface/ports).
std::string PortDirectory();
// The device path COM number n stands for: the port directory's comN entry when it has one
// (even one that points at nothing), else the default map; empty for numbers outside both.
std::string ComPortDevice(unsigned n);
}  // namespace win32
