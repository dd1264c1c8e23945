// One output file open for writing: lines composed by our own code and handed to the C runtime's
// stream, which buffers them in one static buffer, so that a whole document reaches the system in a
// few large writes and nothing is allocated. Every write and the close are checked.
#pragma once

#include <stddef.h>
#include <stdio.h>

// Big enough for the document of 128 cars (about 170 KB) and for an update's stream text in one write.
constexpr size_t kFileBufferCapacity = 512 * 1024;

class DocumentFile {
public:
    DocumentFile() = default;
    // A file still open here (after an exception) is closed, so it is never left locked for readers.
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // Opens the file in text mode, "w" or "a"; false when it did not open.
    bool Open(const char* path, const char* mode);

    // Hands bytes (a whole line, or stream text) to the file.
    void Write(const char* bytes, size_t count);

    // Flushes and closes; true only when every write reached the system.
    bool Close();

private:
    FILE* file_ = nullptr;
    bool failed_ = false;
    bool ownsBuffer_ = false;
};
