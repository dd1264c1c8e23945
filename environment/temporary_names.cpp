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

// The kept documents' temporaries are made as second names of the documents they keep.
struct KeptStem {
    const char* stem;
    const char* document;
};
constexpr KeptStem kKeptStems[] = {
    {"LastSessionScoring", "CurrentScoring.xml"},
    {"LastSessionStream", "CurrentStream.xml"},
};

// The scoring, stream and kept documents' temporaries, in a profile's folder and in the flat one,
// each with the stand-ins made for it in this load (bit n for stand-in n).
struct HeldTemporary {
    char path[kPathCapacity];
    unsigned standInsMade;
};
constexpr int kHeldCapacity = 10;
HeldTemporary held[kHeldCapacity];
int heldCount = 0;

// Static: the paths would make a frame of more than a page, which needs a stack probe that
// Windows' kernel32 does not export.
char standIn[kPathCapacity];
char document[kPathCapacity];

bool IsDocumentStem(const char* text, size_t length) {
    for (const char* stem : kDocumentStems) {
        if (SameFileName(text, length, stem)) {
            return true;
        }
    }
    return false;
}

// The length of the folder part of path, with its last "\".
size_t FolderLength(const char* path) {
    const char* separator = strrchr(path, '\\');
    return separator != nullptr ? static_cast<size_t>(separator - path + 1) : 0;
}

// The document beside path whose second name path is made as, when path is a kept document's
// temporary name or one of its stand-ins.
bool KeptDocumentOf(const char* path, char (&documentPath)[kPathCapacity]) {
    size_t folder = FolderLength(path);
    const char* name = path + folder;
    size_t length = strlen(name);
    if (length <= kTemporaryEndLength) {
        return false;
    }
    size_t stem = length - kTemporaryEndLength;
    if (stem > 2 && isdigit(static_cast<unsigned char>(name[stem - 1])) && name[stem - 2] == '.') {
        stem -= 2;
    }
    for (const KeptStem& kept : kKeptStems) {
        if (SameFileName(name, stem, kept.stem)) {
            FormatText(documentPath, "%.*s%s", static_cast<int>(folder), path, kept.document);
            return true;
        }
    }
    return false;
}

// removeFile's rule, and for a kept document's temporary name also a second name of its document.
FileOutcome RemoveOwnName(const char* path) {
    FileOutcome removed = Platform().removeFile(path);
    if (removed == FileOutcome::kRefused && KeptDocumentOf(path, document)) {
        removed = Platform().removeSecondName(path, document);
    }
    return removed;
}

HeldTemporary* Noted(const char* temporaryPath) {
    for (int i = 0; i < heldCount; ++i) {
        if (strcmp(held[i].path, temporaryPath) == 0) {
            return &held[i];
        }
    }
    if (heldCount == kHeldCapacity) {
        return nullptr;
    }
    HeldTemporary& added = held[heldCount++];
    FormatText(added.path, "%s", temporaryPath);
    added.standInsMade = 0;
    return &added;
}

// Removes the held file and then the stand-ins made for it; true when none is left that could
// still go.
bool RemovedWithStandIns(const HeldTemporary& temporary) {
    if (RemoveOwnName(temporary.path) == FileOutcome::kFailed) {
        return false; // still held
    }
    bool allGone = true;
    for (int choice = 1; choice <= kStandInNames; ++choice) {
        if ((temporary.standInsMade & (1u << choice)) != 0) {
            StandInPathOf(temporary.path, choice, standIn);
            allGone = RemoveOwnName(standIn) != FileOutcome::kFailed && allGone;
        }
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
    Noted(temporaryPath);
}

void NoteStandInMade(const char* temporaryPath, int choice) {
    HeldTemporary* temporary = Noted(temporaryPath);
    if (temporary != nullptr && choice >= 1 && choice <= kStandInNames) {
        temporary->standInsMade |= 1u << choice;
    }
}

void RemoveLetGoTemporaries() {
    for (int i = 0; i < heldCount;) {
        if (!RemovedWithStandIns(held[i])) {
            ++i;
            continue;
        }
        --heldCount;
        if (i != heldCount) {
            memcpy(&held[i], &held[heldCount], sizeof held[i]);
        }
    }
}

void RemoveStaleKeptLinks(const char* scoringDataPath) {
    static char temporaryPath[kPathCapacity];
    int folder = static_cast<int>(FolderLength(scoringDataPath));
    for (const KeptStem& kept : kKeptStems) {
        FormatText(temporaryPath, "%.*s%s%s", folder, scoringDataPath, kept.stem, kTemporaryEnd);
        FormatText(document, "%.*s%s", folder, scoringDataPath, kept.document);
        for (int choice = 0; choice <= kStandInNames; ++choice) {
            StandInPathOf(temporaryPath, choice, standIn);
            if (Platform().removeSecondName(standIn, document) == FileOutcome::kFailed) {
                NoteStandInMade(temporaryPath, choice); // a reader holds it: it goes once let go
            }
        }
    }
}

void ResetTemporaryNotes() {
    heldCount = 0;
}
