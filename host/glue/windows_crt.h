// The C runtime's start-up, as far as modules and programs built here need it (host/glue/windows_crt.cpp).
#pragma once

namespace kq2_crt {

// The constructors of the global objects, in the order the linker put them; then, at the end, their destructors,
// in the reverse order.
void RunInitializers();
void RunExitActions();

}  // namespace kq2_crt
