// Graphics-client detection. A vessel asks only whether a graphics client with
// its own API is loaded in the process; the answer is found by module name and
// by the client's exported "gcClientID".
#pragma once

#include "OrbiterAPI.h"

#define OGCIFN

// Looks for a loaded client ("D3D9Client.dll", then "D3D9ClientDebug.dll", then
// "D3D11Client.dll"). A client once found is kept for the rest of the library's
// life; while none is found every call looks again and writes
// "gcAPI: [Graphics Client Not Found]" to the simulator log.
OGCIFN bool gcInitialize();
// True once gcInitialize has found a client.
OGCIFN bool gcEnabled();
// The client's four-character id, or 0 without a client.
OGCIFN DWORD gcClientID();
