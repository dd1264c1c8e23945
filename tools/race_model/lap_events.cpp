// Lap times follow the host's conventions: sector 2 and the lap are cumulative from the line, a lap
// begun in the pits is not timed for the best lap, and a car takes the flag at the first line it
// crosses once the flag is out.
#include "tools/race_model/lap_events.h"

#include "tools/race_model/lap_record.h"
#include "tools/race_model/result_stream_text.h"
#include "tools/race_model/track.h"
#include "tools/race_model/weather.h"

namespace {

double LapTimeFor(const Field& field, Car& car) {
    CarState& state = car.state;
    double lap = car.entry.pace * (1.0 + 0.0035 * Bell(state.random)) * WetnessSlowdown(*field.weather);
    lap *= 1.0 + 0.0006 * state.lapsOnTyres;
    if (field.session.kind == kQualifying) {
        lap *= 0.994; // low fuel
    }
    if (field.session.kind == kRace && state.laps == 0) {
        lap *= 1.03; // from a standstill, in traffic
    }
    return lap;
}

double IncidentChance(const Field& field, const CarState& state) {
    if (field.session.kind != kRace) {
        return 0.012;
    }
    return state.laps == 0 ? 0.05 : 0.022;
}

bool TakesTheFlag(Field& field, Car& car, double t) {
    SessionState& session = field.session;
    if (session.checkered) {
        return t >= session.checkeredTime;
    }
    if (session.kind != kRace) {
        return false;
    }
    bool leader = &car == &field.cars[session.leaderIndex];
    if (car.state.laps < session.maxLaps && !(leader && t >= session.endTime)) {
        return false;
    }
    session.checkered = true;
    session.checkeredTime = t;
    session.phase = kPhaseOver;
    session.yellow = kYellowNone;
    AddFlagLine(*field.stream, t, "Checkered flag");
    return true;
}

void PlanNextStop(Field& field, CarState& state) {
    int laps = field.session.maxLaps;
    int next = state.laps + UniformInt(state.random, 14, 20);
    state.nextStopLap = next < laps ? next : -1;
}

// Practice and qualifying: another run only if a timed lap still fits before the flag.
double GarageLeaveTime(const Field& field, Car& car, double t) {
    double leave = t + (field.session.kind == kPractice ? Uniform(car.state.random, 40.0, 150.0)
                                                        : Uniform(car.state.random, 60.0, 150.0));
    return leave + 2.2 * car.entry.pace < field.session.endTime ? leave : kNoTime;
}

void TakeBestLap(CarState& state) {
    bool timed = !state.outLap && state.lastS1 > 0.0 && state.lastS2 > 0.0;
    if (timed && (state.bestLap < 0.0 || state.lastLap < state.bestLap)) {
        state.bestS1 = state.lastS1;
        state.bestS2 = state.lastS2;
        state.bestLap = state.lastLap;
        state.bestLapNumber = state.laps + 1;
    }
}

void PlanPitVisit(Field& field, CarState& state) {
    if (field.session.kind == kRace) {
        // A stop missed while the pits were closed is made on the next lap, but never on the last.
        int lap = state.laps + 1;
        state.pitRequested =
            state.nextStopLap >= 0 && state.nextStopLap <= lap && lap < field.session.maxLaps;
    } else {
        state.pitRequested = --state.lapsLeftInRun <= 0;
    }
    if (state.pitRequested) {
        state.pitState = kPitRequest;
    } else if (state.pitState == kPitRequest) {
        state.pitState = kPitNone; // the stop was called off
    }
}

} // namespace

void PlanLap(Field& field, Car& car) {
    CarState& state = car.state;
    double lap = LapTimeFor(field, car);
    const Track& track = *field.track;
    for (int i = 0; i < 3; ++i) {
        double time = lap * track.timeShare[i] * (1.0 + 0.004 * Bell(state.random));
        state.sectorSpeed[i] = SectorLength(track, i) / time;
    }
    bool incident = Chance(state.random, IncidentChance(field, state));
    state.incidentAt = incident ? Uniform(state.random, 0.05, 0.95) * track.length : -1.0;
}

void CompleteLap(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.lastLap = t - state.lapStart;
    state.lastS1 = state.curS1;
    state.lastS2 = state.curS2;
    TakeBestLap(state);
    state.laps += 1;
    state.lapsOnTyres += 1;
    state.lapStart = t;
    state.curS1 = kNoTime;
    state.curS2 = kNoTime;
    state.lapDistance = 0.0;
    state.sector = 1;
    state.outLap = false;
    AddScoreLine(*field.stream, t, car, 0, state.lastLap);
    if (TakesTheFlag(field, car, t)) {
        FinishCar(field, car, t);
        return;
    }
    if (state.activity == kPitLaneIn) {
        state.activity = kPitLaneToBox;
    } else {
        PlanPitVisit(field, state);
    }
    PlanLap(field, car);
}

void EnterPitLane(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.activity = kPitLaneIn;
    state.inPits = true;
    state.pitState = kPitEntering;
    state.pitRequested = false;
    NotePitEntry(state, t);
    AddPitLine(*field.stream, t, car, "entered the pit lane");
}

void ArriveAtBox(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.activity = kInPitBox;
    state.speed = 0.0;
    state.pitStops += 1;
    state.lapsOnTyres = 0;
    NoteBoxArrival(state, t);
    if (field.session.kind == kRace) {
        state.pitState = kPitStopped;
        state.resumeTime = t + Uniform(state.random, 18.0, 28.0);
        PlanNextStop(field, state);
        AddPitLine(*field.stream, t, car, "stopped in the pit box");
        return;
    }
    state.pitState = kPitNone; // back in the garage
    AddPitLine(*field.stream, t, car, "returned to the garage");
    if (field.session.checkered) {
        FinishCar(field, car, t); // an in-lap that crossed the line just before the flag
        return;
    }
    state.resumeTime = GarageLeaveTime(field, car, t);
}

void LeaveBox(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.activity = kLeavingPits;
    state.pitState = kPitExiting;
    state.inPits = true;
    if (field.session.kind != kRace) {
        // A run from the garage: its out-lap begins here and is not timed.
        state.lapStart = t;
        state.curS1 = kNoTime;
        state.curS2 = kNoTime;
        state.outLap = true;
        state.lapsLeftInRun = 1 + (field.session.kind == kPractice ? UniformInt(state.random, 2, 5)
                                                                   : UniformInt(state.random, 1, 2));
        PlanLap(field, car);
        state.incidentAt = -1.0;
    }
    NoteBoxDeparture(state, t);
    AddPitLine(*field.stream, t, car, "left the pit box");
}

void LeavePitLane(Field& field, Car& car, double t) {
    CarState& state = car.state;
    state.activity = kOnTrack;
    state.inPits = false;
    state.pitState = kPitNone;
    NotePitExit(state, t);
    AddPitLine(*field.stream, t, car, "exited the pit lane");
}

void FinishCar(Field& /*field*/, Car& car, double t) {
    CarState& state = car.state;
    state.finish = kFinished;
    state.finishTime = t;
    state.activity = kStopped;
    state.speed = 0.0;
    state.pitRequested = false;
    // A car that takes the flag in the pit lane ends its session in the garage.
    state.pitState = kPitNone;
}
