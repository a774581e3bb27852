// The formatted text functions of msvcrt.dll. Its snprintf is _snprintf, which neither terminates a cut text
// nor tells the length needed; <cstdio> gives C99's snprintf from _vsnprintf and _vscprintf.
#pragma once
#include <stdarg.h>

#include "crtdefs.h"

KQ2_CRT_BEGIN
typedef struct _iobuf FILE;
KQ2_CRT_IMPORT FILE *__cdecl fopen(const char *path, const char *mode);
KQ2_CRT_IMPORT int __cdecl fclose(FILE *f);
KQ2_CRT_IMPORT size_t __cdecl fread(void *buffer, size_t size, size_t count, FILE *f);
KQ2_CRT_IMPORT size_t __cdecl fwrite(const void *buffer, size_t size, size_t count, FILE *f);
KQ2_CRT_IMPORT int __cdecl fputs(const char *text, FILE *f);
KQ2_CRT_IMPORT char *__cdecl fgets(char *buffer, int size, FILE *f);
KQ2_CRT_IMPORT int __cdecl sscanf(const char *text, const char *format, ...);
KQ2_CRT_IMPORT int __cdecl sprintf(char *buffer, const char *format, ...);
KQ2_CRT_IMPORT int __cdecl _vsnprintf(char *buffer, size_t size, const char *format, va_list args);
KQ2_CRT_IMPORT int __cdecl _vscprintf(const char *format, va_list args);
KQ2_CRT_END
