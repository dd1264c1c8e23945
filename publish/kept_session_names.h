// The names of the kept sessions' files in "Sessions": "<start>-<kind>[-Unfinished][-<n>]-Scoring.xml"
// and "...-Stream.xml", the start a 19-character timestamp, so that names sort by time, hold only
// characters every file system takes, and no other file of the folder passes for one.
#pragma once

#include <stddef.h>

// "2027-01-03-21-05-54-Race1", "...-Race1-Unfinished-2": the part of the name before the file's kind.
constexpr size_t kStemCapacity = 64;

// What a kept session's name says.
struct KeptName {
    char stem[kStemCapacity];
    bool stream;     // "-Stream.xml" rather than "-Scoring.xml"
    bool temporary;  // ".tmp~" rather than ".xml": a keeping that did not end
    bool unfinished; // "-Unfinished": kept from a session that never ended
    char kind[16];   // "Race1"
    char start[20];  // "2027-01-03-21-05-54"
};

// Composes the stem; suffix 1 has none, 2 to 99 "-<suffix>". False when it does not fit.
bool ComposeStem(const char* start, const char* kind, bool unfinished, int suffix,
                 char (&stem)[kStemCapacity]);

// Reads a name of the folder; false for any name not of the pattern, as the user's own files are.
bool ParseKeptName(const char* name, KeptName* parsed);
