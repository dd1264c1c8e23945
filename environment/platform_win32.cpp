// Win32 backend of the platform services: the real Windows calls, for the DLL the host loads.
// This is the only file of the plugin that includes <windows.h>.
#include "environment/platform.h"

#include <stdlib.h>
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

int CopyFileWin32(const char* source, const char* destination) {
    return CopyFileA(source, destination, FALSE) != 0 ? 1 : 0;
}

int ProfileIntWin32(const char* section, const char* key, int defaultValue, const char* iniPath) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, iniPath));
}

FILE* OpenFileWin32(const char* path, const char* mode) {
    return fopen(path, mode);
}

void RemoveFileWin32(const char* path) {
    remove(path);
}

void* AllocateWin32(size_t size) noexcept {
    return malloc(size);
}

void ReleaseWin32(void* memory) noexcept {
    free(memory);
}

} // namespace

extern const PlatformServices kBackendServices = {
    LocalTimeWin32, CurrentDirectoryWin32, CreateDirectoryWin32, CopyFileWin32, ProfileIntWin32,
    OpenFileWin32,  RemoveFileWin32,       AllocateWin32,        ReleaseWin32,
};

void DisableThreadNotifications(void* module) {
    DisableThreadLibraryCalls(static_cast<HMODULE>(module));
}
