// One pass over the text: each line's end and score node are found sixteen bytes at a time, from
// masks that stop the pass only at a line's end or a "<S", and the line is copied whole to one or
// both halves of the room, sixteen bytes at a time and inline. With "\n" as the line end the stream text is
// the host's text, written straight from it.
#include "benchmarks/support/floor_stream.h"

#include <stdint.h>
#include <string.h>

#include "environment/text_search.h"

namespace {

constexpr size_t kPieceCapacity = kStreamRoom / 2;
constexpr size_t kCopyBlock = 16;
// Lines longer than this (the host's are under a hundred bytes) go through memcpy.
constexpr size_t kLongestInlineCopy = 1024;

struct Piece {
    FloorStreamFile file;
    char* buffer;
    size_t used;
    bool ok;
};

void Flush(Piece& piece) {
    if (piece.used > 0 && !WriteFloorStream(piece.file, piece.buffer, piece.used)) {
        piece.ok = false;
    }
    piece.used = 0;
}

// One line and, with end, the line end after it. A short line is copied in whole blocks: Wine's
// memcpy, called per line, costs more than the search (most with the varying lines of a large
// field), which made the floor slower than the plugin with a megabyte of text. A block reads at most
// fifteen bytes past the line, never past limit, and writes them into room the piece keeps free.
void PutLine(Piece& piece, const char* line, size_t length, const char* limit, const char* end,
             size_t endLength) {
    if (kPieceCapacity - piece.used < length + endLength + kCopyBlock) {
        Flush(piece);
        if (length >= kPieceCapacity - kCopyBlock) {
            piece.ok = WriteFloorStream(piece.file, line, length) && piece.ok;
            length = 0;
        }
    }
    char* to = piece.buffer + piece.used;
    if (length <= kLongestInlineCopy && limit - line >= static_cast<ptrdiff_t>(length + kCopyBlock)) {
        for (size_t at = 0; at < length; at += kCopyBlock) {
            memcpy(to + at, line + at, kCopyBlock);
        }
    } else {
        memcpy(to, line, length);
    }
    for (size_t i = 0; i < endLength; ++i) {
        to[length + i] = end[i];
    }
    piece.used += length + endLength;
}

// Each line's end: the line goes whole to the stream text and, when it is not empty and holds no
// score node, to the filtered text. A last line without "\n" gets no line end in the stream text.
struct Lines {
    Piece& stream;
    Piece& filtered;
    const char* end;
    const char* lineEnd;
    size_t endLength;
    bool plain;
    const char* line;
    bool score;

    void EndLine(const char* mark) {
        size_t length = static_cast<size_t>(mark - line);
        if (!plain) {
            PutLine(stream, line, length, end, lineEnd, mark < end ? endLength : 0);
        }
        if (length > 0 && !score) {
            PutLine(filtered, line, length, end, lineEnd, endLength);
        }
        line = mark + 1;
        score = false;
    }
    // A "<" at mark, which may begin a score node.
    void Node(const char* mark) { score = score || (end - mark >= 6 && memcmp(mark, "<Score", 6) == 0); }
};

#if defined(__SSE2__)
typedef char Block __attribute__((vector_size(16), may_alias));

Block Load(const char* at) {
    Block block;
    memcpy(&block, at, sizeof block);
    return block;
}

unsigned Matches(Block block, char c) {
    Block pattern = {};
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(block == pattern + c));
}
#endif

void MakeTexts(const char* text, const char* end, const char* lineEnd, bool plain, Piece& stream,
               Piece& filtered) {
    Lines lines = {stream, filtered, end, lineEnd, strlen(lineEnd), plain, text, false};
    const char* at = text;
#if defined(__SSE2__)
    // Sixty-four bytes at a time, as masks of four blocks: the line ends, and the "<" followed by "S"
    // (each block read once more one byte on). A line costs one look at each of its blocks, however
    // many "<" it holds, and the masks' bits are walked with few branches.
    constexpr ptrdiff_t kStep = 4 * sizeof(Block);
    for (; end - at > kStep; at += kStep) {
        uint64_t ends = 0, nodes = 0;
        for (int i = 0; i < 4; ++i) {
            Block block = Load(at + 16 * i);
            ends |= static_cast<uint64_t>(Matches(block, '\n')) << (16 * i);
            nodes |= static_cast<uint64_t>(Matches(block, '<') & Matches(Load(at + 16 * i + 1), 'S'))
                     << (16 * i);
        }
        uint64_t events = ends | nodes;
        while (events != 0) {
            unsigned bit = static_cast<unsigned>(__builtin_ctzll(events));
            events &= events - 1;
            if ((ends >> bit) & 1) {
                lines.EndLine(at + bit);
            } else {
                lines.Node(at + bit);
            }
        }
    }
#endif
    for (; at < end; ++at) {
        if (*at == '\n') {
            lines.EndLine(at);
        } else if (*at == '<') {
            lines.Node(at);
        }
    }
    if (lines.line < end) {
        lines.EndLine(end);
    }
}

} // namespace

bool AppendStreamTexts(const FloorFiles& files, const char* text, const char* lineEnd, char* room) {
    Piece stream = {0, room, 0, true};
    Piece filtered = {0, room + kPieceCapacity, 0, true};
    if (!OpenFloorStream(files.streamPath, &stream.file)) {
        return false;
    }
    if (!OpenFloorStream(files.filteredPath, &filtered.file)) {
        CloseFloorStream(stream.file);
        return false;
    }
    const char* end = text + TextLength(text);
    bool plain = strcmp(lineEnd, "\n") == 0;
    if (plain) {
        stream.ok = WriteFloorStream(stream.file, text, static_cast<size_t>(end - text));
    }
    MakeTexts(text, end, lineEnd, plain, stream, filtered);
    Flush(stream);
    Flush(filtered);
    bool closed = CloseFloorStream(stream.file);
    closed = CloseFloorStream(filtered.file) && closed;
    return closed && stream.ok && filtered.ok;
}
