// POSIX backend of the platform services, so that the core builds and is tested natively on Linux.
// Paths arrive with "\" as separator, exactly as the plugin composes them for Windows; this backend
// maps the separator to "/" whenever it touches the file system, and nowhere else.
#include "environment/platform.h"

#include "environment/plain_file_rule.h"
#include "environment/profile_ini_posix.h"
#include "environment/text_hash.h"
#include "environment/text_search.h"
#include "environment/utf8_text.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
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

FileIdentity IdentityIn(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

// The folder's own plain file: a regular file with no foreign second name. A hard link would let a
// write or a removal reach a file elsewhere; symbolic links are refused before this, by O_NOFOLLOW
// or lstat, so the names need no look. pathKey is the key of the path the plugin composed.
PlainFileVerdict VerdictOn(const struct stat& status, uint64_t pathKey) {
    PlainFileFacts facts = {
        S_ISDIR(status.st_mode),
        !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode),
        static_cast<uint32_t>(status.st_nlink),
        IsKeptLink(IdentityIn(status), pathKey),
        true,
        NameLook::kNotLooked,
    };
    return JudgePlainFile(facts);
}

bool IsOwnPlainFile(const struct stat& status, uint64_t pathKey) {
    return VerdictOn(status, pathKey) == PlainFileVerdict::kPlain;
}

// What a removal answers for a name the verdict does not let it remove, kDone when it may: a
// folder counts as held, as Windows answers for one.
FileOutcome RemovalRefusal(PlainFileVerdict verdict) {
    switch (verdict) {
    case PlainFileVerdict::kPlain:
        return FileOutcome::kDone;
    case PlainFileVerdict::kFolder:
        return FileOutcome::kFailed;
    case PlainFileVerdict::kNotPlain:
    case PlainFileVerdict::kLookAtName:
        return FileOutcome::kRefused;
    }
    return FileOutcome::kRefused;
}

FileOutcome RemovePlainFile(const char* posixPath, uint64_t pathKey) {
    struct stat status;
    if (lstat(posixPath, &status) != 0) {
        return errno == ENOENT ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    FileOutcome refusal = RemovalRefusal(VerdictOn(status, pathKey));
    if (refusal != FileOutcome::kDone) {
        return refusal;
    }
    return unlink(posixPath) == 0 ? FileOutcome::kDone : FileOutcome::kFailed;
}

FileOutcome CreateTemporaryPosix(const char* path, PlatformFile* file) {
    PosixPath posix = ToPosixPath(path);
    if (!posix.valid) {
        return FileOutcome::kFailed;
    }
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = open(posix.text, kFlags, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        // Left by a publication that failed, or a kept link noted at this name.
        FileOutcome removed = RemovePlainFile(posix.text, PathKey(path));
        if (removed == FileOutcome::kRefused) {
            return removed;
        }
        descriptor = open(posix.text, kFlags, 0666);
    }
    if (descriptor < 0) {
        return FileOutcome::kFailed;
    }
    *file = descriptor;
    return FileOutcome::kDone;
}

FileOutcome OpenForAppendingPosix(const char* path, int createMissing, PlatformFile* file,
                                  unsigned long long* size) {
    PosixPath posix = ToPosixPath(path);
    if (!posix.valid) {
        return FileOutcome::kFailed;
    }
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (createMissing != 0 ? O_CREAT : 0);
    int descriptor = open(posix.text, flags, 0666);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            return FileOutcome::kRefused;
        }
        return errno == ENOENT ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !IsOwnPlainFile(status, PathKey(path))) {
        close(descriptor);
        return FileOutcome::kRefused;
    }
    *file = descriptor;
    *size = static_cast<unsigned long long>(status.st_size);
    return FileOutcome::kDone;
}

FileOutcome OpenForReadingPosix(const char* path, PlatformFile* file) {
    PosixPath posix = ToPosixPath(path);
    if (!posix.valid) {
        return FileOutcome::kFailed;
    }
    int descriptor = open(posix.text, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            return FileOutcome::kRefused;
        }
        return errno == ENOENT ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    struct stat status;
    bool stated = fstat(descriptor, &status) == 0;
    if (!stated || !IsOwnPlainFile(status, PathKey(path))) {
        bool folder = stated && S_ISDIR(status.st_mode);
        close(descriptor);
        return folder ? FileOutcome::kFailed : FileOutcome::kRefused;
    }
    *file = descriptor;
    return FileOutcome::kDone;
}

size_t ReadFilePosix(PlatformFile file, void* bytes, size_t count) {
    for (;;) {
        ssize_t taken = read(static_cast<int>(file), bytes, count);
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        return taken > 0 ? static_cast<size_t>(taken) : 0;
    }
}

size_t WriteFilePosix(PlatformFile file, const void* bytes, size_t count) {
    size_t written = 0;
    while (written < count) {
        ssize_t taken =
            write(static_cast<int>(file), static_cast<const char*>(bytes) + written, count - written);
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        if (taken <= 0) {
            break;
        }
        written += static_cast<size_t>(taken);
    }
    return written;
}

