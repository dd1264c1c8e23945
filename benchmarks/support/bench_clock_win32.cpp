// The monotonic clock on Windows.
#include "benchmarks/support/bench_clock.h"

#include <windows.h>

// Divides the performance counter by its frequency, asked for once and then kept; only differences
// between calls mean anything.
double NowSeconds() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
