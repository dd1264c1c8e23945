// Families of doubles that a fixed-point formatter gets wrong first: every exponent, the neighbourhood
// of each rounding boundary, exact halves, wide whole numbers, subnormals. Shared by the number test
// and the number_check tool, so that both draw the same kinds of values.
#pragma once

#include <stdint.h>

enum class SampleFamily {
    kRandomBits,        // any 64-bit pattern: every exponent, NaN payloads and infinities too
    kEverydayRange,     // lap times, distances, temperatures: 2^-20 to 2^43, random mantissa
    kNearMidpoint,      // (k + 1/2) / 10^d and a few ulps either side: where rounding decides
    kNearPrintedValue,  // k / 10^d and a few ulps either side
    kExactHalf,         // odd multiples of 2^-t, among them the exact ties of d decimals
    kWholeTo2Pow64,     // whole numbers up to 2^64 (and the doubles next to 2^53)
    kWholeBeyond2Pow64, // 2^64 up to the largest finite double
    kNearPowerOfTen,    // 10^k, k from -6 to 308, and a few ulps either side
    kSubnormal,         // subnormals and the smallest normals
    kLargestFinite,     // the top binade and the doubles below the largest finite one
    kRoundsToZero,      // magnitudes around half a unit of d decimals and below, mostly negative
    kSpecial,           // zeros, infinities, NaNs, the extremes
};

constexpr int kSampleFamilies = 12;

const char* SampleFamilyName(SampleFamily family);

// splitmix64: fast, and every seed gives a different full-period stream.
class SampleRandom {
public:
    explicit SampleRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    uint64_t Below(uint64_t bound); // 0 to bound - 1
    int Between(int low, int high); // low to high inclusive

private:
    uint64_t state_;
};

// A value of the family; those that depend on the number of decimals use decimals (0 to 3).
double DrawSample(SampleFamily family, SampleRandom& random, int decimals);
