// A kept document is its file itself under a second name (a hard link), which needs no room on a
// full disk and has its very bytes; where the file system keeps no hard links, it is a copy through
// a static buffer, published as every document is, through its temporary file. A full scoring
// document is told from a status form by its stylesheet line, and it is kept only when it ends with
// the root's closing tag; a stream is kept when it holds its header's "<Stream>" (it stays open).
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
#include "publish/result_stream.h"
#include "publish/stream_files.h"

namespace {

constexpr char kClosingTag[] = "</rFactorScoring>";
constexpr size_t kChunkSize = 64 * 1024;

// What is kept of each kind of file, and the words its log lines use.
struct KeptKind {
    const char* keptName;
    const char* noun;       // "the last session's scoring document"
    const char* sourceNoun; // "scoring data file"
    const char* fullMark;   // a full form holds it within markWithin bytes; a status form does not
    size_t markWithin;
    bool endsWhole; // kept only when it ends with the root's closing tag
};

const KeptKind kScoringKind = {kLastSessionDocumentName,
                               "the last session's scoring document",
                               "scoring data file",
                               "<?xml-stylesheet ",
                               128,
                               true};
// The header's "<Stream>" comes after its session lines, within about 500 bytes of a long path.
const KeptKind kStreamKind = {
    kLastSessionStreamName, "the last session's stream", "stream data file", "<Stream>", 4096, false};

// One streak for each kept file, which is tried once a session end: its first success after a
// failure ends it at once, with its line. And that this file system keeps no hard links, once a load;
// that a reader held the file, once until a link is put in place again.
struct KeptState {
    FailureStreak streak;
    bool copyLogged;
    bool heldCopyLogged;
    bool linkedAtThisEnd;   // the kept name is a second name of its file since this session end
    bool keptAtThisEnd;     // the kept file was put in place at this session end
    bool fullFormStayed;    // the full form kept at the last session end is still its file
    FileStamp keptFullForm; // the version of the file the last session end found
    char keptPath[kPathCapacity];
};
KeptState scoringState = {};
KeptState streamState = {};

char chunk[kChunkSize];
// Static, like the chunk: paths on the stack would make a frame of more than a page, which needs a
// stack probe that Windows' kernel32 does not export.
char keptTemporaryPath[kPathCapacity];

void KeptPathOf(const char* sourcePath, const char* keptName, char (&keptPath)[kPathCapacity]) {
    const char* separator = strrchr(sourcePath, '\\');
    int folder = separator != nullptr ? static_cast<int>(separator - sourcePath + 1) : 0;
    FormatText(keptPath, "%.*s%s", folder, sourcePath, keptName);
}

bool StartsAsFullForm(const KeptKind& kind, const char* bytes, size_t count) {
    size_t within = count < kind.markWithin ? count : kind.markWithin;
    size_t mark = strlen(kind.fullMark);
    for (size_t at = 0; at + mark <= within; ++at) {
        if (memcmp(bytes + at, kind.fullMark, mark) == 0) {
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

// The file to keep, open for reading, closed however the keeping ends.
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

// One keeping of one kind: what it keeps, from where, and its streak.
struct Keeping {
    const KeptKind& kind;
    KeptState& state;
    const char* sourcePath;
};

void LogKeepFailure(const Keeping& keeping, KeepFailure failure) {
    const char* kept = keeping.state.keptPath;
    const char* noun = keeping.kind.noun;
    switch (failure) {
    case kSourceNotOpened:
        Log("Error opening %s '%s' to keep %s '%s' (held by a reader?).", keeping.kind.sourceNoun,
            keeping.sourcePath, noun, kept);
        return;
    case kNotWhole:
        Log("Error reading the %s whole; %s '%s' stays.", keeping.kind.sourceNoun, noun, kept);
        return;
    case kTemporaryNotMade:
        Log("Error opening the temp file of %s '%s'.", noun, kept);
        return;
    case kNotWritten:
        Log("Error writing %s '%s' (disk full?).", noun, kept);
        return;
    case kNotReplaced:
        Log("Error replacing %s '%s' (held by a reader?).", noun, kept);
        return;
    }
}

void NoteKeepFailure(const Keeping& keeping, KeepFailure failure) {
    if (CountFailure(keeping.state.streak, failure)) {
        LogKeepFailure(keeping, failure);
    }
}

void NoteKeepSuccess(const Keeping& keeping) {
    keeping.state.keptAtThisEnd = true;
    SumUpStreak(keeping.state.streak, keeping.kind.noun, keeping.state.keptPath, true);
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
// while that is held, retried within the replacement's budget while a reader holds the kept one. A
// link that a reader kept from being put in place goes once the reader lets go.
LinkOutcome LinkInPlace(const Keeping& keeping, const Source& source, const char* temporaryPath) {
    static char linkPath[kPathCapacity];
    LinkOutcome linked = LinkOutcome::kTemporaryHeld;
    int choice = 0;
    for (; choice <= kStandInNames && linked == LinkOutcome::kTemporaryHeld; ++choice) {
        if (choice == 1) {
            NoteHeldTemporary(temporaryPath);
        }
        StandInPathOf(temporaryPath, choice, linkPath);
        linked = Platform().linkInPlace(source.file, keeping.sourcePath, linkPath, keeping.state.keptPath,
                                        kReplacementRetries);
    }
    if (linked == LinkOutcome::kSourceHeld &&
        Platform().removeSecondName(linkPath, keeping.sourcePath) == FileOutcome::kFailed) {
        NoteStandInMade(temporaryPath, choice - 1);
    }
    return linked;
}

bool SameVersion(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.writeTime == b.writeTime;
}

// Whether the file found now is not the one an earlier session end found and no status form
// replaced since (a reader held the file): a session without any scoring update leaves that one in
// place, and it is not the session's own.
bool NewFullForm(const Keeping& keeping) {
    FileStamp stamp = {};
    bool stamped = Platform().fileStamp(keeping.sourcePath, &stamp) != 0;
    bool seen = stamped && keeping.state.fullFormStayed && SameVersion(stamp, keeping.state.keptFullForm);
    keeping.state.fullFormStayed = false;
    keeping.state.keptFullForm = stamp;
    return !seen;
}

// Where no hard links can be made: a copy through the temporary file, read from the start again.
void CopyInPlace(const Keeping& keeping, Source& source, const char* temporaryPath) {
    const PlatformServices& platform = Platform();
    source.Close();
    if (platform.openForReading(keeping.sourcePath, &source.file) != FileOutcome::kDone) {
        NoteKeepFailure(keeping, kSourceNotOpened);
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
        NoteKeepFailure(keeping, written.failure == Failure::kNotWritten ? kNotWritten : kTemporaryNotMade);
    } else if (keeping.kind.endsWhole && !tail.EndsWhole()) {
        file.Discard();
        NoteKeepFailure(keeping, kNotWhole);
    } else if (!PutInPlace(file, keeping.state.keptPath).Published()) {
        NoteKeepFailure(keeping, kNotReplaced);
    } else {
        NoteKeepSuccess(keeping);
    }
}

// Keeps the file of one kind; false when the session had no full form of its own there: none, a
// status form, or the one an earlier session end found already.
bool Keep(const Keeping& keeping) {
    char(&temporaryPath)[kPathCapacity] = keptTemporaryPath;
    KeptPathOf(keeping.sourcePath, keeping.kind.keptName, keeping.state.keptPath);
    TemporaryPathOf(keeping.state.keptPath, temporaryPath);
    Source source;
    FileOutcome opened = Platform().openForReading(keeping.sourcePath, &source.file);
    if (opened == FileOutcome::kMissing) {
        return false; // no file of the plugin's own to keep
    }
    if (opened != FileOutcome::kDone) {
        if (Platform().pathKind(keeping.sourcePath) == kPathOther) {
            NewFullForm(keeping); // what it holds is not known; a later end with no new one tries again
        }
        NoteKeepFailure(keeping, kSourceNotOpened);
        return true;
    }
    size_t count = Platform().readFile(source.file, chunk, kChunkSize);
    if (!StartsAsFullForm(keeping.kind, chunk, count)) {
        return false; // a status form: the session had no full document or stream
    }
    bool isNew = NewFullForm(keeping);
    if (keeping.kind.endsWhole && !ReadsWhole(source, count)) {
        NoteKeepFailure(keeping, kNotWhole);
        return isNew;
    }
    switch (LinkInPlace(keeping, source, temporaryPath)) {
    case LinkOutcome::kLinked:
        keeping.state.linkedAtThisEnd = true;
        keeping.state.heldCopyLogged = false;
        NoteKeepSuccess(keeping);
        return isNew;
    case LinkOutcome::kNoLinks:
        if (!keeping.state.copyLogged) {
            keeping.state.copyLogged = true;
            Log("The file system of '%s' keeps no hard links; %s is copied.", keeping.state.keptPath,
                keeping.kind.noun);
        }
        CopyInPlace(keeping, source, temporaryPath);
        return isNew;
    case LinkOutcome::kNotReplaced:
        NoteKeepFailure(keeping, kNotReplaced);
        return isNew;
    case LinkOutcome::kSourceHeld:
        // A reader holds the source without sharing its removal: a second name could be neither put
        // in place nor removed, but the reader allows a copy.
        if (!keeping.state.heldCopyLogged) {
            keeping.state.heldCopyLogged = true;
            Log("A reader holds the %s '%s'; %s '%s' is copied from it.", keeping.kind.sourceNoun,
                keeping.sourcePath, keeping.kind.noun, keeping.state.keptPath);
        }
        CopyInPlace(keeping, source, temporaryPath);
        return isNew;
    case LinkOutcome::kFailed:
        // The source takes no second name now (a reader holds it without sharing its writing):
        // what the reader allows is a copy.
        CopyInPlace(keeping, source, temporaryPath);
        return isNew;
    case LinkOutcome::kTemporaryHeld:
        NoteKeepFailure(keeping, kTemporaryNotMade);
        return isNew;
    }
    return isNew;
}

void EndStreakOf(const Keeping& keeping) {
    SumUpStreak(keeping.state.streak, keeping.kind.noun, keeping.state.keptPath, false);
}

} // namespace

void KeepLastSessionDocument() {
    scoringState.linkedAtThisEnd = streamState.linkedAtThisEnd = false;
    scoringState.keptAtThisEnd = streamState.keptAtThisEnd = false;
    // A copy that stands aside would keep the other copy's document, over its own kept one.
    if (run.outputReady != 1 || !TakeOutputFolder()) {
        return;
    }
    // The two are a pair: a session without a full scoring form of its own keeps neither, so that
    // the kept stream is never a later session's bare header beside an earlier session's result.
    bool sessionHadFullForm = true;
    try {
        sessionHadFullForm = Keep({kScoringKind, scoringState, run.scoringDataPath});
    } catch (...) {
        Log("General exception while keeping the last session's scoring document.");
    }
    try {
        DeliverKeptStreamText(); // the text still kept for a held stream goes out first, where it can
        if (sessionHadFullForm) {
            Keep({kStreamKind, streamState, run.streamPath});
        }
    } catch (...) {
        Log("General exception while keeping the last session's stream.");
    }
}

void DropKeptStreamWhereStillCurrent() {
    if (!streamState.linkedAtThisEnd || !StreamOwesItsForm(OutputFile::kStream)) {
        return;
    }
    streamState.linkedAtThisEnd = false;
    streamState.keptAtThisEnd = false; // dropped, or a name of the live file more text reaches
    try {
        // The kept name is a second name of CurrentStream.xml while the status form is owed: text
        // appended meanwhile would reach it too.
        KeptPathOf(run.streamPath, kLastSessionStreamName, streamState.keptPath);
        if (Platform().removeFile(streamState.keptPath) == FileOutcome::kDone) {
            Log("The stream data file '%s' keeps its text while its status form is owed; the kept stream "
                "'%s' is "
                "dropped, so that later text reaches one file.",
                run.streamPath, streamState.keptPath);
        }
    } catch (...) {
        Log("General exception while keeping the last session's stream.");
    }
}

void NoteFullFormStillCurrent() {
    FileStamp stamp = {};
    scoringState.fullFormStayed = Platform().fileStamp(run.scoringDataPath, &stamp) != 0 &&
                                  SameVersion(stamp, scoringState.keptFullForm);
}

KeptAtEnd KeptAtThisEnd(KeptFile file) {
    if (file == KeptFile::kScoring) {
        return {scoringState.keptAtThisEnd, scoringState.linkedAtThisEnd && scoringState.fullFormStayed,
                scoringState.keptPath};
    }
    return {streamState.keptAtThisEnd, false, streamState.keptPath};
}

bool ScoringFileHoldsUnkeptFullForm(FileStamp* stamp) {
    if (run.outputReady != 1 || Platform().fileStamp(run.scoringDataPath, stamp) == 0) {
        return false;
    }
    if (scoringState.fullFormStayed && SameVersion(*stamp, scoringState.keptFullForm)) {
        return false; // kept at the last session end: its status form could not take its place
    }
    Source source;
    if (Platform().openForReading(run.scoringDataPath, &source.file) != FileOutcome::kDone) {
        return false;
    }
    size_t count = Platform().readFile(source.file, chunk, kChunkSize);
    return StartsAsFullForm(kScoringKind, chunk, count);
}

void EndKeepingStreak() {
    EndStreakOf({kScoringKind, scoringState, run.scoringDataPath});
    EndStreakOf({kStreamKind, streamState, run.streamPath});
}

void ResetLastSessionDocument() {
    scoringState = KeptState{};
    streamState = KeptState{};
}
