// The monotonic clock on POSIX.
#include "benchmarks/support/bench_clock.h"

#include <time.h>

double NowSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
