// Temporary paths, the bounded retry of a replacement, and the notes of each outcome.
#include "publish/document_replacement.h"

#include <string.h>

#include "environment/platform.h"
#include "environment/text_format.h"

void TemporaryPathOf(const char* dataPath, char (&temporaryPath)[kPathCapacity]) {
    size_t length = strlen(dataPath);
    constexpr size_t kExtension = sizeof ".xml" - 1;
    // The comparison is case-sensitive, and a path without this ending keeps its whole name:
    // "a.txt" gives "a.txt.tmp~".
    if (length >= kExtension && strcmp(dataPath + length - kExtension, ".xml") == 0) {
        length -= kExtension;
    }
    FormatText(temporaryPath, "%.*s.tmp~", static_cast<int>(length), dataPath);
}

Publication PutInPlace(DocumentFile& file, const char* dataPath) {
    bool replaced = file.ReplaceData(dataPath);
    // Makes at most four attempts, the one above and three here; a pause comes before each retry
    // and none follows the last refusal.
    for (int retry = 0; !replaced && retry < kReplacementRetries; ++retry) {
        Platform().pauseBriefly();
        replaced = file.ReplaceData(dataPath);
    }
    // ReplaceData works through the open handle, so the close has to wait for the last attempt.
    file.Close();
    return {replaced ? Failure::kNone : Failure::kNotReplaced};
}

bool NotePublication(OutputFile file, const char* path, Publication outcome) {
    if (outcome.Published()) {
        NoteSuccess(file, path);
        return true;
    }
    NoteFailure(file, path, outcome.failure);
    return false;
}
