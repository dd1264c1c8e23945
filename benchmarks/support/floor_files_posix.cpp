// The floor's files through stat, open, write, rename and close.
#include "benchmarks/support/floor_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int file, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(file, bytes, length);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool WriteFile(const char* path, int flags, const char* bytes, size_t length) {
    int file = open(path, O_WRONLY | O_CREAT | flags, 0666);
    if (file < 0) {
        return false;
    }
    bool ok = WriteAll(file, bytes, length);
    return close(file) == 0 && ok;
}

} // namespace

bool PublishFloor(const FloorFiles& files, const FloorOutput& output) {
    struct stat settings;
    if (stat(files.settingsPath, &settings) != 0) {
        return false;
    }
    if (!WriteFile(files.tempPath, O_TRUNC, output.document, output.documentLength) ||
        rename(files.tempPath, files.dataPath) != 0) {
        return false;
    }
    if (output.streamLength > 0 &&
        !WriteFile(files.streamPath, O_APPEND, output.stream, output.streamLength)) {
        return false;
    }
    return output.filteredLength == 0 ||
           WriteFile(files.filteredPath, O_APPEND, output.filtered, output.filteredLength);
}
