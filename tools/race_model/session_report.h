// The lines a person watching the race host reads: one at each session's start and end, and a
// progress line on request, with the session clock, the leader and the flag.
#pragma once

#include <stdio.h>

#include "tools/race_model/race_types.h"

void PrintSessionStart(FILE* out, const Field& field);
void PrintProgress(FILE* out, const Field& field);
void PrintSessionEnd(FILE* out, const Field& field);
