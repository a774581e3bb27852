// min and max as function-like macros, as the platform's windows.h defines them in C++ unless NOMINMAX is set.
// The simulator's SDK headers rely on them, so a module cannot set NOMINMAX: module code writes (std::min)(a, b),
// and these macros make a plain std::min( fail in every build as it fails with the platform's compiler.
// The stand-in, which never meets the platform's header, builds with NOMINMAX. The Windows compile check puts
// this after MinGW's windows.h, which defines them in C only.
#ifndef NOMINMAX
// The platform's standard library survives the macros; libstdc++ does not (its c++config.h undefines them on its
// first inclusion only, and its headers parsed later break on them), so the standard headers a module uses are
// read before the macros exist. A standard header that fails on the macros in a module belongs here. (The
// Windows build made here has only the few inline headers of host/crt, which survive the macros.)
#if __has_include(<bits/c++config.h>)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#endif

#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif
