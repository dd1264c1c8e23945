// One output file open for writing, with one static buffer for its bytes: lines are composed in place
// in the buffer one at a time and the buffer goes to the system in large writes, so that a whole
// document normally reaches the file in one write and nothing is allocated. Every write and the close
// are checked.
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

    // Opens the file for writing ("w") or appending ("a"); false when it did not open. Its bytes are
    // those of a text-mode file: every "\n" reaches it as the platform's line end.
    bool Open(const char* path, const char* mode);

    // The platform's line end, for lines composed in place: one or two characters.
    const char* LineEnd() const { return lineEnd_; }

    // Room for up to count bytes of the next line (count at most kLineRoom); Commit hands them over.
    char* Reserve(size_t count) {
        if (capacity_ - buffered_ < count) {
            Flush();
        }
        return buffer_ + buffered_;
    }
    void Commit(size_t count) { buffered_ += count; }
    // The room left after Reserve, all of which a writer may fill before it commits.
    size_t FreeRoom() const { return capacity_ - buffered_; }
    static constexpr size_t kLineRoom = 4096;

    // Hands text (the host's stream text) to the file, its "\n" as the platform's line end.
    void Write(const char* text, size_t count);
    // Hands one line (bytes without a "\n") to the file, with the platform's line end after it.
    void WriteLine(const char* bytes, size_t count);

    // Writes what is buffered and closes; true only when every write reached the system.
    bool Close();

private:
    void Append(const char* bytes, size_t count);
    void Flush();
    void Pass(const char* bytes, size_t count);

    FILE* file_ = nullptr;
    char* buffer_ = nullptr; // the static buffer, or a line's worth when another file holds it
    size_t capacity_ = 0;
    size_t buffered_ = 0;
    const char* lineEnd_ = "\n";
    size_t lineEndLength_ = 1;
    bool failed_ = false;
    bool ownsBuffer_ = false;
};
