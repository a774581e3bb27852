// What the C runtime's start-up objects give a program or DLL that the platform's compiler built, for those built
// here, which link no C runtime library (the system's msvcrt.dll is imported): the symbol floating-point code
// refers to, the stack probe of a large frame, and the construction and destruction of global objects. Linked
// into every module (with host/glue/windows_start.cpp) and into the Windows recording host.
#include "windows_crt.h"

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

}  // namespace

void kq2_crt::RunInitializers() {
  for (const Action *p = &first_initializer + 1; p < &last_initializer; ++p) {
    if (*p) (*p)();
  }
}

namespace {

// Destructors of global objects, registered by their initializers; run in reverse order at unloading.
const int kMaxExitActions = 64;
Action exit_actions[kMaxExitActions];
int exit_action_count = 0;

}  // namespace

void kq2_crt::RunExitActions() {
  while (exit_action_count > 0) exit_actions[--exit_action_count]();
}

extern "C" int __cdecl atexit(Action action) {
  if (exit_action_count == kMaxExitActions) return 1;
  exit_actions[exit_action_count++] = action;
  return 0;
}
