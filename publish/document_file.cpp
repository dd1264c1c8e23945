// Document files share one static buffer: the plugin writes one file at a time, each opened, written
// and closed within one operation. The buffer gathers the bytes and puts the line ends in, and goes
// to the system's file as it is: no C runtime stream copies it again or takes a lock per call.
#include "publish/document_file.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/temporary_names.h"
#include "environment/text_search.h"

namespace {

char fileBuffer[kFileBufferCapacity];
bool fileBufferInUse = false;

// For a file opened while another holds the buffer, which never happens on the update's path.
char lineBuffer[DocumentFile::kLineRoom];

// A folder that someone deleted while the server runs is made again, and the file with it.
bool WorthAnotherTry(FileOutcome outcome) {
    return (outcome == FileOutcome::kFailed || outcome == FileOutcome::kMissing) && RemakeOutputFolders();
}

// The names stand-in temporaries are open by: two files are open at most at one time.
char standInPaths[2][kPathCapacity];
int nextStandInPath = 0;

// While something holds the usual temporary name, one of its stand-ins takes the document.
FileOutcome CreateStandIn(const char* path, PlatformFile* file, const char** openedPath) {
    NoteHeldTemporary(path);
    char(&standIn)[kPathCapacity] = standInPaths[nextStandInPath];
    FileOutcome outcome = FileOutcome::kFailed;
    int choice = 0;
    while (choice < kStandInNames && outcome == FileOutcome::kFailed) {
        StandInPathOf(path, ++choice, standIn);
        outcome = Platform().createTemporary(standIn, file);
    }
    if (outcome == FileOutcome::kDone) {
        NoteStandInMade(path, choice); // removed with the held file, if it is still there then
        nextStandInPath = (nextStandInPath + 1) % 2;
        *openedPath = standIn;
    }
    return outcome;
}

} // namespace

DocumentFile::~DocumentFile() {
    if (file_ != kNoFile) {
        try {
            Close();
        } catch (...) {
            // Nothing may leave a destructor; the file is as closed as it can be.
        }
    }
}

FileOutcome DocumentFile::CreateTemporary(const char* path) {
    PlatformFile file = kNoFile;
    FileOutcome outcome = Platform().createTemporary(path, &file);
    if (WorthAnotherTry(outcome)) {
        outcome = Platform().createTemporary(path, &file);
    }
    if (outcome == FileOutcome::kFailed && CreateStandIn(path, &file, &path) == FileOutcome::kDone) {
        outcome = FileOutcome::kDone;
    }
    if (outcome == FileOutcome::kDone) {
        Opened(file, path);
        sizeAtOpen_ = 0;
    }
    return outcome;
}

FileOutcome DocumentFile::OpenForAppending(const char* path, bool createMissing) {
    PlatformFile file = kNoFile;
    unsigned long long size = 0;
    FileOutcome outcome = Platform().openForAppending(path, createMissing ? 1 : 0, &file, &size);
    if (WorthAnotherTry(outcome)) {
        outcome = Platform().openForAppending(path, createMissing ? 1 : 0, &file, &size);
    }
    if (outcome == FileOutcome::kDone) {
        Opened(file, path);
        sizeAtOpen_ = size;
    }
    return outcome;
}

void DocumentFile::Opened(PlatformFile file, const char* path) {
    file_ = file;
    path_ = path;
    lineEnd_ = Platform().lineEnd;
    lineEndLength_ = strlen(lineEnd_) <= 2 ? strlen(lineEnd_) : 2;
    failed_ = false;
    buffered_ = 0;
    if (!fileBufferInUse) {
        fileBufferInUse = ownsBuffer_ = true;
        buffer_ = fileBuffer;
        capacity_ = sizeof fileBuffer;
    } else {
        buffer_ = lineBuffer;
        capacity_ = sizeof lineBuffer;
    }
}

void DocumentFile::Write(const char* text, size_t count) {
    if (lineEndLength_ == 1 && lineEnd_[0] == '\n') {
        Append(text, count);
        return;
    }
    const char* end = text + count;
    while (text < end) {
        const char* lineFeed = FindByte(text, end, '\n');
        size_t length = static_cast<size_t>(lineFeed - text);
        if (lineFeed == end) {
            Append(text, length);
            return;
        }
        if (!AppendLineInline(text, length, end)) {
            Append(text, length);
            Append(lineEnd_, lineEndLength_);
        }
        text = lineFeed + 1;
    }
}

void DocumentFile::WriteLine(const char* bytes, size_t count, const char* limit) {
    if (!AppendLineInline(bytes, count, limit)) {
        Append(bytes, count);
        Append(lineEnd_, lineEndLength_);
    }
}

// A line and its line end copied without a call into the C runtime: Wine's memcpy, called once for
// every line of a megabyte of stream text, costs more than finding the lines. The line goes in whole
// sixteen-byte blocks, which read up to fifteen bytes past it (never past limit) and write them into
// free room that the line end and the next line overwrite. False, with nothing copied, when the line
// is long (memcpy is then cheap) or the text or the buffer has no room for the last block.
bool DocumentFile::AppendLineInline(const char* bytes, size_t count, const char* limit) {
    constexpr size_t kBlock = 16;
    constexpr size_t kLongestInline = 1024; // the host's lines are under a hundred bytes
    if (limit == nullptr || count > kLongestInline || static_cast<size_t>(limit - bytes) < count + kBlock) {
        return false;
    }
    size_t room = count + kBlock + lineEndLength_;
    if (capacity_ - buffered_ < room) {
        Flush();
        if (capacity_ < room) {
            return false;
        }
    }
    char* to = buffer_ + buffered_;
    for (size_t at = 0; at < count; at += kBlock) {
        memcpy(to + at, bytes + at, kBlock);
    }
    to[count] = lineEnd_[0];
    if (lineEndLength_ == 2) {
        to[count + 1] = lineEnd_[1];
    }
    buffered_ += count + lineEndLength_;
    return true;
}

void DocumentFile::Append(const char* bytes, size_t count) {
    if (capacity_ - buffered_ < count) {
        Flush();
    }
    if (count >= capacity_) {
        Pass(bytes, count);
        return;
    }
    memcpy(buffer_ + buffered_, bytes, count);
    buffered_ += count;
}

void DocumentFile::Flush() {
    size_t count = buffered_;
    buffered_ = 0;
    Pass(buffer_, count);
}

void DocumentFile::Pass(const char* bytes, size_t count) {
    if (count > 0 && Platform().writeFile(file_, bytes, count) != count) {
        failed_ = true;
    }
}

bool DocumentFile::Finish() {
    Flush();
    return !failed_;
}

bool DocumentFile::ReplaceData(const char* dataPath) {
    return Platform().replaceWithFile(file_, path_, dataPath) != 0;
}

bool DocumentFile::CutBack(unsigned long long size) {
    buffered_ = 0;
    return Platform().cutFile(file_, size) != 0;
}

bool DocumentFile::Close() {
    Flush();
    PlatformFile file = file_;
    file_ = kNoFile;
    ReleaseBuffer();
    bool closed = Platform().closeFile(file) != 0;
    return closed && !failed_;
}

void DocumentFile::Discard() {
    PlatformFile file = file_;
    file_ = kNoFile;
    buffered_ = 0;
    ReleaseBuffer();
    Platform().discardFile(file, path_);
}

void DocumentFile::ReleaseBuffer() {
    if (ownsBuffer_) {
        fileBufferInUse = ownsBuffer_ = false;
    }
}

void ResetDocumentFiles() {
    fileBufferInUse = false;
    nextStandInPath = 0;
}
