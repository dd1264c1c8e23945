// Whether a file the Windows backend opened is the folder's own plain file, which alone it writes
// to or removes: no symbolic link or other reparse point, no second name (a hard link), no folder.
#pragma once

#include <stdint.h>
#include <windows.h>

// file was opened by path with FILE_FLAG_OPEN_REPARSE_POINT and FILE_READ_ATTRIBUTES. *size gets its
// size, *isFolder whether it is a folder. A file this backend left as it is (see NoteOwnFile) is
// recognised without a look at names; pathKey 0 always looks.
bool IsOwnPlainFile(HANDLE file, const wchar_t* path, uint64_t pathKey, unsigned long long* size,
                    bool* isFolder);

// Remembers the open file, which is plain and lies at the path of pathKey, as it is now.
void NoteOwnFile(HANDLE file, uint64_t pathKey);

// A short key for a path as the plugin composed it.
uint64_t PathKey(const char* path);
