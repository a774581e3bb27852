/*
 * Character tests and case mapping from msvcrt.dll; c must be EOF or an unsigned char value, so
 * cast a plain char first.
 */
#pragma once
#include "crtdefs.h"

KQ2_CRT_BEGIN
KQ2_CRT_IMPORT int __cdecl isalnum(int c);
KQ2_CRT_IMPORT int __cdecl isalpha(int c);
KQ2_CRT_IMPORT int __cdecl isdigit(int c);
KQ2_CRT_IMPORT int __cdecl isspace(int c);
KQ2_CRT_IMPORT int __cdecl isupper(int c);
KQ2_CRT_IMPORT int __cdecl islower(int c);
KQ2_CRT_IMPORT int __cdecl isxdigit(int c);
KQ2_CRT_IMPORT int __cdecl tolower(int c);
KQ2_CRT_IMPORT int __cdecl toupper(int c);
KQ2_CRT_END
