// Race control: the start procedure, the flags and the end of each session, moved on once per
// scoring update.
#pragma once

#include "tools/race_model/race_types.h"

// Race: the grid walk, the lights and the start. Returns the session time from which the cars
// move in the step that ends at t, or a time at or after t while they still wait on the grid.
double RunStartProcedure(Field& field, double from, double t);

// Practice and qualifying: the flag falls at the end time; cars in the garage are done at once.
void FlagTimedSession(Field& field, double t);

void RunFullCourseYellow(Field& field, double t);
void RunSectorFlags(Field& field, double t);

// Now and then a driver says something.
void RunChat(Field& field, double t);

// True once every car has taken the flag or retired.
bool AllCarsDone(const Field& field);
