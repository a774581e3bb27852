// The start-up of a vessel module built here for Windows, in place of the SDK's static library (which only the
// platform's own linker reads) and of the C runtime's DLL start-up (no C runtime library is linked: the system's
// msvcrt.dll is imported). As the SDK's library does: DllMain hands the module to the simulator's InitLib when it
// is loaded, and calls the module's ExitModule (or opcDLLExit) when it is unloaded; GetModuleVersion is the
// compiler's date as the simulator counts dates. As the C runtime does: the module's global objects are
// constructed before InitLib and destroyed after ExitModule.
#include <new>

#include "OrbiterAPI.h"

OAPIFUNC void InitLib(HINSTANCE hModule);
// Exported by the simulator executable and declared in no SDK header.
OAPIFUNC int Date2Int(char *date);

// Floating-point code refers to this symbol of the C runtime's start-up objects.
extern "C" int _fltused = 0;

// A function whose frame is larger than a page calls this, as the platform's compiler calls its C runtime's,
// with the frame's size in eax: the stack grows a page at a time through a guard page, so each page of the new
// frame is touched in order before esp moves below it. Then esp is lowered by the size and it returns to the
// caller on the new stack, as the caller expects.
extern "C" __attribute__((naked)) void _chkstk() {
  asm volatile(
      "pushl %ecx\n\t"
      "leal 8(%esp), %ecx\n\t"  // the caller's esp before the call
      "1:\n\t"
      "cmpl $0x1000, %eax\n\t"
      "jb 2f\n\t"
      "subl $0x1000, %ecx\n\t"
      "testl %eax, (%ecx)\n\t"
      "subl $0x1000, %eax\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "subl %eax, %ecx\n\t"
      "testl %eax, (%ecx)\n\t"
      "movl %esp, %eax\n\t"
      "movl %ecx, %esp\n\t"
      "movl (%eax), %ecx\n\t"
      "pushl 4(%eax)\n\t"
      "ret\n\t");
}

namespace {

typedef void(__cdecl *Action)();

// The compiler puts a pointer to each translation unit's initializer into .CRT$XCU; the linker sorts the
// .CRT$XC* sections by name, so these two bracket them.
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) const Action first_initializer = nullptr;
__declspec(allocate(".CRT$XCZ")) const Action last_initializer = nullptr;

void RunInitializers() {
  for (const Action *p = &first_initializer + 1; p < &last_initializer; ++p) {
    if (*p) (*p)();
  }
}

// Destructors of global objects, registered by their initializers; run in reverse order at unloading.
const int kMaxExitActions = 64;
Action exit_actions[kMaxExitActions];
int exit_action_count = 0;

void RunExitActions() {
  while (exit_action_count > 0) exit_actions[--exit_action_count]();
}

typedef void (*ModuleExit)(HINSTANCE);
ModuleExit module_exit = nullptr;

}  // namespace

extern "C" int __cdecl atexit(Action action) {
  if (exit_action_count == kMaxExitActions) return 1;
  exit_actions[exit_action_count++] = action;
  return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      RunInitializers();
      InitLib(hModule);
      module_exit = reinterpret_cast<ModuleExit>(GetProcAddress(hModule, "ExitModule"));
      if (!module_exit) module_exit = reinterpret_cast<ModuleExit>(GetProcAddress(hModule, "opcDLLExit"));
      break;
    case DLL_PROCESS_DETACH:
      if (module_exit) module_exit(hModule);
      RunExitActions();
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

