// Line bounds found with memchr and copied whole: the cheapest way to the stream files' bytes.
#include "benchmarks/support/floor_stream.h"

#include <string.h>

namespace {

bool HoldsScoreNode(const char* line, size_t length) {
    constexpr char kNode[] = "<Score";
    constexpr size_t kNodeLength = sizeof kNode - 1;
    const char* end = line + length;
    for (const char* at = line; end - at >= static_cast<long>(kNodeLength);) {
        const char* open = static_cast<const char*>(memchr(at, '<', static_cast<size_t>(end - at)));
        if (open == nullptr || end - open < static_cast<long>(kNodeLength)) {
            return false;
        }
        if (memcmp(open, kNode, kNodeLength) == 0) {
            return true;
        }
        at = open + 1;
    }
    return false;
}

} // namespace

size_t StreamTextCapacity(size_t textBytes) {
    return textBytes * 2 + 2;
}

size_t CopyStreamText(char* out, const char* text, const char* lineEnd) {
    size_t length = strlen(text);
    if (strcmp(lineEnd, "\n") == 0) {
        memcpy(out, text, length);
        return length;
    }
    size_t endLength = strlen(lineEnd);
    char* start = out;
    const char* end = text + length;
    while (text < end) {
        const char* newline = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
        size_t piece = static_cast<size_t>((newline == nullptr ? end : newline) - text);
        memcpy(out, text, piece);
        out += piece;
        text += piece;
        if (newline != nullptr) {
            memcpy(out, lineEnd, endLength);
            out += endLength;
            ++text;
        }
    }
    return static_cast<size_t>(out - start);
}

size_t FilterStreamText(char* out, const char* text, const char* lineEnd) {
    size_t endLength = strlen(lineEnd);
    char* start = out;
    const char* end = text + strlen(text);
    while (text < end) {
        const char* newline = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
        size_t length = static_cast<size_t>((newline == nullptr ? end : newline) - text);
        if (length > 0 && !HoldsScoreNode(text, length)) {
            memcpy(out, text, length);
            out += length;
            memcpy(out, lineEnd, endLength);
            out += endLength;
        }
        text += length + (newline != nullptr ? 1 : 0);
    }
    return static_cast<size_t>(out - start);
}
