// FNV-1a, the one hash behind the backends' keys for paths: a folder's lock and the files whose state
// is remembered. It only tells texts apart; nothing relies on it against a chosen collision.
#pragma once

#include <stdint.h>

constexpr uint64_t kTextHashStart = 14695981039346656037ull;

// The key after one more unit of the text (a byte, or a UTF-16 code unit), taken as unsigned.
inline uint64_t TextHashStep(uint64_t key, uint32_t unit) {
    return (key ^ unit) * 1099511628211ull;
}

// The key of a path as the plugin composed it; never 0, which stands for no path.
inline uint64_t PathKey(const char* path) {
    uint64_t key = kTextHashStart;
    for (const char* c = path; *c != '\0'; ++c) {
        key = TextHashStep(key, static_cast<unsigned char>(*c));
    }
    return key != 0 ? key : 1;
}
