// Win32 backend of the platform services: the real Windows calls, for the DLL the host loads. Files
// go through the wide-character API and their handles, never through the C runtime's streams: a
// document is written once, renamed into place through the handle that wrote it, and closed.
#include "environment/platform.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "environment/plain_file_win32.h"
#include "environment/text_hash.h"
#include "environment/text_search.h"
#include "environment/utf8_text.h"
#include "environment/wide_path_win32.h"

namespace {

void LocalTimeWin32(LocalTimeFields* out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    out->year = now.wYear;
    out->month = now.wMonth;
    out->day = now.wDay;
    out->hour = now.wHour;
    out->minute = now.wMinute;
    out->second = now.wSecond;
}

int CurrentDirectoryWin32(char* buffer, unsigned long capacity) {
    static wchar_t directory[kWidePathCapacity];
    // A buffer that is too small is left unwritten and the needed size comes back instead.
    DWORD length = GetCurrentDirectoryW(kWidePathCapacity, directory);
    return length != 0 && length < kWidePathCapacity && ToUtf8(directory, buffer, capacity) ? 1 : 0;
}

int CreateDirectoryWin32(const char* path) {
    static WidePath wide;
    ToWidePath(path, wide);
    return wide.valid && CreateDirectoryW(wide.text, nullptr) != 0 ? 1 : 0;
}

PathKind PathKindWin32(const char* path) {
    static WidePath wide;
    ToWidePath(path, wide);
    DWORD attributes = wide.valid ? GetFileAttributesW(wide.text) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return kPathMissing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kPathFolder : kPathOther;
}

unsigned long long FileTimeValue(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

int FileStampWin32(const char* path, FileStamp* stamp) {
    static WidePath wide;
    ToWidePath(path, wide);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wide.valid || GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) == 0) {
        return 0;
    }
    stamp->size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp->writeTime = FileTimeValue(data.ftLastWriteTime);
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    unsigned long long now = FileTimeValue(nowTime);
    constexpr unsigned long long kFileTimeUnitsPerSecond = 10000000; // FILETIME counts 100 ns
    stamp->secondsSinceWrite =
        now > stamp->writeTime ? (now - stamp->writeTime) / kFileTimeUnitsPerSecond : 0;
    return 1;
}

// Section and key names are the plugin's own ASCII texts.
constexpr size_t kNameCapacity = 64;
void ToWideName(const char* name, wchar_t (&wide)[kNameCapacity]) {
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < kNameCapacity; ++i) {
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    }
    wide[i] = L'\0';
}

int ProfileIntWin32(const char* section, const char* key, int defaultValue, const char* iniPath) {
    static WidePath wide;
    ToWidePath(iniPath, wide);
    if (!wide.valid) {
        return defaultValue;
    }
    wchar_t wideSection[kNameCapacity], wideKey[kNameCapacity];
    ToWideName(section, wideSection);
    ToWideName(key, wideKey);
    return static_cast<int>(GetPrivateProfileIntW(wideSection, wideKey, defaultValue, wide.text));
}

HANDLE AsHandle(PlatformFile file) {
    return reinterpret_cast<HANDLE>(file);
}

PlatformFile AsPlatformFile(HANDLE handle) {
    return reinterpret_cast<PlatformFile>(handle);
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Removes the open file's name once the handle closes, and closes it: the name goes with no second
// open that a reader could stand in the way of. True when the removal was taken.
bool RemoveAndClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    bool removed =
        SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    CloseHandle(file);
    return removed;
}

// Removes the file through a handle of its own, once that is known to be the folder's plain file:
// removing by name would reach a link's target under Wine.
FileOutcome RemovePlainFile(const wchar_t* path, uint64_t pathKey) {
    HANDLE file = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return IsMissing(GetLastError()) ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    unsigned long long size = 0;
    bool isFolder = false;
    if (!IsOwnPlainFile(file, path, pathKey, &size, &isFolder)) {
        CloseHandle(file);
        return isFolder ? FileOutcome::kFailed : FileOutcome::kRefused;
    }
    return RemoveAndClose(file) ? FileOutcome::kDone : FileOutcome::kFailed;
}

// The files open for writing, with the size they have (counted here, so that noting them as this
// backend leaves them takes one query): an appended file and a temporary one may be open at once.
// pathKey is the appended file's, noted when it closes; a temporary is noted when it is renamed.
struct WrittenFile {
    HANDLE handle;
    uint64_t pathKey;
    unsigned long long size;
};
constexpr int kWrittenFileCount = 2;
WrittenFile writtenFiles[kWrittenFileCount] = {{INVALID_HANDLE_VALUE, 0, 0}, {INVALID_HANDLE_VALUE, 0, 0}};

