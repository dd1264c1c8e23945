// Fills the host's scoring records, byte for byte, from the race state.
#pragma once

#include <stdint.h>

#include "tools/race_model/race_types.h"

// The session record and the vehicle array, each ending right at an inaccessible page, so a
// plugin that reads past either end faults here, at once, rather than on some host's machine.
struct ScoringRecord {
    unsigned char* session;
    unsigned char* vehicles;
    void* sessionPages;
    void* vehiclePages;
};

bool ReserveScoringRecord(ScoringRecord& record, int carCount);
void ReleaseScoringRecord(ScoringRecord& record);

struct RecordSource {
    const Field* field;
    const char* streamText; // valid while the plugin reads the record
    const char* playerFileName;
    bool inRealtime;
};

void WriteScoringRecord(ScoringRecord& record, const RecordSource& source);
