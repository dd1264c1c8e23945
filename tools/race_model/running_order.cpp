// Gaps are read off the leader's times at the timing lines: a car's gap is how long ago the leader
// was where the car is now, a car that has taken the flag keeps the gap it had on the line, and
// each interval is the difference of two gaps.
#include "tools/race_model/running_order.h"

#include <math.h>
#include <stdlib.h>

#include "tools/race_model/car_motion.h"
#include "tools/race_model/entry_list.h"

namespace {

bool AheadInRace(const Car& a, const Car& b) {
    if (a.state.laps != b.state.laps) {
        return a.state.laps > b.state.laps;
    }
    if (a.state.lapDistance != b.state.lapDistance) {
        return a.state.lapDistance > b.state.lapDistance;
    }
    if (a.state.finish == kFinished && b.state.finish == kFinished &&
        a.state.finishTime != b.state.finishTime) {
        return a.state.finishTime < b.state.finishTime;
    }
    return a.entry.id < b.entry.id;
}

bool AheadOnTime(const Car& a, const Car& b) {
    double x = a.state.bestLap, y = b.state.bestLap;
    if ((x > 0.0) != (y > 0.0)) {
        return x > 0.0;
    }
    if (x > 0.0 && x != y) {
        return x < y;
    }
    return a.entry.id < b.entry.id;
}

bool Ahead(const Field& field, const Car& a, const Car& b) {
    return field.session.kind == kRace ? AheadInRace(a, b) : AheadOnTime(a, b);
}

// Insertion sort: stable, no allocation, and quick for at most 128 cars that barely change order.
void SortOrder(const Field& field, int* order) {
    for (int i = 0; i < field.carCount; ++i) {
        order[i] = i;
    }
    for (int i = 1; i < field.carCount; ++i) {
        int moving = order[i];
        int j = i;
        while (j > 0 && Ahead(field, field.cars[moving], field.cars[order[j - 1]])) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = moving;
    }
}

// The race distance of a timing line: three a lap, the start/finish line first.
double LineDistance(const Track& track, int line) {
    const double offsets[3] = {0.0, track.sector1End, track.sector2End};
    return (line / 3) * track.length + offsets[line % 3];
}

// The timing line a distance lies behind: the last one at or before it.
int LineAt(const Track& track, double distance) {
    int lap = static_cast<int>(floor(distance / track.length));
    return 3 * lap + SectorIndexAt(track, distance - lap * track.length);
}

double ClockOf(const Field& field, const CarState& car) {
    return car.finish == kFinished ? car.finishTime : field.session.time;
}

// When the leader was at a distance it has covered, read off its timing lines: between two lines
// at an even pace, so that a stop is spread over its sector and two cars close together are close
// in time wherever the leader stopped; past its last line at the pace it planned for the sector,
// so that a leader standing in its pit box does not make the cars near it look far apart.
double LeaderTimeAt(const Field& field, const Car& leader, double distance) {
    const CarState& state = leader.state;
    int line = LineAt(*field.track, distance);
    line = line < state.passCount - 1 ? line : state.passCount - 1;
    double fromDistance = LineDistance(*field.track, line);
    double fromTime = state.passTimes[line];
    if (distance <= fromDistance) {
        return fromTime;
    }
    if (line + 1 >= state.passCount) {
        return fromTime + (distance - fromDistance) / state.sectorSpeed[line % 3];
    }
    double toDistance = LineDistance(*field.track, line + 1);
    double fraction = (distance - fromDistance) / (toDistance - fromDistance);
    return fromTime + (fraction < 1.0 ? fraction : 1.0) * (state.passTimes[line + 1] - fromTime);
}

// Behind the leader in time, on the leader's clock at the car's race distance; a car still behind
// the start line counts from the line. Laps down only once the leader has lapped the car.
void GapToLeader(const Field& field, const Car& leader, const Car& car, double* time, int* laps) {
    *time = 0.0;
    *laps = 0;
    if (leader.state.passCount == 0) {
        return; // nobody has crossed the start line yet
    }
    const Track& track = *field.track;
    double distance = RaceDistance(track, car.state);
    double passed = LeaderTimeAt(field, leader, distance > 0.0 ? distance : 0.0);
    double behind = ClockOf(field, car.state) - passed;
    *time = behind > 0.0 ? behind : 0.0;
    *laps = static_cast<int>(floor((RaceDistance(track, leader.state) - distance) / track.length));
}

int LapsBehind(const Track& track, const CarState& ahead, const CarState& car) {
    double apart = RaceDistance(track, ahead) - RaceDistance(track, car);
    return apart > 0.0 ? static_cast<int>(floor(apart / track.length)) : 0;
}

void GapOnTime(const Car& ahead, const Car& car, double* time, int* laps) {
    bool bothTimed = ahead.state.bestLap > 0.0 && car.state.bestLap > 0.0;
    *time = bothTimed ? car.state.bestLap - ahead.state.bestLap : 0.0;
    *laps = 0;
}

void SetGaps(const Field& field, const Car& leader, const Car& ahead, Car& car) {
    CarState& state = car.state;
    if (field.session.kind == kRace) {
        // The interval is the step between two gaps, so the two columns always add up.
        GapToLeader(field, leader, car, &state.gapTime, &state.gapLaps);
        double step = state.gapTime - ahead.state.gapTime;
        state.intervalTime = step > 0.0 ? step : 0.0;
        state.intervalLaps = LapsBehind(*field.track, ahead.state, state);
    } else {
        GapOnTime(leader, car, &state.gapTime, &state.gapLaps);
        GapOnTime(ahead, car, &state.intervalTime, &state.intervalLaps);
    }
}

} // namespace

void OrderField(Field& field) {
    int order[kMostCars] = {}; // set in full by SortOrder; the zeros keep GCC from warning
    SortOrder(field, order);
    const Car& leader = field.cars[order[0]];
    field.session.leaderIndex = order[0];
    for (int place = 0; place < field.carCount; ++place) {
        Car& car = field.cars[order[place]];
        car.state.place = place + 1;
        if (place == 0) {
            car.state.gapTime = car.state.intervalTime = 0.0;
            car.state.gapLaps = car.state.intervalLaps = 0;
            continue;
        }
        SetGaps(field, leader, field.cars[order[place - 1]], car);
    }
}

void ReservePassTimes(CarState& state, int laps) {
    state.passCapacity = 3 * (laps + 2);
    state.passTimes = static_cast<double*>(calloc(static_cast<size_t>(state.passCapacity), sizeof(double)));
    state.passCount = 0;
    if (state.passTimes == nullptr) {
        state.passCapacity = 0;
    }
}

void ReleasePassTimes(CarState& state) {
    free(state.passTimes);
    state.passTimes = nullptr;
    state.passCount = state.passCapacity = 0;
}

void NoteLineCrossing(CarState& state, double t) {
    if (state.passCount < state.passCapacity) {
        state.passTimes[state.passCount++] = t;
    }
}
