// A field of cars as the host hands it to the scoring update, with values that change the way a race
// does (times, distances, positions, pit visits), for the benchmarks. C runtime only: the Windows-side
// benchmark builds it too.
#pragma once

#include <stddef.h>

#include "host/host_records.h"

constexpr int kStreamVariants = 8; // result stream texts taken in turn, so no two updates in a row match

struct RaceField {
    HostScoringRecord record;
    HostVehicleRecord* vehicles;
    char* streams[kStreamVariants];
    int cars;
};

// Takes the memory once; the record's stream and vehicle pointers are set by StepRaceField.
bool MakeRaceField(RaceField& field, int cars, size_t streamBytes);
void FreeRaceField(RaceField& field);

// Moves the field to the state of update number n: session time, every car's values, the stream text.
void StepRaceField(RaceField& field, long n);
