// Publishes the result stream straight from the host's text: lines are found by their bounds rather
// than by cutting a copy, so a text of any length reaches both files whole and the host's text is
// never changed. While a stream file cannot be written (a reader holds it, its form could not be
// put in place) its text is kept by the stream file (stream_files.h) until it can.
#include "publish/result_stream.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "publish/document_file.h"
#include "publish/failure_streaks.h"
#include "publish/record_checks.h"
#include "publish/stream_files.h"

namespace {

constexpr char kScoreNode[] = "<Score";
constexpr size_t kScoreNodeLength = sizeof kScoreNode - 1;

bool HoldsScoreNode(const char* line, size_t length) {
    for (size_t i = 0; i + kScoreNodeLength <= length; ++i) {
        if (memcmp(line + i, kScoreNode, kScoreNodeLength) == 0) {
            return true;
        }
    }
    return false;
}

// Appends one update's text to a stream file, or keeps it when the file cannot take it now. An
// append that fails part way (a full disk) is cut off again, so that the file never holds a broken
// line, and the text goes back to being kept.
class StreamAppend {
public:
    explicit StreamAppend(OutputFile file) : file_(file) {
        BeginKeptUpdate(file);
        if (!PrepareStreamForAppending(file, &sizeBefore_)) {
            return; // noted there
        }
        if (!out_.Open(StreamPathOf(file), "a")) {
            notOpened_ = true;
            return;
        }
        open_ = true;
        const char* kept = TakeKeptText(file, &keptBefore_);
        out_.Write(kept, keptBefore_);
    }
    StreamAppend(const StreamAppend&) = delete;
    StreamAppend& operator=(const StreamAppend&) = delete;

    void Write(const char* bytes, size_t count) {
        if (open_) {
            out_.Write(bytes, count);
        } else {
            KeepStreamText(file_, bytes, count);
        }
    }

    // False when the file took the text only in part: it is cut back to where it was, the text kept
    // before is kept again, and the caller writes this update's text once more, to be kept.
    bool Finish() {
        if (!open_) {
            if (notOpened_) {
                NoteFailure(file_, Failure::kNotOpened);
            }
            return true;
        }
        open_ = false;
        if (out_.Close()) {
            NoteSuccess(file_);
            return true;
        }
        NoteFailure(file_, Failure::kNotWritten);
        Platform().truncateFile(StreamPathOf(file_), sizeBefore_);
        KeepTakenTextAgain(file_, keptBefore_);
        BeginKeptUpdate(file_);
        return false;
    }

private:
    OutputFile file_;
    DocumentFile out_;
    unsigned long long sizeBefore_ = 0;
    uint32_t keptBefore_ = 0;
    bool open_ = false;
    bool notOpened_ = false;
};

// Hands an update's text to its stream file with writeText(StreamAppend&), once more to be kept
// when the file took it only in part.
template <typename WriteText>
void AppendUpdate(OutputFile file, WriteText writeText) {
    StreamAppend stream(file);
    writeText(stream);
    if (!stream.Finish()) {
        writeText(stream);
    }
}

void WriteKeptLines(StreamAppend& filtered, const char* text) {
    for (const char* line = text; *line != '\0';) {
        size_t length = strcspn(line, "\n");
        if (length > 0 && !HoldsScoreNode(line, length)) {
            filtered.Write(line, length);
            filtered.Write("\n", 1);
        }
        line += length;
        if (*line == '\n') {
            ++line;
        }
    }
}

void AppendWholeText(const char* text, size_t length) {
    AppendUpdate(OutputFile::kStream, [text, length](StreamAppend& stream) { stream.Write(text, length); });
}

} // namespace

bool FilterResultStream(const char* text) {
    try {
        AppendUpdate(OutputFile::kFiltered,
                     [text](StreamAppend& filtered) { WriteKeptLines(filtered, text); });
        return true;
    } catch (...) {
        Log("General exception FilterResultStream().");
        return false;
    }
}

void CaptureResultStream(const HostScoringRecord& record) {
    try {
        const char* text = "";
        size_t length = 0;
        ResultStreamText(record, &text, &length); // a text that cannot be read is left out, and logged
        // Without text of its own an update still delivers what a held file kept waiting.
        if (length == 0 && !OwesStreamText()) {
            return;
        }
        AppendWholeText(text, length);
        FilterResultStream(text);
    } catch (...) {
        Log("General exception in UpdateScoring().");
    }
}
