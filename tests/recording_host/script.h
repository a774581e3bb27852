// The session a recording host runs with the vessel modules, the same on every platform. The platform's part
// loads and unloads a module, finds its exports and, when it loads one, has the host's InitLib run as the
// platform's loader would (the Windows start-up object calls it from DllMain; on Linux the host calls it).
#pragma once

namespace rec {

void *LoadModule(const char *path);  // null: not loaded
void *FindExport(void *module, const char *name);
void FreeModule(void *module);
// The file name of a module, without its folder and extension, is what the host logs of it.
extern const char *loading_module;

// Runs the session from the root folder (Modules/, Config/), with the modules' file extension; the record is
// in rec::Text(). 0 when every step could be run, else the number of steps that could not.
int RunSession(const char *extension);

}  // namespace rec
