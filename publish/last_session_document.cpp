// The kept document is the scoring document itself under a second name (a hard link), which needs no
// room on a full disk and has its very bytes; where the file system keeps no hard links, it is a
// copy through a static buffer, published as every document is, through its temporary file. A full
// document is told from a status form by its stylesheet line, and it is kept only when it ends with
// the root's closing tag.
#include "publish/last_session_document.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/temporary_names.h"
#include "environment/text_format.h"
#include "publish/document_replacement.h"
#include "publish/failure_streaks.h"

namespace {

constexpr char kFullFormMark[] = "<?xml-stylesheet "; // the full form's second line; a status form has none
constexpr char kClosingTag[] = "</rFactorScoring>";
constexpr size_t kMarkWithin = 128; // the declaration and the mark fit well within this
constexpr size_t kChunkSize = 64 * 1024;

char chunk[kChunkSize];
// Static, like the chunk: two paths on the stack would make a frame of more than a page, which
// needs a stack probe that Windows' kernel32 does not export.
char keptDocumentPath[kPathCapacity];
char keptTemporaryPath[kPathCapacity];

void KeptPathOf(const char* scoringPath, char (&keptPath)[kPathCapacity]) {
    const char* separator = strrchr(scoringPath, '\\');
    int folder = separator != nullptr ? static_cast<int>(separator - scoringPath + 1) : 0;
    FormatText(keptPath, "%.*s%s", folder, scoringPath, kLastSessionDocumentName);
}

bool StartsAsFullForm(const char* bytes, size_t count) {
    size_t within = count < kMarkWithin ? count : kMarkWithin;
    size_t mark = sizeof kFullFormMark - 1;
    for (size_t at = 0; at + mark <= within; ++at) {
        if (memcmp(bytes + at, kFullFormMark, mark) == 0) {
            return true;
        }
    }
    return false;
}

// The last bytes copied, across chunks: enough for the closing tag and its line end.
struct Tail {
    char bytes[32];
    size_t count;

    void Take(const char* copied, size_t copiedCount) {
        size_t keep = sizeof bytes;
        if (copiedCount >= keep) {
            memcpy(bytes, copied + copiedCount - keep, keep);
            count = keep;
            return;
        }
        size_t old = count + copiedCount > keep ? keep - copiedCount : count;
        memmove(bytes, bytes + count - old, old);
        memcpy(bytes + old, copied, copiedCount);
        count = old + copiedCount;
    }

    // True when the copy ends in the root's closing tag and a line end: it was read whole.
    bool EndsWhole() const {
        size_t end = count;
        while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) {
            --end;
        }
        size_t tag = sizeof kClosingTag - 1;
        return end < count && end >= tag && memcmp(bytes + end - tag, kClosingTag, tag) == 0;
    }
};

// The scoring file open for reading, closed however the keeping ends.
struct Source {
    PlatformFile file = kNoFile;
    ~Source() { Close(); }
    void Close() {
        if (file != kNoFile) {
            Platform().closeFile(file);
            file = kNoFile;
        }
    }
};

// What stopped a keeping, one bit each, so that a lasting fault is logged once a streak.
enum KeepFailure : uint32_t {
    kSourceNotOpened = 1u << 0,
    kNotWhole = 1u << 1,
    kTemporaryNotMade = 1u << 2,
    kNotWritten = 1u << 3,
    kNotReplaced = 1u << 4,
};

// One streak for the kept document, which is tried once a session end: its first success after a
// failure ends it at once, with its line.
FailureStreak keepingStreak = {};
bool copyLogged = false; // that this file system keeps no hard links, once a load

void LogKeepFailure(KeepFailure failure, const char* keptPath) {
    switch (failure) {
    case kSourceNotOpened:
        Log("Error opening scoring data file '%s' to keep the last session's scoring document '%s' (held by "
            "a reader?).",
            run.scoringDataPath, keptPath);
        return;
    case kNotWhole:
        Log("Error reading the scoring data file whole; the last session's scoring document '%s' stays.",
            keptPath);
        return;
    case kTemporaryNotMade:
        Log("Error opening the temp file of the last session's scoring document '%s'.", keptPath);
        return;
    case kNotWritten:
        Log("Error writing the last session's scoring document '%s' (disk full?).", keptPath);
        return;
    case kNotReplaced:
        Log("Error replacing the last session's scoring document '%s' (held by a reader?).", keptPath);
        return;
    }
}

void NoteKeepFailure(KeepFailure failure, const char* keptPath) {
    if (CountFailure(keepingStreak, failure)) {
        LogKeepFailure(failure, keptPath);
    }
}

void NoteKeepSuccess(const char* keptPath) {
    if (!StreakIsOpen(keepingStreak)) {
        return;
    }
    Log("Publishing the last session's scoring document '%s' works again; %u %s failed before.", keptPath,
        keepingStreak.failedAttempts, AttemptsWord(keepingStreak.failedAttempts));
    keepingStreak = FailureStreak{};
}

