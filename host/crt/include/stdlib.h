/*
 * Number parsing, integer absolute values, the heap and sorting, imported from msvcrt.dll.
 */
#pragma once
#include "crtdefs.h"

KQ2_CRT_BEGIN
KQ2_CRT_IMPORT double __cdecl strtod(const char *text, char **end);
/* long is 32 bits on Windows: "3000000000" comes back as 2147483647, with errno set to ERANGE. */
KQ2_CRT_IMPORT long __cdecl strtol(const char *text, char **end, int base);
KQ2_CRT_IMPORT unsigned long __cdecl strtoul(const char *text, char **end, int base);
KQ2_CRT_IMPORT int __cdecl atoi(const char *text);
KQ2_CRT_IMPORT double __cdecl atof(const char *text);
KQ2_CRT_IMPORT int __cdecl abs(int x);
KQ2_CRT_IMPORT long __cdecl labs(long x);
KQ2_CRT_IMPORT void *__cdecl malloc(size_t size);
KQ2_CRT_IMPORT void *__cdecl calloc(size_t count, size_t size);
KQ2_CRT_IMPORT void *__cdecl realloc(void *p, size_t size);
/* Takes only null or blocks from this runtime's own allocation functions. */
KQ2_CRT_IMPORT void __cdecl free(void *p);
KQ2_CRT_IMPORT void __cdecl qsort(void *base, size_t count, size_t size, int(__cdecl *compare)(const void *, const void *));
KQ2_CRT_END
