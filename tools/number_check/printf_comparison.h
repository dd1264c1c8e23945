// AppendFixedPoint checked against the C library's printf("%.*f"): with glibc, a correctly rounding
// runtime, the digits must agree for every finite value; values that are not finite must give our
// "NaN", "INF" and "-INF".
#pragma once

#include <stdint.h>

#include "tools/number_check/number_samples.h"

struct NumberDifference {
    double value;
    int decimals;
    char ours[400];
    char reference[400];
};

struct SweepResult {
    uint64_t compared; // (value, decimals) pairs
    uint64_t differing;
    NumberDifference first; // valid when differing > 0
};

// True when both texts agree; otherwise fills difference, if given.
bool MatchesPrintf(double value, int decimals, NumberDifference* difference);

// Draws count values of the family from the seed, each with decimals 0 to 3 in turn, and compares them.
SweepResult SweepFamily(SampleFamily family, uint64_t seed, uint64_t count);
