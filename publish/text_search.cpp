// With SSE2 (every x86-64 processor) sixteen bytes are compared at once and the first match is the
// lowest bit of the compare's mask; elsewhere one byte at a time. TextLength reads the aligned blocks
// that hold the text, so it may read up to 15 bytes past the terminator, but never past the block
// it lies in: an aligned block never crosses a page, so nothing is read that could not be.
#include "publish/text_search.h"

#include <stdint.h>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define ZOLVARIN_SEARCH_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

// The whole-block reads of TextLength are outside the text, and deliberately so.
#if defined(__clang__) || defined(__GNUC__)
#define ZOLVARIN_READS_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#elif defined(_MSC_VER)
#define ZOLVARIN_READS_WHOLE_BLOCKS __declspec(no_sanitize_address)
#else
#define ZOLVARIN_READS_WHOLE_BLOCKS
#endif

namespace {

#ifdef ZOLVARIN_SEARCH_SSE2
constexpr size_t kBlock = 16;

// The index of the lowest set bit; mask is not 0.
unsigned LowestBit(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

unsigned Matches(__m128i block, __m128i pattern) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
}
#endif

} // namespace

ZOLVARIN_READS_WHOLE_BLOCKS size_t TextLength(const char* text) {
#ifdef ZOLVARIN_SEARCH_SSE2
    const __m128i zero = _mm_setzero_si128();
    size_t offset = reinterpret_cast<uintptr_t>(text) % kBlock;
    const char* block = text - offset;
    unsigned mask = Matches(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero) >> offset;
    if (mask != 0) {
        return LowestBit(mask);
    }
    for (;;) {
        block += kBlock;
        mask = Matches(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero);
        if (mask != 0) {
            return static_cast<size_t>(block - text) + LowestBit(mask);
        }
    }
#else
    const char* end = text;
    while (*end != '\0') {
        ++end;
    }
    return static_cast<size_t>(end - text);
#endif
}

const char* FindByte(const char* at, const char* end, char c) {
#ifdef ZOLVARIN_SEARCH_SSE2
    const __m128i pattern = _mm_set1_epi8(c);
    for (; end - at >= static_cast<ptrdiff_t>(kBlock); at += kBlock) {
        unsigned mask = Matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), pattern);
        if (mask != 0) {
            return at + LowestBit(mask);
        }
    }
#endif
    while (at < end && *at != c) {
        ++at;
    }
    return at;
}

const char* FindEitherByte(const char* at, const char* end, char a, char b) {
#ifdef ZOLVARIN_SEARCH_SSE2
    const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
    for (; end - at >= static_cast<ptrdiff_t>(kBlock); at += kBlock) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        unsigned mask = Matches(block, first) | Matches(block, second);
        if (mask != 0) {
            return at + LowestBit(mask);
        }
    }
#endif
    while (at < end && *at != a && *at != b) {
        ++at;
    }
    return at;
}
