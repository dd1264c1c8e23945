// Pacing against the wall clock: the race host sends each update when the wall clock has caught up
// with its session time at the chosen speed, and reports progress once per second of wall time.
#pragma once

#include <stdint.h>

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
