// Formatted printing into the fixed-capacity texts of the run state: always bounded by the capacity,
// always zero-terminated, with the format checked by the compiler where it can.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#if defined(__GNUC__) || defined(__clang__)
#define ZV_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ZV_PRINTF_LIKE(formatIndex, firstArgument)
#endif

// Formats into destination of the given capacity; a result that does not fit is cut at the capacity.
void FormatTextIntoV(char* destination, size_t capacity, const char* format, va_list arguments);

// Formats into a fixed-capacity text, taking its capacity from the array itself; a pointer does not
// compile, so a text can never be cut to the size of a pointer.
template <size_t Capacity>
void FormatText(char (&destination)[Capacity], const char* format, ...) ZV_PRINTF_LIKE(2, 3);

template <size_t Capacity>
void FormatText(char (&destination)[Capacity], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatTextIntoV(destination, Capacity, format, arguments);
    va_end(arguments);
}