int CutFilePosix(PlatformFile file, unsigned long long size) {
    return ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0 ? 1 : 0;
}

int ReplaceWithFilePosix(PlatformFile, const char* temporaryPath, const char* destination) {
    PosixPath from = ToPosixPath(temporaryPath);
    PosixPath to = ToPosixPath(destination);
    return from.valid && to.valid && rename(from.text, to.text) == 0 ? 1 : 0;
}

// link's answers where the file system has no hard links (FAT answers EPERM).
bool MeansNoLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

LinkOutcome MakeLink(const char* source, const char* temporary) {
    if (link(source, temporary) == 0) {
        return LinkOutcome::kLinked;
    }
    if (MeansNoLinks(errno)) {
        return LinkOutcome::kNoLinks;
    }
    if (errno != EEXIST) {
        return LinkOutcome::kFailed;
    }
    switch (RemovePlainFile(temporary, 0)) {
    case FileOutcome::kDone:
    case FileOutcome::kMissing:
        return link(source, temporary) == 0 ? LinkOutcome::kLinked : LinkOutcome::kFailed;
    case FileOutcome::kRefused:
        return LinkOutcome::kFailed;
    case FileOutcome::kFailed:
        break;
    }
    return LinkOutcome::kTemporaryHeld;
}

void PauseBrieflyPosix() {
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

LinkOutcome LinkInPlacePosix(PlatformFile source, const char* sourcePath, const char* temporaryPath,
                             const char* destination, int retries) {
    PosixPath from = ToPosixPath(sourcePath);
    PosixPath temporary = ToPosixPath(temporaryPath);
    PosixPath to = ToPosixPath(destination);
    struct stat status;
    if (!from.valid || !temporary.valid || !to.valid || fstat(static_cast<int>(source), &status) != 0) {
        return LinkOutcome::kFailed;
    }
    FileIdentity identity = IdentityIn(status);
    struct stat found;
    if (lstat(to.text, &found) == 0 && IdentityIn(found) == identity) {
        return LinkOutcome::kLinked;
    }
    LinkOutcome made = MakeLink(from.text, temporary.text);
    if (made != LinkOutcome::kLinked) {
        return made;
    }
    if (lstat(temporary.text, &found) != 0 || !(IdentityIn(found) == identity)) {
        return LinkOutcome::kFailed; // something else took the name in between: not ours to remove
    }
    NoteKeptLink(identity, PathKey(sourcePath), PathKey(destination));
    bool replaced = rename(temporary.text, to.text) == 0;
    for (int retry = 0; !replaced && retry < retries; ++retry) {
        PauseBrieflyPosix();
        replaced = rename(temporary.text, to.text) == 0;
    }
    if (replaced) {
        return LinkOutcome::kLinked;
    }
    unlink(temporary.text);
    return LinkOutcome::kNotReplaced;
}

int CloseFilePosix(PlatformFile file) {
    return close(static_cast<int>(file)) == 0 ? 1 : 0;
}

void DiscardFilePosix(PlatformFile temporary, const char* temporaryPath) {
    close(static_cast<int>(temporary));
    PosixPath posix = ToPosixPath(temporaryPath);
    if (posix.valid) {
        RemovePlainFile(posix.text, 0);
    }
}

FileOutcome RemoveFilePosix(const char* path) {
    PosixPath posix = ToPosixPath(path);
    return posix.valid ? RemovePlainFile(posix.text, PathKey(path)) : FileOutcome::kFailed;
}

// Only a regular file whose one other name is the document's, itself no symbolic link, is taken.
FileOutcome RemoveSecondNamePosix(const char* path, const char* documentPath) {
    PosixPath posix = ToPosixPath(path);
    PosixPath document = ToPosixPath(documentPath);
    struct stat status;
    if (!posix.valid || !document.valid) {
        return FileOutcome::kFailed;
    }
    if (lstat(posix.text, &status) != 0) {
        return errno == ENOENT ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    struct stat documentStatus;
    bool secondName = status.st_nlink == 2 && lstat(document.text, &documentStatus) == 0 &&
                      S_ISREG(documentStatus.st_mode) && IdentityIn(documentStatus) == IdentityIn(status);
    PlainFileFacts facts = {
        S_ISDIR(status.st_mode),
        !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode),
        static_cast<uint32_t>(status.st_nlink),
        secondName,
        true,
        NameLook::kNotLooked,
    };
    FileOutcome refusal = RemovalRefusal(JudgePlainFile(facts));
    if (refusal != FileOutcome::kDone) {
        return refusal;
    }
    if (!secondName) {
        return FileOutcome::kRefused; // a file of one name is removeFile's to judge
    }
    return unlink(posix.text) == 0 ? FileOutcome::kDone : FileOutcome::kFailed;
}

// The folder's lock file: a second copy, in this process or another, finds its first byte locked.
PosixPath LockFileOf(const char* folder) {
    char path[kPosixPathCapacity];
    snprintf(path, sizeof path, "%s%sZolvarin.lock", folder, folder[0] != '\0' ? "\\" : "");
    return ToPosixPath(path);
}

// An open file description's lock of the first byte: a second open in the same process is refused
// as well as another process's.
FileOutcome LockFolderPosix(const char* folder, PlatformFile* lock) {
    PosixPath posix = LockFileOf(folder);
    int descriptor = posix.valid ? open(posix.text, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
    if (descriptor < 0) {
        return FileOutcome::kFailed;
    }
    struct flock firstByte = {};
    firstByte.l_type = F_WRLCK;
    firstByte.l_whence = SEEK_SET;
    firstByte.l_start = 0;
    firstByte.l_len = 1;
    if (fcntl(descriptor, F_OFD_SETLK, &firstByte) != 0) {
        bool held = errno == EAGAIN || errno == EACCES;
        close(descriptor);
        return held ? FileOutcome::kRefused : FileOutcome::kFailed;
    }
    *lock = descriptor;
    return FileOutcome::kDone;
}

// The file goes first, while it is still locked, so that no other copy locks a file already gone.
void UnlockFolderPosix(PlatformFile lock, const char* folder) {
    PosixPath posix = LockFileOf(folder);
    if (posix.valid) {
        RemovePlainFile(posix.text, 0);
    }
    close(static_cast<int>(lock));
}

unsigned long long MillisecondsPosix() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000ull +
           static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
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
    *length = TextLength(text);
    return 1;
}

// The native build's host is a test that writes its texts in UTF-8 or, as a Windows host in Western
// Europe does, in Windows-1252.
void HostTextToUtf8Posix(const char* text, size_t capacity, char* buffer, size_t bufferCapacity) {
    size_t length = static_cast<size_t>(FindByte(text, text + capacity, '\0') - text);
    if (CopiedIfUtf8(text, length, buffer, bufferCapacity)) {
        return;
    }
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        char encoded[3];
        size_t count = EncodeUtf8(byte < 0x80 ? byte : Windows1252CodePoint(byte), encoded);
        if (used + count >= bufferCapacity) {
            break;
        }
        memcpy(buffer + used, encoded, count);
        used += count;
    }
    buffer[used] = '\0';
}

