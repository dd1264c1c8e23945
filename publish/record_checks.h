// The host's records are checked before a stage reads them, since the plugin runs in the host's
// process: a broken record (no vehicle array, a count no grid has, memory that cannot be read) costs
// its update or a part of it, never the host. Each kind is logged once per streak of broken records.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/host_records.h"

// The most vehicles a record may name. Far above any field a server runs (the race host's largest
// is 128), while it bounds an update's work at about 38,000 lines; a larger count is a broken record,
// and at 2147483647 the update would read 1.25 TB.
constexpr int32_t kMostVehicles = 1024;

// Whether the session record itself can be read; the update reads nothing of a record that cannot.
bool SessionRecordReadable(const HostScoringRecord& record);

// How many vehicle entries the document reads: the record's count, or 0 when it names vehicles but
// no array. False when the record is refused for this update: a count above kMostVehicles, or an
// array that cannot be read as far as the count says.
bool VehiclesToRead(const HostScoringRecord& record, int32_t* count);

// The record's result stream text and its length; an empty text for a null one. False when the text
// cannot be read: it is then treated as empty.
bool ResultStreamText(const HostScoringRecord& record, const char** text, size_t* length);

// Around the checks of one update's record: a record found broken counts once in its streak, however
// many of its parts are broken; a whole one ends the streak after a quiet while.
void BeginRecordChecks();
void EndRecordChecks();

// Sums up a streak of broken records still open, at a session's end and at shut-down.
void EndBrokenRecordStreak();

// How many broken records the streak still open counts.
uint32_t BrokenRecordsInStreak();

// Forgets the streak, as a fresh load of the module has none.
void ResetRecordChecks();
