// The checks of the host's records and the log lines of a streak of broken ones.
#include "publish/record_checks.h"

#include "environment/event_log.h"
#include "environment/platform.h"
#include "publish/failure_streaks.h"

namespace {

// The bytes of the session record the plugin reads: up to the end of the vehicle array pointer.
constexpr size_t kSessionBytesRead = offsetof(HostScoringRecord, vehicles) + sizeof(HostVehicleRecord*);

// Each kind is a bit of its own, so that the streak's kindsLogged can hold several kinds at once.
enum BrokenRecord : uint32_t {
    kSessionUnreadable = 1u << 0,
    kNoVehicleArray = 1u << 1,
    kTooManyVehicles = 1u << 2,
    kVehiclesUnreadable = 1u << 3,
    kStreamUnreadable = 1u << 4,
};

// Only the kinds whose line names a number use count; the callers pass 0 for the others.
void LogBroken(BrokenRecord kind, int32_t count) {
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
    }
}

// The streak of broken records, and whether the record of the update under way was found broken
// already: a streak counts records, not their faults.
FailureStreak brokenRecords;
bool updateFoundBroken = false;

// Counts the record at its first fault only. If its vehicle array and its stream text are both
// unreadable, the first goes through CountFailure and the second just adds its bit: one broken
// record, yet a log line for each kind new to the streak.
void NoteBroken(BrokenRecord kind, int32_t count) {
    // Taken before the bit is set below; read afterwards, a new kind would look as if it had been
    // logged already.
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

// The verb comes with the noun, so that the summaries read "1 broken record was" and "3 broken
// records were".
const char* RecordsWord(uint32_t count) {
    return count == 1 ? "record was" : "records were";
}

} // namespace

bool SessionRecordReadable(const HostScoringRecord& record) {
    if (Platform().memoryReadable(&record, kSessionBytesRead) != 0) {
        return true;
    }
    NoteBroken(kSessionUnreadable, 0);
    return false;
}

bool VehiclesToRead(const HostScoringRecord& record, int32_t* count) {
    int32_t named = record.vehicleCount;
    *count = named;
    // A negative count is handed on as it stands, so a caller has to take anything below 1 as no
    // vehicles.
    if (named <= 0) {
        return true; // the array is not looked at
    }
    // Comes before the array is looked at, so 2000 vehicles with a null array are refused as too
    // many, and the size computed below stays bounded.
    if (named > kMostVehicles) {
        NoteBroken(kTooManyVehicles, named);
        return false;
    }
    if (record.vehicles == nullptr) {
        // Not a refusal: with 5 vehicles named and no array, the caller gets true and a count of
        // 0.
        NoteBroken(kNoVehicleArray, named);
        *count = 0;
        return true;
    }
    if (Platform().memoryReadable(record.vehicles, sizeof(HostVehicleRecord) * static_cast<size_t>(named)) ==
        0) {
        NoteBroken(kVehiclesUnreadable, named);
        return false;
    }
    return true;
}

bool ResultStreamText(const HostScoringRecord& record, const char** text, size_t* length) {
    *text = "";
    *length = 0;
    // A null stream is no fault and does not touch the streak.
    if (record.resultStream == nullptr) {
        return true;
    }
    if (Platform().textLength(record.resultStream, length) == 0) {
        NoteBroken(kStreamUnreadable, 0);
        return false;
    }
    *text = record.resultStream;
    return true;
}

// Has to run before each update's checks; with the flag left set, the next broken record would not
// be counted.
void BeginRecordChecks() {
    updateFoundBroken = false;
}

void EndRecordChecks() {
    FailureStreak& broken = brokenRecords;
    // CountSuccess is reached only when no check of this update found a fault.
    if (updateFoundBroken || !CountSuccess(broken)) {
        return;
    }
    Log("Scoring records have been whole for %llu s again; %u broken %s read in part or skipped before.",
        kQuietMilliseconds / 1000, broken.failedAttempts, RecordsWord(broken.failedAttempts));
    // Cleared after the summary, which still needs the count; kinds logged before can then be
    // logged again.
    broken = FailureStreak{};
}

// Closes the streak without waiting for the quiet time; the last attempt decides which summary is
// logged.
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

// Unlike the two endings above, this drops an open streak without a summary.
void ResetRecordChecks() {
    brokenRecords = FailureStreak{};
    updateFoundBroken = false;
}
