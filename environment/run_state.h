// The run state: the times, texts, paths and switches the plugin remembers from one call of the host
// to the next. Module-wide, fixed capacities, constant-initialised at load; never saved, never freed.
// What belongs to one module alone (a stream file's debt, a streak of failures, the settings kept
// from the file) is kept by that module.
#pragma once

#include <stdint.h>

// Capacities count the terminating zero.
constexpr unsigned kTimeTextCapacity = 32;    // a 19-character timestamp with room to spare
constexpr unsigned kVersionTextCapacity = 64; // "rFactor2 v%.3f" of any 32-bit version fits
constexpr unsigned kDirectoryCapacity = 1024; // the working directory and the settings file path
constexpr unsigned kPathCapacity = 2048;      // a directory of 1023 characters plus folder and file names
constexpr unsigned kMessageCapacity = 2048;   // a log message holding one path
constexpr unsigned kProfileCapacity = 256;    // the 64-byte player file name in UTF-8, 3 bytes a byte

struct RunState {
    char logTimestamp[kTimeTextCapacity];
    char serverStartTime[kTimeTextCapacity];
    char sessionStartTime[kTimeTextCapacity];
    char hostVersionText[kVersionTextCapacity];
    char pluginVersionText[kVersionTextCapacity];
    char hostDirectory[kDirectoryCapacity];
    char iniPath[kDirectoryCapacity];
    char logPath[kPathCapacity];
    char logMessage[kMessageCapacity];
    char scoringTempPath[kPathCapacity];
    char scoringDataPath[kPathCapacity];
    char streamPath[kPathCapacity];
    char filteredStreamPath[kPathCapacity];
    char profileName[kProfileCapacity];
    int32_t inGameStart;
    int32_t outputReady;
    int32_t useSubfolders;
    int32_t sessionIndex;
};

// The one run state of this load of the module.
extern RunState run;

// Returns the run state to its initial contents, as a fresh load of the module has it.
// Native tests reset every module at once with ResetModuleState (plugin/module_state.h).
void ResetRunState();
