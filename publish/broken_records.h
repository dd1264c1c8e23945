// Broken host records are logged once per streak: the first record with each kind of fault, then
// nothing until records have been whole for a while, then one line that says so and how many were
// broken. A record counts once in its streak, however many of its parts are broken.
#pragma once

#include <stdint.h>

#include "publish/record_checks.h"

// A stage met fault in the record of the update under way (count: the vehicles it names).
void NoteBrokenRecord(RecordFault fault, int32_t count);

// Around one update's record: a whole one ends the streak after a quiet while.
void BeginRecordChecks();
void EndRecordChecks();

// Sums up a streak of broken records still open, at a session's end and at shut-down.
void EndBrokenRecordStreak();

// How many broken records the streak still open counts.
uint32_t BrokenRecordsInStreak();

// Forgets the streak, as a fresh load of the module has none.
void ResetRecordChecks();
