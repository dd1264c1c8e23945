// The other party of a contact is the nearest running car within a few car lengths; with nobody
// near, the car has hit the wall. The severity decides the consequences.
#include "tools/race_model/incidents.h"

#include <math.h>
#include <stdio.h>

#include "tools/race_model/result_stream_text.h"

namespace {

// Plays out an incident once a car reaches the point planned for it. HandleIncident draws a single
// severity, which sets the stall, the length of the local yellow and, past the thresholds, a
// retirement or a full-course yellow. The other car is only read and reported; it loses no time.
// The yellows are started here by writing times into SessionState, and race control ends them by
// comparing those times with the clock.
constexpr double kContactRange = 30.0;
constexpr double kRetireSeverity = 0.93;
constexpr double kFullCourseSeverity = 0.80;

const Car* NearestRunningCar(const Field& field, const Car& car) {
    const Car* nearest = nullptr;
    double nearestGap = kContactRange;
    for (int i = 0; i < field.carCount; ++i) {
        const Car& other = field.cars[i];
        if (&other == &car || other.state.activity != kOnTrack) {
            continue;
        }
        // Measured within the lap, so a car laps behind but alongside counts.
        double gap = fabs(other.state.lapDistance - car.state.lapDistance);
        if (gap < nearestGap) {
            nearest = &other;
            nearestGap = gap;
        }
    }
    return nearest;
}

void ShowLocalYellow(Field& field, const Car& car, double t, double severity) {
    int sector = SectorIndexAt(*field.track, car.state.lapDistance);
    double until = t + 10.0 + severity * 15.0;
    // Only ever extends: a light incident does not cut short the yellow of a heavier one.
    if (field.session.sectorYellowUntil[sector] < until) {
        field.session.sectorYellowUntil[sector] = until;
    }
}

void Retire(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.finish = kFinishDnf;
    state.activity = kStopped;
    state.speed = 0.0;
    state.pitRequested = false;
    state.pitState = kPitNone;
    char message[64];
    snprintf(message, sizeof message, "%s(%d) retired from the race", car.entry.driver, car.entry.id);
    AddChatLine(*field.stream, t, "Race Control", message);
}

bool AllowsFullCourseYellow(const Field& field) {
    const SessionState& session = field.session;
    const CarState& leader = field.cars[session.leaderIndex].state;
    // With 10 laps the leader may have completed 7 at most, which leaves time for the yellow to
    // run.
    return session.kind == kRace && !session.fullCourseYellowUsed && !session.checkered &&
           session.yellow == kYellowNone && leader.laps + 2 < session.maxLaps;
}

} // namespace

void HandleIncident(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.incidentAt = -1.0;
    double severity = Uniform(state.random);
    const Car* other = NearestRunningCar(field, car);
    AddIncidentLine(*field.stream, t, car, other, severity);
    // From 1.5 to 7.5 s; AdvanceCar holds the car until then, starting in the same step.
    state.stallUntil = t + 1.5 + severity * 6.0;
    ShowLocalYellow(field, car, t, severity);
    // Retirement is tested first, so in a race 0.95 retires the car without a full-course yellow,
    // while 0.85 may bring one out.
    if (field.session.kind == kRace && severity > kRetireSeverity) {
        Retire(field, car, t);
    } else if (severity > kFullCourseSeverity && AllowsFullCourseYellow(field)) {
        StartFullCourseYellow(field, t);
    }
    if (other != nullptr && Chance(state.random, 0.4)) {
        AddChatLine(*field.stream, t, car.entry.driver, "sorry, my fault");
    }
}

void StartFullCourseYellow(Field& field, double t) {
    SessionState& session = field.session;
    session.fullCourseYellowUsed = true;
    session.yellow = kYellowPending;
    session.phase = kPhaseFullCourseYellow;
    session.yellowStart = t;
    // Must stay above 60 s, or YellowStateAt has no time left for open pits.
    session.yellowLength = Uniform(session.random, 70.0, 110.0);
    AddFlagLine(*field.stream, t, "Full course yellow");
}
