// The number lies in 32-bit limbs so that each step divides a 64-bit value by a 32-bit constant,
// which every compiler for the DLL does natively; nine digits come off per pass over the limbs.
#include "publish/large_whole_text.h"

#include <string.h>

namespace {

constexpr int kLimbBits = 32;
constexpr int kLargestExponent = 971;
constexpr int kMostLimbs = kLargestExponent / kLimbBits + 3; // the mantissa spans three limbs at most
constexpr uint32_t kChunk = 1000000000;                      // nine digits
constexpr int kChunkDigits = 9;
constexpr int kMostChunks = (kLongestLargeWhole + kChunkDigits - 1) / kChunkDigits;

struct Limbs {
    uint32_t limb[kMostLimbs]; // least significant first
    int count;
};

Limbs Shifted(uint64_t mantissa, int exponent) {
    Limbs n = {};
    int first = exponent / kLimbBits, bit = exponent % kLimbBits;
    uint64_t low = mantissa << bit;
    uint64_t high = bit == 0 ? 0 : mantissa >> (64 - bit);
    n.limb[first] = static_cast<uint32_t>(low);
    n.limb[first + 1] = static_cast<uint32_t>(low >> kLimbBits);
    n.limb[first + 2] = static_cast<uint32_t>(high);
    n.count = first + 3;
    while (n.count > 0 && n.limb[n.count - 1] == 0) {
        --n.count;
    }
    return n;
}

// Divides n by 10^9 in place and returns the remainder.
uint32_t DivideByChunk(Limbs& n) {
    uint64_t remainder = 0;
    for (int i = n.count - 1; i >= 0; --i) {
        uint64_t current = (remainder << kLimbBits) | n.limb[i];
        n.limb[i] = static_cast<uint32_t>(current / kChunk);
        remainder = current % kChunk;
    }
    while (n.count > 0 && n.limb[n.count - 1] == 0) {
        --n.count;
    }
    return static_cast<uint32_t>(remainder);
}

} // namespace

char* AppendLargeWhole(char* out, uint64_t mantissa, int exponent) {
    Limbs n = Shifted(mantissa, exponent);
    char digits[kMostChunks * kChunkDigits];
    char* end = digits + sizeof digits;
    char* start = end;
    do {
        uint32_t chunk = DivideByChunk(n);
        for (int i = 0; i < kChunkDigits; ++i) {
            *--start = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    } while (n.count > 0);
    while (start < end - 1 && *start == '0') {
        ++start; // the last chunk's leading zeros
    }
    size_t length = static_cast<size_t>(end - start);
    memcpy(out, start, length);
    return out + length;
}
