// With SSE2 (every x86-64 processor) sixteen bytes are compared at once and the first match is the
// lowest bit of the compare's mask; without it one byte at a time. TextLength reads the aligned blocks
// that hold the text, so it may read up to 15 bytes past the terminator, but never past the block
// it lies in: an aligned block never crosses a page, so nothing is read that could not be.
#include "environment/text_search.h"

#include <stdint.h>

#include <string.h>

// The whole-block reads of TextLength are outside the text, and deliberately so.
#if defined(__clang__) || defined(__GNUC__)
#define ZOLVARIN_READS_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#elif defined(_MSC_VER)
#define ZOLVARIN_READS_WHOLE_BLOCKS __declspec(no_sanitize_address)
#else
#define ZOLVARIN_READS_WHOLE_BLOCKS
#endif

// Sixteen bytes as one value: Microsoft's intrinsics, or the compiler's own vectors where the C
// runtime's headers come without the intrinsics' (the clang cross build).
#if defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64)
#define ZOLVARIN_SEARCH_BLOCKS 1
#include <emmintrin.h>
#include <intrin.h>
#elif (defined(__clang__) || defined(__GNUC__)) && defined(__SSE2__)
#define ZOLVARIN_SEARCH_BLOCKS 1
#endif

namespace {

#ifdef ZOLVARIN_SEARCH_BLOCKS
constexpr size_t kBlock = 16;

#if defined(_MSC_VER) && !defined(__clang__)
using Block = __m128i;

Block Load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
Block Splat(char c) {
    return _mm_set1_epi8(c);
}
// Bit i set where byte i of block equals that of pattern.
unsigned Matches(Block block, Block pattern) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
}
// The index of the lowest set bit; mask is not 0.
unsigned LowestBit(unsigned mask) {
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<unsigned>(index);
}
#else
typedef char Block __attribute__((vector_size(16), may_alias));

Block Load(const char* at) {
    Block block;
    memcpy(&block, at, sizeof block);
    return block;
}
Block Splat(char c) {
    Block block = {};
    return block + c;
}
unsigned Matches(Block block, Block pattern) {
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(block == pattern));
}
unsigned LowestBit(unsigned mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}
#endif

// The aligned block at block, which may hold bytes past the text's terminator: read in place, never
// through a call the sanitizer would check.
ZOLVARIN_READS_WHOLE_BLOCKS Block LoadWholeBlock(const char* block) {
#if defined(_MSC_VER) && !defined(__clang__)
    return _mm_load_si128(reinterpret_cast<const __m128i*>(block));
#else
    return *reinterpret_cast<const Block*>(block);
#endif
}
#endif

} // namespace

size_t TextLength(const char* text) {
#ifdef ZOLVARIN_SEARCH_BLOCKS
    const Block zero = Splat('\0');
    size_t offset = reinterpret_cast<uintptr_t>(text) % kBlock;
    const char* block = text - offset;
    unsigned mask = Matches(LoadWholeBlock(block), zero) >> offset;
    if (mask != 0) {
        return LowestBit(mask);
    }
    for (;;) {
        block += kBlock;
        mask = Matches(LoadWholeBlock(block), zero);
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
#ifdef ZOLVARIN_SEARCH_BLOCKS
    const Block pattern = Splat(c);
    for (; end - at >= static_cast<ptrdiff_t>(kBlock); at += kBlock) {
        unsigned mask = Matches(Load(at), pattern);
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
#ifdef ZOLVARIN_SEARCH_BLOCKS
    const Block first = Splat(a), second = Splat(b);
    for (; end - at >= static_cast<ptrdiff_t>(kBlock); at += kBlock) {
        Block block = Load(at);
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

namespace {

// The lines marked so far, and the line under way.
struct LineMarks {
    const char* text;
    const char* end;
    const char* node;
    size_t nodeLength;
    uint32_t* marks;
    size_t capacity;
    size_t count;
    const char* line; // where the line under way begins
    uint32_t holdsNode;

    // False, with nothing marked, once the marks are full.
    bool EndLine(const char* lineEnd) {
        if (count == capacity) {
            return false;
        }
        marks[count++] = static_cast<uint32_t>(lineEnd - text) | holdsNode;
        line = lineEnd + 1;
        holdsNode = 0;
        return true;
    }
    // The node's first two bytes lie at at.
    void MaybeNode(const char* at) {
        if (holdsNode == 0 && static_cast<size_t>(end - at) >= nodeLength &&
            memcmp(at, node, nodeLength) == 0) {
            holdsNode = kLineHoldsNode;
        }
    }
};

} // namespace

const char* MarkLines(const char* text, const char* end, const char* node, size_t nodeLength, uint32_t* marks,
                      size_t capacity, size_t* count) {
    LineMarks lines = {text, end, node, nodeLength, marks, capacity, 0, text, 0};
    const char* at = text;
#ifdef ZOLVARIN_SEARCH_BLOCKS
    const Block lineFeed = Splat('\n'), first = Splat(node[0]), second = Splat(node[1]);
    // Each block's second byte pattern is read one byte on, so a block needs one byte after it.
    for (; end - at > static_cast<ptrdiff_t>(kBlock); at += kBlock) {
        Block block = Load(at);
        unsigned ends = Matches(block, lineFeed);
        unsigned events = ends | (Matches(block, first) & Matches(Load(at + 1), second));
        while (events != 0) {
            unsigned bit = LowestBit(events);
            events &= events - 1;
            if (((ends >> bit) & 1) == 0) {
                lines.MaybeNode(at + bit);
            } else if (!lines.EndLine(at + bit)) {
                *count = lines.count;
                return lines.line;
            }
        }
    }
#endif
    for (; at < end; ++at) {
        if (*at == node[0]) {
            lines.MaybeNode(at);
        } else if (*at == '\n' && !lines.EndLine(at)) {
            *count = lines.count;
            return lines.line;
        }
    }
    *count = lines.count;
    if (lines.line == end || lines.count == capacity) {
        return lines.line;
    }
    marks[(*count)++] = static_cast<uint32_t>(end - text) | lines.holdsNode; // a last line without "\n"
    return end;
}
