// Moves one car through one stretch of session time, along the racing line or the pit lane.
#pragma once

#include "tools/race_model/race_types.h"

// Advances car from session time from to to, taking every split and pit event at the moment the
// car reaches it rather than at the next update.
void AdvanceCar(Field& field, Car& car, double from, double to);

// The distance a car has covered in the session; negative on the grid behind the line.
double RaceDistance(const Track& track, const CarState& state);
