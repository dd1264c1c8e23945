// Removing a folder with everything it holds (folder_tree_win32.h).
#include "tools/host_side/folder_tree_win32.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

// Works depth first, calling itself for each entry, because RemoveDirectoryA only removes an empty
// folder.
bool DeleteTree(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return DeleteFileA(path) != 0;
    }
    // Must come before the listing, which would otherwise go through the link and delete what its
    // target holds.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return RemoveDirectoryA(path) != 0; // the link alone
    }
    char pattern[MAX_PATH];
    snprintf(pattern, sizeof pattern, "%s\\*", path);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) {
                char entry[MAX_PATH];
                snprintf(entry, sizeof entry, "%s\\%s", path, found.cFileName);
                // The result can be dropped: an entry that stays makes the last RemoveDirectoryA
                // fail, so the caller still gets false.
                DeleteTree(entry);
            }
        } while (FindNextFileA(search, &found));
        // Closed before the removal below, since an open search handle can keep the folder in
        // place.
        FindClose(search);
    }
    return RemoveDirectoryA(path) != 0;
}
