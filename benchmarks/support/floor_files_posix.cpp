// The floor's files through stat, open, write, rename and close.
#include "benchmarks/support/floor_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// Publishes a document by writing it to the temporary file and renaming that over the data file,
// so a reader opens either the old document or the whole new one. Stream files are appended to
// through the same write loop, which carries on after a partial write.
bool WriteFloorStream(FloorStreamFile file, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(static_cast<int>(file), bytes, length);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool OpenFloorStream(const char* path, FloorStreamFile* file) {
    int opened = open(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    *file = opened;
    return opened >= 0;
}

bool CloseFloorStream(FloorStreamFile file) {
    return close(static_cast<int>(file)) == 0;
}

bool PublishFloorDocument(const FloorFiles& files, const char* document, size_t length) {
    struct stat settings;
    if (stat(files.settingsPath, &settings) != 0) {
        return false;
    }
    int file = open(files.tempPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) {
        return false;
    }
    bool ok = WriteFloorStream(file, document, length);
    // The file is closed even after a failed write, but renamed only when both worked; otherwise
    // the old data file stays.
    return close(file) == 0 && ok && rename(files.tempPath, files.dataPath) == 0;
}
