// Sleep() is coarse on Windows (a tick may be 15 ms), so the pacer sleeps only when it is ahead
// by a few milliseconds and measures with the performance counter rather than counting sleeps.
#include "tools/race_host/pacer.h"

#include <windows.h>

namespace {

int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

void StartPacer(Pacer& pacer, double speed) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    pacer.speed = speed;
    pacer.frequency = frequency.QuadPart;
    pacer.start = Now();
    pacer.lastReport = pacer.start;
}

void PaceTo(Pacer& pacer, double sessionSeconds) {
    if (pacer.speed <= 0.0) {
        return;
    }
    double due = sessionSeconds / pacer.speed;
    double elapsed = static_cast<double>(Now() - pacer.start) / static_cast<double>(pacer.frequency);
    double ahead = due - elapsed;
    if (ahead > 0.002) {
        Sleep(static_cast<DWORD>(ahead * 1000.0));
    }
}

bool ReportDue(Pacer& pacer) {
    int64_t now = Now();
    if (now - pacer.lastReport < pacer.frequency) {
        return false;
    }
    pacer.lastReport = now;
    return true;
}
