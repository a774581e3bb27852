// The recording host as the simulator's executable on Windows: orbiter.exe, exporting the SDK's functions under
// the names the 2016 executable has (OAPI_IMPLEMENTATION makes every SDK declaration an export). No C runtime
// start-up but the modules' own (host/glue/windows_crt.cpp): the system's msvcrt.dll is imported as the modules
// import it.
#include <windows.h>

#include <cstdio>

#include "windows_crt.h"
#include "record.h"
#include "script.h"

extern "C" {
__declspec(dllimport) HMODULE WINAPI LoadLibraryA(LPCSTR name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HMODULE module);
__declspec(dllimport) DWORD WINAPI GetLastError();
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(UINT code);
}

namespace rec {

// The module's DllMain calls the host's InitLib as the loader loads it.
void *LoadModule(const char *path) {
  char windows_path[260];
  int i = 0;
  for (; path[i] && i < 259; ++i) windows_path[i] = path[i] == '/' ? '\\' : path[i];
  windows_path[i] = '\0';
  void *module = LoadLibraryA(windows_path);
  if (!module) {
    char text[64];
    std::snprintf(text, sizeof text, "LoadLibrary failed with error %lu", GetLastError());
    Note(text);
  }
  return module;
}

void *FindExport(void *module, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// DllMain calls the module's ExitModule as it is unloaded.
void FreeModule(void *module) {
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace rec

extern "C" void __cdecl mainCRTStartup() {
  kq2_crt::RunInitializers();
  const int failures = rec::RunSession(".dll");
  const bool written = rec::WriteTo("module_record.txt");
  kq2_crt::RunExitActions();
  ExitProcess(failures || !written ? 1 : 0);
}
