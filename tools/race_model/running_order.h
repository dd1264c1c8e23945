// The running order: places, and the gaps to the leader and to the car ahead, as the host would
// show them after each update.
#pragma once

#include "tools/race_model/race_types.h"

// Race: places by laps, then lap distance (a finished car waits on the line, so cars that took the
// flag earlier stay ahead); gaps in time on the leader's clock at the timing lines. Practice and qualifying:
// places by best lap, cars without one behind in entry order; gaps between best laps.
void OrderField(Field& field);

// Room for the times a car crosses the timing lines in a race of laps laps; released with
// ReleasePassTimes.
void ReservePassTimes(CarState& state, int laps);

// Keeps the time a car crossed its next timing line (the start line, each sector line, the line).
void NoteLineCrossing(CarState& state, double t);
void ReleasePassTimes(CarState& state);
