// Where every file of the plugin lies: the settings file in the working directory, the log in
// "Zolvarin", and the four output files either in "Zolvarin" (flat layout) or, with UseSubfolders = 1,
// in a subfolder of it named after the player's profile.
#pragma once

#include <stdint.h>

#include "plugin/host_interface/host_records.h"

// At Startup: captures the working directory and composes the flat paths, logging each.
void ResolveFlatLocations();

// Settles the output locations for the layout in force and sets run.outputReady.
// 0 when it ran to its end or had nothing to do, 1 after a caught failure.
int32_t InitScoringOutput();

// Scoring update stage: adopts the first player file name a record names as the profile, once per load,
// and settles the output locations for it. True when this call adopted a profile: the caller then
// starts the stream files afresh where the output now lies.
bool AdoptProfile(const HostScoringRecord& record);
