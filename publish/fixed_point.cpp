// Exact fixed-point text from the double's bits, without printf: the C runtimes disagree on values
// that are not finite ("nan", "-nan", "inf", "nan(ind)") and on exact halves, and printf is most of
// the cost of a scoring update. A double is mantissa * 2^exponent; with at most three decimals the
// mantissa times 10^decimals still fits in 64 bits, so rounding a fraction is one product and a shift.
// Each number of decimals has its own instance, so that the scale is a constant.
#include "publish/fixed_point.h"

#include <stdint.h>
#include <string.h>

#include "publish/large_whole_text.h"

namespace {

constexpr int kMostDecimals = 3;
constexpr int kMantissaBits = 52;   // stored; normal numbers have one more, implicit
constexpr int kExponentBias = 1075; // of the exponent that makes the 53-bit mantissa a whole number
constexpr int kNotFinite = 0x7FF;
constexpr int kWidestShiftedWhole = 11; // a 53-bit mantissa times 2^11 still fits in 64 bits
constexpr int kLongestWhole64 = 20;

constexpr char kDigitPairs[] = "00010203040506070809"
                               "10111213141516171819"
                               "20212223242526272829"
                               "30313233343536373839"
                               "40414243444546474849"
                               "50515253545556575859"
                               "60616263646566676869"
                               "70717273747576777879"
                               "80818283848586878889"
                               "90919293949596979899";

struct PowersOfTen {
    uint64_t of[kLongestWhole64]; // 10^0 to 10^19
    constexpr PowersOfTen() : of() {
        uint64_t power = 1;
        for (uint64_t& p : of) {
            p = power;
            power *= 10;
        }
    }
};
constexpr PowersOfTen kPowersOfTen;

char* AppendText(char* out, const char* text, size_t length) {
    memcpy(out, text, length);
    return out + length;
}

// Four comparisons cover the whole part of a race's numbers (times, distances, positions).
int DigitCount(uint64_t n) {
    int count = 1;
    for (;;) {
        if (n < 10) {
            return count;
        }
        if (n < 100) {
            return count + 1;
        }
        if (n < 1000) {
            return count + 2;
        }
        if (n < 10000) {
            return count + 3;
        }
        n /= 10000;
        count += 4;
    }
}

// Writes the last count digits of n so that they end at end, two at a time.
void WriteDigitsBefore(char* end, uint64_t n, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        memcpy(end, kDigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (count == 1) {
        end[-1] = static_cast<char>('0' + n % 10);
    }
}

char* AppendDigits(char* out, uint64_t n) {
    int count = DigitCount(n);
    WriteDigitsBefore(out + count, n, count);
    return out + count;
}

// A whole number: its digits, then zeros as decimals.
template <int Decimals>
char* AppendWhole(char* out, uint64_t mantissa, int exponent) {
    if (exponent <= kWidestShiftedWhole) {
        out = AppendDigits(out, mantissa << exponent);
    } else {
        out = AppendLargeWhole(out, mantissa, exponent);
    }
    return Decimals == 0 ? out : AppendText(out, ".000", Decimals + 1);
}

// The point and the decimals of fraction, which is below 10^Decimals.
template <int Decimals>
char* AppendFraction(char* out, uint64_t fraction) {
    if (Decimals == 0) {
        return out;
    }
    *out++ = '.';
    if (Decimals % 2 == 1) {
        *out++ = static_cast<char>('0' + fraction / kPowersOfTen.of[Decimals - 1]);
        fraction %= kPowersOfTen.of[Decimals - 1];
    }
    WriteDigitsBefore(out + (Decimals / 2) * 2, fraction, (Decimals / 2) * 2);
    return out + (Decimals / 2) * 2;
}

// mantissa / 2^shift rounded to Decimals, exact halves to even. With the number of decimals fixed,
// the scale and the split into whole part and fraction are products by constants.
template <int Decimals>
char* AppendRounded(char* out, uint64_t mantissa, int shift) {
    constexpr uint64_t kScale = kPowersOfTen.of[Decimals];
    uint64_t units = 0;
    if (shift < 64) { // a larger shift leaves less than half a unit: scaled stays below 2^63
        uint64_t scaled = mantissa * kScale;
        units = scaled >> shift;
        uint64_t rest = scaled - (units << shift);
        uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0)) {
            ++units;
        }
    }
    uint64_t whole = units / kScale;
    out = AppendDigits(out, whole);
    return AppendFraction<Decimals>(out, units - whole * kScale);
}

} // namespace

template <int Decimals>
char* AppendFixedPoint(char* out, double value) {
    static_assert(Decimals >= 0 && Decimals <= kMostDecimals);
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    int field = static_cast<int>((bits >> kMantissaBits) & kNotFinite);
    uint64_t fraction = bits & ((uint64_t(1) << kMantissaBits) - 1);
    if (field == kNotFinite) {
        if (fraction != 0) {
            return AppendText(out, "NaN", 3);
        }
        return negative ? AppendText(out, "-INF", 4) : AppendText(out, "INF", 3);
    }
    if (negative) {
        *out++ = '-';
    }
    uint64_t mantissa = field == 0 ? fraction : fraction | (uint64_t(1) << kMantissaBits);
    int exponent = (field == 0 ? 1 : field) - kExponentBias; // subnormals share the smallest exponent
    if (exponent >= 0) {
        return AppendWhole<Decimals>(out, mantissa, exponent);
    }
    return AppendRounded<Decimals>(out, mantissa, -exponent);
}

template char* AppendFixedPoint<0>(char* out, double value);
template char* AppendFixedPoint<1>(char* out, double value);
template char* AppendFixedPoint<2>(char* out, double value);
template char* AppendFixedPoint<3>(char* out, double value);

char* AppendFixedPoint(char* out, double value, int decimals) {
    switch (decimals <= 0 ? 0 : decimals) {
    case 0:
        return AppendFixedPoint<0>(out, value);
    case 1:
        return AppendFixedPoint<1>(out, value);
    case 2:
        return AppendFixedPoint<2>(out, value);
    default:
        return AppendFixedPoint<3>(out, value);
    }
}

FixedPointText FixedPoint(double value, int decimals) {
    FixedPointText result;
    *AppendFixedPoint(result.text, value, decimals) = '\0';
    return result;
}
