// Sleep() is coarse on Windows (a tick may be 15 ms), so the pacer sleeps only when it is ahead
// by a few milliseconds and measures with the performance counter rather than counting sleeps.
#include "tools/race_host/progress.h"

#include <stdio.h>
#include <windows.h>

#include "tools/race_host/race_model.h"

namespace {

// Keeps simulated time in step with the wall clock and prints the lines that tell a watcher how a
// session is going. StartPacer notes the speed and the counter's start value; PaceTo and ReportDue
// measure against that same Pacer, so it must run before either of them. The print functions only
// read the Field they are given and take the car in place 1 as the leader. They flush stdout, so a
// line appears at once even when output goes to a pipe.
int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// "m:ss.s" of session time.
void FormatClock(double seconds, char* out, size_t size) {
    // Rounding to whole tenths before splitting lets the carry reach the minutes: 59.97 becomes
    // 600 tenths and prints as 1:00.0, not 0:60.0.
    int tenths = static_cast<int>(seconds * 10.0 + 0.5);
    snprintf(out, size, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
}

// "m:ss.sss" of a lap, or "-" when there is none.
void FormatLap(double seconds, char* out, size_t size) {
    if (seconds <= 0.0) {
        snprintf(out, size, "-");
        return;
    }
    // Rounded first for the same reason as in FormatClock: 83.4567 gives 83457 and prints as
    // 1:23.457.
    int thousandths = static_cast<int>(seconds * 1000.0 + 0.5);
    snprintf(out, size, "%d:%02d.%03d", thousandths / 60000, thousandths / 1000 % 60, thousandths % 1000);
}

const Car& CarInPlace(const Field& field, int place) {
    // Searches by place, so the order of the array does not matter. When no car holds the place
    // the first car stands in, so the field needs at least one.
    for (int i = 0; i < field.carCount; ++i) {
        if (field.cars[i].state.place == place) {
            return field.cars[i];
        }
    }
    return field.cars[0];
}

const char* RaceStatus(const SessionState& session) {
    // The order of the tests decides which status wins: a yellow hides the chequered flag, and
    // both start phases hide a yellow.
    if (session.phase == kPhaseGridWalk) {
        return "on the grid";
    }
    if (session.phase == kPhaseCountdown) {
        return "lights on";
    }
    if (session.yellow != kYellowNone) {
        return "full course yellow";
    }
    return session.checkered ? "chequered flag" : "green";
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
    // Due time is counted from the pacer's start, not from the last call, so an overlong sleep is
    // made up by shorter ones later. At speed 10, session second 30 is due at 3.0 s; with 2.75 s
    // elapsed the sleep is 250 ms.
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
    // Counted from this report, not from the moment it fell due, so a gap of three seconds yields
    // one report rather than three.
    pacer.lastReport = now;
    return true;
}

void PrintSessionStart(const Field& field) {
    const SessionState& session = field.session;
    char length[32];
    if (session.kind == kRace) {
        snprintf(length, sizeof length, "%d laps", session.maxLaps);
    } else {
        snprintf(length, sizeof length, "%.1f minutes", session.endTime / 60.0);
    }
    printf("== %s (session %d): %d cars, %s, %s %.3f km\n", SessionTitle(session.kind), session.number,
           field.carCount, length, field.track->name, field.track->length / 1000.0);
    fflush(stdout);
}

void PrintProgress(const Field& field) {
    const SessionState& session = field.session;
    const Car& leader = CarInPlace(field, 1);
    char clock[16], best[16];
    FormatClock(session.time, clock, sizeof clock);
    if (session.kind == kRace) {
        // laps counts completed laps: a leader with 4 done is shown on lap 5, while a finished one
        // gets no extra lap.
        int lap = leader.state.laps + (leader.state.finish == kFinished ? 0 : 1);
        // A leader with 10 of 10 laps done but not yet marked finished would show lap 11 without
        // this cap.
        lap = lap > session.maxLaps ? session.maxLaps : lap;
        printf("   %-10s %9s  lap %d/%d  leader %s (%s)  %s\n", SessionTitle(session.kind), clock, lap,
               session.maxLaps, leader.entry.driver, leader.entry.vehicleClass, RaceStatus(session));
    } else {
        char end[16];
        FormatClock(session.endTime, end, sizeof end);
        if (leader.state.bestLap <= 0.0) {
            printf("   %-10s %9s of %s  no lap times yet\n", SessionTitle(session.kind), clock, end);
            fflush(stdout);
            return;
        }
        FormatLap(leader.state.bestLap, best, sizeof best);
        printf("   %-10s %9s of %s  fastest %s (%s) %s  laps %d\n", SessionTitle(session.kind), clock, end,
               leader.entry.driver, leader.entry.vehicleClass, best, leader.state.laps);
    }
    fflush(stdout);
}

void PrintSessionEnd(const Field& field) {
    const SessionState& session = field.session;
    const Car& leader = CarInPlace(field, 1);
    char clock[16], best[16];
    FormatClock(session.time, clock, sizeof clock);
    FormatLap(leader.state.bestLap, best, sizeof best);
    if (session.kind == kRace) {
        printf("-- %s over at %s: won by %s (%s), %d laps\n", SessionTitle(session.kind), clock,
               leader.entry.driver, leader.entry.vehicleClass, leader.state.laps);
    } else {
        printf("-- %s over at %s: fastest %s (%s) %s\n", SessionTitle(session.kind), clock,
               leader.entry.driver, leader.entry.vehicleClass, best);
    }
    fflush(stdout);
}
