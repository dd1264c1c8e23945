// Decimal digits of whole numbers too wide for 64 bits, as a double holds them from 2^64 up to its
// largest value: exact division of a fixed number on the stack, no heap and no C runtime.
#pragma once

#include <stdint.h>

// The digits of the widest such number, the largest finite double.
constexpr int kLongestLargeWhole = 309;

// Writes the decimal digits of mantissa * 2^exponent (mantissa below 2^53, exponent 0 to 971) at out,
// without a terminator, and returns the end of the text.
char* AppendLargeWhole(char* out, uint64_t mantissa, int exponent);
