// Graphics-client detection, linked into the vessel module.
#include "gcAPI.h"

namespace {

// The found client, kept for the library's life.
HMODULE client_module = nullptr;
DWORD (*client_id)() = nullptr;

const char *const kClientModules[] = {"D3D9Client.dll", "D3D9ClientDebug.dll", "D3D11Client.dll"};

}  // namespace

bool gcInitialize() {
  if (client_id) return true;
  for (const char *name : kClientModules) {
    client_module = GetModuleHandleA(name);
    if (client_module) break;
  }
  if (client_module) {
    client_id = reinterpret_cast<DWORD (*)()>(GetProcAddress(client_module, "gcClientID"));
  }
  if (!client_id) {
    client_module = nullptr;
    oapiWriteLog(const_cast<char *>("gcAPI: [Graphics Client Not Found]"));
    return false;
  }
  return true;
}

bool gcEnabled() { return client_id != nullptr; }

DWORD gcClientID() { return client_id ? client_id() : 0; }
