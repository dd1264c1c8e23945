// Stand-in temporary names and the removal of held temporaries once they are let go.
#include "environment/temporary_names.h"

#include <ctype.h>
#include <string.h>

#include "environment/file_name_match.h"
#include "environment/platform.h"
#include "environment/text_format.h"

namespace {

constexpr char kTemporaryEnd[] = ".tmp~";
constexpr size_t kTemporaryEndLength = sizeof kTemporaryEnd - 1;

// The documents whose temporaries these are, by the stem of their names.
constexpr const char* kDocumentStems[] = {
    "CurrentScoring", "CurrentStream", "CurrentStreamFiltered", "LastSessionScoring", "LastSessionStream",
};

// The scoring, stream and kept documents' temporaries, in a profile's folder and in the flat one.
constexpr int kHeldCapacity = 8;
char heldPaths[kHeldCapacity][kPathCapacity];
int heldCount = 0;

bool IsDocumentStem(const char* text, size_t length) {
    for (const char* stem : kDocumentStems) {
        if (SameFileName(text, length, stem)) {
            return true;
        }
    }
    return false;
}

// Removes the held file and then its stand-ins; true when none is left that could still go.
bool RemovedWithStandIns(const char* temporaryPath) {
    FileOutcome held = Platform().removeFile(temporaryPath);
    if (held == FileOutcome::kFailed) {
        return false; // still held
    }
    bool allGone = true;
    for (int choice = 1; choice <= kStandInNames; ++choice) {
        static char standIn[kPathCapacity];
        StandInPathOf(temporaryPath, choice, standIn);
        allGone = Platform().removeFile(standIn) != FileOutcome::kFailed && allGone;
    }
    return allGone;
}

} // namespace

void StandInPathOf(const char* temporaryPath, int choice, char (&path)[kPathCapacity]) {
    size_t length = strlen(temporaryPath);
    if (choice == 0 || length < kTemporaryEndLength ||
        strcmp(temporaryPath + length - kTemporaryEndLength, kTemporaryEnd) != 0) {
        FormatText(path, "%s", temporaryPath);
        return;
    }
    FormatText(path, "%.*s.%d%s", static_cast<int>(length - kTemporaryEndLength), temporaryPath, choice,
               kTemporaryEnd);
}

bool IsPluginTemporaryName(const char* name) {
    size_t length = strlen(name);
    if (length <= kTemporaryEndLength ||
        !SameFileName(name + length - kTemporaryEndLength, kTemporaryEndLength, kTemporaryEnd)) {
        return false;
    }
    size_t stem = length - kTemporaryEndLength;
    if (IsDocumentStem(name, stem)) {
        return true;
    }
    // "X.<digit>" before the end: a stand-in's name.
    return stem > 2 && isdigit(static_cast<unsigned char>(name[stem - 1])) && name[stem - 2] == '.' &&
           IsDocumentStem(name, stem - 2);
}

void NoteHeldTemporary(const char* temporaryPath) {
    for (int i = 0; i < heldCount; ++i) {
        if (strcmp(heldPaths[i], temporaryPath) == 0) {
            return;
        }
    }
    if (heldCount < kHeldCapacity) {
        FormatText(heldPaths[heldCount++], "%s", temporaryPath);
    }
}

void RemoveLetGoTemporaries() {
    for (int i = 0; i < heldCount;) {
        if (!RemovedWithStandIns(heldPaths[i])) {
            ++i;
            continue;
        }
        --heldCount;
        if (i != heldCount) {
            memcpy(heldPaths[i], heldPaths[heldCount], sizeof heldPaths[i]);
        }
    }
}

void ResetTemporaryNotes() {
    heldCount = 0;
}
