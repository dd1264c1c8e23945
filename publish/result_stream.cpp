// Publishes the result stream straight from the host's text: lines are found by their bounds rather
// than by cutting a copy, so a text of any length reaches both files whole and the host's text is
// never changed. One pass over the text, sixteen bytes at a time (text_search.h), marks each line's
// end and score node for both files. While a stream file cannot be written (a reader holds it, its
// form could not be put in place) its text is kept by the stream file (stream_files.h) until it can.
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

// An update's lines, found once for both files. A megabyte of the host's text has some 13,000
// lines; the lines of a text with more are found by each file's own pass past the last mark.
constexpr size_t kMarkedLines = 32 * 1024;
uint32_t lineMarks[kMarkedLines];

struct MarkedText {
    const char* text;
    const char* end;
    const char* markedEnd; // where the first line without a mark begins
    size_t marks;
};

MarkedText MarkedLinesOf(const char* text, size_t length) {
    MarkedText marked = {text, text + length, text, 0};
    if (length <= kLongestMarkedText) {
        marked.markedEnd =
            MarkLines(text, marked.end, kScoreNode, kScoreNodeLength, lineMarks, kMarkedLines, &marked.marks);
    }
    return marked;
}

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

    // True where the text goes to the file or to its keep as it stands: with "\n" as the line end,
    // and while the text is kept.
    bool TakesTextAsItIs() const { return !open_ || strcmp(out_.LineEnd(), "\n") == 0; }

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

// The lines from line on, past the last mark, each found by its own pass.
void WriteKeptLinesFrom(StreamAppend& filtered, const char* line, const char* end) {
    while (line < end) {
        bool holdsScoreNode = false;
        const char* lineEnd = EndOfLine(line, end, &holdsScoreNode);
        if (lineEnd > line && !holdsScoreNode) {
            filtered.WriteLine(line, static_cast<size_t>(lineEnd - line), end);
        }
        line = lineEnd + 1; // past the "\n", or past the terminator, which ends the loop
    }
}

void WriteKeptLines(StreamAppend& filtered, const MarkedText& marked) {
    const char* line = marked.text;
    for (size_t i = 0; i < marked.marks; ++i) {
        const char* lineEnd = marked.text + (lineMarks[i] & ~kLineHoldsNode);
        if (lineEnd > line && (lineMarks[i] & kLineHoldsNode) == 0) {
            filtered.WriteLine(line, static_cast<size_t>(lineEnd - line), marked.end);
        }
        if (lineEnd == marked.end) {
            return;
        }
        line = lineEnd + 1;
    }
    WriteKeptLinesFrom(filtered, line, marked.end);
}

// The whole text, its line ends put in from the marks where the file's line end is not "\n".
void WriteWholeText(StreamAppend& stream, const MarkedText& marked) {
    const char* line = marked.text;
    if (stream.TakesTextAsItIs()) {
        stream.Write(line, static_cast<size_t>(marked.end - line));
        return;
    }
    for (size_t i = 0; i < marked.marks; ++i) {
        const char* lineEnd = marked.text + (lineMarks[i] & ~kLineHoldsNode);
        if (lineEnd == marked.end) {
            break; // a last line without "\n", written as it stands
        }
        stream.WriteLine(line, static_cast<size_t>(lineEnd - line), marked.end);
        line = lineEnd + 1;
    }
    stream.Write(line, static_cast<size_t>(marked.end - line));
}

void AppendWholeText(const MarkedText& marked) {
    AppendUpdate(OutputFile::kStream, [&marked](StreamAppend& stream) { WriteWholeText(stream, marked); });
}

bool FilterMarkedText(const MarkedText& marked) {
    try {
        AppendUpdate(OutputFile::kFiltered,
                     [&marked](StreamAppend& filtered) { WriteKeptLines(filtered, marked); });
        return true;
    } catch (...) {
        Log("General exception FilterResultStream().");
        return false;
    }
}

} // namespace

void DeliverKeptStreamText() {
    if (StreamOwesText(OutputFile::kStream)) {
        AppendWholeText(MarkedLinesOf("", 0));
    }
}

bool FilterResultStream(const char* text) {
    return FilterResultStream(text, TextLength(text));
}

bool FilterResultStream(const char* text, size_t length) {
    return FilterMarkedText(MarkedLinesOf(text, length));
}

void CaptureResultStream(const CheckedRecord& checked) {
    try {
        if (!PublishesHere()) {
            return;
        }
        if (checked.streamFault != kRecordWhole) {
            NoteBrokenRecord(checked.streamFault, 0); // a text that cannot be read is left out
        }
        // Without text of its own an update still delivers what a held file kept waiting.
        if (checked.streamLength == 0 && !OwesStreamText()) {
            return;
        }
        // One pass finds the lines for both files; the whole text goes first.
        const MarkedText marked = MarkedLinesOf(checked.streamText, checked.streamLength);
        AppendWholeText(marked);
        FilterMarkedText(marked);
    } catch (...) {
        Log("General exception in UpdateScoring().");
    }
}
