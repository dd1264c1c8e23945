// The run state: everything the plugin remembers from one call of the host to the next.
// Module-wide, fixed capacities, constant-initialised at load; never saved, never freed.
#pragma once

#include <stdint.h>

#include "environment/platform.h"

// Capacities count the terminating zero.
constexpr unsigned kTimeTextCapacity = 32;    // a 19-character timestamp with room to spare
constexpr unsigned kVersionTextCapacity = 64; // "rFactor2 v%.3f" of any 32-bit version fits
constexpr unsigned kDirectoryCapacity = 1024; // the working directory and the settings file path
constexpr unsigned kPathCapacity = 2048;      // a directory of 1023 characters plus folder and file names
constexpr unsigned kMessageCapacity = 2048;   // a log message holding one path
constexpr unsigned kProfileCapacity = 128;    // a player file name of at most 63 characters

// The output files whose publishing can fail; each keeps its own run of failures.
constexpr unsigned kOutputFileCount = 3; // scoring document, stream, filtered stream

// A run of failed publications of one output file: how many failed since it last worked without a
// break, which kinds of failure were logged already (one bit each), so a lasting fault is logged
// once, and when the last one failed.
struct FailureRun {
    uint32_t failedAttempts;
    uint32_t kindsLogged;
    uint64_t lastFailureAt; // platform milliseconds
    int32_t lastAttemptWorked;
};

// What a stream file still owes its readers: text kept while the file could not be written, and the
// form (header or status form) that must replace it before more text is appended.
struct StreamDebt {
    uint32_t keptLength;   // bytes waiting in the file's keep buffer
    uint64_t droppedBytes; // text that did not fit into the keep buffer since the file last worked
    int32_t pendingForm;   // 0 none, 1 the header, 2 the status form of pendingServerState
    int32_t pendingServerState;
};

// The in-game start values read from the settings file, kept while the file stays as it was read.
constexpr unsigned kSessionTypeCount = 14;
struct SettingsSnapshot {
    char iniPath[kDirectoryCapacity]; // the file the values belong to
    FileStamp stamp;                  // the file as it was when they were read
    int32_t fileExists;
    uint32_t valuesRead; // one bit per session type whose value is below
    int32_t inGameStarts[kSessionTypeCount];
};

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
    FailureRun failureRuns[kOutputFileCount];
    StreamDebt streamDebts[2]; // CurrentStream.xml, CurrentStreamFiltered.xml
    SettingsSnapshot settings;
    FailureRun brokenRecords; // host records that could not be read as they are
};

// The one run state of this load of the module.
extern RunState run;

// Returns the run state to its initial contents, as a fresh load of the module has it.
// Native tests use it in place of unloading the module.
void ResetRunState();
