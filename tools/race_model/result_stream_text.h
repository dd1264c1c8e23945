// The result stream text the host hands over with each scoring update: the lines of what happened
// since the previous update, each ending in "\n". Score lines carry "<Score"; the rest are events.
#pragma once

#include <stddef.h>

#include "tools/race_model/race_types.h"

struct StreamText {
    char* text;
    size_t length;
    size_t capacity;
};

void ClearStream(StreamText& stream);
void ReleaseStream(StreamText& stream);

// point: 0 the line (time is the lap), 1 and 2 the sector lines (time is cumulative from the line).
void AddScoreLine(StreamText& stream, double et, const Car& car, int point, double time);
// other is null for a car that went off alone.
void AddIncidentLine(StreamText& stream, double et, const Car& car, const Car* other, double severity);
void AddSectorLine(StreamText& stream, double et, int sectorNumber, bool yellow);
void AddPitLine(StreamText& stream, double et, const Car& car, const char* what);
void AddChatLine(StreamText& stream, double et, const char* speaker, const char* message);
void AddFlagLine(StreamText& stream, double et, const char* what);
