// Whether a file the Windows backend opened is the folder's own plain file, which alone it writes
// to or removes: no symbolic link or other reparse point, no foreign second name (a hard link), no
// folder. The facts come from here; the decision is JudgePlainFile's (plain_file_rule.h).
#pragma once

#include <stdint.h>
#include <windows.h>

#include "environment/plain_file_rule.h"

// file was opened by path with FILE_FLAG_OPEN_REPARSE_POINT and FILE_READ_ATTRIBUTES. *size gets its
// size, *isFolder whether it is a folder. A file this backend left at the path of pathKey and finds
// as it left it is recognised without a look at names; pathKey 0 always looks.
bool IsOwnPlainFile(HANDLE file, const wchar_t* path, uint64_t pathKey, unsigned long long* size,
                    bool* isFolder);

// Remembers the open file, which this backend left at the path of pathKey with size bytes, as it is.
void NoteOwnFile(HANDLE file, uint64_t pathKey, unsigned long long size);

// Whether file, opened by path as for IsOwnPlainFile, has exactly two names, path and documentPath:
// a second name the plugin gave its own document. A file of one name is not one.
bool IsSecondNameOf(HANDLE file, const wchar_t* path, const wchar_t* documentPath, bool* isFolder);

// The open file's identity; false when the system does not tell it.
bool IdentityOf(HANDLE file, FileIdentity* identity);

// The identity of the file at path, itself no reparse point; false when there is none.
bool IdentityAt(const wchar_t* path, FileIdentity* identity);
