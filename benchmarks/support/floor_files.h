// The floor's file work for one update: one look at the settings file's stamp, one write of the
// temporary file, one atomic replacement of the data file, one append to each stream file. One
// backend per platform (floor_files_posix.cpp, floor_files_win32.cpp), each with the system's own
// cheapest calls and no stream buffering.
#pragma once

#include <stddef.h>

struct FloorFiles {
    char settingsPath[2048]; // looked at, as the plugin looks at its settings file on every update
    char tempPath[2048];
    char dataPath[2048];
    char streamPath[2048];
    char filteredPath[2048];
};

struct FloorOutput {
    const char* document;
    size_t documentLength;
    const char* stream; // appended only when not empty, as the plugin opens no file for an empty text
    size_t streamLength;
    const char* filtered;
    size_t filteredLength;
};

// False when any step failed; the benchmark stops then, since its comparison would mean nothing.
bool PublishFloor(const FloorFiles& files, const FloorOutput& output);
