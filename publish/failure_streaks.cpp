// The texts of the publishing failures and recoveries: fixed texts that readers of the log match
// (see event_log.h). The copy message is kept from the time the document was copied into place;
// readers of the log look for it.
#include "publish/failure_streaks.h"

#include "environment/event_log.h"
#include "environment/platform.h"

namespace {

// One streak of failed publications for each output file, by OutputFile's value; zero-initialised at load.
constexpr unsigned kOutputFileCount = 3;
FailureStreak failureStreaks[kOutputFileCount];

// What the callers told of each file: the path its lines show, and the text dropped in the streak.
struct StreakNotes {
    const char* path;
    uint64_t droppedBytes;
};
StreakNotes notes[kOutputFileCount];

FailureStreak& StreakOf(OutputFile file) {
    return failureStreaks[static_cast<uint32_t>(file)];
}

StreakNotes& NotesOf(OutputFile file, const char* path) {
    StreakNotes& note = notes[static_cast<uint32_t>(file)];
    note.path = path;
    return note;
}

// Since when every publication of a file has failed, and whether the log said that it is stale.
struct Staleness {
    // While this is false, failingSince has no meaning; the next failure sets it.
    bool failing;
    bool logged;
    uint64_t failingSince; // platform milliseconds
};
// Kept apart from the streaks because the two end at different moments: one success ends the
// staleness, while a streak goes on through the quiet time.
Staleness staleness[kOutputFileCount];

const char* PathOf(OutputFile file) {
    const char* path = notes[static_cast<uint32_t>(file)].path;
    return path != nullptr ? path : "";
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

// The names of NameOf for the start of a sentence; a change to one belongs in the other too.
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
    // Has no bit and no text; naming it lets the switch cover each enumerator without a default.
    case Failure::kNone:
        return;
    }
}

// Reports the text a full keep buffer dropped during the streak, and forgets the streak.
void EndStreak(OutputFile file) {
    uint64_t& dropped = notes[static_cast<uint32_t>(file)].droppedBytes;
    if (dropped > 0) {
        Log("%llu bytes of text for %s '%s' did not fit into its keep buffer and were dropped.",
            static_cast<unsigned long long>(dropped), NameOf(file), PathOf(file));
    }
    dropped = 0;
    StreakOf(file) = FailureStreak{};
}

// A failure while updates arrive: the file has not been published since the first of them.
void NoteStale(OutputFile file) {
    // Runs only when a publication fails, so a file that nobody tries to publish is never called
    // stale. With failures at 10000, 12000 and 17500 ms, the first sets failingSince, the second
    // is 2000 ms later and too early, and the third logs 7 s, as the division drops the rest.
    Staleness& stale = staleness[static_cast<uint32_t>(file)];
    const unsigned long long now = Platform().milliseconds();
    if (!stale.failing) {
        stale = {true, false, now};
    }
    if (!stale.logged && now - stale.failingSince >= kStaleMilliseconds) {
        stale.logged = true;
        Log("%s '%s' has not been published for %llu s; readers see what it held then.", CapitalNameOf(file),
            PathOf(file), (now - stale.failingSince) / 1000);
    }
}

// Silent when the failures were too short to be called stale, but it clears the entry in either
// case, so that the next failure starts a new measurement.
void NoteFresh(OutputFile file) {
    Staleness& stale = staleness[static_cast<uint32_t>(file)];
    if (stale.logged) {
        // Measured from the first failure rather than from the stale line, so it has to be read
        // before the entry is cleared below.
        Log("%s '%s' is published again after %llu s.", CapitalNameOf(file), PathOf(file),
            (Platform().milliseconds() - stale.failingSince) / 1000);
    }
    stale = Staleness{};
}

} // namespace

void NoteFailure(OutputFile file, const char* path, Failure failure) {
    NotesOf(file, path);
    if (CountFailure(StreakOf(file), static_cast<uint32_t>(failure))) {
        LogFailure(file, failure);
    }
    NoteStale(file);
}

void NoteDroppedText(OutputFile file, const char* path, uint64_t count) {
    NotesOf(file, path).droppedBytes += count;
    FailureStreak& failures = StreakOf(file);
    uint32_t kind = static_cast<uint32_t>(Failure::kKeepBufferFull);
    if ((failures.kindsLogged & kind) == 0) {
        failures.kindsLogged |= kind;
        LogFailure(file, Failure::kKeepBufferFull);
    }
}

void NoteSuccess(OutputFile file, const char* path) {
    NotesOf(file, path);
    NoteFresh(file);
    FailureStreak& failures = StreakOf(file);
    if (!CountSuccess(failures)) {
        return;
    }
    Log("Publishing %s '%s' has worked for %llu s again; %u %s failed before.", NameOf(file), PathOf(file),
        kQuietMilliseconds / 1000, failures.failedAttempts, AttemptsWord(failures.failedAttempts));
    EndStreak(file);
}

void EndFailureStreaks() {
    constexpr OutputFile kFiles[] = {OutputFile::kScoring, OutputFile::kStream, OutputFile::kFiltered};
    for (OutputFile file : kFiles) {
        FailureStreak& failures = StreakOf(file);
        if (!StreakIsOpen(failures)) {
            continue;
        }
        SumUpStreak(failures, NameOf(file), PathOf(file), failures.lastAttemptWorked);
        EndStreak(file);
    }
}

void ResetFailureStreaks() {
    for (FailureStreak& failures : failureStreaks) {
        failures = FailureStreak{};
    }
    for (Staleness& stale : staleness) {
        stale = Staleness{};
    }
    for (StreakNotes& note : notes) {
        note = StreakNotes{};
    }
}
