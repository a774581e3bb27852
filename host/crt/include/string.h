/*
 * Raw memory and zero-terminated string functions imported from msvcrt.dll; where one writes, the
 * caller must provide the room.
 */
#pragma once
#include "crtdefs.h"

KQ2_CRT_BEGIN
KQ2_CRT_IMPORT void *__cdecl memchr(const void *p, int c, size_t n);
KQ2_CRT_IMPORT int __cdecl memcmp(const void *a, const void *b, size_t n);
KQ2_CRT_IMPORT void *__cdecl memcpy(void *to, const void *from, size_t n);
/* Unlike memcpy, it allows the two ranges to overlap. */
KQ2_CRT_IMPORT void *__cdecl memmove(void *to, const void *from, size_t n);
KQ2_CRT_IMPORT void *__cdecl memset(void *p, int c, size_t n);
KQ2_CRT_IMPORT char *__cdecl strcat(char *to, const char *from);
KQ2_CRT_IMPORT char *__cdecl strchr(const char *s, int c);
KQ2_CRT_IMPORT int __cdecl strcmp(const char *a, const char *b);
KQ2_CRT_IMPORT char *__cdecl strcpy(char *to, const char *from);
KQ2_CRT_IMPORT size_t __cdecl strcspn(const char *s, const char *reject);
KQ2_CRT_IMPORT size_t __cdecl strlen(const char *s);
/* n limits the characters appended, not the size of to: with the terminator, up to n + 1 bytes are
   written. */
KQ2_CRT_IMPORT char *__cdecl strncat(char *to, const char *from, size_t n);
KQ2_CRT_IMPORT int __cdecl strncmp(const char *a, const char *b, size_t n);
/* Writes no terminator when from has n or more characters: "abcd" with n = 4 fills four bytes and
   adds no zero. */
KQ2_CRT_IMPORT char *__cdecl strncpy(char *to, const char *from, size_t n);
KQ2_CRT_IMPORT char *__cdecl strrchr(const char *s, int c);
KQ2_CRT_IMPORT size_t __cdecl strspn(const char *s, const char *accept);
KQ2_CRT_IMPORT char *__cdecl strstr(const char *s, const char *find);
KQ2_CRT_IMPORT int __cdecl _stricmp(const char *a, const char *b);
KQ2_CRT_IMPORT int __cdecl _strnicmp(const char *a, const char *b, size_t n);
KQ2_CRT_END