// The folder is opened without following a link, so a link in its place is refused rather than
// listed; each entry is looked at as itself (a link among them is no plain file).
FileOutcome ListFolderPosix(const char* folder, void (*each)(void*, const char*, unsigned long long),
                            void* context) {
    PosixPath posix = ToPosixPath(folder);
    if (!posix.valid) {
        return FileOutcome::kFailed;
    }
    int descriptor = open(posix.text, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat status;
            return lstat(posix.text, &status) == 0 && S_ISLNK(status.st_mode) ? FileOutcome::kRefused
                                                                              : FileOutcome::kFailed;
        }
        return errno == ENOENT ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    DIR* listing = fdopendir(descriptor);
    if (listing == nullptr) {
        close(descriptor);
        return FileOutcome::kFailed;
    }
    for (struct dirent* entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
        struct stat status;
        if (strlen(entry->d_name) <= 255 &&
            fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            each(context, entry->d_name, static_cast<unsigned long long>(status.st_size));
        }
    }
    closedir(listing);
    return FileOutcome::kDone;
}

} // namespace

extern const PlatformServices kBackendServices = {
    LocalTimePosix,        // localTime
    CurrentDirectoryPosix, // currentDirectory
    CreateDirectoryPosix,  // createDirectory
    PathKindPosix,         // pathKind
    FileStampPosix,        // fileStamp
    ProfileIntPosix,       // profileInt
    CreateTemporaryPosix,  // createTemporary
    OpenForAppendingPosix, // openForAppending
    OpenForReadingPosix,   // openForReading
    WriteFilePosix,        // writeFile
    ReadFilePosix,         // readFile
    CutFilePosix,          // cutFile
    ReplaceWithFilePosix,  // replaceWithFile
    LinkInPlacePosix,      // linkInPlace
    CloseFilePosix,        // closeFile
    DiscardFilePosix,      // discardFile
    RemoveFilePosix,       // removeFile
    RemoveSecondNamePosix, // removeSecondName
    LockFolderPosix,       // lockFolder
    UnlockFolderPosix,     // unlockFolder
    PauseBrieflyPosix,     // pauseBriefly
    MillisecondsPosix,     // milliseconds
    "\n",                  // lineEnd
    0,                     // longestPlainPath
    AllocatePosix,         // allocate
    ReleasePosix,          // release
    MemoryReadablePosix,   // memoryReadable
    TextLengthPosix,       // textLength
    HostTextToUtf8Posix,   // hostTextToUtf8
    ListFolderPosix,       // listFolder
};

void DisableThreadNotifications(void*) {}
