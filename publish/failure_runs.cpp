// The texts of the publishing failures and recoveries. The copy message is kept from the time the
// document was copied into place; readers of the log look for it.
#include "publish/failure_runs.h"

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "publish/record_checks.h"

namespace {

// Gives a reference into the shared run state, so what a caller changes through it lasts until
// EndRun resets it. The enumerator's value is the index and is not range-checked.
FailureRun& RunOf(OutputFile file) {
    return run.failureRuns[static_cast<uint32_t>(file)];
}

const char* PathOf(OutputFile file) {
    switch (file) {
    case OutputFile::kScoring:
        return run.scoringDataPath;
    case OutputFile::kStream:
        return run.streamPath;
    case OutputFile::kFiltered:
        return run.filteredStreamPath;
    }
    return "";
}

const char* NameOf(OutputFile file) {
    switch (file) {
    case OutputFile::kScoring:
        return "scoring data file";
    case OutputFile::kStream:
        return "stream data file";
    case OutputFile::kFiltered:
        return "filtered stream data file";
    }
    return "";
}

// Writes the text without looking at what was logged before; the callers test kindsLogged first,
// which keeps a lasting fault to one line.
void LogFailure(OutputFile file, Failure failure) {
    bool scoring = file == OutputFile::kScoring;
    const char* keeps = scoring ? "the file keeps its last document" : "its text is kept until it works";
    switch (failure) {
    case Failure::kTemporaryNotOpened:
        Log("Error opening the temp file of %s '%s'; %s.", NameOf(file), PathOf(file), keeps);
        return;
    case Failure::kNotWritten:
        Log("Error writing %s '%s' (disk full?); %s.", NameOf(file), PathOf(file), keeps);
        return;
    case Failure::kNotReplaced:
        if (scoring) {
            Log("Error copying scoring temp file to scoring data file.");
        } else {
            Log("Error replacing %s '%s' (held by a reader?); %s.", NameOf(file), PathOf(file), keeps);
        }
        return;
    case Failure::kNotOpened:
        Log("Error opening %s '%s' (held by a reader?); %s.", NameOf(file), PathOf(file), keeps);
        return;
    case Failure::kKeepBufferFull:
        Log("The kept text of %s '%s' fills its buffer; further text is dropped until it works.",
            NameOf(file), PathOf(file));
        return;
    }
}

// Reports the text a full keep buffer dropped during the run, and forgets the run.
void EndRun(OutputFile file) {
    // The debts are kept for the two stream files only, so the index is the enumerator less one:
    // kStream (1) uses entry 0 and kFiltered (2) entry 1. Scoring (0) would wrap around to a huge
    // index and has to be kept out.
    if (file != OutputFile::kScoring) {
        StreamDebt& debt = run.streamDebts[static_cast<uint32_t>(file) - 1];
        if (debt.droppedBytes > 0) {
            Log("%llu bytes of text for %s '%s' did not fit into its keep buffer and were dropped.",
                static_cast<unsigned long long>(debt.droppedBytes), NameOf(file), PathOf(file));
            // Cleared here because FailureRun does not hold the byte count; otherwise the next run
            // would report these bytes again.
            debt.droppedBytes = 0;
        }
    }
    RunOf(file) = FailureRun{};
}

} // namespace

// Each failure counts, logged or not. With kNotWritten (2) twice and then kNotReplaced (4), the
// calls return true, false, true, failedAttempts is 3 and kindsLogged is 6.
bool CountFailure(FailureRun& failures, uint32_t kind) {
    ++failures.failedAttempts;
    failures.lastFailureAt = Platform().milliseconds();
    failures.lastAttemptWorked = 0;
    if ((failures.kindsLogged & kind) != 0) {
        return false;
    }
    failures.kindsLogged |= kind;
    return true;
}

// True asks the caller to sum up and reset the run; nothing is reset here. Without an open run it
// returns before reading the clock.
bool CountSuccess(FailureRun& failures) {
    if (!IsOpen(failures)) {
        return false;
    }
    // The time runs from the last failure, not from the first success after it. With a failure at
    // 100000 ms, a success at 120000 leaves the run open and one at 130000 ends it.
    failures.lastAttemptWorked = 1;
    // Within the quiet time the run goes on: a failure may come again.
    return Platform().milliseconds() - failures.lastFailureAt >= kQuietMilliseconds;
}

// Both fields are needed: NoteDroppedText sets a bit without counting an attempt, so a run can be
// open with failedAttempts at 0.
bool IsOpen(const FailureRun& failures) {
    return failures.failedAttempts != 0 || failures.kindsLogged != 0;
}

const char* AttemptsWord(uint32_t count) {
    return count == 1 ? "attempt" : "attempts";
}

void NoteFailure(OutputFile file, Failure failure) {
    if (CountFailure(RunOf(file), static_cast<uint32_t>(failure))) {
        LogFailure(file, failure);
    }
}

void NoteDroppedText(OutputFile file, uint64_t bytes) {
    if (file == OutputFile::kScoring || bytes == 0) {
        return;
    }
    // The bytes add up on each call, also after the kind was logged, so that EndRun can report the
    // total.
    run.streamDebts[static_cast<uint32_t>(file) - 1].droppedBytes += bytes;
    FailureRun& failures = RunOf(file);
    uint32_t kind = static_cast<uint32_t>(Failure::kKeepBufferFull);
    // The bit is set here rather than through CountFailure, because dropped text is no attempt to
    // publish: the attempt count and the time of the last failure stay as they are.
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, Failure::kKeepBufferFull);
    }
}

void NoteSuccess(OutputFile file) {
    FailureRun& failures = RunOf(file);
    if (!CountSuccess(failures)) {
        return;
    }
    Log("Publishing %s '%s' has worked for %llu s again; %u %s failed before.", NameOf(file), PathOf(file),
        kQuietMilliseconds / 1000, failures.failedAttempts, AttemptsWord(failures.failedAttempts));
    // Comes after the line above, since failures refers to the very entry that this resets.
    EndRun(file);
}

// Does not wait for the quiet time: each open run is summed up as it stands, and the last attempt
// decides which of the two lines is written.
void EndFailureRuns() {
    constexpr OutputFile kFiles[] = {OutputFile::kScoring, OutputFile::kStream, OutputFile::kFiltered};
    for (OutputFile file : kFiles) {
        FailureRun& failures = RunOf(file);
        if (!IsOpen(failures)) {
            continue;
        }
        const char* attempts = AttemptsWord(failures.failedAttempts);
        if (failures.lastAttemptWorked != 0) {
            Log("Publishing %s '%s' works again; %u %s failed before.", NameOf(file), PathOf(file),
                failures.failedAttempts, attempts);
        } else {
            Log("Publishing %s '%s' still fails; %u %s failed so far.", NameOf(file), PathOf(file),
                failures.failedAttempts, attempts);
        }
        EndRun(file);
    }
    EndBrokenRecordRun();
}
