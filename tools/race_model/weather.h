// The weather of the event day: one state that carries over from session to session and drifts
// slowly with session time, so a cloud that builds in practice may bring rain in the race.
#pragma once

#include <stdint.h>

#include "tools/race_model/race_types.h"

void StartWeather(Weather& weather, uint64_t seed);

// Moves the weather on by seconds of session time.
void EvolveWeather(Weather& weather, double seconds);

// How much slower a lap is on the current track surface, as a factor of 1 or more.
double WetnessSlowdown(const Weather& weather);
