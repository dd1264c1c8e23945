// The running order: places, and the gaps to the leader and to the car ahead, as the host would
// show them after each update.
#pragma once

#include "tools/race_model/race_types.h"

// Race: places by laps, then lap distance (a finished car waits on the line, so cars that took the
// flag earlier stay ahead); gaps in time at the same race distance. Practice and qualifying:
// places by best lap, cars without one behind in entry order; gaps between best laps.
void OrderField(Field& field);

// Room for the passing times of a race of laps laps; released with ReleasePassTimes.
void ReservePassTimes(const Track& track, CarState& state, int laps);
void ReleasePassTimes(CarState& state);
