// One comparison per (value, decimals) pair; the reference text comes from snprintf into a buffer
// wide enough for the 309 digits of the largest double.
#include "tools/number_check/printf_comparison.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "publish/fixed_point.h"

namespace {

// Checks the fixed-point formatter by writing each value twice, once with AppendFixedPoint and
// once with snprintf, and comparing the two texts character by character. SweepFamily draws the
// values, MatchesPrintf judges one pair, and Reference supplies the expected text, with fixed
// spellings for NaN and the infinities because printf spells them differently.
void Reference(double value, int decimals, char* text, size_t capacity) {
    if (std::isnan(value)) {
        std::snprintf(text, capacity, "NaN");
    } else if (std::isinf(value)) {
        std::snprintf(text, capacity, "%s", value < 0 ? "-INF" : "INF");
    } else {
        std::snprintf(text, capacity, "%.*f", decimals, value);
    }
}

} // namespace

bool MatchesPrintf(double value, int decimals, NumberDifference* difference) {
    char ours[kLongestFixedPoint + 1];
    *AppendFixedPoint(ours, value, decimals) = '\0';
    char reference[400];
    Reference(value, decimals, reference, sizeof reference);
    if (std::strcmp(ours, reference) == 0) {
        return true;
    }
    if (difference != nullptr) {
        difference->value = value;
        difference->decimals = decimals;
        std::snprintf(difference->ours, sizeof difference->ours, "%s", ours);
        std::snprintf(difference->reference, sizeof difference->reference, "%s", reference);
    }
    return false;
}

SweepResult SweepFamily(SampleFamily family, uint64_t seed, uint64_t count) {
    SweepResult result = {};
    SampleRandom random(seed);
    for (uint64_t i = 0; i < count; ++i) {
        // Decimals run 0, 1, 2, 3, 0 and so on with i, so the draw for i = 6 uses 2 decimals.
        int decimals = static_cast<int>(i % 4);
        double value = DrawSample(family, random, decimals);
        ++result.compared;
        // Passing null once a difference is stored keeps later ones from overwriting the first.
        if (!MatchesPrintf(value, decimals, result.differing == 0 ? &result.first : nullptr)) {
            ++result.differing;
        }
    }
    return result;
}
