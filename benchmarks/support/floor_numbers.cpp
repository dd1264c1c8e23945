// The product value * 10^decimals is rounded once in floating point. Its nearest whole number is the
// right one unless the rounded product lies exactly halfway between two: then the product's rounding
// error, found exactly by splitting both factors (Dekker), tells on which side the true value lies.
#include "benchmarks/support/floor_numbers.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "publish/fixed_point.h"

namespace {

constexpr double kScales[] = {1.0, 10.0, 100.0, 1000.0};
constexpr uint64_t kWholeScales[] = {1, 10, 100, 1000};
constexpr double kLargestExact = 4503599627370496.0; // 2^52: halves are still representable below it

// The exact error of the rounded product a * b (a - b the other way), for factors of 26 bits each.
double ProductError(double a, double b, double product) {
    constexpr double kSplitter = 134217729.0; // 2^27 + 1
    double ca = kSplitter * a, cb = kSplitter * b;
    double aHigh = ca - (ca - a), aLow = a - aHigh;
    double bHigh = cb - (cb - b), bLow = b - bHigh;
    return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// magnitude * scale rounded to the nearest whole number, exact halves to even.
uint64_t ScaledUnits(double magnitude, double scale) {
    double product = magnitude * scale;
    double below = floor(product);
    double rest = product - below;
    bool up = rest > 0.5;
    if (rest == 0.5) {
        double error = ProductError(magnitude, scale, product);
        up = error > 0 || (error == 0 && fmod(below, 2.0) != 0);
    }
    return static_cast<uint64_t>(below) + (up ? 1 : 0);
}

char* WriteWhole(char* out, uint64_t whole) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The divisions are by constants: one instance per number of decimals.
template <int Decimals>
char* Fixed(char* out, double value) {
    constexpr double kScale = kScales[Decimals];
    constexpr uint64_t kWholeScale = kWholeScales[Decimals];
    double magnitude = fabs(value);
    if (!(magnitude * kScale < kLargestExact)) {
        int length = snprintf(out, kLongestFixedPoint + 1, "%.*f", Decimals, value);
        return out + (length > 0 ? length : 0);
    }
    if (signbit(value)) {
        *out++ = '-';
    }
    uint64_t units = ScaledUnits(magnitude, kScale);
    out = WriteWhole(out, units / kWholeScale);
    if (Decimals > 0) {
        *out++ = '.';
        uint64_t fraction = units % kWholeScale;
        for (int i = Decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += Decimals;
    }
    return out;
}

// The plugin's text of the same value, for the check.
bool Differs(double value, int decimals, char* message, size_t capacity) {
    char floor[kLongestFixedPoint + 1], plugin[kLongestFixedPoint + 1];
    *FloorFixedPoint(floor, value, decimals) = '\0';
    *AppendFixedPoint(plugin, value, decimals) = '\0';
    if (strcmp(floor, plugin) == 0) {
        return false;
    }
    snprintf(message, capacity, "the floor writes %.17g with %d decimals as %s, the plugin as %s", value,
             decimals, floor, plugin);
    return true;
}

} // namespace

char* FloorFixedPoint(char* out, double value, int decimals) {
    switch (decimals) {
    case 0:
        return Fixed<0>(out, value);
    case 1:
        return Fixed<1>(out, value);
    case 2:
        return Fixed<2>(out, value);
    default:
        return Fixed<3>(out, value);
    }
}

bool FloorNumbersMatch(char* message, size_t capacity) {
    static const double kValues[] = {
        0.0,
        -0.0,
        -0.0001,
        0.5,
        1.5,
        2.5,
        0.125,
        0.375,
        2.25,
        0.995,
        0.0005,
        1.0005,
        999.9996,
        84.231,
        3714.2,
        -418.75,
        612.25,
        -2.2499,
        85.3765,
        27.93451,
        1e-300,
        1e12,
        123456789012.3456,
        4503599627370.4955,
        -0.05,
        0.045,
        29.85,
        57.0625,
    };
    for (double value : kValues) {
        for (int decimals = 0; decimals <= 3; ++decimals) {
            if (Differs(value, decimals, message, capacity)) {
                return false;
            }
        }
    }
    // Values of a race's sizes with full binary fractions, and multiples of 1/16 (exact halves).
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 100000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        double value = (unit - 0.5) * kScales[i % 4] * 20.0;
        double sixteenths = static_cast<double>(static_cast<int64_t>(state % 200001) - 100000) / 16.0;
        if (Differs(value, i % 4, message, capacity) || Differs(sixteenths, (i / 4) % 4, message, capacity)) {
            return false;
        }
    }
    return true;
}
