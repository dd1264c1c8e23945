// Pacing against the wall clock, and the lines a person watching the race host reads: one per
// second of wall time while a session runs, and one at each session's start and end.
#pragma once

#include <stdint.h>

#include "tools/race_host/race_types.h"

struct Pacer {
    double speed; // 0: no pacing
    int64_t frequency;
    int64_t start;
    int64_t lastReport;
};

void StartPacer(Pacer& pacer, double speed);

// Sleeps until the wall clock has caught up with sessionSeconds at the pacer's speed.
void PaceTo(Pacer& pacer, double sessionSeconds);

// True at most once per second of wall time.
bool ReportDue(Pacer& pacer);

void PrintSessionStart(const Field& field);
void PrintProgress(const Field& field);
void PrintSessionEnd(const Field& field);
