// The operating-system services the plugin relies on, behind one table of function pointers.
// Each platform has one backend file (platform_win32.cpp, platform_posix.cpp) that fills the table;
// tests replace single entries to make a service fail on demand.
#pragma once

#include <stddef.h>
#include <stdio.h>

struct LocalTimeFields {
    unsigned short year;
    unsigned short month;
    unsigned short day;
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
};

// What identifies one version of a file cheaply: its size and its last write time (in the
// platform's own units, only ever compared for equality), and how long ago that write was by the
// system's clock (0 for a time in the future).
struct FileStamp {
    unsigned long long size;
    unsigned long long writeTime;
    unsigned long long secondsSinceWrite;
};

// What a name in a folder stands for, as pathKind finds it.
enum PathKind : int { kPathMissing = 0, kPathFolder = 1, kPathOther = 2 };

// Paths passed to these services are texts with "\" as separator, as the plugin composes them;
// a relative path resolves against the process's working directory at the moment of the call.
struct PlatformServices {
    void (*localTime)(LocalTimeFields* out);
    // Fills buffer with the working directory; zero when it did not fit into capacity (buffer unchanged).
    int (*currentDirectory)(char* buffer, unsigned long capacity);
    // Nonzero only when this call made the folder.
    int (*createDirectory)(const char* path);
    // Puts source in place of destination in one step, so that a reader opening destination gets
    // the old file or the new one, never a mix; nonzero on success. Fails while the destination is
    // held open without delete sharing (on Windows) or by any handle (under Wine).
    int (*replaceFile)(const char* source, const char* destination);
    // What lies at path: nothing, a folder, or anything else (a file, a device).
    PathKind (*pathKind)(const char* path);
    // Fills stamp for an existing file; zero when there is no such file.
    int (*fileStamp)(const char* path, FileStamp* stamp);
    // GetPrivateProfileIntA's answer, taken as a signed integer.
    int (*profileInt)(const char* section, const char* key, int defaultValue, const char* iniPath);
    // The standard library's buffered stream: "w" or "a" in text mode, "wb", "ab" or "rb" in binary mode.
    FILE* (*openFile)(const char* path, const char* mode);
    // fwrite: the count of bytes taken into the stream, short on failure.
    size_t (*writeFile)(FILE* file, const void* bytes, size_t count);
    // fread: the count of bytes read into bytes, short at the file's end or on failure.
    size_t (*readFile)(FILE* file, void* bytes, size_t count);
    // Flushes and closes; nonzero only when every byte reached the system and the close succeeded.
    int (*closeFile)(FILE* file);
    void (*removeFile)(const char* path);
    // Cuts an existing file back to size bytes; nonzero on success. Shares the file with its readers.
    int (*truncateFile)(const char* path, unsigned long long size);
    // Waits about a millisecond on the calling thread: the pause before retrying a replacement.
    void (*pauseBriefly)();
    // A clock that only goes forward, in milliseconds from some moment of its own.
    unsigned long long (*milliseconds)();
    // What a line end becomes in a file written in text mode: "\r\n" on Windows, "\n" elsewhere.
    // Files written in binary mode put it there themselves.
    const char* lineEnd;
    // Memory for plugin objects; null when none can be had. Never throws.
    void* (*allocate)(size_t size) noexcept;
    void (*release)(void* memory) noexcept;
    // Whether every byte from start to start + size can be read now. For memory the host hands over,
    // which the plugin does not trust: the Windows backend touches every page and catches the access
    // violation; other backends cannot catch one and answer yes.
    int (*memoryReadable)(const void* start, size_t size);
    // The length of a zero-terminated text the host hands over, into length; zero (length unchanged)
    // when the text runs into memory that cannot be read, as memoryReadable finds it.
    int (*textLength)(const char* text, size_t* length);
};

// The services in force.
const PlatformServices& Platform() noexcept;

// The backend's own table, as this platform provides it.
const PlatformServices& BackendServices() noexcept;

// Puts another table in force (tests use it to inject failures); null restores the backend's own.
void UsePlatformServices(const PlatformServices* services) noexcept;

// Asks the system to stop thread attach and detach notifications for this module (Windows only).
void DisableThreadNotifications(void* module);
