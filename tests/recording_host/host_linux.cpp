// The recording host on Linux: the same script and recorder, the modules loaded with dlopen and bound to this
// program's SDK functions, and the start-up a Windows loader gives a module (its DllMain's InitLib, its
// ExitModule when unloaded) done here.
#include <dlfcn.h>

#include <cstdio>

#include "record.h"
#include "recording_sdk.h"
#include "script.h"

namespace rec {

void *LoadModule(const char *path) {
  void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    Note(dlerror());
    return nullptr;
  }
  InitLib(static_cast<HINSTANCE>(module));
  return module;
}

void *FindExport(void *module, const char *name) { return dlsym(module, name); }

void FreeModule(void *module) {
  if (!module) return;
  typedef void (*ExitModule)(HINSTANCE);
  if (ExitModule exit = reinterpret_cast<ExitModule>(dlsym(module, "ExitModule"))) exit(static_cast<HINSTANCE>(module));
  dlclose(module);
}

}  // namespace rec

// The system functions a module imports, which on Windows are the system's and unrecorded: here they answer as
// the system does for a module that finds no sound add-on or graphics client, and draws nothing.
HMODULE WINAPI GetModuleHandleA(LPCSTR) { return nullptr; }
FARPROC WINAPI GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
HFONT WINAPI CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR) {
  static int font;
  return reinterpret_cast<HFONT>(&font);
}
BOOL WINAPI DeleteObject(HGDIOBJ) { return TRUE; }
HGDIOBJ WINAPI SelectObject(HDC, HGDIOBJ) { return nullptr; }
COLORREF WINAPI SetTextColor(HDC, COLORREF) { return 0; }
int WINAPI SetBkMode(HDC, int) { return 0; }
UINT WINAPI SetTextAlign(HDC, UINT) { return 0; }
BOOL WINAPI TextOutA(HDC, int, int, LPCSTR, int) { return FALSE; }

int main() {
  const int failures = rec::RunSession(".so");
  const bool written = rec::WriteTo("module_record.txt");
  if (!written) std::fprintf(stderr, "kq2_recording_host: module_record.txt could not be written\n");
  return failures || !written ? 1 : 0;
}
