// A kept session's files are further names of the kept files themselves (hard links), which need no
// room on a full disk and have their very bytes; a copy through a static buffer where the file system
// keeps no links, where a reader holds the kept file, or where the kept file is still a name of the
// live scoring file (a link would give that one a third name, which no plain-file check takes for the
// plugin's own). Each name is free when it is taken: nothing already in the folder is replaced.
#include "publish/kept_sessions.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/settings.h"
#include "environment/text_format.h"
#include "environment/timestamp.h"
#include "publish/document_replacement.h"
#include "publish/failure_streak.h"
#include "publish/kept_session_index.h"
#include "publish/kept_session_names.h"
#include "publish/last_session_document.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;
// "-2" to "-99" after a name already taken: more sessions of one kind that start within the same
// second than that are not met (a server restarts a session in seconds at the fastest).
constexpr int kLastSuffix = 99;

constexpr char kNoun[] = "the kept session";

struct SessionsState {
    FailureStreak streak;
    FileStamp unfinished; // the version of the scoring file last kept unfinished
    bool notFolderLogged;
    bool linkLogged;
    char folder[kPathCapacity];
};
SessionsState state = {};

// Static: paths and a chunk on the stack would make a frame of more than a page, which needs a stack
// probe that Windows' kernel32 does not export.
char chunk[kChunkSize];
char scoringPath[kPathCapacity];
char streamPath[kPathCapacity];
char keptTemporaryPath[kPathCapacity];

// What stopped a keeping, one bit each, so that a lasting fault is logged once a streak.
enum SessionFailure : uint32_t {
    kFolderNotMade = 1u << 0,
    kNoFreeName = 1u << 1,
    kSourceNotOpened = 1u << 2,
    kTemporaryNotMade = 1u << 3,
    kNotWritten = 1u << 4,
    kNotPutInPlace = 1u << 5,
};

void NoteFailure(SessionFailure failure, const char* source, const char* kept) {
    if (!CountFailure(state.streak, failure)) {
        return;
    }
    switch (failure) {
    case kFolderNotMade:
        Log("The kept sessions' folder '%s' cannot be made; no session is kept there.", kept);
        return;
    case kNoFreeName:
        Log("The kept session '%s' and each of its suffixes are taken; the session is not kept.", kept);
        return;
    case kSourceNotOpened:
        Log("Error opening the kept file '%s' to keep it as '%s' (held by a reader?).", source, kept);
        return;
    case kTemporaryNotMade:
        Log("Error opening the temp file of the kept session '%s'.", kept);
        return;
    case kNotWritten:
        Log("Error writing the kept session '%s' (disk full?).", kept);
        return;
    case kNotPutInPlace:
        Log("Error putting the kept session '%s' in place (held by a reader?).", kept);
        return;
    }
}

// "<folder of the scoring data file>Sessions".
void ComposeFolder() {
    const char* separator = strrchr(run.scoringDataPath, '\\');
    int folder = separator != nullptr ? static_cast<int>(separator - run.scoringDataPath + 1) : 0;
    FormatText(state.folder, "%.*s%s", folder, run.scoringDataPath, kSessionsFolderName);
}

// The folder, made where missing; false (logged once until it is a folder again) where something
// else lies in its place.
bool FolderReady() {
    ComposeFolder();
    PathKind kind = Platform().pathKind(state.folder);
    if (kind == kPathMissing) {
        Platform().createDirectory(state.folder);
        kind = Platform().pathKind(state.folder);
    }
    if (kind == kPathOther) {
        if (!state.notFolderLogged) {
            state.notFolderLogged = true;
            Log("'%s' is not a folder; it is left alone, and nothing is published there while it is not one.",
                state.folder);
        }
        return false;
    }
    state.notFolderLogged = false;
    if (kind != kPathFolder) {
        NoteFailure(kFolderNotMade, "", state.folder);
        return false;
    }
    // What a link or junction leads to is not the plugin's: nothing is written or removed through it.
    if (Platform().listFolder(
            state.folder, [](void*, const char*, unsigned long long) {}, nullptr) == FileOutcome::kRefused) {
        if (!state.linkLogged) {
            state.linkLogged = true;
            Log("The kept sessions' folder '%s' is a link or junction; it is left alone, and no session is "
                "kept "
                "there while it is one.",
                state.folder);
        }
        return false;
    }
    state.linkLogged = false;
    return true;
}

// The session's names, from its start and kind: the first of the plain name and its suffixes of which
// neither name lies in the folder. False when all are taken.
bool ComposeFreeNames(bool unfinished) {
    char start[kTimeTextCapacity];
    if (IsSet(run.sessionStartTime)) {
        FormatText(start, "%s", run.sessionStartTime);
    } else {
        FormatTimestamp(start); // a session end without a session start: it ends now
    }
    const char* kind = SessionKindName(run.sessionIndex);
    for (int suffix = 1; suffix <= kLastSuffix; ++suffix) {
        char stem[kStemCapacity];
        if (!ComposeStem(start, kind, unfinished, suffix, stem)) {
            return false;
        }
        FormatText(scoringPath, "%s\\%s-Scoring.xml", state.folder, stem);
        FormatText(streamPath, "%s\\%s-Stream.xml", state.folder, stem);
        if (Platform().pathKind(scoringPath) == kPathMissing &&
            Platform().pathKind(streamPath) == kPathMissing) {
            return true;
        }
    }
    return false;
}

