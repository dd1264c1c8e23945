// The streak of broken host records and its log lines: each kind of fault once a streak, and one line
// when records have been whole again for a while.
#include "publish/broken_records.h"

#include "environment/event_log.h"
#include "publish/failure_streak.h"

namespace {

void LogBroken(RecordFault kind, int32_t count) {
    switch (kind) {
    case kSessionUnreadable:
        Log("A scoring record cannot be read; its update is skipped.");
        return;
    case kNoVehicleArray:
        Log("A scoring record names %d vehicles but no vehicle array; it is read as one without vehicles.",
            count);
        return;
    case kTooManyVehicles:
        Log("A scoring record names %d vehicles, more than %d; its scoring document is not written.", count,
            kMostVehicles);
        return;
    case kVehiclesUnreadable:
        Log("The vehicle array of a scoring record cannot be read for its %d vehicles; its scoring document "
            "is not written.",
            count);
        return;
    case kStreamUnreadable:
        Log("The result stream text of a scoring record cannot be read; it is left out.");
        return;
    case kRecordWhole:
        return;
    }
}

// The streak of broken records, and whether the record of the update under way was found broken
// already: a streak counts records, not their faults.
FailureStreak brokenRecords;
bool updateFoundBroken = false;

const char* RecordsWord(uint32_t count) {
    return count == 1 ? "record was" : "records were";
}

} // namespace

void NoteBrokenRecord(RecordFault kind, int32_t count) {
    bool first = (brokenRecords.kindsLogged & kind) == 0;
    if (updateFoundBroken) {
        brokenRecords.kindsLogged |= kind;
    } else {
        CountFailure(brokenRecords, kind);
        updateFoundBroken = true;
    }
    if (first) {
        LogBroken(kind, count);
    }
}

void BeginRecordChecks() {
    updateFoundBroken = false;
}

void EndRecordChecks() {
    FailureStreak& broken = brokenRecords;
    if (updateFoundBroken || !CountSuccess(broken)) {
        return;
    }
    Log("Scoring records have been whole for %llu s again; %u broken %s read in part or skipped before.",
        kQuietMilliseconds / 1000, broken.failedAttempts, RecordsWord(broken.failedAttempts));
    broken = FailureStreak{};
}

void EndBrokenRecordStreak() {
    FailureStreak& broken = brokenRecords;
    if (!StreakIsOpen(broken)) {
        return;
    }
    if (broken.lastAttemptWorked) {
        Log("Scoring records are whole again; %u broken %s read in part or skipped before.",
            broken.failedAttempts, RecordsWord(broken.failedAttempts));
    } else {
        Log("Scoring records are still broken; %u broken %s read in part or skipped so far.",
            broken.failedAttempts, RecordsWord(broken.failedAttempts));
    }
    broken = FailureStreak{};
}

uint32_t BrokenRecordsInStreak() {
    return brokenRecords.failedAttempts;
}

void ResetRecordChecks() {
    brokenRecords = FailureStreak{};
    updateFoundBroken = false;
}
