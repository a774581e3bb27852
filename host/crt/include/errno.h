// errno is the calling thread's, reached through msvcrt.dll's _errno().
#pragma once
#include "crtdefs.h"

KQ2_CRT_BEGIN
KQ2_CRT_IMPORT int *__cdecl _errno(void);
KQ2_CRT_END

#define errno (*_errno())
#define EDOM 33
#define ERANGE 34
#define EINVAL 22
