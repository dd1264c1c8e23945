// The texts of the publishing failures and recoveries: fixed texts that readers of the log match
// (see event_log.h). The copy message is kept from the time the document was copied into place;
// readers of the log look for it.
#include "publish/failure_streaks.h"

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "publish/stream_files.h"

namespace {

// A streak of failed publications of one output file: how many failed since it last worked without a
// break, which kinds of failure were logged already (one bit each), so a lasting fault is logged
// once, and when the last one failed.
struct FailureStreak {
    uint32_t failedAttempts;
    uint32_t kindsLogged;
    uint64_t lastFailureAt; // platform milliseconds
    bool lastAttemptWorked;
};

// One for each output file, by OutputFile's value; zero-initialised at load.
constexpr unsigned kOutputFileCount = 3;
FailureStreak failureStreaks[kOutputFileCount];

FailureStreak& StreakOf(OutputFile file) {
    return failureStreaks[static_cast<uint32_t>(file)];
}

const char* PathOf(OutputFile file) {
    return file == OutputFile::kScoring ? run.scoringDataPath : StreamPathOf(file);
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

// Reports the text a full keep buffer dropped during the streak, and forgets the streak.
void EndStreak(OutputFile file) {
    if (file != OutputFile::kScoring) {
        uint64_t dropped = TakeDroppedBytes(file);
        if (dropped > 0) {
            Log("%llu bytes of text for %s '%s' did not fit into its keep buffer and were dropped.",
                static_cast<unsigned long long>(dropped), NameOf(file), PathOf(file));
        }
    }
    StreakOf(file) = FailureStreak{};
}

} // namespace

void NoteFailure(OutputFile file, Failure failure) {
    FailureStreak& failures = StreakOf(file);
    ++failures.failedAttempts;
    failures.lastFailureAt = Platform().milliseconds();
    failures.lastAttemptWorked = false;
    uint32_t kind = static_cast<uint32_t>(failure);
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, failure);
    }
}

void NoteDroppedText(OutputFile file) {
    FailureStreak& failures = StreakOf(file);
    uint32_t kind = static_cast<uint32_t>(Failure::kKeepBufferFull);
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, Failure::kKeepBufferFull);
    }
}

void NoteSuccess(OutputFile file) {
    FailureStreak& failures = StreakOf(file);
    if (failures.failedAttempts == 0 && failures.kindsLogged == 0) {
        return;
    }
    failures.lastAttemptWorked = true;
    if (Platform().milliseconds() - failures.lastFailureAt < kQuietMilliseconds) {
        return; // still within the streak: a failure may come again
    }
    Log("Publishing %s '%s' has worked for %llu s again; %u attempts failed before.", NameOf(file),
        PathOf(file), kQuietMilliseconds / 1000, failures.failedAttempts);
    EndStreak(file);
}

void EndFailureStreaks() {
    constexpr OutputFile kFiles[] = {OutputFile::kScoring, OutputFile::kStream, OutputFile::kFiltered};
    for (OutputFile file : kFiles) {
        FailureStreak& failures = StreakOf(file);
        if (failures.failedAttempts == 0 && failures.kindsLogged == 0) {
            continue;
        }
        if (failures.lastAttemptWorked) {
            Log("Publishing %s '%s' works again; %u attempts failed before.", NameOf(file), PathOf(file),
                failures.failedAttempts);
        } else {
            Log("Publishing %s '%s' still fails; %u attempts failed so far.", NameOf(file), PathOf(file),
                failures.failedAttempts);
        }
        EndStreak(file);
    }
}

void ResetFailureStreaks() {
    for (FailureStreak& failures : failureStreaks) {
        failures = FailureStreak{};
    }
}
