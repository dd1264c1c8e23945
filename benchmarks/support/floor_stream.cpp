// One pass over the text: each line's end and score node are found with the sixteen-byte searches
// (the machine's widest compare, so nothing is cheaper), and the line is copied whole to one or
// both texts. With "\n" as the line end the stream text is the host's text, copied in one piece.
#include "benchmarks/support/floor_stream.h"

#include <string.h>

#include "environment/text_search.h"

size_t StreamTextCapacity(size_t textBytes) {
    return textBytes * 2 + 2;
}

StreamTexts MakeStreamTexts(const char* text, const char* lineEnd, char* stream, char* filtered) {
    const char* end = text + TextLength(text);
    size_t endLength = strlen(lineEnd);
    bool plain = endLength == 1 && lineEnd[0] == '\n';
    char* streamAt = stream;
    char* filteredAt = filtered;
    if (plain) {
        memcpy(stream, text, static_cast<size_t>(end - text));
        streamAt += end - text;
    }
    const char* line = text;
    bool score = false;
    for (const char* at = text; line < end;) {
        const char* mark = score ? FindByte(at, end, '\n') : FindEitherByte(at, end, '\n', '<');
        if (mark < end && *mark == '<') {
            score = end - mark >= 6 && memcmp(mark, "<Score", 6) == 0;
            at = mark + 1;
            continue;
        }
        size_t length = static_cast<size_t>(mark - line);
        if (!plain) {
            memcpy(streamAt, line, length);
            streamAt += length;
            if (mark < end) {
                memcpy(streamAt, lineEnd, endLength);
                streamAt += endLength;
            }
        }
        if (length > 0 && !score) {
            memcpy(filteredAt, line, length);
            memcpy(filteredAt + length, lineEnd, endLength);
            filteredAt += length + endLength;
        }
        line = at = mark + 1;
        score = false;
    }
    return {static_cast<size_t>(streamAt - stream), static_cast<size_t>(filteredAt - filtered)};
}