// The source file, open for reading, closed however the keeping ends.
struct Source {
    PlatformFile file = kNoFile;
    ~Source() {
        if (file != kNoFile) {
            Platform().closeFile(file);
        }
    }
};

void CopyInPlace(const Source& source, const char* sourcePath, const char* keptPath) {
    const PlatformServices& platform = Platform();
    DocumentFile file;
    Publication written = WriteTemporaryFile(file, keptTemporaryPath, [&](DocumentFile& target) {
        for (size_t count = platform.readFile(source.file, chunk, kChunkSize); count > 0;
             count = platform.readFile(source.file, chunk, kChunkSize)) {
            target.WriteBytes(chunk, count);
        }
    });
    if (!written.Published()) {
        NoteFailure(written.failure == Failure::kNotWritten ? kNotWritten : kTemporaryNotMade, sourcePath,
                    keptPath);
    } else if (!PutInPlace(file, keptPath).Published()) {
        NoteFailure(kNotPutInPlace, sourcePath, keptPath);
    } else {
        SumUpStreak(state.streak, kNoun, keptPath, true);
    }
}

// Gives the kept file at sourcePath the name keptPath, a link where mayLink, a copy otherwise.
void Place(const char* sourcePath, const char* keptPath, bool mayLink) {
    Source source;
    if (Platform().openForReading(sourcePath, &source.file) != FileOutcome::kDone) {
        NoteFailure(kSourceNotOpened, sourcePath, keptPath);
        return;
    }
    TemporaryPathOf(keptPath, keptTemporaryPath);
    LinkOutcome linked = LinkOutcome::kNoLinks;
    if (mayLink) {
        linked =
            Platform().linkInPlace(source.file, sourcePath, keptTemporaryPath, keptPath, kReplacementRetries);
    }
    switch (linked) {
    case LinkOutcome::kLinked:
        SumUpStreak(state.streak, kNoun, keptPath, true);
        return;
    case LinkOutcome::kTemporaryHeld:
        NoteFailure(kTemporaryNotMade, sourcePath, keptPath);
        return;
    case LinkOutcome::kNotReplaced:
        NoteFailure(kNotPutInPlace, sourcePath, keptPath);
        return;
    case LinkOutcome::kSourceHeld:
        // A link the holder kept at the temporary name goes; the holder allows a copy.
        Platform().removeSecondName(keptTemporaryPath, sourcePath);
        break;
    case LinkOutcome::kNoLinks:
    case LinkOutcome::kFailed:
        break;
    }
    CopyInPlace(source, sourcePath, keptPath);
}

bool KeepsAny(const SessionsBound& bound) {
    if (run.outputReady != 1 || !PublishesHere()) {
        return false;
    }
    if (run.useSubfolders == 1 && run.profileName[0] == '\0') {
        return false; // no profile adopted: the output lies in no profile's folder yet
    }
    return bound.keep > 0;
}

// Whether the stream data file holds a session's stream: its header's "<Stream>" comes within about
// 500 bytes of a long path.
bool StreamFileHoldsStream() {
    Source source;
    if (Platform().openForReading(run.streamPath, &source.file) != FileOutcome::kDone) {
        return false;
    }
    size_t count = Platform().readFile(source.file, chunk, 4096);
    static const char kMark[] = "<Stream>";
    for (size_t at = 0; at + sizeof kMark - 1 <= count; ++at) {
        if (memcmp(chunk + at, kMark, sizeof kMark - 1) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

void KeepUnfinishedSession() {
    try {
        FileStamp stamp = {};
        if (!ScoringFileHoldsUnkeptFullForm(&stamp) ||
            (stamp.size == state.unfinished.size && stamp.writeTime == state.unfinished.writeTime)) {
            return;
        }
        SessionsBound bound = ReadSessionsBound();
        if (!KeepsAny(bound) || !FolderReady()) {
            return;
        }
        if (!ComposeFreeNames(true)) {
            NoteFailure(kNoFreeName, "", scoringPath);
            return;
        }
        state.unfinished = stamp;
        bool stream = StreamFileHoldsStream();
        Place(run.scoringDataPath, scoringPath, true);
        if (stream) {
            Place(run.streamPath, streamPath, true);
        }
        RemakeSessionIndex(state.folder, bound.keep, bound.maxMegabytes);
    } catch (...) {
        Log("General exception while keeping the session in its folder.");
    }
}

void KeepSessionInFolder() {
    try {
        KeptAtEnd scoring = KeptAtThisEnd(KeptFile::kScoring);
        KeptAtEnd stream = KeptAtThisEnd(KeptFile::kStream);
        if (!scoring.kept) {
            return; // a session without a kept scoring document of its own keeps nothing
        }
        SessionsBound bound = ReadSessionsBound();
        if (!KeepsAny(bound) || !FolderReady()) {
            return;
        }
        if (!ComposeFreeNames(false)) {
            NoteFailure(kNoFreeName, "", scoringPath);
            return;
        }
        Place(scoring.path, scoringPath, !scoring.stillLive);
        if (stream.kept) {
            Place(stream.path, streamPath, !stream.stillLive);
        }
        RemakeSessionIndex(state.folder, bound.keep, bound.maxMegabytes);
    } catch (...) {
        Log("General exception while keeping the session in its folder.");
    }
}

void EndSessionsStreak() {
    SumUpStreak(state.streak, kNoun, state.folder, false);
    EndSessionIndexStreak();
}

void ResetKeptSessions() {
    state = SessionsState{};
}