// Reads the rest of the source, which begins with the count bytes in chunk; true when it ends whole.
bool ReadsWhole(const Source& source, size_t count) {
    Tail tail{};
    while (count > 0) {
        tail.Take(chunk, count);
        count = Platform().readFile(source.file, chunk, kChunkSize);
    }
    return tail.EndsWhole();
}

// The kept name given to the scoring file itself, through the usual temporary name or a stand-in
// while that is held, retried within the replacement's budget while a reader holds the kept one.
LinkOutcome LinkInPlace(const Source& source, const char* temporaryPath, const char* keptPath) {
    static char linkPath[kPathCapacity];
    LinkOutcome linked = LinkOutcome::kTemporaryHeld;
    for (int choice = 0; choice <= kStandInNames && linked == LinkOutcome::kTemporaryHeld; ++choice) {
        if (choice == 1) {
            NoteHeldTemporary(temporaryPath);
        }
        StandInPathOf(temporaryPath, choice, linkPath);
        linked =
            Platform().linkInPlace(source.file, run.scoringDataPath, linkPath, keptPath, kReplacementRetries);
    }
    return linked;
}

// Where no hard links can be made: a copy through the temporary file, read from the start again.
void CopyInPlace(Source& source, const char* temporaryPath, const char* keptPath) {
    const PlatformServices& platform = Platform();
    source.Close();
    if (platform.openForReading(run.scoringDataPath, &source.file) != FileOutcome::kDone) {
        NoteKeepFailure(kSourceNotOpened, keptPath);
        return;
    }
    DocumentFile file;
    Tail tail{};
    Publication written = WriteTemporaryFile(file, temporaryPath, [&](DocumentFile& target) {
        for (size_t count = platform.readFile(source.file, chunk, kChunkSize); count > 0;
             count = platform.readFile(source.file, chunk, kChunkSize)) {
            target.WriteBytes(chunk, count);
            tail.Take(chunk, count);
        }
    });
    if (!written.Published()) {
        NoteKeepFailure(written.failure == Failure::kNotWritten ? kNotWritten : kTemporaryNotMade, keptPath);
    } else if (!tail.EndsWhole()) {
        file.Discard();
        NoteKeepFailure(kNotWhole, keptPath);
    } else if (!PutInPlace(file, keptPath).Published()) {
        NoteKeepFailure(kNotReplaced, keptPath);
    } else {
        NoteKeepSuccess(keptPath);
    }
}

void Keep() {
    char(&keptPath)[kPathCapacity] = keptDocumentPath;
    char(&temporaryPath)[kPathCapacity] = keptTemporaryPath;
    KeptPathOf(run.scoringDataPath, keptPath);
    TemporaryPathOf(keptPath, temporaryPath);
    Source source;
    FileOutcome opened = Platform().openForReading(run.scoringDataPath, &source.file);
    if (opened == FileOutcome::kMissing) {
        return; // no scoring document of the plugin's own to keep
    }
    if (opened != FileOutcome::kDone) {
        NoteKeepFailure(kSourceNotOpened, keptPath);
        return;
    }
    size_t count = Platform().readFile(source.file, chunk, kChunkSize);
    if (!StartsAsFullForm(chunk, count)) {
        return; // a status form: the session had no full document
    }
    if (!ReadsWhole(source, count)) {
        NoteKeepFailure(kNotWhole, keptPath);
        return;
    }
    switch (LinkInPlace(source, temporaryPath, keptPath)) {
    case LinkOutcome::kLinked:
        NoteKeepSuccess(keptPath);
        return;
    case LinkOutcome::kNoLinks:
        if (!copyLogged) {
            copyLogged = true;
            Log("The file system of '%s' keeps no hard links; the last session's scoring document is copied.",
                keptPath);
        }
        CopyInPlace(source, temporaryPath, keptPath);
        return;
    case LinkOutcome::kNotReplaced:
        NoteKeepFailure(kNotReplaced, keptPath);
        return;
    case LinkOutcome::kTemporaryHeld:
    case LinkOutcome::kFailed:
        NoteKeepFailure(kTemporaryNotMade, keptPath);
        return;
    }
}

} // namespace

void KeepLastSessionDocument() {
    // A copy that stands aside would keep the other copy's document, over its own kept one.
    if (run.outputReady != 1 || !TakeOutputFolder()) {
        return;
    }
    try {
        Keep();
    } catch (...) {
        Log("General exception while keeping the last session's scoring document.");
    }
}

void EndKeepingStreak() {
    if (!StreakIsOpen(keepingStreak)) {
        return;
    }
    Log("Publishing the last session's scoring document '%s' still fails; %u %s failed so far.",
        keptDocumentPath, keepingStreak.failedAttempts, AttemptsWord(keepingStreak.failedAttempts));
    keepingStreak = FailureStreak{};
}

void ResetLastSessionDocument() {
    keepingStreak = FailureStreak{};
    copyLogged = false;
}
