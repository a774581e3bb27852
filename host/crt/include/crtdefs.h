// The C runtime the vessel modules use on Windows is the system's msvcrt.dll, which every Windows has: these
// headers declare what it exports, under its own names and calling convention, and nothing it lacks. A module
// built with them needs no runtime DLL a pilot would have to install, and no library code of another ABI.
// The C++ headers beside them hold the little of the standard library module code uses, all of it inline.
#pragma once

#ifndef _WIN32
#error "host/crt is the Windows C runtime's surface; other systems use their own C library"
#endif

#include <stddef.h>

#ifdef __cplusplus
#define KQ2_CRT_BEGIN extern "C" {
#define KQ2_CRT_END }
#else
#define KQ2_CRT_BEGIN
#define KQ2_CRT_END
#endif
#define KQ2_CRT_IMPORT __declspec(dllimport)
