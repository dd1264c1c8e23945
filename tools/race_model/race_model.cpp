// The session's shape: practice and qualifying run to a time and start from the garages; the race
// runs to a lap count, starts from the grid under the lights and has a time limit as a backstop.
// After the last car is done the host goes on reporting for a few seconds, as the real one does.
#include "tools/race_model/race_model.h"

#include <math.h>
#include <string.h>

#include "tools/race_model/car_motion.h"
#include "tools/race_model/entry_list.h"
#include "tools/race_model/lap_events.h"
#include "tools/race_model/lap_record.h"
#include "tools/race_model/race_control.h"
#include "tools/race_model/result_stream_text.h"
#include "tools/race_model/running_order.h"
#include "tools/race_model/weather.h"

namespace {

constexpr double kReportingAfterLastCar = 5.0;
// Backstop for a session in which some car is never done: it ends an hour past its end time.
constexpr double kOverrunLimit = 3600.0;
constexpr int32_t kUnlimitedLaps = 2147483647;

double RaceTimeLimit(const Field& field, int laps) {
    double slowest = 0.0;
    for (int i = 0; i < field.carCount; ++i) {
        slowest = field.cars[i].entry.pace > slowest ? field.cars[i].entry.pace : slowest;
    }
    // Half as long again as the slowest car needs, plus a minute, rounded up to five minutes. A
    // pace of 90 over 20 laps gives 2700 + 60 = 2760, so 3000.
    return ceil((slowest * laps * 1.5 + 60.0) / 300.0) * 300.0;
}

void SetUpSessionState(Field& field, const SessionSettings& settings, int poleIndex) {
    SessionState& session = field.session;
    memset(&session, 0, sizeof session);
    session.kind = settings.kind;
    session.number = SessionNumber(settings.kind);
    // Purpose 3 is the session's stream; cars use 4 to 6 by session kind and the grid draw uses 9,
    // so their draws do not disturb one another.
    session.random = DeriveRandom(settings.seed, 3, settings.kind);
    session.leaderIndex = poleIndex;
    session.allDoneTime = kNoTime;
    session.checkeredTime = kNoTime;
    if (settings.kind == kRace) {
        session.maxLaps = settings.laps;
        session.endTime = RaceTimeLimit(field, settings.laps);
        session.phase = kPhaseGridWalk;
        session.greenTime = 8.0 + Uniform(session.random, 0.4, 2.5);
    } else {
        session.maxLaps = kUnlimitedLaps;
        session.endTime = settings.minutes * 60.0;
        session.phase = kPhaseGreen;
    }
}

// Zero is a valid time and lap distance, so the zeroed state needs these marked as unset. An
// incidentAt of 0 would stand for an incident at the line.
void ResetTimes(CarState& state) {
    state.lapStart = 0.0;
    state.curS1 = state.curS2 = kNoTime;
    state.lastS1 = state.lastS2 = state.lastLap = kNoTime;
    state.bestS1 = state.bestS2 = state.bestLap = kNoTime;
    state.finishTime = kNoTime;
    state.incidentAt = -1.0;
    state.nextStopLap = -1;
}

void PlaceOnGrid(Field& field, Car& car, int gridPosition, int laps) {
    CarState& state = car.state;
    state.activity = kOnGrid;
    // Negative distances lie before the line: pole starts at -10, the fourth car at -34.
    state.lapDistance = -(10.0 + 8.0 * gridPosition);
    state.sector = HostSectorAt(*field.track, state.lapDistance);
    ReservePassTimes(state, laps);
    // The first stop falls between 30% and 70% of the race, but no later than lap 18. For 20 laps
    // that is 6 to 14; for 100 laps both ends become 18. Races under 4 laps plan no stop.
    if (laps >= 4) {
        int low = laps * 3 / 10 > 2 ? laps * 3 / 10 : 2;
        int high = laps * 7 / 10 < laps - 1 ? laps * 7 / 10 : laps - 1;
        high = high > 18 ? 18 : (high < low ? low : high);
        low = low > high ? high : low;
        state.nextStopLap = UniformInt(state.random, low, high);
    }
}

void PlaceInGarage(Field& field, Car& car) {
    CarState& state = car.state;
    state.activity = kInPitBox;
    state.lapDistance = car.entry.boxDistance;
    state.sector = HostSectorAt(*field.track, state.lapDistance);
    state.inPits = true;
    // First departures spread over a quarter of the session, up to 90 s: a 2-minute session gives
    // 5 to 30 s. Needs endTime, so the session is set up before its cars.
    double latest = field.session.endTime * 0.25 < 90.0 ? field.session.endTime * 0.25 : 90.0;
    state.resumeTime = Uniform(state.random, 5.0, latest > 5.0 ? latest : 5.0);
}

void ResetCar(Field& field, Car& car, const SessionSettings& settings, int gridPosition) {
    CarState& state = car.state;
    // This also clears the pointers to the pass times and pit visits, so CloseSession must have
    // released those of an earlier session first.
    memset(&state, 0, sizeof state);
    state.random = DeriveRandom(settings.seed, 4 + settings.kind, static_cast<uint64_t>(car.entry.id));
    ResetTimes(state);
    if (settings.kind == kRace) {
        PlaceOnGrid(field, car, gridPosition, settings.laps);
    } else {
        PlaceInGarage(field, car);
    }
    // Comes last because it draws from the car's stream and reads its lap count. In practice and
    // qualifying LeaveBox plans the lap afresh.
    PlanLap(field, car);
}

bool SessionOver(const Field& field) {
    const SessionState& session = field.session;
    // Times are multiples of 0.2 with rounding error; the small tolerance prevents one extra
    // update when the sum falls just short.
    if (session.allDoneTime >= 0.0 && session.time >= session.allDoneTime + kReportingAfterLastCar - 1e-9) {
        return true;
    }
    return session.time >= session.endTime + kOverrunLimit;
}

void AdvanceField(Field& field, double from, double to) {
    int order[kMostCars];
    PlaceOrder(field, order); // the leader first: a flag taken in this step counts for every car behind
    for (int i = 0; i < field.carCount; ++i) {
        AdvanceCar(field, field.cars[order[i]], from, to);
    }
}

} // namespace

