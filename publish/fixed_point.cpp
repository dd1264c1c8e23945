// Exact fixed-point text from the double's bits, without printf: the C runtimes disagree on values
// that are not finite ("nan", "-nan", "inf", "nan(ind)") and on exact halves, and printf is most of
// the cost of a scoring update. A double is mantissa * 2^exponent; with at most three decimals the
// mantissa times 10^decimals still fits in 64 bits, so rounding a fraction is one product and a shift.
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

int DigitCount(uint64_t n) {
    int count = 1;
    while (count < kLongestWhole64 && n >= kPowersOfTen.of[count]) {
        ++count;
    }
    return count;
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

// A whole number: its digits, then zeros as decimals.
char* AppendWhole(char* out, uint64_t mantissa, int exponent, int decimals) {
    if (exponent <= kWidestShiftedWhole) {
        uint64_t whole = mantissa << exponent;
        int count = DigitCount(whole);
        WriteDigitsBefore(out + count, whole, count);
        out += count;
    } else {
        out = AppendLargeWhole(out, mantissa, exponent);
    }
    return decimals == 0 ? out : AppendText(out, ".000", static_cast<size_t>(decimals) + 1);
}

// mantissa / 2^shift rounded to decimals, exact halves to even.
char* AppendRounded(char* out, uint64_t mantissa, int shift, int decimals) {
    uint64_t units = 0;
    if (shift < 64) { // a larger shift leaves less than half a unit: scaled stays below 2^63
        uint64_t scaled = mantissa * kPowersOfTen.of[decimals];
        units = scaled >> shift;
        uint64_t rest = scaled - (units << shift);
        uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0)) {
            ++units;
        }
    }
    int wholeDigits = DigitCount(units) - decimals;
    wholeDigits = wholeDigits < 1 ? 1 : wholeDigits;
    char* end = out + wholeDigits + (decimals == 0 ? 0 : decimals + 1);
    char* point = end;
    for (int i = 0; i < decimals; ++i) {
        *--point = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    if (decimals != 0) {
        *--point = '.';
    }
    WriteDigitsBefore(point, units, wholeDigits);
    return end;
}

} // namespace

char* AppendFixedPoint(char* out, double value, int decimals) {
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
    decimals = decimals < 0 ? 0 : decimals > kMostDecimals ? kMostDecimals : decimals;
    if (negative) {
        *out++ = '-';
    }
    uint64_t mantissa = field == 0 ? fraction : fraction | (uint64_t(1) << kMantissaBits);
    int exponent = (field == 0 ? 1 : field) - kExponentBias; // subnormals share the smallest exponent
    if (exponent >= 0) {
        return AppendWhole(out, mantissa, exponent, decimals);
    }
    return AppendRounded(out, mantissa, -exponent, decimals);
}

FixedPointText FixedPoint(double value, int decimals) {
    FixedPointText result;
    *AppendFixedPoint(result.text, value, decimals) = '\0';
    return result;
}
