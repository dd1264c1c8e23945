// Paths between the Linux and the Windows side: under Wine a Linux path given on the command
// line names drive Z:, and a Z: path is shown back as the Linux path a reader can open.
#pragma once

#include <stddef.h>

bool RunningUnderWine();

// A path as given by the user, made a Windows path ("/a/b" under Wine becomes "Z:\a\b").
void ToWindowsPath(const char* given, char* out, size_t size);

// Takes the current folder as the one paths are shown from (see ToDisplayPath).
void RememberStartFolder();

// A Windows path made readable: below the start folder, the part below it ("demo\Zolvarin"); under
// Wine with '/' ("demo/Zolvarin") and a Z: path as the Linux path ("Z:\a\b" becomes "/a/b").
void ToDisplayPath(const char* windowsPath, char* out, size_t size);

// The absolute form of a Windows path, against the current folder.
bool AbsolutePath(const char* path, char* out, size_t size);

// Creates the folder and every missing one above it.
bool CreateFolders(const char* path);

bool FileExists(const char* path);

// InternalsPlugin.dll next to this program or in one of the two folders above it, where the build
// puts it.
bool FindPluginNextToProgram(char* out, size_t size);
