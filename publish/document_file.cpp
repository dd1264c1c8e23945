// Document files share one static stream buffer: the plugin writes one file at a time, each opened,
// written and closed within one operation.
#include "publish/document_file.h"

#include "environment/platform.h"

namespace {

char fileBuffer[kFileBufferCapacity];
bool fileBufferInUse = false;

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
    file_ = Platform().openFile(path, mode);
    if (file_ == nullptr) {
        return false;
    }
    failed_ = false;
    // A file opened while another holds the buffer keeps the runtime's own; that never happens on the
    // update's path, where files are opened one after the other.
    if (!fileBufferInUse && setvbuf(file_, fileBuffer, _IOFBF, sizeof fileBuffer) == 0) {
        fileBufferInUse = ownsBuffer_ = true;
    }
    return true;
}

void DocumentFile::Write(const char* bytes, size_t count) {
    if (count > 0 && Platform().writeFile(file_, bytes, count) != count) {
        failed_ = true;
    }
}

bool DocumentFile::Close() {
    FILE* file = file_;
    file_ = nullptr;
    bool closed = Platform().closeFile(file) != 0;
    if (ownsBuffer_) {
        fileBufferInUse = ownsBuffer_ = false;
    }
    return closed && !failed_;
}
