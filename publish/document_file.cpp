// Document files share one static buffer: the plugin writes one file at a time, each opened, written
// and closed within one operation. The C runtime's stream is unbuffered and in binary mode, since our
// buffer already gathers the bytes and puts the line ends in: a second buffer would only copy them
// again, every call into the stream takes its lock, and a text-mode stream on Windows hands its bytes
// to the system a few kilobytes at a time.
#include "publish/document_file.h"

#include <string.h>

#include "environment/output_locations.h"
#include "environment/platform.h"

namespace {

char fileBuffer[kFileBufferCapacity];
bool fileBufferInUse = false;

// For a file opened while another holds the buffer, which never happens on the update's path.
char lineBuffer[DocumentFile::kLineRoom];

} // namespace

DocumentFile::~DocumentFile() {
    if (file_ != nullptr) {
        try {
            Close();
        } catch (...) {
            // Nothing may leave a destructor; the file is as closed as it can be.
        }
    }
}

bool DocumentFile::Open(const char* path, const char* mode) {
    const char* binaryMode = mode[0] == 'a' ? "ab" : "wb";
    file_ = Platform().openFile(path, binaryMode);
    // A folder that someone deleted while the server runs is made again, and the file with it.
    if (file_ == nullptr && RemakeOutputFolders()) {
        file_ = Platform().openFile(path, binaryMode);
    }
    if (file_ == nullptr) {
        return false;
    }
    lineEnd_ = Platform().lineEnd;
    lineEndLength_ = strlen(lineEnd_) <= 2 ? strlen(lineEnd_) : 2;
    failed_ = false;
    buffered_ = 0;
    if (!fileBufferInUse && setvbuf(file_, nullptr, _IONBF, 0) == 0) {
        fileBufferInUse = ownsBuffer_ = true;
        buffer_ = fileBuffer;
        capacity_ = sizeof fileBuffer;
    } else {
        buffer_ = lineBuffer;
        capacity_ = sizeof lineBuffer;
    }
    return true;
}

void DocumentFile::Write(const char* text, size_t count) {
    if (lineEndLength_ == 1 && lineEnd_[0] == '\n') {
        Append(text, count);
        return;
    }
    const char* end = text + count;
    while (text < end) {
        const char* lineFeed = static_cast<const char*>(memchr(text, '\n', static_cast<size_t>(end - text)));
        const char* stop = lineFeed != nullptr ? lineFeed : end;
        Append(text, static_cast<size_t>(stop - text));
        if (lineFeed == nullptr) {
            return;
        }
        Append(lineEnd_, lineEndLength_);
        text = lineFeed + 1;
    }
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

bool DocumentFile::Close() {
    Flush();
    FILE* file = file_;
    file_ = nullptr;
    bool closed = Platform().closeFile(file) != 0;
    if (ownsBuffer_) {
        fileBufferInUse = ownsBuffer_ = false;
    }
    return closed && !failed_;
}