const char* SessionTitle(SessionKind kind) {
    static const char* const kTitles[kSessionKindCount] = {"Practice", "Qualifying", "Race"};
    return kTitles[kind];
}

int32_t SessionNumber(SessionKind kind) {
    static const int32_t kNumbers[kSessionKindCount] = {1, 5, 10};
    return kNumbers[kind];
}

// gridOrder must name each car once. Its first entry is read for every session kind, so at least
// one car is needed.
void BeginSession(Field& field, const SessionSettings& settings, const int* gridOrder) {
    SetUpSessionState(field, settings, gridOrder[0]);
    for (int position = 0; position < field.carCount; ++position) {
        ResetCar(field, field.cars[gridOrder[position]], settings, position);
    }
    ClearStream(*field.stream);
    if (settings.kind != kRace) {
        AddFlagLine(*field.stream, 0.0, "Green flag, pit exit open");
    }
    // Places are still 0 after the reset, and PlaceOrder would index with -1 in the first step
    // without this.
    OrderField(field);
}

bool StepSession(Field& field) {
    if (SessionOver(field)) {
        return false;
    }
    SessionState& session = field.session;
    double from = session.time;
    double to = (session.updateIndex + 1) * kUpdateInterval; // counted, not summed: no drift
    // The stream holds one step's lines, so the caller must take them before stepping again.
    ClearStream(*field.stream);
    double movesFrom = RunStartProcedure(field, from, to);
    FlagTimedSession(field, to);
    RunFullCourseYellow(field, to);
    // Cars may move for part of a step: if the start falls at 9.13 in the step from 9.0 to 9.2,
    // they get the last 0.07 s.
    if (movesFrom < to) {
        AdvanceField(field, movesFrom, to);
    }
    RunSectorFlags(field, to);
    RunChat(field, to);
    EvolveWeather(*field.weather, kUpdateInterval);
    session.time = to;
    session.updateIndex += 1;
    OrderField(field);
    // Set once, so the reporting time is not restarted by later updates. Cars done at 3000.0 give
    // a last step ending at 3005.0.
    if (session.allDoneTime < 0.0 && AllCarsDone(field)) {
        session.allDoneTime = to;
    }
    return true;
}

// Write the pit record before this call; afterwards the cars have no visits left to list.
void CloseSession(Field& field) {
    for (int i = 0; i < field.carCount; ++i) {
        ReleasePassTimes(field.cars[i].state);
        ReleasePitVisits(field.cars[i].state);
    }
}

void PlaceOrder(const Field& field, int* order) {
    for (int i = 0; i < field.carCount; ++i) {
        // Inverts car-to-place into place-to-car: car 2 in place 1 gives order[0] = 2. Places must
        // be distinct and within 1 to carCount, or entries stay unset.
        order[field.cars[i].state.place - 1] = i;
    }
}

void DrawGrid(int* grid, int carCount, uint64_t seed) {
    Random random = DeriveRandom(seed, 9, 0);
    for (int i = 0; i < carCount; ++i) {
        grid[i] = i;
    }
    // Fisher-Yates shuffle: j may equal i, so a car can keep its slot, which an even draw over all
    // orders requires.
    for (int i = carCount - 1; i > 0; --i) {
        int j = UniformInt(random, 0, i);
        int swap = grid[i];
        grid[i] = grid[j];
        grid[j] = swap;
    }
}
