#pragma once
/* The suite's wide strings (BSTR): UTF-16 characters preceded by their length in bytes as a 32-bit
 * unsigned integer and followed by a terminating zero character. A BSTR points at the first character,
 * so it also reads as a null-terminated UTF-16 text; a null BSTR is the empty string. Module and host
 * allocate and free them through this one library, so a string made on one side is freed on the other. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

typedef char16_t *BSTR;

#define ZBSTR_API __attribute__((visibility("default")))

/* A copy of a null-terminated text; NULL for NULL, or when memory runs out. */
ZBSTR_API BSTR SysAllocString(const char16_t *text);
/* `length` characters copied from `chars` (which may hold zeros), or zeroed when `chars` is NULL. */
ZBSTR_API BSTR SysAllocStringLen(const char16_t *chars, uint32_t length);
/* Frees a string of this library; NULL is ignored. */
ZBSTR_API void SysFreeString(BSTR text);
/* Characters, from the length prefix; 0 for NULL. */
ZBSTR_API uint32_t SysStringLen(BSTR text);
/* Bytes, from the length prefix; 0 for NULL. */
ZBSTR_API uint32_t SysStringByteLen(BSTR text);

#ifdef __cplusplus
}
#endif
