// The start-up of a vessel module built here for Windows, in place of the SDK's static library (which only the
// platform's own linker reads) and of the C runtime's DLL start-up (no C runtime library is linked: the system's
// msvcrt.dll is imported). As the SDK's library does: DllMain hands the module to the simulator's InitLib when it
// is loaded, and calls the module's ExitModule (or opcDLLExit) when it is unloaded; GetModuleVersion is the
// compiler's date as the simulator counts dates. As the C runtime does: the module's global objects are
// constructed before InitLib and destroyed after ExitModule.
#include <new>

#include "OrbiterAPI.h"
#include "windows_crt.h"

OAPIFUNC void InitLib(HINSTANCE hModule);
// Exported by the simulator executable and declared in no SDK header.
OAPIFUNC int Date2Int(char *date);

namespace {

typedef void (*ModuleExit)(HINSTANCE);
ModuleExit module_exit = nullptr;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      kq2_crt::RunInitializers();
      InitLib(hModule);
      module_exit = reinterpret_cast<ModuleExit>(GetProcAddress(hModule, "ExitModule"));
      if (!module_exit) module_exit = reinterpret_cast<ModuleExit>(GetProcAddress(hModule, "opcDLLExit"));
      break;
    case DLL_PROCESS_DETACH:
      if (module_exit) module_exit(hModule);
      kq2_crt::RunExitActions();
      break;
    default:
      break;
  }
  return TRUE;
}

DLLCLBK int GetModuleVersion() {
  static int version = 0;
  if (!version) version = Date2Int(const_cast<char *>(__DATE__));
  return version;
}

// What a module calls to have the SDK library's start-up object linked in (host/glue/sdk_start.cpp).
void dummy() {}

// The system's msvcrt.dll has the plain operator new, which gives null when memory runs out, but not this form.
void *__cdecl operator new(size_t size, const std::nothrow_t &) noexcept { return ::operator new(size); }
