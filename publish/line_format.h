// Formats one line of a document from its fixed format, with our own code rather than the C
// runtime's printf: the runtimes differ on the texts of non-finite values and on exact halves, and
// printf's floating-point path is by far the slowest part of an update.
#pragma once

#include <stdarg.h>
#include <stddef.h>

// The formats use these conversions only: "%d" (int), "%u" (unsigned), "%s" (text), "%.1f", "%.2f"
// and "%.3f" (double, written as FixedPoint writes it) and "%%". Writes at most capacity - 1 bytes and
// a terminating zero; returns the count of bytes written, without the zero. capacity must be above 0.
size_t FormatLineV(char* out, size_t capacity, const char* format, va_list arguments);
