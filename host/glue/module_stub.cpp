// The SDK's standard module stub: the module version the simulator asks for.
#include "OrbiterAPI.h"

// Exported by the simulator executable and declared in no SDK header: the SDK's static library declares it
// for itself, as this stand-in for it does.
DLLEXPORT int Date2Int(char *date);

// What a module calls to have this object linked in (host/glue/sdk_start.cpp).
void dummy() {}

DLLCLBK int GetModuleVersion() {
  // Date of the SDK the module is built against, as YYMMDD.
  static int version = 0;
  if (!version) version = Date2Int(const_cast<char *>("Aug 28 2016"));
  return version;
}
