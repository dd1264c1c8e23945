// One benchmark run of plugin against floor: the same race field fed to both, update by update, in
// alternating order, with the published files compared byte for byte at every stream reset and at
// the end. Shared by the native benchmark and the Windows-side one; C runtime only.
#pragma once

#include <stddef.h>

#include "benchmarks/support/floor_document.h"
#include "benchmarks/support/floor_files.h"
#include "benchmarks/support/race_field.h"

// The plugin as the benchmark drives it: its scoring update and the files it publishes.
struct PluginSide {
    void* context;
    void (*update)(void* context, const HostScoringRecord& record);
    FloorFiles files; // the plugin's own paths (tempPath unused)
};

struct UpdateDuel {
    RaceField field;
    PluginSide plugin;
    FloorFiles floorFiles;
    RunState floorState; // the texts of the plugin's run state that its documents show
    const char* lineEnd;
    char* document;
    char* streamHeader;
    size_t streamHeaderLength;
    char* filteredHeader;
    size_t filteredHeaderLength;
    long update;
    size_t streamBytesSinceReset;
    bool failed;
    char message[4400];
};

// After the plugin's Startup and StartSession: takes the stream headers the plugin wrote, gives it
// one update to learn the session's constant texts from, and starts the floor's files with the same
// headers. floorFolder must exist; the floor looks at settingsPath on every update, as the plugin
// looks at its settings file. False with duel.message set when something is missing, or when the
// floor's number text differs from the plugin's.
bool StartDuel(UpdateDuel& duel, int cars, size_t streamBytes, const PluginSide& plugin,
               const char* floorFolder, const char* settingsPath, const char* lineEnd,
               const char* inGameStart);

// Moves the field to the next update (and, every so often, checks and resets the stream files).
void StepDuel(UpdateDuel& duel);
void RunPluginUpdate(UpdateDuel& duel);
void RunFloorUpdate(UpdateDuel& duel);

// Steps, then runs both sides, each timed; the side that goes first alternates.
void TimedDuelUpdate(UpdateDuel& duel, double* pluginSeconds, double* floorSeconds);

// Compares the published files; false with duel.message set on the first difference.
bool CheckDuel(UpdateDuel& duel);

void FinishDuel(UpdateDuel& duel);

// The median of count samples (reorders them).
double MedianOf(double* samples, size_t count);

// The median of the ratios plugin / floor of the updates' pairs, which ran back to back: a pair shares
// the machine's state of the moment, so a busy machine shifts both and the ratio holds. scratch has
// room for count ratios.
double MedianPairRatio(const double* pluginSeconds, const double* floorSeconds, size_t count,
                       double* scratch);
