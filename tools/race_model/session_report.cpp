// Clock times to the tenth of a second, lap times to the thousandth. Every line is flushed at once,
// so that a pipe or a terminal shows the race as it runs.
#include "tools/race_model/session_report.h"

#include "tools/race_model/race_model.h"

namespace {

// "m:ss.s" of session time.
void FormatClock(double seconds, char* out, size_t size) {
    // Rounding to whole tenths before splitting lets the carry reach the minutes: 59.96 becomes
    // 600 tenths and prints as 1:00.0, not 0:60.0.
    int tenths = static_cast<int>(seconds * 10.0 + 0.5);
    snprintf(out, size, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
}

// "m:ss.sss" of a lap, or "-" when there is none.
void FormatLap(double seconds, char* out, size_t size) {
    // Catches kNoTime as well as zero.
    if (seconds <= 0.0) {
        snprintf(out, size, "-");
        return;
    }
    // Rounded first for the same carry: 83.4567 becomes 83457 and prints as 1:23.457.
    int thousandths = static_cast<int>(seconds * 1000.0 + 0.5);
    snprintf(out, size, "%d:%02d.%03d", thousandths / 60000, thousandths / 1000 % 60, thousandths % 1000);
}

// Cars are stored by index, not by place, so this searches for the place OrderField last gave. If
// no car holds it, the first car stands in, which needs a field of at least one car.
const Car& CarInPlace(const Field& field, int place) {
    for (int i = 0; i < field.carCount; ++i) {
        if (field.cars[i].state.place == place) {
            return field.cars[i];
        }
    }
    return field.cars[0];
}

// The order of the tests sets which state wins: the grid and the countdown hide any flag, and a
// full course yellow hides the chequered flag.
const char* RaceStatus(const SessionState& session) {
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

void PrintSessionStart(FILE* out, const Field& field) {
    const SessionState& session = field.session;
    char length[32];
    if (session.kind == kRace) {
        snprintf(length, sizeof length, "%d laps", session.maxLaps);
    } else {
        // endTime is in seconds.
        snprintf(length, sizeof length, "%.1f minutes", session.endTime / 60.0);
    }
    fprintf(out, "== %s (session %d): %d cars, %s, %s %.3f km\n", SessionTitle(session.kind), session.number,
            field.carCount, length, field.track->name, field.track->length / 1000.0);
    fflush(out);
}

// Reads the field without changing it; the leader is whoever held first place at the last
// ordering.
void PrintProgress(FILE* out, const Field& field) {
    const SessionState& session = field.session;
    const Car& leader = CarInPlace(field, 1);
    char clock[16], best[16];
    FormatClock(session.time, clock, sizeof clock);
    if (session.kind == kRace) {
        // Laps counts completed laps, so a running leader is on the next one: 3 done shows lap 4.
        // A finished leader has no lap under way.
        int lap = leader.state.laps + (leader.state.finish == kFinished ? 0 : 1);
        // Keeps a leader that has done all its laps but is not yet marked finished from showing
        // 11/10.
        lap = lap > session.maxLaps ? session.maxLaps : lap;
        fprintf(out, "   %-10s %9s  lap %d/%d  leader %s (%s)  %s\n", SessionTitle(session.kind), clock, lap,
                session.maxLaps, leader.entry.driver, leader.entry.vehicleClass, RaceStatus(session));
    } else {
        char end[16];
        FormatClock(session.endTime, end, sizeof end);
        // Outside the race, cars with a lap time are placed ahead of those without, so a leader
        // without one means that nobody has set a time.
        if (leader.state.bestLap <= 0.0) {
            fprintf(out, "   %-10s %9s of %s  no lap times yet\n", SessionTitle(session.kind), clock, end);
            fflush(out);
            return;
        }
        FormatLap(leader.state.bestLap, best, sizeof best);
        // The lap count is the fastest car's own, not the session's.
        fprintf(out, "   %-10s %9s of %s  fastest %s (%s) %s  laps %d\n", SessionTitle(session.kind), clock,
                end, leader.entry.driver, leader.entry.vehicleClass, best, leader.state.laps);
    }
    fflush(out);
}

void PrintSessionEnd(FILE* out, const Field& field) {
    const SessionState& session = field.session;
    const Car& leader = CarInPlace(field, 1);
    char clock[16], best[16];
    FormatClock(session.time, clock, sizeof clock);
    FormatLap(leader.state.bestLap, best, sizeof best);
    if (session.kind == kRace) {
        fprintf(out, "-- %s over at %s: won by %s (%s), %d laps\n", SessionTitle(session.kind), clock,
                leader.entry.driver, leader.entry.vehicleClass, leader.state.laps);
    } else {
        // If nobody set a time, the lap shows as "-" and the name is merely the car with the
        // lowest id, which breaks the tie for first place.
        fprintf(out, "-- %s over at %s: fastest %s (%s) %s\n", SessionTitle(session.kind), clock,
                leader.entry.driver, leader.entry.vehicleClass, best);
    }
    fflush(out);
}
