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

// Paths passed to these services are texts with "\" as separator, as the plugin composes them;
// a relative path resolves against the process's working directory at the moment of the call.
struct PlatformServices {
    void (*localTime)(LocalTimeFields* out);
    // Fills buffer with the working directory; zero when it did not fit into capacity (buffer unchanged).
    int (*currentDirectory)(char* buffer, unsigned long capacity);
    // Nonzero only when this call made the folder.
    int (*createDirectory)(const char* path);
    // Replaces destination by a copy of source; nonzero on success.
    int (*copyFile)(const char* source, const char* destination);
    // GetPrivateProfileIntA's answer, taken as a signed integer.
    int (*profileInt)(const char* section, const char* key, int defaultValue, const char* iniPath);
    // The standard library's buffered stream, in text mode: "w" or "a".
    FILE* (*openFile)(const char* path, const char* mode);
    void (*removeFile)(const char* path);
    // Memory for plugin objects; null when none can be had. Never throws.
    void* (*allocate)(size_t size) noexcept;
    void (*release)(void* memory) noexcept;
};

// The services in force.
const PlatformServices& Platform() noexcept;

// The backend's own table, as this platform provides it.
const PlatformServices& BackendServices() noexcept;

// Puts another table in force (tests use it to inject failures); null restores the backend's own.
void UsePlatformServices(const PlatformServices* services) noexcept;

// Asks the system to stop thread attach and detach notifications for this module (Windows only).
void DisableThreadNotifications(void* module);
