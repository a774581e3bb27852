// The SDK's standard module stub: the module version the simulator asks for.
#include "OrbiterAPI.h"

DLLCLBK int GetModuleVersion() {
  // Date of the SDK the module is built against, as YYMMDD.
  static int version = 0;
  if (!version) version = Date2Int(const_cast<char *>("Aug 28 2016"));
  return version;
}
