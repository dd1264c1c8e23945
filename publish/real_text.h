// Floating-point values as document text: fixed-point with a point as decimal separator, exact halves
// rounded to even, and the XML Schema forms "NaN", "INF" and "-INF" for values that are not finite,
// alike on every platform.
#pragma once

struct RealText {
    // The widest finite double in fixed-point notation has 309 digits before the point.
    char text[320];
};

RealText FixedPoint(double value, int decimals);
