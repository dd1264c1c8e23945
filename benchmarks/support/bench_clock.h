// A monotonic clock for timing single updates (clock_gettime on POSIX, QueryPerformanceCounter on Windows).
#pragma once

double NowSeconds();
