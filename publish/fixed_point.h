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

// The same for a number of decimals fixed where the text is composed (0 to 3), as the documents'
// elements are: AppendFixedPoint<3>(out, lapTime).
template <int Decimals>
char* AppendFixedPoint(char* out, double value);
extern template char* AppendFixedPoint<0>(char* out, double value);
extern template char* AppendFixedPoint<1>(char* out, double value);
extern template char* AppendFixedPoint<2>(char* out, double value);
extern template char* AppendFixedPoint<3>(char* out, double value);

FixedPointText FixedPoint(double value, int decimals);
