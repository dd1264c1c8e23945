// The floor's own number text: the value scaled by 10^decimals and rounded to a whole number in
// floating point, then written with integer digits. It is not the plugin's conversion, so that the
// floor stays the cheapest way to the same digits whatever the plugin's code costs; the files of
// both are compared byte for byte, and FloorNumbersMatch checks the digits against the plugin's.
#pragma once

#include <stddef.h>

// Writes value with 0 to 3 decimals at out, as the documents give it; returns the end. Values of
// more than 15 digits, and values that are not finite, go through snprintf (a race gives none).
char* FloorFixedPoint(char* out, double value, int decimals);

// Compares FloorFixedPoint with the plugin's text over a table of values and exact halves; false
// with message set on the first difference.
bool FloorNumbersMatch(char* message, size_t capacity);
