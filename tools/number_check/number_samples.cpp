// Each family builds its doubles from bits or from exact small computations, then steps a few ulps
// with nextafter, so that the values lie exactly where a formatter's rounding is tested.
#include "tools/number_check/number_samples.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Draws test doubles for comparing number formatting, one recipe per sample family, with
// DrawSample choosing the recipe. The randomness comes from the SampleRandom passed in, so the
// same seed and the same order of calls give the same values. Recipes that take decimals use it to
// index this table, so it must lie between 0 and 3. Adding, removing or reordering a draw changes
// the samples that follow it in the stream.
constexpr double kPowersOfTen[] = {1, 10, 100, 1000};

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double WithRandomSign(SampleRandom& random, double value) {
    // The value is an argument and so is drawn before the sign; negation also gives negative zero
    // and negative infinity.
    return (random.Next() & 1) != 0 ? -value : value;
}

// A few ulps up or down, or none.
double Nudged(SampleRandom& random, double value, int most) {
    // A limit of 8 gives 17 equally likely moves, from 8 steps down to 8 steps up, and 0 leaves
    // the value as it is.
    int steps = random.Between(-most, most);
    double toward =
        steps < 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        value = std::nextafter(value, toward);
    }
    return value;
}

// A value with the given exponent field (1 to 2046) and a random mantissa.
double WithExponentField(SampleRandom& random, int field) {
    // Keeps the 52 mantissa bits. Field 0 would give zero or a subnormal and 2047 an infinity or
    // NaN, hence the range asked of callers.
    uint64_t fraction = random.Next() & ((uint64_t(1) << 52) - 1);
    return FromBits((static_cast<uint64_t>(field) << 52) | fraction);
}

// A whole number of random width up to the given number of bits.
uint64_t RandomWhole(SampleRandom& random, int mostBits) {
    int bits = random.Between(1, mostBits);
    uint64_t whole = random.Next();
    // Shifting a 64-bit value by 64 is undefined, so the full width is a case of its own. Drawing
    // the width first makes small numbers as common as large ones: 3 bits give 0 to 7.
    return bits == 64 ? whole : whole & ((uint64_t(1) << bits) - 1);
}

double NearMidpoint(SampleRandom& random, int decimals) {
    uint64_t k = RandomWhole(random, 60);
    // With k 1234 and 2 decimals this is 12.345, halfway between 12.34 and 12.35; the nudge then
    // lands on either side.
    double midpoint = (static_cast<double>(k) + 0.5) / kPowersOfTen[decimals];
    return WithRandomSign(random, Nudged(random, midpoint, 8));
}

double NearPrintedValue(SampleRandom& random, int decimals) {
    uint64_t k = RandomWhole(random, 60);
    return WithRandomSign(random, Nudged(random, static_cast<double>(k) / kPowersOfTen[decimals], 8));
}

double ExactHalf(SampleRandom& random, int decimals) {
    // Odd multiples of 2^-(decimals + 1) are exactly the ties of that many decimals.
    int shift = (random.Next() & 1) != 0 ? decimals + 1 : random.Between(1, 64);
    // The lowest bit makes the number odd, and 53 bits are the most a double holds exactly. With 2
    // decimals and a shift of 3, odd 1 gives 0.125, exactly between 0.12 and 0.13.
    uint64_t odd = RandomWhole(random, 53) | 1;
    return WithRandomSign(random, std::ldexp(static_cast<double>(odd), -shift));
}

double WholeTo2Pow64(SampleRandom& random) {
    if ((random.Next() & 3) == 0) {
        // The spacing of doubles grows here from 1 to 2, so 16 steps reach from 2^53 - 16 to 2^53
        // + 32.
        return WithRandomSign(random, Nudged(random, 9007199254740992.0, 16)); // 2^53
    }
    // The conversion rounds to the nearest double, so the largest whole numbers become 2^64
    // itself.
    return WithRandomSign(random, static_cast<double>(RandomWhole(random, 64)));
}

double NearPowerOfTen(SampleRandom& random) {
    // 308 is the largest power of ten a double can hold, and the few steps above it stay finite.
    int exponent = random.Between(-6, 308);
    return WithRandomSign(random, Nudged(random, std::pow(10.0, exponent), 4));
}

