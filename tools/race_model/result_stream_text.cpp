// Composes the stream lines into one growing buffer that the host keeps for the whole session.
// Driver names come from our own lists and a profile name limited to plain characters, so no
// line needs XML escaping.
#include "tools/race_model/result_stream_text.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

// Each public Add function formats one tagged line and appends it through AddLine, which has
// Reserve make room first. The buffer only grows: ClearStream empties it but keeps the memory for
// the next batch, and ReleaseStream gives it back. After a clear or an append the text ends in a
// zero byte that length does not count.
void Reserve(StreamText& stream, size_t extra) {
    if (stream.length + extra + 1 <= stream.capacity) {
        return;
    }
    // Doubling keeps reallocations rare: 4000 characters held and 200 more need 4201 bytes, so
    // 4096 becomes 8192.
    size_t capacity = stream.capacity < 4096 ? 4096 : stream.capacity;
    while (capacity < stream.length + extra + 1) {
        capacity *= 2;
    }
    // Accepts the null text of an empty stream; growing may move the buffer, so pointers into the
    // old text go stale.
    char* grown = static_cast<char*>(realloc(stream.text, capacity));
    if (grown == nullptr) {
        fprintf(stderr, "race_host: out of memory for the result stream\n");
        exit(3);
    }
    stream.text = grown;
    stream.capacity = capacity;
}

void AddLine(StreamText& stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // A measuring pass that writes nothing; it uses up the argument list, hence the second
    // va_start below.
    int needed = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // The extra byte is for the newline; Reserve adds the one for the closing zero itself.
    Reserve(stream, static_cast<size_t>(needed) + 1);
    va_start(arguments, format);
    vsnprintf(stream.text + stream.length, stream.capacity - stream.length, format, arguments);
    va_end(arguments);
    stream.length += static_cast<size_t>(needed);
    stream.text[stream.length++] = '\n';
    stream.text[stream.length] = '\0';
}

} // namespace

void ClearStream(StreamText& stream) {
    // Even with nothing to add, this gives a fresh stream a buffer for the zero written below.
    Reserve(stream, 0);
    stream.length = 0;
    stream.text[0] = '\0';
}

void ReleaseStream(StreamText& stream) {
    free(stream.text);
    // Back to the empty state, so the stream can be filled or released again.
    stream = StreamText{nullptr, 0, 0};
}

// Sector lines belong to the lap under way, hence the plus one: 4 laps done prints lap=5 at point
// 1, and the line then prints lap=5 once laps has become 5.
void AddScoreLine(StreamText& stream, double et, const Car& car, int point, double time) {
    AddLine(stream, "<Score et=\"%.1f\">%s(%d) lap=%d point=%d t=%.3f et=%.3f</Score>", et, car.entry.driver,
            car.entry.id, car.state.laps + (point == 0 ? 0 : 1), point, time, et);
}

void AddIncidentLine(StreamText& stream, double et, const Car& car, const Car* other, double severity) {
    if (other == nullptr) {
        AddLine(stream, "<Incident et=\"%.1f\">%s(%d) reported contact (%.2f) with Wall</Incident>", et,
                car.entry.driver, car.entry.id, severity);
        return;
    }
    AddLine(stream,
            "<Incident et=\"%.1f\">%s(%d) reported contact (%.2f) with another vehicle %s(%d)</Incident>", et,
            car.entry.driver, car.entry.id, severity, other->entry.driver, other->entry.id);
}

void AddSectorLine(StreamText& stream, double et, int sectorNumber, bool yellow) {
    AddLine(stream, "<Sector et=\"%.1f\">Sector %d %s</Sector>", et, sectorNumber,
            yellow ? "yellow flag" : "clear");
}

void AddPitLine(StreamText& stream, double et, const Car& car, const char* what) {
    AddLine(stream, "<Pit et=\"%.1f\">%s(%d) %s</Pit>", et, car.entry.driver, car.entry.id, what);
}

void AddChatLine(StreamText& stream, double et, const char* speaker, const char* message) {
    AddLine(stream, "<Chat et=\"%.1f\">%s: %s</Chat>", et, speaker, message);
}

void AddFlagLine(StreamText& stream, double et, const char* what) {
    AddLine(stream, "<Flag et=\"%.1f\">%s</Flag>", et, what);
}
