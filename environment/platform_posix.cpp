// POSIX backend of the platform services, so that the core builds and is tested natively on Linux.
// Paths arrive with "\" as separator, exactly as the plugin composes them for Windows; this backend
// maps the separator to "/" whenever it touches the file system, and nowhere else.
#include "environment/platform.h"

#include "environment/profile_ini_posix.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Every path the plugin composes fits in 2048 bytes; the extra room is for the working directory.
constexpr size_t kPosixPathCapacity = 4096;

struct PosixPath {
    char text[kPosixPathCapacity];
    bool valid;
};

PosixPath ToPosixPath(const char* path) {
    PosixPath result;
    size_t length = strlen(path);
    result.valid = length < sizeof result.text;
    if (!result.valid) {
        result.text[0] = '\0';
        return result;
    }
    for (size_t i = 0; i <= length; ++i) {
        result.text[i] = path[i] == '\\' ? '/' : path[i];
    }
    return result;
}

void LocalTimePosix(LocalTimeFields* out) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    out->year = static_cast<unsigned short>(local.tm_year + 1900);
    out->month = static_cast<unsigned short>(local.tm_mon + 1);
    out->day = static_cast<unsigned short>(local.tm_mday);
    out->hour = static_cast<unsigned short>(local.tm_hour);
    out->minute = static_cast<unsigned short>(local.tm_min);
    out->second = static_cast<unsigned short>(local.tm_sec);
}

int CurrentDirectoryPosix(char* buffer, unsigned long capacity) {
    char scratch[kPosixPathCapacity];
    if (getcwd(scratch, sizeof scratch) == nullptr || strlen(scratch) >= capacity) {
        return 0;
    }
    memcpy(buffer, scratch, strlen(scratch) + 1);
    return 1;
}

int CreateDirectoryPosix(const char* path) {
    PosixPath posix = ToPosixPath(path);
    return posix.valid && mkdir(posix.text, 0777) == 0 ? 1 : 0;
}

int ReplaceFilePosix(const char* source, const char* destination) {
    PosixPath from = ToPosixPath(source);
    PosixPath to = ToPosixPath(destination);
    return from.valid && to.valid && rename(from.text, to.text) == 0 ? 1 : 0;
}

PathKind PathKindPosix(const char* path) {
    PosixPath posix = ToPosixPath(path);
    struct stat status;
    if (!posix.valid || stat(posix.text, &status) != 0) {
        return kPathMissing;
    }
    return S_ISDIR(status.st_mode) ? kPathFolder : kPathOther;
}

int FileStampPosix(const char* path, FileStamp* stamp) {
    PosixPath posix = ToPosixPath(path);
    struct stat status;
    if (!posix.valid || stat(posix.text, &status) != 0) {
        return 0;
    }
    stamp->size = static_cast<unsigned long long>(status.st_size);
    stamp->writeTime = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<unsigned long long>(status.st_mtim.tv_nsec);
    time_t now = time(nullptr);
    stamp->secondsSinceWrite =
        now > status.st_mtim.tv_sec ? static_cast<unsigned long long>(now - status.st_mtim.tv_sec) : 0;
    return 1;
}

int ProfileIntPosix(const char* section, const char* key, int defaultValue, const char* iniPath) {
    PosixPath posix = ToPosixPath(iniPath);
    return posix.valid ? ReadProfileIntPosix(section, key, defaultValue, posix.text) : defaultValue;
}

FILE* OpenFilePosix(const char* path, const char* mode) {
    PosixPath posix = ToPosixPath(path);
    return posix.valid ? fopen(posix.text, mode) : nullptr;
}

size_t WriteFilePosix(FILE* file, const void* bytes, size_t count) {
    return fwrite(bytes, 1, count, file);
}

size_t ReadFilePosix(FILE* file, void* bytes, size_t count) {
    return fread(bytes, 1, count, file);
}

int CloseFilePosix(FILE* file) {
    bool flushed = fflush(file) == 0 && ferror(file) == 0;
    return fclose(file) == 0 && flushed ? 1 : 0;
}

void RemoveFilePosix(const char* path) {
    PosixPath posix = ToPosixPath(path);
    if (posix.valid) {
        remove(posix.text);
    }
}

int TruncateFilePosix(const char* path, unsigned long long size) {
    PosixPath posix = ToPosixPath(path);
    return posix.valid && truncate(posix.text, static_cast<off_t>(size)) == 0 ? 1 : 0;
}

unsigned long long MillisecondsPosix() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000ull +
           static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
}

void PauseBrieflyPosix() {
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

void* AllocatePosix(size_t size) noexcept {
    return malloc(size);
}

void ReleasePosix(void* memory) noexcept {
    free(memory);
}

// A fault here cannot be caught and carried on from: the native build trusts the memory it is given.
int MemoryReadablePosix(const void*, size_t) {
    return 1;
}

int TextLengthPosix(const char* text, size_t* length) {
    *length = strlen(text);
    return 1;
}

} // namespace

extern const PlatformServices kBackendServices = {
    LocalTimePosix,        // localTime
    CurrentDirectoryPosix, // currentDirectory
    CreateDirectoryPosix,  // createDirectory
    ReplaceFilePosix,      // replaceFile
    PathKindPosix,         // pathKind
    FileStampPosix,        // fileStamp
    ProfileIntPosix,       // profileInt
    OpenFilePosix,         // openFile
    WriteFilePosix,        // writeFile
    ReadFilePosix,         // readFile
    CloseFilePosix,        // closeFile
    RemoveFilePosix,       // removeFile
    TruncateFilePosix,     // truncateFile
    PauseBrieflyPosix,     // pauseBriefly
    MillisecondsPosix,     // milliseconds
    "\n",                  // lineEnd
    AllocatePosix,         // allocate
    ReleasePosix,          // release
    MemoryReadablePosix,   // memoryReadable
    TextLengthPosix,       // textLength
};

void DisableThreadNotifications(void*) {}
