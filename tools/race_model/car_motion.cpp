// A car moves at a constant speed between markers (timing lines, pit entry, box, pit exit, the
// point of an incident), so the moment it reaches the next one is exact, and so is each split.
#include "tools/race_model/car_motion.h"

#include "tools/race_model/incidents.h"
#include "tools/race_model/lap_events.h"
#include "tools/race_model/result_stream_text.h"
#include "tools/race_model/running_order.h"

namespace {

// Carries one car through a slice of session time as a chain of exact events. AdvanceCar takes the
// nearest marker ahead from FindNextMarker, works out when the car gets there at CurrentSpeed, and
// either moves it part of the way or sets it on the marker and lets ReachMarker record the split
// or call the lap, pit or incident code. Those calls change the activity, the distance and the
// sector speeds, so marker and speed are worked out afresh on every pass. Nothing is kept here
// between calls; the progress lives in CarState.
enum Marker { kStartLine, kSector1, kSector2, kLine, kPitEntry, kPitBox, kPitExit, kIncident };

struct NextMarker {
    Marker marker;
    double distance;
};

bool PitsClosed(const SessionState& session) {
    return session.yellow == kYellowPitsClosed;
}

bool UnderSafetyCar(const SessionState& session) {
    return session.yellow == kYellowPitsClosed || session.yellow == kYellowPitsOpen ||
           session.yellow == kYellowLastLap;
}

NextMarker FindNextMarker(const Field& field, const Car& car) {
    const Track& track = *field.track;
    const CarState& state = car.state;
    double at = state.lapDistance;
    NextMarker next = {kLine, track.length};
    auto consider = [&](Marker marker, double distance) {
        // Strictly ahead: a marker the car stands on has just been handled and must not be found
        // again.
        if (distance > at && distance < next.distance) {
            next = NextMarker{marker, distance};
        }
    };
    switch (state.activity) {
    case kOnGrid:
        return NextMarker{kStartLine, 0.0};
    case kPitLaneToBox:
        return NextMarker{kPitBox, car.entry.boxDistance};
    case kLeavingPits:
        return NextMarker{kPitExit, track.pitExit};
    default:
        break;
    }
    // A car in kPitLaneIn skips these and heads for the line, where CompleteLap turns it to
    // kPitLaneToBox; the box distance therefore counts from the new lap.
    if (state.activity == kOnTrack) {
        consider(kSector1, track.sector1End);
        consider(kSector2, track.sector2End);
        if (state.pitRequested && !PitsClosed(field.session)) {
            consider(kPitEntry, track.pitEntry);
        }
        if (state.incidentAt >= 0.0) {
            consider(kIncident, state.incidentAt);
        }
    }
    return next;
}

// Pending and resume run at full speed; only the three states in between slow the track to 60 %,
// so 60 becomes 36. Pit speed is not reduced further.
double CurrentSpeed(const Field& field, const CarState& state) {
    if (state.activity == kPitLaneIn || state.activity == kPitLaneToBox || state.activity == kLeavingPits) {
        return field.track->pitSpeed;
    }
    double speed = state.sectorSpeed[SectorIndexAt(*field.track, state.lapDistance)];
    return UnderSafetyCar(field.session) ? speed * 0.6 : speed;
}

// Moves the car at speed from session time from to to; it reaches no marker on the way.
void Move(CarState& state, double from, double to, double speed) {
    state.lapDistance += speed * (to - from);
    state.speed = speed;
}

void ReachMarker(Field& field, Car& car, Marker marker, double t) {
    CarState& state = car.state;
    switch (marker) {
    case kStartLine:
        state.activity = kOnTrack;
        state.lapDistance = 0.0;
        state.sector = 1;
        state.lapStart = t;
        NoteLineCrossing(state, t);
        break;
    case kSector1:
        state.curS1 = t - state.lapStart;
        state.sector = 2;
        NoteLineCrossing(state, t);
        AddScoreLine(*field.stream, t, car, 1, state.curS1);
        break;
    case kSector2:
        state.curS2 = t - state.lapStart;
        // The last sector is numbered 0, so a lap runs 1, 2, 0 until CompleteLap sets 1 again.
        state.sector = 0;
        NoteLineCrossing(state, t);
        AddScoreLine(*field.stream, t, car, 2, state.curS2);
        break;
    case kLine:
        // Comes before CompleteLap, which raises the lap count and resets the distance and lap
        // start.
        NoteLineCrossing(state, t);
        CompleteLap(field, car, t);
        break;
    case kPitEntry:
        EnterPitLane(field, car, t);
        break;
    case kPitBox:
        ArriveAtBox(field, car, t);
        break;
    case kPitExit:
        LeavePitLane(field, car, t);
        break;
    case kIncident:
        HandleIncident(field, car, t);
        break;
    }
}

} // namespace

double RaceDistance(const Track& track, const CarState& state) {
    return state.laps * track.length + state.lapDistance;
}

void AdvanceCar(Field& field, Car& car, double from, double to) {
    CarState& state = car.state;
    double t = from;
    while (t < to) {
        if (state.activity == kStopped) {
            state.speed = 0.0;
            return;
        }
        // A stall may end inside the step: with 0.2 s to go and 0.05 s of stall left, the car
        // still drives for 0.15 s.
        if (state.stallUntil > t) {
            state.speed = 0.0;
            t = state.stallUntil < to ? state.stallUntil : to;
            continue;
        }
        if (state.activity == kInPitBox) {
            state.speed = 0.0;
            // A negative resume time means the car stays in; one at or past the end of the step is
            // left to a later step.
            if (state.resumeTime < 0.0 || state.resumeTime >= to) {
                return;
            }
            t = state.resumeTime > t ? state.resumeTime : t;
            LeaveBox(field, car, t);
            continue;
        }
        double speed = CurrentSpeed(field, state);
        NextMarker next = FindNextMarker(field, car);
        double reach = t + (next.distance - state.lapDistance) / speed;
        if (reach > to) {
            Move(state, t, to, speed);
            return;
        }
        Move(state, t, reach, speed);
        // Set exactly, because rounding in Move could leave the car a hair short and the same
        // marker would be reached twice.
        state.lapDistance = next.distance;
        t = reach;
        ReachMarker(field, car, next.marker, t);
    }
}
