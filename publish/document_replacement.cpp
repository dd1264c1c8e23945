// Temporary paths, the bounded retry of a replacement, and the failure kinds of each outcome.
#include "publish/document_replacement.h"

#include <string.h>

#include "environment/platform.h"
#include "environment/text_format.h"

void TemporaryPathOf(const char* dataPath, char (&temporaryPath)[kPathCapacity]) {
    size_t length = strlen(dataPath);
    constexpr size_t kExtension = sizeof ".xml" - 1;
    if (length >= kExtension && strcmp(dataPath + length - kExtension, ".xml") == 0) {
        length -= kExtension;
    }
    FormatText(temporaryPath, "%.*s.tmp~", static_cast<int>(length), dataPath);
}

bool ReplaceDocument(const char* temporaryPath, const char* dataPath) {
    const PlatformServices& platform = Platform();
    if (platform.replaceFile(temporaryPath, dataPath) != 0) {
        return true;
    }
    platform.pauseBriefly();
    return platform.replaceFile(temporaryPath, dataPath) != 0;
}

bool NotePublication(OutputFile file, Publication outcome) {
    switch (outcome) {
    case Publication::kSucceeded:
        NoteSuccess(file);
        return true;
    case Publication::kTemporaryNotOpened:
        NoteFailure(file, Failure::kTemporaryNotOpened);
        return false;
    case Publication::kNotWritten:
        NoteFailure(file, Failure::kNotWritten);
        return false;
    case Publication::kNotReplaced:
        NoteFailure(file, Failure::kNotReplaced);
        return false;
    }
    return false;
}