double Subnormal(SampleRandom& random) {
    if ((random.Next() & 7) == 0) {
        // One draw in eight takes the smallest normal numbers, just above the subnormal range.
        return WithRandomSign(random, WithExponentField(random, random.Between(1, 3)));
    }
    // At most 52 bits leave the exponent field at 0, so the result is subnormal or zero.
    return WithRandomSign(random, FromBits(RandomWhole(random, 52)));
}

double LargestFinite(SampleRandom& random) {
    if ((random.Next() & 1) != 0) {
        double value = DBL_MAX;
        // Goes 0 to 63 steps down from the maximum; the other branch covers the whole top exponent
        // range.
        for (uint64_t i = random.Below(64); i > 0; --i) {
            value = std::nextafter(value, 0.0);
        }
        return WithRandomSign(random, value);
    }
    return WithRandomSign(random, WithExponentField(random, 2046));
}

double RoundsToZero(SampleRandom& random, int decimals) {
    // With 2 decimals half a unit is 0.005. One branch straddles that limit, the other scales it
    // by a fraction below 1 and so stays under it.
    double halfUnit = 0.5 / kPowersOfTen[decimals];
    double value = (random.Next() & 1) != 0
                       ? Nudged(random, halfUnit, 8)
                       : halfUnit * static_cast<double>(random.Below(1u << 20)) / (1u << 20);
    // Three in four are negative, because printf keeps the minus sign of a value that rounds to
    // zero, as in -0.00.
    return random.Below(4) != 0 ? -value : value;
}

double Special(SampleRandom& random) {
    static const double kSpecials[] = {
        0.0,
        DBL_MAX,
        DBL_MIN,
        DBL_TRUE_MIN,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        FromBits(0x7FF0000000000001),
        FromBits(0x7FFFFFFFFFFFFFFF),
        0.5,
        0.25,
        0.125,
        0.0625,
        1.5,
        2.5,
        0.05,
        0.005,
        0.0005,
        18446744073709551616.0,
    };
    return WithRandomSign(random, kSpecials[random.Below(sizeof kSpecials / sizeof kSpecials[0])]);
}

} // namespace

const char* SampleFamilyName(SampleFamily family) {
    // Indexed by the family's number, so the names must stand in the order of the enum's values.
    static const char* const kNames[kSampleFamilies] = {
        "random bits", "everyday range", "near midpoint",     "near printed value",
        "exact half",  "whole to 2^64",  "whole beyond 2^64", "near power of ten",
        "subnormal",   "largest finite", "rounds to zero",    "special",
    };
    return kNames[static_cast<int>(family)];
}

uint64_t SampleRandom::Next() {
    // The step is odd, so the state runs through all 2^64 values before it repeats. Nothing guards
    // the update, so threads must not share a generator.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

uint64_t SampleRandom::Below(uint64_t bound) {
    return Next() % bound;
}

int SampleRandom::Between(int low, int high) {
    // Both ends are included: Between(-8, 8) takes Below(17), 0 to 16, and subtracts 8. high must
    // not be less than low.
    return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1)));
}

double DrawSample(SampleFamily family, SampleRandom& random, int decimals) {
    switch (family) {
    case SampleFamily::kRandomBits:
        return FromBits(random.Next());
    case SampleFamily::kEverydayRange:
        // 1023 is the exponent bias, so magnitudes run from 2^-20 to just under 2^44.
        return WithRandomSign(random, WithExponentField(random, random.Between(1023 - 20, 1023 + 43)));
    case SampleFamily::kNearMidpoint:
        return NearMidpoint(random, decimals);
    case SampleFamily::kNearPrintedValue:
        return NearPrintedValue(random, decimals);
    case SampleFamily::kExactHalf:
        return ExactHalf(random, decimals);
    case SampleFamily::kWholeTo2Pow64:
        return WholeTo2Pow64(random);
    case SampleFamily::kWholeBeyond2Pow64:
        // Starts at 2^64 and reaches up to the largest finite doubles, stopping short of the field
        // for infinity and NaN.
        return WithRandomSign(random, WithExponentField(random, random.Between(1023 + 64, 2046)));
    case SampleFamily::kNearPowerOfTen:
        return NearPowerOfTen(random);
    case SampleFamily::kSubnormal:
        return Subnormal(random);
    case SampleFamily::kLargestFinite:
        return LargestFinite(random);
    case SampleFamily::kRoundsToZero:
        return RoundsToZero(random, decimals);
    case SampleFamily::kSpecial:
        return Special(random);
    }
    return 0;
}
