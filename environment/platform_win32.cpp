// Win32 backend of the platform services: the real Windows calls, for the DLL the host loads.
// This is the only file of the plugin that includes <windows.h>.
#include "environment/platform.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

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
    // A buffer that is too small is left unwritten and the needed size comes back instead.
    DWORD length = GetCurrentDirectoryA(capacity, buffer);
    return length != 0 && length < capacity ? 1 : 0;
}

int CreateDirectoryWin32(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0 ? 1 : 0;
}

int ReplaceFileWin32(const char* source, const char* destination) {
    return MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING) != 0 ? 1 : 0;
}

PathKind PathKindWin32(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return kPathMissing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kPathFolder : kPathOther;
}

int FileStampWin32(const char* path, FileStamp* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) == 0) {
        return 0;
    }
    stamp->size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp->writeTime = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    unsigned long long now =
        (static_cast<unsigned long long>(nowTime.dwHighDateTime) << 32) | nowTime.dwLowDateTime;
    constexpr unsigned long long kFileTimeUnitsPerSecond = 10000000; // FILETIME counts 100 ns
    stamp->secondsSinceWrite =
        now > stamp->writeTime ? (now - stamp->writeTime) / kFileTimeUnitsPerSecond : 0;
    return 1;
}

int ProfileIntWin32(const char* section, const char* key, int defaultValue, const char* iniPath) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, iniPath));
}

FILE* OpenFileWin32(const char* path, const char* mode) {
    return fopen(path, mode);
}

size_t WriteFileWin32(FILE* file, const void* bytes, size_t count) {
    return fwrite(bytes, 1, count, file);
}

size_t ReadFileWin32(FILE* file, void* bytes, size_t count) {
    return fread(bytes, 1, count, file);
}

int CloseFileWin32(FILE* file) {
    bool flushed = fflush(file) == 0;
    return fclose(file) == 0 && flushed ? 1 : 0;
}

void RemoveFileWin32(const char* path) {
    remove(path);
}

int TruncateFileWin32(const char* path, unsigned long long size) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    bool cut = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
    CloseHandle(file);
    return cut ? 1 : 0;
}

unsigned long long MillisecondsWin32() {
    return GetTickCount64();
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

__declspec(noinline) size_t MeasureText(const char* text) {
    return strlen(text);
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

void* AllocateWin32(size_t size) noexcept {
    return malloc(size);
}

void ReleaseWin32(void* memory) noexcept {
    free(memory);
}

} // namespace

extern const PlatformServices kBackendServices = {
    LocalTimeWin32,        // localTime
    CurrentDirectoryWin32, // currentDirectory
    CreateDirectoryWin32,  // createDirectory
    ReplaceFileWin32,      // replaceFile
    PathKindWin32,         // pathKind
    FileStampWin32,        // fileStamp
    ProfileIntWin32,       // profileInt
    OpenFileWin32,         // openFile
    WriteFileWin32,        // writeFile
    ReadFileWin32,         // readFile
    CloseFileWin32,        // closeFile
    RemoveFileWin32,       // removeFile
    TruncateFileWin32,     // truncateFile
    PauseBrieflyWin32,     // pauseBriefly
    MillisecondsWin32,     // milliseconds
    "\r\n",                // lineEnd
    AllocateWin32,         // allocate
    ReleaseWin32,          // release
    MemoryReadableWin32,   // memoryReadable
    TextLengthWin32,       // textLength
};

void DisableThreadNotifications(void* module) {
    DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}
