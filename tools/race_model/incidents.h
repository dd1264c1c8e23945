// A car's incident: a spin or a contact that costs it time and brings out a local yellow; in the
// race a heavy one may end its race or bring out the full-course yellow.
#pragma once

#include "tools/race_model/race_types.h"

void HandleIncident(Field& field, Car& car, double t);

// Starts the full-course yellow at t; the race control moves it on through its states.
void StartFullCourseYellow(Field& field, double t);
