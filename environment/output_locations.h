// Where every file of the plugin lies: the settings file in the working directory, the log in
// "Zolvarin", and the four output files either in "Zolvarin" (flat layout) or, with UseSubfolders = 1,
// in a subfolder of it named after the player's profile.
#pragma once

#include <stddef.h>
#include <stdint.h>

// At Startup: captures the working directory and composes the flat paths, logging each.
void ResolveFlatLocations();

// Settles the output locations for the layout in force and sets run.outputReady.
// 0 when it ran to its end or had nothing to do, 1 after a caught failure.
int32_t InitScoringOutput();

// Scoring update stage: adopts the first player file name a record names as the profile, once per load,
// and settles the output locations for it. The name is the host's field, read no further than its
// capacity, terminated or not. True when this call adopted a profile: the caller then writes the
// stream files' headers where the output now lies.
bool AdoptProfile(const char* playerFileName, size_t capacity);

template <size_t N>
bool AdoptProfile(const char (&playerFileName)[N]) {
    return AdoptProfile(playerFileName, N);
}

// Forgets what this module logged once (flat files left alone, the long path form), as a fresh load
// of the module has it.
void ResetOutputFolderNotes();
