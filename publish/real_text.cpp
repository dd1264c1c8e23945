// The C runtimes disagree on non-finite values ("nan", "-nan", "inf", "nan(ind)") and on exact halves
// (0.125 to two places: glibc and current Windows give "0.12", older Windows and Wine "0.13"), so
// those are ours; every other value is the runtime's, which rounds it correctly everywhere.
#include "publish/real_text.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

namespace {

constexpr uint64_t kScales[] = {1, 10, 100, 1000};
constexpr int kMostExactDecimals = 3; // 53 mantissa bits times 1000 still fit in 64 bits

// Writes value when it lies exactly halfway between two results of the given decimals, rounded to
// the even one; false for any other value.
bool FormatExactHalf(double value, int decimals, RealText& result) {
    if (decimals < 0 || decimals > kMostExactDecimals || value == 0) {
        return false;
    }
    int exponent;
    double fraction = frexp(fabs(value), &exponent);
    uint64_t mantissa = static_cast<uint64_t>(ldexp(fraction, 53)); // |value| = mantissa / 2^shift
    int shift = 53 - exponent;
    if (shift <= 0 || shift > 63) {
        return false; // a whole number, or too small to be a half of the last place
    }
    uint64_t scaled = mantissa * kScales[decimals]; // |value| * 10^decimals = scaled / 2^shift
    uint64_t half = uint64_t(1) << (shift - 1);
    if ((scaled & ((half << 1) - 1)) != half) {
        return false;
    }
    uint64_t units = scaled >> shift;
    units += units & 1;
    const char* sign = value < 0 ? "-" : "";
    unsigned long long whole = units / kScales[decimals], part = units % kScales[decimals];
    if (decimals == 0) {
        snprintf(result.text, sizeof result.text, "%s%llu", sign, whole);
    } else {
        snprintf(result.text, sizeof result.text, "%s%llu.%0*llu", sign, whole, decimals, part);
    }
    return true;
}

} // namespace

RealText FixedPoint(double value, int decimals) {
    RealText result;
    if (isnan(value)) {
        snprintf(result.text, sizeof result.text, "NaN");
    } else if (isinf(value)) {
        snprintf(result.text, sizeof result.text, "%s", value < 0 ? "-INF" : "INF");
    } else if (!FormatExactHalf(value, decimals, result)) {
        snprintf(result.text, sizeof result.text, "%.*f", decimals, value);
    }
    return result;
}
