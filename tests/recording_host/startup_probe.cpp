// A module with a global object that has a constructor and a destructor, which no vessel module has today: its
// log lines show that the start-up object constructs it before InitModule and destroys it after ExitModule, as
// the C runtime's start-up would.
#include "Orbitersdk.h"

namespace {

struct Probe {
  Probe() { oapiWriteLog(const_cast<char *>("startup probe: global object constructed")); }
  ~Probe() { oapiWriteLog(const_cast<char *>("startup probe: global object destroyed")); }
};

Probe probe;

}  // namespace

DLLCLBK void InitModule(HINSTANCE) { oapiWriteLog(const_cast<char *>("startup probe: InitModule")); }
DLLCLBK void ExitModule(HINSTANCE) { oapiWriteLog(const_cast<char *>("startup probe: ExitModule")); }