WrittenFile* Written(HANDLE handle) {
    for (WrittenFile& written : writtenFiles) {
        if (written.handle == handle) {
            return &written;
        }
    }
    return nullptr;
}

void Track(HANDLE handle, uint64_t pathKey, unsigned long long size) {
    WrittenFile* free = Written(INVALID_HANDLE_VALUE);
    if (free != nullptr) {
        *free = {handle, pathKey, size};
    }
}

// Write access, and delete access for the rename through this handle; no one else may write it.
HANDLE CreateNew(const wchar_t* path) {
    return CreateFileW(path, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileOutcome CreateTemporaryWin32(const char* path, PlatformFile* file) {
    static WidePath wide;
    ToWidePath(path, wide);
    if (!wide.valid) {
        return FileOutcome::kFailed;
    }
    HANDLE created = CreateNew(wide.text);
    if (created == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // Left by a replacement that failed, or a kept link a reader kept there and has let go. A name
        // that exists but opens as nothing is a dangling link.
        FileOutcome removed = RemovePlainFile(wide.text, PathKey(path));
        if (removed == FileOutcome::kRefused || removed == FileOutcome::kMissing) {
            return FileOutcome::kRefused;
        }
        created = CreateNew(wide.text);
    }
    if (created == INVALID_HANDLE_VALUE) {
        return FileOutcome::kFailed;
    }
    Track(created, 0, 0);
    *file = AsPlatformFile(created);
    return FileOutcome::kDone;
}

FileOutcome OpenForAppendingWin32(const char* path, int createMissing, PlatformFile* file,
                                  unsigned long long* size) {
    static WidePath wide;
    ToWidePath(path, wide);
    if (!wide.valid) {
        return FileOutcome::kFailed;
    }
    // Shared as the C runtime's streams share: with readers and writers, not with removal.
    HANDLE opened =
        CreateFileW(wide.text, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, createMissing != 0 ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return IsMissing(GetLastError()) && createMissing == 0 ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    uint64_t key = PathKey(path);
    bool isFolder = false;
    if (!IsOwnPlainFile(opened, wide.text, key, size, &isFolder)) {
        CloseHandle(opened);
        return isFolder ? FileOutcome::kFailed : FileOutcome::kRefused;
    }
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(*size);
    if (SetFilePointerEx(opened, end, nullptr, FILE_BEGIN) == 0) {
        CloseHandle(opened);
        return FileOutcome::kFailed;
    }
    Track(opened, key, *size);
    *file = AsPlatformFile(opened);
    return FileOutcome::kDone;
}

// Shared with writers, readers and removal: the plugin's own replacement of the file may follow.
FileOutcome OpenForReadingWin32(const char* path, PlatformFile* file) {
    static WidePath wide;
    ToWidePath(path, wide);
    if (!wide.valid) {
        return FileOutcome::kFailed;
    }
    HANDLE opened = CreateFileW(wide.text, GENERIC_READ | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return IsMissing(GetLastError()) ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    unsigned long long size = 0;
    bool isFolder = false;
    if (!IsOwnPlainFile(opened, wide.text, PathKey(path), &size, &isFolder)) {
        CloseHandle(opened);
        return isFolder ? FileOutcome::kFailed : FileOutcome::kRefused;
    }
    *file = AsPlatformFile(opened);
    return FileOutcome::kDone;
}

size_t ReadFileWin32(PlatformFile file, void* bytes, size_t count) {
    constexpr size_t kLargestRead = 1u << 30; // ReadFile counts in 32 bits
    DWORD taken = 0;
    DWORD piece = static_cast<DWORD>(count < kLargestRead ? count : kLargestRead);
    return ReadFile(AsHandle(file), bytes, piece, &taken, nullptr) != 0 ? taken : 0;
}

size_t WriteFileWin32(PlatformFile file, const void* bytes, size_t count) {
    constexpr size_t kLargestWrite = 1u << 30; // WriteFile counts in 32 bits
    size_t written = 0;
    while (written < count) {
        size_t piece = count - written < kLargestWrite ? count - written : kLargestWrite;
        DWORD taken = 0;
        if (WriteFile(AsHandle(file), static_cast<const char*>(bytes) + written, static_cast<DWORD>(piece),
                      &taken, nullptr) == 0 ||
            taken == 0) {
            break;
        }
        written += taken;
    }
    WrittenFile* tracked = Written(AsHandle(file));
    if (tracked != nullptr) {
        tracked->size += written;
    }
    return written;
}

int CutFileWin32(PlatformFile file, unsigned long long size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    bool cut =
        SetFilePointerEx(AsHandle(file), at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(AsHandle(file)) != 0;
    WrittenFile* tracked = Written(AsHandle(file));
    if (tracked != nullptr) {
        tracked->size = size;
    }
    return cut ? 1 : 0;
}

// FILE_RENAME_INFO with room for the longest destination.
union RenameBuffer {
    FILE_RENAME_INFO info;
    unsigned char bytes[sizeof(FILE_RENAME_INFO) + kWidePathCapacity * sizeof(wchar_t)];
};

// Windows 10 (1607) and later could also replace a destination that readers hold open: with
// FileRenameInfoEx and FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS the
// readers' handles go on reading the old file. Wine 8 answers ERROR_INVALID_PARAMETER to that class
// (and STATUS_NOT_IMPLEMENTED to FileRenameInformationEx below it), so nothing here could test it:
// the plain rename is the only one.
int ReplaceWithFileWin32(PlatformFile temporary, const char*, const char* destination) {
    static WidePath wide;
    ToWidePath(destination, wide);
    if (!wide.valid) {
        return 0;
    }
    static RenameBuffer rename;
    rename.info.ReplaceIfExists = TRUE;
    rename.info.RootDirectory = nullptr;
    rename.info.FileNameLength = static_cast<DWORD>(wide.length * sizeof(wchar_t));
    for (size_t i = 0; i <= wide.length; ++i) {
        rename.info.FileName[i] = wide.text[i];
    }
    DWORD size = static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + wide.length * sizeof(wchar_t));
    if (SetFileInformationByHandle(AsHandle(temporary), FileRenameInfo, &rename.info, size) == 0) {
        return 0;
    }
    WrittenFile* tracked = Written(AsHandle(temporary));
    FILE_STANDARD_INFO standard;
    if (tracked != nullptr) {
        NoteOwnFile(tracked->handle, PathKey(destination), tracked->size);
    } else if (GetFileInformationByHandleEx(AsHandle(temporary), FileStandardInfo, &standard,
                                            sizeof standard) != 0) {
        NoteOwnFile(AsHandle(temporary), PathKey(destination),
                    static_cast<unsigned long long>(standard.EndOfFile.QuadPart));
    }
    return 1;
}

// An appended file is noted as this backend leaves it.
int CloseFileWin32(PlatformFile file) {
    WrittenFile* tracked = Written(AsHandle(file));
    if (tracked != nullptr) {
        if (tracked->pathKey != 0) {
            NoteOwnFile(tracked->handle, tracked->pathKey, tracked->size);
        }
        *tracked = {INVALID_HANDLE_VALUE, 0, 0};
    }
    return CloseHandle(AsHandle(file)) != 0 ? 1 : 0;
}

// Sleep(1) lasts up to a whole timer tick (15.6 ms) unless the process raised the timer resolution,
// which the host's thread cannot afford; a measured wait that yields the processor stays near 1 ms.
void PauseBrieflyWin32() {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const LONGLONG wait = frequency.QuadPart / 1000;
    do {
        SwitchToThread();
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < wait);
}

// CreateHardLinkW's answer where the file system has no hard links: FAT answers that the function
// is not there, network shares that the request is not supported.
bool MeansNoLinks(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The name at path opened for its identity alone, or for its removal or renaming too.
HANDLE OpenName(const wchar_t* path, DWORD access) {
    return CreateFileW(path, access | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool NameIsFile(const wchar_t* path, FileIdentity identity) {
    HANDLE named = OpenName(path, 0);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    FileIdentity found = {};
    bool same = IdentityOf(named, &found) && found == identity;
    CloseHandle(named);
    return same;
}

// A reader that opened the file without delete sharing (as fopen does) keeps every name of it from
// being renamed or removed: a link made now could be neither put in place nor taken away again.
bool HeldWithoutDeleteSharing(const wchar_t* path) {
    HANDLE probe = OpenName(path, DELETE);
    if (probe == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(probe);
    return false;
}

// The stale plain file a failed keep left at the temporary name goes first; a holder keeps it there.
LinkOutcome MakeLink(const wchar_t* temporary, const wchar_t* source) {
    if (CreateHardLinkW(temporary, source, nullptr) != 0) {
        return LinkOutcome::kLinked;
    }
    DWORD error = GetLastError();
    if (MeansNoLinks(error)) {
        return LinkOutcome::kNoLinks;
    }
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
        return LinkOutcome::kFailed;
    }
    switch (RemovePlainFile(temporary, 0)) {
    case FileOutcome::kDone:
    case FileOutcome::kMissing:
        return CreateHardLinkW(temporary, source, nullptr) != 0 ? LinkOutcome::kLinked : LinkOutcome::kFailed;
    case FileOutcome::kRefused:
        return LinkOutcome::kFailed;
    case FileOutcome::kFailed:
        break;
    }
    return LinkOutcome::kTemporaryHeld;
}

// The new name, checked to be the source itself, is renamed over the destination through a handle
// of its own, with retries; it goes again whenever it is not put in place. The retries reuse the one
// link: Wine removes a name marked for deletion only once the file's last handle closes, and the
// source is open.
LinkOutcome PlaceLink(const wchar_t* temporary, uint64_t temporaryKey, FileIdentity identity,
                      uint64_t sourceKey, const char* destination, int retries) {
    HANDLE link = OpenName(temporary, DELETE);
    if (link == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_SHARING_VIOLATION || !NameIsFile(temporary, identity)) {
            return LinkOutcome::kFailed;
        }
        // A reader came between the look and the link: the link stays until it lets go. The file's
        // two names are the plugin's own, for the copy that reads it and the removal of the link.
        NoteKeptLink(identity, sourceKey, temporaryKey);
        return LinkOutcome::kSourceHeld;
    }
    FileIdentity found = {};
    if (!IdentityOf(link, &found) || !(found == identity)) {
        CloseHandle(link); // not ours to remove: something else took the name in between
        return LinkOutcome::kFailed;
    }
    NoteKeptLink(identity, sourceKey, PathKey(destination));
    bool replaced = ReplaceWithFileWin32(AsPlatformFile(link), nullptr, destination) != 0;
    for (int retry = 0; !replaced && retry < retries; ++retry) {
        PauseBrieflyWin32();
        replaced = ReplaceWithFileWin32(AsPlatformFile(link), nullptr, destination) != 0;
    }
    if (replaced) {
        CloseHandle(link);
        return LinkOutcome::kLinked;
    }
    RemoveAndClose(link);
    return LinkOutcome::kNotReplaced;
}

LinkOutcome LinkInPlaceWin32(PlatformFile source, const char* sourcePath, const char* temporaryPath,
                             const char* destination, int retries) {
    static WidePath sourceWide;
    static WidePath temporaryWide;
    static WidePath destinationWide;
    ToWidePath(sourcePath, sourceWide);
    ToWidePath(temporaryPath, temporaryWide);
    ToWidePath(destination, destinationWide);
    FileIdentity identity = {};
    if (!sourceWide.valid || !temporaryWide.valid || !destinationWide.valid ||
        !IdentityOf(AsHandle(source), &identity)) {
        return LinkOutcome::kFailed;
    }
    if (NameIsFile(destinationWide.text, identity)) {
        return LinkOutcome::kLinked;
    }
    // A reader that reads and closes lets go within the retries; the link needs no room, a copy does.
    bool held = HeldWithoutDeleteSharing(sourceWide.text);
    for (int retry = 0; held && retry < retries; ++retry) {
        PauseBrieflyWin32();
        held = HeldWithoutDeleteSharing(sourceWide.text);
    }
    if (held) {
        return LinkOutcome::kSourceHeld;
    }
    LinkOutcome made = MakeLink(temporaryWide.text, sourceWide.text);
    return made == LinkOutcome::kLinked ? PlaceLink(temporaryWide.text, PathKey(temporaryPath), identity,
                                                    PathKey(sourcePath), destination, retries)
                                        : made;
}

void DiscardFileWin32(PlatformFile temporary, const char*) {
    WrittenFile* tracked = Written(AsHandle(temporary));
    if (tracked != nullptr) {
        *tracked = {INVALID_HANDLE_VALUE, 0, 0};
    }
    RemoveAndClose(AsHandle(temporary));
}

FileOutcome RemoveFileWin32(const char* path) {
    static WidePath wide;
    ToWidePath(path, wide);
    return wide.valid ? RemovePlainFile(wide.text, PathKey(path)) : FileOutcome::kFailed;
}

FileOutcome RemoveSecondNameWin32(const char* path, const char* documentPath) {
    static WidePath wide;
    static WidePath documentWide;
    ToWidePath(path, wide);
    ToWidePath(documentPath, documentWide);
    if (!wide.valid || !documentWide.valid) {
        return FileOutcome::kFailed;
    }
    HANDLE file = OpenName(wide.text, DELETE);
    if (file == INVALID_HANDLE_VALUE) {
        return IsMissing(GetLastError()) ? FileOutcome::kMissing : FileOutcome::kFailed;
    }
    bool isFolder = false;
    if (!IsSecondNameOf(file, wide.text, documentWide.text, &isFolder)) {
        CloseHandle(file);
        return isFolder ? FileOutcome::kFailed : FileOutcome::kRefused;
    }
    return RemoveAndClose(file) ? FileOutcome::kDone : FileOutcome::kFailed;
}

// A named mutex of the system's, one per output folder: its name is made from the folder's full
// path, upper-cased, so that every copy of the plugin that would publish there, in this process or
// another, in any session, finds it. A lock file in the folder would keep the folder from being
// deleted while the server runs, and could not stop a copy that reached it by a path of another text
// either. The mutex is never waited for: only whether it existed already counts.
FileOutcome LockFolderWin32(const char* folder, PlatformFile* lock) {
    static WidePath wide;
    static wchar_t full[kWidePathCapacity];
    ToWidePath(folder[0] != '\0' ? folder : ".", wide);
    DWORD length = wide.valid ? GetFullPathNameW(wide.text, kWidePathCapacity, full, nullptr) : 0;
    if (length == 0 || length >= kWidePathCapacity) {
        return FileOutcome::kFailed;
    }
    uint64_t key = kTextHashStart; // over the upper-cased path
    for (DWORD i = 0; i < length; ++i) {
        wchar_t c = full[i] >= L'a' && full[i] <= L'z' ? static_cast<wchar_t>(full[i] - 32) : full[i];
        key = TextHashStep(key, static_cast<uint16_t>(c));
    }
    wchar_t name[48] = L"Global\\Zolvarin.";
    size_t at = 16;
    for (int shift = 60; shift >= 0; shift -= 4) {
        name[at++] = L"0123456789abcdef"[(key >> shift) & 0xF];
    }
    name[at] = L'\0';
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return FileOutcome::kFailed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return FileOutcome::kRefused;
    }
    *lock = AsPlatformFile(mutex);
    return FileOutcome::kDone;
}

void UnlockFolderWin32(PlatformFile lock, const char*) {
    CloseHandle(AsHandle(lock));
}

unsigned long long MillisecondsWin32() {
    return GetTickCount64();
}

// Memory the host hands over is read under a structured exception handler, so that a broken record
// costs one update rather than the host's process. Only a read that faults is caught, and only in a
// called function: the probes hold nothing that would need unwinding, and clang catches no fault of
// an instruction inside the guarded block itself.
constexpr size_t kPageSize = 4096; // the unit of memory protection on every x64 Windows

int ReadFaultFilter(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    bool readFault = (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                      record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
                     record->NumberParameters >= 1 && record->ExceptionInformation[0] == 0;
    return readFault ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

// One byte of every page from start to its last byte, which is all that protection can tell apart.
__declspec(noinline) void TouchPages(const volatile unsigned char* start, size_t size) {
    unsigned char sum = 0;
    for (size_t at = 0; at < size; at += kPageSize) {
        sum = static_cast<unsigned char>(sum + start[at]);
    }
    sum = static_cast<unsigned char>(sum + start[size - 1]);
    static_cast<void>(sum);
}

// Sixteen bytes at a time, never across a page; ucrtbase's strlen takes one byte at a time.
__declspec(noinline) size_t MeasureText(const char* text) {
    return TextLength(text);
}

// __try is Microsoft's own; clang names it an extension, which is what it is here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wlanguage-extension-token"
#endif

int MemoryReadableWin32(const void* start, size_t size) {
    if (size == 0) {
        return 1;
    }
    __try {
        TouchPages(static_cast<const volatile unsigned char*>(start), size);
    } __except (ReadFaultFilter(static_cast<EXCEPTION_POINTERS*>(_exception_info()))) {
        return 0;
    }
    return 1;
}

int TextLengthWin32(const char* text, size_t* length) {
    size_t measured = 0;
    __try {
        measured = MeasureText(text);
    } __except (ReadFaultFilter(static_cast<EXCEPTION_POINTERS*>(_exception_info()))) {
        return 0;
    }
    *length = measured;
    return 1;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The host is an 8-bit program: its texts are in the ANSI code page unless they are UTF-8 already
// (as they are where that code page is UTF-8). Longer texts than the host's fields are cut.
void HostTextToUtf8Win32(const char* text, size_t capacity, char* buffer, size_t bufferCapacity) {
    size_t length = static_cast<size_t>(FindByte(text, text + capacity, '\0') - text);
    if (CopiedIfUtf8(text, length, buffer, bufferCapacity)) {
        return;
    }
    constexpr int kRoom = 256;
    static wchar_t wide[kRoom];
    static char utf8[3 * kRoom]; // one wide character takes three bytes at most, a pair four
    int taken = length < kRoom ? static_cast<int>(length) : kRoom;
    int count = MultiByteToWideChar(CP_ACP, 0, text, taken, wide, kRoom);
    int bytes =
        count > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8, sizeof utf8, nullptr, nullptr) : 0;
    if (bytes <= 0) {
        // Not to be expected of the system's own code page; the ASCII is kept, so a name stays a name.
        for (bytes = 0; bytes < taken; ++bytes) {
            utf8[bytes] = static_cast<unsigned char>(text[bytes]) < 0x80 ? text[bytes] : '_';
        }
    }
    CopyWholeCharacters(utf8, static_cast<size_t>(bytes), buffer, bufferCapacity);
}

void* AllocateWin32(size_t size) noexcept {
    return malloc(size);
}

void ReleaseWin32(void* memory) noexcept {
    free(memory);
}

// A junction or symbolic link in the folder's place is refused, not followed; entries that are folders
// or reparse points are left out. The wide pattern and the found data are static: a frame under a page.
FileOutcome ListFolderWin32(const char* folder, void (*each)(void*, const char*, unsigned long long),
                            void* context) {
    static WidePath wide;
    static WIN32_FIND_DATAW found;
    static char name[256];
    ToWidePath(folder, wide);
    if (!wide.valid || wide.length + 3 > kWidePathCapacity) {
        return FileOutcome::kFailed;
    }
    DWORD attributes = GetFileAttributesW(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileOutcome::kMissing
                                                                              : FileOutcome::kFailed;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FileOutcome::kRefused;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return FileOutcome::kFailed;
    }
    wide.text[wide.length] = L'\\';
    wide.text[wide.length + 1] = L'*';
    wide.text[wide.length + 2] = L'\0';
    HANDLE search = FindFirstFileW(wide.text, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? FileOutcome::kDone : FileOutcome::kFailed;
    }
    do {
        constexpr DWORD kNotPlain =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        if ((found.dwFileAttributes & kNotPlain) == 0 && ToUtf8(found.cFileName, name, sizeof name)) {
            unsigned long long size =
                (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            each(context, name, size);
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return FileOutcome::kDone;
}

} // namespace

extern const PlatformServices kBackendServices = {
    LocalTimeWin32,        // localTime
    CurrentDirectoryWin32, // currentDirectory
    CreateDirectoryWin32,  // createDirectory
    PathKindWin32,         // pathKind
    FileStampWin32,        // fileStamp
    ProfileIntWin32,       // profileInt
    CreateTemporaryWin32,  // createTemporary
    OpenForAppendingWin32, // openForAppending
    OpenForReadingWin32,   // openForReading
    WriteFileWin32,        // writeFile
    ReadFileWin32,         // readFile
    CutFileWin32,          // cutFile
    ReplaceWithFileWin32,  // replaceWithFile
    LinkInPlaceWin32,      // linkInPlace
    CloseFileWin32,        // closeFile
    DiscardFileWin32,      // discardFile
    RemoveFileWin32,       // removeFile
    RemoveSecondNameWin32, // removeSecondName
    LockFolderWin32,       // lockFolder
    UnlockFolderWin32,     // unlockFolder
    PauseBrieflyWin32,     // pauseBriefly
    MillisecondsWin32,     // milliseconds
    "\r\n",                // lineEnd
    kLongestPlainPath,     // longestPlainPath
    AllocateWin32,         // allocate
    ReleaseWin32,          // release
    MemoryReadableWin32,   // memoryReadable
    TextLengthWin32,       // textLength
    HostTextToUtf8Win32,   // hostTextToUtf8
    ListFolderWin32,       // listFolder
};

void DisableThreadNotifications(void* module) {
    DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}
