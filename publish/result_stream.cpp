// Publishes the result stream straight from the host's text: lines are found by their bounds rather
// than by cutting a copy, so a text of any length reaches both files whole and the host's text is
// never changed. The text is searched sixteen bytes at a time (text_search.h): one pass over each
// line finds its end and its score node. While a stream file cannot be written (a reader holds it, its form
// could not be put in place) its text is kept by the stream file (stream_files.h) until it can.
#include "publish/result_stream.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/platform.h"
#include "environment/text_search.h"
#include "publish/broken_records.h"
#include "publish/document_file.h"
#include "publish/failure_streaks.h"
#include "publish/stream_files.h"

namespace {

constexpr char kScoreNode[] = "<Score";
constexpr size_t kScoreNodeLength = sizeof kScoreNode - 1;

// The end of the line that starts at line (its "\n", or end), found together with the line's first
// score node in one pass over the line.
const char* EndOfLine(const char* line, const char* end, bool* holdsScoreNode) {
    for (const char* at = line;;) {
        const char* mark = FindEitherByte(at, end, '\n', '<');
        if (mark == end || *mark == '\n') {
            *holdsScoreNode = false;
            return mark;
        }
        if (static_cast<size_t>(end - mark) >= kScoreNodeLength &&
            memcmp(mark, kScoreNode, kScoreNodeLength) == 0) {
            *holdsScoreNode = true;
            return FindByte(mark + kScoreNodeLength, end, '\n');
        }
        at = mark + 1;
    }
}

// Appends one update's text to a stream file, or keeps it when the file cannot take it now. An
// append that fails part way (a full disk) is cut off again, so that the file never holds a broken
// line, and the text goes back to being kept.
class StreamAppend {
public:
    explicit StreamAppend(OutputFile file) : file_(file) {
        BeginKeptUpdate(file);
        if (!OpenStreamForAppending(file, out_, &notOpened_)) {
            return; // a form still owed is noted there, a file that did not open at Finish
        }
        open_ = true;
        sizeBefore_ = out_.SizeAtOpen();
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

    // One line without its "\n", and a "\n" after it; limit is the end of the text the line lies in.
    void WriteLine(const char* line, size_t length, const char* limit) {
        if (open_) {
            out_.WriteLine(line, length, limit);
        } else {
            KeepStreamText(file_, line, length);
            KeepStreamText(file_, "\n", 1);
        }
    }

    // False when the file took the text only in part: it is cut back to where it was, the text kept
    // before is kept again, and the caller writes this update's text once more, to be kept.
    bool Finish() {
        if (!open_) {
            if (notOpened_ != Failure::kNone) {
                NoteFailure(file_, StreamPathOf(file_), notOpened_);
            }
            return true;
        }
        open_ = false;
        if (out_.Finish()) {
            out_.Close();
            NoteSuccess(file_, StreamPathOf(file_));
            return true;
        }
        out_.CutBack(sizeBefore_);
        out_.Close();
        NoteFailure(file_, StreamPathOf(file_), Failure::kNotWritten);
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
    Failure notOpened_ = Failure::kNone;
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

void WriteKeptLines(StreamAppend& filtered, const char* text, size_t length) {
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        bool holdsScoreNode = false;
        const char* lineEnd = EndOfLine(line, end, &holdsScoreNode);
        if (lineEnd > line && !holdsScoreNode) {
            filtered.WriteLine(line, static_cast<size_t>(lineEnd - line), end);
        }
        line = lineEnd + 1; // past the "\n", or past the terminator, which ends the loop
    }
}

void AppendWholeText(const char* text, size_t length) {
    AppendUpdate(OutputFile::kStream, [text, length](StreamAppend& stream) { stream.Write(text, length); });
}

} // namespace

void DeliverKeptStreamText() {
    if (StreamOwesText(OutputFile::kStream)) {
        AppendWholeText("", 0);
    }
}

bool FilterResultStream(const char* text) {
    return FilterResultStream(text, TextLength(text));
}

bool FilterResultStream(const char* text, size_t length) {
    try {
        AppendUpdate(OutputFile::kFiltered,
                     [text, length](StreamAppend& filtered) { WriteKeptLines(filtered, text, length); });
        return true;
    } catch (...) {
        Log("General exception FilterResultStream().");
        return false;
    }
}

void CaptureResultStream(const CheckedRecord& checked) {
    try {
        if (!PublishesHere()) {
            return;
        }
        if (checked.streamFault != kRecordWhole) {
            NoteBrokenRecord(checked.streamFault, 0); // a text that cannot be read is left out
        }
        const char* text = checked.streamText;
        size_t length = checked.streamLength;
        // Without text of its own an update still delivers what a held file kept waiting.
        if (length == 0 && !OwesStreamText()) {
            return;
        }
        AppendWholeText(text, length);
        FilterResultStream(text, length);
    } catch (...) {
        Log("General exception in UpdateScoring().");
    }
}
