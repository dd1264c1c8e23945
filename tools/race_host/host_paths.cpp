// Wine shows itself through ntdll's wine_get_version export; there the Unix root is drive Z:, as a
// fresh Wine prefix maps it.
#include "tools/race_host/host_paths.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace {

// Converts paths between the spelling a user types and the one Windows calls take, and does the
// few file system tasks around them. Under Wine, ToWindowsPath adds the drive that ToDisplayPath
// takes off again. CutLastComponent and the walk in CreateFolders look for backslashes, so a path
// must have been through ToWindowsPath or a Windows call before it gets there.
void UseBackslashes(char* path) {
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '/') {
            *c = '\\';
        }
    }
}

// Cuts the last component off a path; false when there is none left to cut.
bool CutLastComponent(char* path) {
    char* slash = strrchr(path, '\\');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    return true;
}

} // namespace

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void ToWindowsPath(const char* given, char* out, size_t size) {
    // A second slash marks a network path such as //server/share, which gets no drive in front.
    bool unixAbsolute = given[0] == '/' && given[1] != '/' && RunningUnderWine();
    snprintf(out, size, "%s%s", unixAbsolute ? "Z:" : "", given);
    UseBackslashes(out);
}

void ToDisplayPath(const char* windowsPath, char* out, size_t size) {
    bool onUnixRoot = (windowsPath[0] == 'Z' || windowsPath[0] == 'z') && windowsPath[1] == ':' &&
                      windowsPath[2] == '\\' && RunningUnderWine();
    if (!onUnixRoot) {
        snprintf(out, size, "%s", windowsPath);
        return;
    }
    // Skipping two characters drops the drive but keeps the backslash after it, which becomes the
    // leading slash.
    snprintf(out, size, "%s", windowsPath + 2);
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
}

bool AbsolutePath(const char* path, char* out, size_t size) {
    DWORD length = GetFullPathNameA(path, static_cast<DWORD>(size), out, nullptr);
    // When out is too small the call returns the size it needs, so a length of size or more means
    // failure.
    return length != 0 && length < size;
}

bool CreateFolders(const char* path) {
    char partial[MAX_PATH];
    size_t length = strlen(path);
    if (length >= sizeof partial) {
        return false;
    }
    // For Z:\a\b the prefixes are Z: (skipped as a bare drive), Z:\a and Z:\a\b. Starting at 1
    // keeps a leading backslash from giving an empty prefix.
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] == '\\' || path[i] == '\0') {
            memcpy(partial, path, i);
            partial[i] = '\0';
            bool driveOnly = i == 2 && partial[1] == ':';
            if (!driveOnly) {
                CreateDirectoryA(partial, nullptr);
            }
        }
    }
    // Creation results are ignored because a folder may already exist; what stands at the full
    // path decides.
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FindPluginNextToProgram(char* out, size_t size) {
    char folder[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, folder, sizeof folder);
    if (length == 0 || length >= sizeof folder || !CutLastComponent(folder)) {
        return false;
    }
    for (int level = 0; level < 3; ++level) {
        snprintf(out, size, "%s\\InternalsPlugin.dll", folder);
        if (FileExists(out)) {
            return true;
        }
        if (!CutLastComponent(folder)) {
            return false;
        }
    }
    return false;
}
