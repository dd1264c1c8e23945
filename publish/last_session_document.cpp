// The copy goes through a static buffer as bytes, so the kept document has the very bytes of the
// scoring document, line ends included, and nothing is allocated. A full document is told from a
// status form by its stylesheet line, and a copy counts as whole only when it ends with the root's
// closing tag; it is published as every document is, through its temporary file.
#include "publish/last_session_document.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/text_format.h"
#include "publish/document_replacement.h"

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

// The scoring file open for reading, closed however the copy ends.
struct Source {
    PlatformFile file = kNoFile;
    ~Source() {
        if (file != kNoFile) {
            Platform().closeFile(file);
        }
    }
};

void Keep() {
    char(&keptPath)[kPathCapacity] = keptDocumentPath;
    char(&temporaryPath)[kPathCapacity] = keptTemporaryPath;
    KeptPathOf(run.scoringDataPath, keptPath);
    TemporaryPathOf(keptPath, temporaryPath);
    const PlatformServices& platform = Platform();
    Source source;
    if (platform.openForReading(run.scoringDataPath, &source.file) != FileOutcome::kDone) {
        return; // no scoring document of the plugin's own to keep
    }
    size_t count = platform.readFile(source.file, chunk, kChunkSize);
    if (!StartsAsFullForm(chunk, count)) {
        return; // a status form: the session had no full document
    }
    DocumentFile file;
    Tail tail{};
    Publication written = WriteTemporaryFile(file, temporaryPath, [&](DocumentFile& target) {
        while (count > 0) {
            target.WriteBytes(chunk, count);
            tail.Take(chunk, count);
            count = platform.readFile(source.file, chunk, kChunkSize);
        }
    });
    if (written.failure == Failure::kNotWritten) {
        Log("Error writing the last session's scoring document '%s' (disk full?).", keptPath);
        return;
    }
    if (!written.Published()) {
        Log("Error opening the temp file of the last session's scoring document '%s'.", keptPath);
        return;
    }
    if (!tail.EndsWhole()) {
        file.Discard();
        Log("Error reading the scoring data file whole; the last session's scoring document '%s' stays.",
            keptPath);
        return;
    }
    if (!PutInPlace(file, keptPath).Published()) {
        Log("Error replacing the last session's scoring document '%s' (held by a reader?).", keptPath);
    }
}

} // namespace

void KeepLastSessionDocument() {
    // A copy that stands aside would keep the other copy's document, over its own kept one.
    if (run.outputReady != 1 || !MayPublish()) {
        return;
    }
    try {
        Keep();
    } catch (...) {
        Log("General exception while keeping the last session's scoring document.");
    }
}
