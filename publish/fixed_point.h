// Floating-point values as document text: fixed-point with a point as decimal separator, exact halves
// rounded to even, and the XML Schema forms "NaN", "INF" and "-INF" for values that are not finite,
// alike on every platform.
#pragma once

// The widest text: a sign, the 309 digits of the largest double, the point and three decimals.
constexpr int kLongestFixedPoint = 1 + 309 + 1 + 3;

struct FixedPointText {
    char text[kLongestFixedPoint + 1];
};

// Writes value rounded to 0 to 3 decimals (others are taken as the nearest of those) at out, without
// a terminator, and returns the end of the text; out needs room for kLongestFixedPoint characters.
// The digits are those of a correctly rounding printf("%.*f"): every digit of a huge value, ties
// to even, the sign of a negative value kept when it rounds to zero ("-0.000").
char* AppendFixedPoint(char* out, double value, int decimals);

FixedPointText FixedPoint(double value, int decimals);
