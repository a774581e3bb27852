// The mathematical functions of msvcrt.dll. It has no C99 fmin, fmax or the float forms (sinf ...); <cmath>
// gives fmin and fmax inline.
#pragma once
#include "crtdefs.h"

KQ2_CRT_BEGIN
KQ2_CRT_IMPORT double __cdecl acos(double x);
KQ2_CRT_IMPORT double __cdecl asin(double x);
KQ2_CRT_IMPORT double __cdecl atan(double x);
KQ2_CRT_IMPORT double __cdecl atan2(double y, double x);
KQ2_CRT_IMPORT double __cdecl ceil(double x);
KQ2_CRT_IMPORT double __cdecl cos(double x);
KQ2_CRT_IMPORT double __cdecl cosh(double x);
KQ2_CRT_IMPORT double __cdecl exp(double x);
KQ2_CRT_IMPORT double __cdecl fabs(double x);
KQ2_CRT_IMPORT double __cdecl floor(double x);
KQ2_CRT_IMPORT double __cdecl fmod(double x, double y);
KQ2_CRT_IMPORT double __cdecl log(double x);
KQ2_CRT_IMPORT double __cdecl log10(double x);
KQ2_CRT_IMPORT double __cdecl pow(double x, double y);
KQ2_CRT_IMPORT double __cdecl sin(double x);
KQ2_CRT_IMPORT double __cdecl sinh(double x);
KQ2_CRT_IMPORT double __cdecl sqrt(double x);
KQ2_CRT_IMPORT double __cdecl tan(double x);
KQ2_CRT_IMPORT double __cdecl tanh(double x);
KQ2_CRT_END

#define HUGE_VAL __builtin_huge_val()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")
