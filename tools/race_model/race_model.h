// One session of the synthetic event, update by update: set it up, then step it on by the host's
// update interval until it reports that it is over.
#pragma once

#include <stdint.h>

#include "tools/race_model/race_types.h"

struct SessionSettings {
    SessionKind kind;
    double minutes; // practice and qualifying
    int laps;       // race
    uint64_t seed;
};

const char* SessionTitle(SessionKind kind);

// The host's session numbers: practice 1, qualifying 5, race 10.
int32_t SessionNumber(SessionKind kind);

// Puts every car in its garage, or on the grid in gridOrder (car indices, pole first), and gives
// the state at session time 0.
void BeginSession(Field& field, const SessionSettings& settings, const int* gridOrder);

// Moves the session on by one update interval; false once the session is over, without a step.
bool StepSession(Field& field);

// Frees what the session reserved.
void CloseSession(Field& field);

// Car indices by their current place.
void PlaceOrder(const Field& field, int* order);

// The grid of the first session, drawn by lot from the seed: car indices, pole first.
void DrawGrid(int* grid, int carCount, uint64_t seed);
