// One output file open for writing, with one static buffer for its bytes: lines are composed in place
// in the buffer one at a time and the buffer goes to the system in large writes, so that a whole
// document normally reaches the file in one write and nothing is allocated. Every write and the close
// are checked. A temporary file is put in place through its own handle, before it is closed.
#pragma once

#include <stddef.h>

#include "environment/platform.h"

// Big enough for the document of 128 cars (about 170 KB) and for an update's stream text in one write.
constexpr size_t kFileBufferCapacity = 512 * 1024;

class DocumentFile {
public:
    DocumentFile() = default;
    // A file still open here (after an exception) is closed, so it is never left locked for readers.
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // Creates the temporary file at path new (see PlatformServices::createTemporary), or at a stand-in
    // name while something holds path (see temporary_names.h).
    FileOutcome CreateTemporary(const char* path);
    // Opens an existing file for appending when it is the folder's own plain file; with createMissing
    // a missing one is made. SizeAtOpen() then tells its size.
    FileOutcome OpenForAppending(const char* path, bool createMissing);
    unsigned long long SizeAtOpen() const { return sizeAtOpen_; }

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
    // Hands one line (bytes without a "\n") to the file, with the platform's line end after it. With
    // limit, the end of the text the line lies in, the copy may read past the line up to limit.
    void WriteLine(const char* bytes, size_t count, const char* limit = nullptr);
    // Hands bytes to the file as they are: a copy of a file that carries its line ends already.
    void WriteBytes(const char* bytes, size_t count) { Append(bytes, count); }

    // Writes what is buffered; true only when every write so far reached the system. The file stays open.
    bool Finish();
    // Puts the temporary file in place of dataPath through its handle; true on success.
    bool ReplaceData(const char* dataPath);
    // Cuts the file back to size bytes (an append that failed part way); true on success.
    bool CutBack(unsigned long long size);
    // Writes what is buffered and closes; true only when every write reached the system.
    bool Close();
    // Closes the temporary file and removes it: what it holds is of no use.
    void Discard();

private:
    void Opened(PlatformFile file, const char* path);
    void Append(const char* bytes, size_t count);
    bool AppendLineInline(const char* bytes, size_t count, const char* limit);
    void Flush();
    void Pass(const char* bytes, size_t count);
    void ReleaseBuffer();

    PlatformFile file_ = kNoFile;
    const char* path_ = nullptr;
    unsigned long long sizeAtOpen_ = 0;
    char* buffer_ = nullptr; // the static buffer, or a line's worth when another file holds it
    size_t capacity_ = 0;
    size_t buffered_ = 0;
    const char* lineEnd_ = "\n";
    size_t lineEndLength_ = 1;
    bool failed_ = false;
    bool ownsBuffer_ = false;
};

// Frees the shared buffer and starts the stand-in names over, as a fresh load of the module has them.
void ResetDocumentFiles();
