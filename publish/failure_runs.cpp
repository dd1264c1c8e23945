// The texts of the publishing failures and recoveries. The copy message is kept from the time the
// document was copied into place; readers of the log look for it.
#include "publish/failure_runs.h"

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"

namespace {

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

const char* CapitalNameOf(OutputFile file) {
    switch (file) {
    case OutputFile::kScoring:
        return "Scoring data file";
    case OutputFile::kStream:
        return "Stream data file";
    case OutputFile::kFiltered:
        return "Filtered stream data file";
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
    case Failure::kTemporaryRefused:
        Log("The temp file of %s '%s' is a link or has a second name and is left alone; %s.", NameOf(file),
            PathOf(file), keeps);
        return;
    case Failure::kRefused:
        Log("The %s '%s' is a link or has a second name and is left alone; %s.", NameOf(file), PathOf(file),
            keeps);
        return;
    case Failure::kNone:
        return;
    }
}

// Reports the text a full keep buffer dropped during the run, and forgets the run.
void EndRun(OutputFile file) {
    if (file != OutputFile::kScoring) {
        StreamDebt& debt = run.streamDebts[static_cast<uint32_t>(file) - 1];
        if (debt.droppedBytes > 0) {
            Log("%llu bytes of text for %s '%s' did not fit into its keep buffer and were dropped.",
                static_cast<unsigned long long>(debt.droppedBytes), NameOf(file), PathOf(file));
            debt.droppedBytes = 0;
        }
    }
    RunOf(file) = FailureRun{};
}

} // namespace

void NoteFailure(OutputFile file, Failure failure) {
    FailureRun& failures = RunOf(file);
    const unsigned long long now = Platform().milliseconds();
    if (failures.failedAttempts == 0 || failures.lastAttemptWorked != 0) {
        failures.failingSince = now;
    }
    ++failures.failedAttempts;
    failures.lastFailureAt = now;
    failures.lastAttemptWorked = 0;
    uint32_t kind = static_cast<uint32_t>(failure);
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, failure);
    }
    if (failures.staleLogged == 0 && now - failures.failingSince >= kStaleMilliseconds) {
        failures.staleLogged = 1;
        Log("%s '%s' has not been published for %llu s; readers see what it held then.", CapitalNameOf(file),
            PathOf(file), (now - failures.failingSince) / 1000);
    }
}

void NoteDroppedText(OutputFile file, uint64_t bytes) {
    if (file == OutputFile::kScoring || bytes == 0) {
        return;
    }
    run.streamDebts[static_cast<uint32_t>(file) - 1].droppedBytes += bytes;
    FailureRun& failures = RunOf(file);
    uint32_t kind = static_cast<uint32_t>(Failure::kKeepBufferFull);
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, Failure::kKeepBufferFull);
    }
}

void NoteSuccess(OutputFile file) {
    FailureRun& failures = RunOf(file);
    if (failures.failedAttempts == 0 && failures.kindsLogged == 0) {
        return;
    }
    if (failures.staleLogged != 0) {
        failures.staleLogged = 0;
        Log("%s '%s' is published again after %llu s.", CapitalNameOf(file), PathOf(file),
            (Platform().milliseconds() - failures.failingSince) / 1000);
    }
    failures.lastAttemptWorked = 1;
    if (Platform().milliseconds() - failures.lastFailureAt < kQuietMilliseconds) {
        return; // still within the run: a failure may come again
    }
    Log("Publishing %s '%s' has worked for %llu s again; %u attempts failed before.", NameOf(file),
        PathOf(file), kQuietMilliseconds / 1000, failures.failedAttempts);
    EndRun(file);
}

void EndFailureRuns() {
    constexpr OutputFile kFiles[] = {OutputFile::kScoring, OutputFile::kStream, OutputFile::kFiltered};
    for (OutputFile file : kFiles) {
        FailureRun& failures = RunOf(file);
        if (failures.failedAttempts == 0 && failures.kindsLogged == 0) {
            continue;
        }
        if (failures.lastAttemptWorked != 0) {
            Log("Publishing %s '%s' works again; %u attempts failed before.", NameOf(file), PathOf(file),
                failures.failedAttempts);
        } else {
            Log("Publishing %s '%s' still fails; %u attempts failed so far.", NameOf(file), PathOf(file),
                failures.failedAttempts);
        }
        EndRun(file);
    }
}
