// The floor's file work for one update: one look at the settings file's stamp, one write of the
// temporary file, one atomic replacement of the data file, one open, the writes and one close of each
// stream file. One backend per platform (floor_files_posix.cpp, floor_files_win32.cpp), each with the
// system's own cheapest calls and no stream buffering.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FloorFiles {
    char settingsPath[2048]; // looked at, as the plugin looks at its settings file on every update
    char tempPath[2048];
    char dataPath[2048];
    char streamPath[2048];
    char filteredPath[2048];
};

// Looks at the settings file, then writes the document to the temporary file and puts it in place of
// the data file. False when any step failed; the benchmark stops then, since its comparison would
// mean nothing.
bool PublishFloorDocument(const FloorFiles& files, const char* document, size_t length);

// A stream file open for appending: a descriptor or a handle.
using FloorStreamFile = intptr_t;

bool OpenFloorStream(const char* path, FloorStreamFile* file);
bool WriteFloorStream(FloorStreamFile file, const char* bytes, size_t length);
bool CloseFloorStream(FloorStreamFile file);
