// Gaps are read off the passing times: the gap of a car to one ahead is how long ago the one ahead
// was where this car is now, and a car that has taken the flag keeps the gap it had on the line.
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

// When car reached distance, or kNoTime if it has not been there.
double PassTime(const CarState& car, double distance) {
    int index = static_cast<int>(floor(distance / kPassStep));
    if (distance < 0.0 || index >= car.passCount) {
        return kNoTime;
    }
    if (index + 1 >= car.passCount) {
        return car.passTimes[index];
    }
    double fraction = (distance - index * kPassStep) / kPassStep;
    return car.passTimes[index] + fraction * (car.passTimes[index + 1] - car.passTimes[index]);
}

void GapBehind(const Field& field, const Car& ahead, const Car& car, double* time, int* laps) {
    *time = 0.0;
    *laps = 0;
    const Track& track = *field.track;
    double distance = RaceDistance(track, car.state);
    double passed = PassTime(ahead.state, distance);
    if (distance <= 0.0 || passed < 0.0) {
        return;
    }
    double now = car.state.finish == kFinished ? car.state.finishTime : field.session.time;
    *time = now - passed > 0.0 ? now - passed : 0.0;
    *laps = static_cast<int>(floor((RaceDistance(track, ahead.state) - distance) / track.length));
}

void GapOnTime(const Car& ahead, const Car& car, double* time, int* laps) {
    bool bothTimed = ahead.state.bestLap > 0.0 && car.state.bestLap > 0.0;
    *time = bothTimed ? car.state.bestLap - ahead.state.bestLap : 0.0;
    *laps = 0;
}

void SetGaps(Field& field, const Car& leader, const Car& ahead, Car& car) {
    CarState& state = car.state;
    if (field.session.kind == kRace) {
        GapBehind(field, leader, car, &state.gapTime, &state.gapLaps);
        GapBehind(field, ahead, car, &state.intervalTime, &state.intervalLaps);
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

void ReservePassTimes(const Track& track, CarState& state, int laps) {
    state.passCapacity = static_cast<int>((laps + 2) * track.length / kPassStep) + 2;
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
