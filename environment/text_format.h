// Formatted printing into the fixed-capacity texts of the run state: always bounded by the capacity,
// always zero-terminated, with the format checked by the compiler where it can.
#pragma once

#include <stdarg.h>
#include <stdio.h>

#if defined(__GNUC__) || defined(__clang__)
#define ZV_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZV_PRINTF_LIKE(formatIndex, firstArgument)
#endif

// Formats into destination of the given capacity; a result that does not fit is cut at the capacity.
void FormatTextInto(char* destination, unsigned capacity, const char* format, ...) ZV_PRINTF_LIKE(3, 4);
void FormatTextIntoV(char* destination, unsigned capacity, const char* format, va_list arguments);

#define FormatText(destination, ...) FormatTextInto((destination), sizeof(destination), __VA_ARGS__)
