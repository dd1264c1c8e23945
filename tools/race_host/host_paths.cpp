// Wine shows itself through ntdll's wine_get_version export; there the Unix root is drive Z:, as a
// fresh Wine prefix maps it. Paths are shown from the folder the host was started in, so that the
// demo's output reads the same in every checkout.
#include "tools/race_host/host_paths.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace {

char startFolder[MAX_PATH]; // empty: paths are shown whole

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

void UseSlashes(char* path) {
    for (char* c = path; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
}

// The part of path below folder (compared as Windows does, in any case), or null when the path
// does not lie below it.
const char* BelowFolder(const char* path, const char* folder) {
    size_t length = strlen(folder);
    while (length > 0 && folder[length - 1] == '\\') {
        --length; // a drive's root, "C:\"
    }
    if (length == 0 || _strnicmp(path, folder, length) != 0) {
        return nullptr;
    }
    if (path[length] == '\0') {
        return ".";
    }
    return path[length] == '\\' ? path + length + 1 : nullptr;
}

} // namespace

void RememberStartFolder() {
    DWORD length = GetCurrentDirectoryA(sizeof startFolder, startFolder);
    if (length == 0 || length >= sizeof startFolder) {
        startFolder[0] = '\0';
    }
}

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
    const char* below = BelowFolder(windowsPath, startFolder);
    bool onUnixRoot = (windowsPath[0] == 'Z' || windowsPath[0] == 'z') && windowsPath[1] == ':' &&
                      windowsPath[2] == '\\' && RunningUnderWine();
    if (below != nullptr) {
        snprintf(out, size, "%s", below);
    } else {
        snprintf(out, size, "%s", onUnixRoot ? windowsPath + 2 : windowsPath);
    }
    if ((below != nullptr || onUnixRoot) && RunningUnderWine()) {
        UseSlashes(out);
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
