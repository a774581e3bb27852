// Compiled into every vessel module. The SDK's static library holds the module's start-up (DllMain and
// GetModuleVersion) in an object that nothing in a module calls, so a linker leaves it out unless something
// reaches into it. The SDK's own modules reach it through the ORBITER_MODULE block of OrbiterAPI.h, a call to
// the library's dummy(); that block also defines ModuleDate as the compiler's date, and the capsule's ModuleDate
// keeps its own text, so the modules make the same call here instead.
void dummy();
void calldummy() { dummy(); }
