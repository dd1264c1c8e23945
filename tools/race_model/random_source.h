// Deterministic random numbers for the synthetic race: splitmix64. One 64-bit word of state lets
// each car and each purpose carry a stream of its own, so a seed replays the same race every time.
#pragma once

#include <stdint.h>

struct Random {
    uint64_t state;
};

inline uint64_t NextBits(Random& random) {
    uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// In [0, 1): the top 53 bits, so every value is exact in a double.
inline double Uniform(Random& random) {
    return static_cast<double>(NextBits(random) >> 11) * (1.0 / 9007199254740992.0);
}

inline double Uniform(Random& random, double low, double high) {
    return low + (high - low) * Uniform(random);
}

// Both ends included.
inline int UniformInt(Random& random, int low, int high) {
    return low + static_cast<int>(NextBits(random) % static_cast<uint64_t>(high - low + 1));
}

inline bool Chance(Random& random, double probability) {
    return Uniform(random) < probability;
}

// Roughly normal with deviation 1, from four uniforms: no log or cos, whose last bits differ
// between C runtimes, so the race is the same under Wine and on Windows.
inline double Bell(Random& random) {
    return (Uniform(random) + Uniform(random) + Uniform(random) + Uniform(random) - 2.0) * 1.7320508075688772;
}

// A stream per purpose and index: a draw added in one place does not shift every other one.
inline Random DeriveRandom(uint64_t seed, uint64_t purpose, uint64_t index) {
    Random random{seed ^ (purpose * 0xD1B54A32D192ED03ull) ^ (index * 0x8CB92BA72F3D8DD7ull)};
    NextBits(random);
    return random;
}
