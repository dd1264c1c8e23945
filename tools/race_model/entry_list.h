// The entry list of the synthetic event: names, teams, classes, pit groups and the pace of each
// car, fixed for the whole event and the same for the same seed.
#pragma once

#include <stdint.h>

#include "tools/race_model/race_types.h"

constexpr int kMostCars = 128;

// Car 0 is the player's, driven under the profile name; the faster class fills the first 60 %.
void BuildEntryList(Car* cars, int carCount, uint64_t seed, const char* playerName);
