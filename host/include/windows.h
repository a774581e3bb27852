// The small part of the Windows API that the vessel module and the simulator SDK
// headers rely on: base types, handles, the module lookup used to find optional
// add-ons at run time, and the GDI calls the cockpit draws its labels with.
// A build against the platform's SDK uses the real <windows.h> instead. On Linux the
// stand-in simulator implements the functions; the Windows build made here takes
// them from the system's DLLs, declared with the platform's types and names.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// The platform's own types: DWORD is unsigned long there, which is part of every decorated name that takes one.
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef int BOOL;
typedef long LONG;
typedef unsigned int WPARAM;
typedef long LPARAM;
typedef void *LPVOID;
#else
typedef std::uint32_t DWORD;  // 32-bit on every platform, unlike unsigned long on LP64
typedef std::uint32_t UINT;
typedef std::uint16_t WORD;
typedef std::uint8_t BYTE;
typedef int BOOL;
typedef long LONG;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef void *LPVOID;
#endif
typedef wchar_t *LPWSTR;
typedef const char *LPCSTR;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct HDC__ *HDC;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HWND__ *HWND;
typedef void *HGDIOBJ;  // any GDI object handle converts to it
typedef struct HFONT__ *HFONT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

#if defined(_WIN32)
#define WINAPI __stdcall
typedef int(WINAPI *FARPROC)();
// The system's functions as the platform declares them: C names, __stdcall, imported from their DLL
// (kernel32.dll, gdi32.dll), so that they are decorated as the DLLs export them (_TextOutA@20).
#define KQ2_SYSTEM_FUNCTION extern "C" __declspec(dllimport)
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#else
typedef void (*FARPROC)();
#define KQ2_SYSTEM_FUNCTION
#endif

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

// Background modes and text alignment flags used with the GDI text calls.
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define FW_NORMAL 400
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

#ifndef WINAPI
#define WINAPI
#endif

// min and max as the platform's header defines them.
#include "win_minmax.h"

// Modules of the process, looked up by file name ("OrbiterSound.dll").
KQ2_SYSTEM_FUNCTION HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
KQ2_SYSTEM_FUNCTION FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// GDI
KQ2_SYSTEM_FUNCTION HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                             DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                             DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                             DWORD iPitchAndFamily, LPCSTR pszFaceName);
KQ2_SYSTEM_FUNCTION BOOL WINAPI DeleteObject(HGDIOBJ ho);
KQ2_SYSTEM_FUNCTION HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
KQ2_SYSTEM_FUNCTION COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
KQ2_SYSTEM_FUNCTION int WINAPI SetBkMode(HDC hdc, int mode);
KQ2_SYSTEM_FUNCTION UINT WINAPI SetTextAlign(HDC hdc, UINT align);
KQ2_SYSTEM_FUNCTION BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
