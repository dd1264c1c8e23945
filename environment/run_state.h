// The run state: the times, texts, paths and switches the plugin remembers from one call of the host
// to the next. Module-wide, fixed capacities, constant-initialised at load; never saved, never freed.
// What belongs to one module alone (a stream file's debt, a streak of failures, the settings kept
// from the file) is kept by that module. Everyone reads the run state through a const view; each
// field is written by its one owner, through the owner's fields class below, whose friend only the
// owner's file defines (CONTRIBUTING.md names the owners).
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

// The one run state of this load of the module, as everyone reads it.
extern const RunState& run;

// The event log's fields (environment/event_log.cpp).
class LogFields {
    friend class EventLogWriter;
    static char (&logTimestamp())[kTimeTextCapacity];
    static char (&logMessage())[kMessageCapacity];
};

// The lifecycle's fields (plugin/lifecycle_handlers.cpp): the times and the host's version.
class LifecycleFields {
    friend class LifecycleWriter;
    static char (&serverStartTime())[kTimeTextCapacity];
    static char (&sessionStartTime())[kTimeTextCapacity];
    static char (&hostVersionText())[kVersionTextCapacity];
};

// The output locations' fields (environment/output_locations.cpp): every path, the profile and
// whether output is ready.
class LocationFields {
    friend class OutputLocationsWriter;
    static char (&hostDirectory())[kDirectoryCapacity];
    static char (&iniPath())[kDirectoryCapacity];
    static char (&logPath())[kPathCapacity];
    static char (&scoringTempPath())[kPathCapacity];
    static char (&scoringDataPath())[kPathCapacity];
    static char (&streamPath())[kPathCapacity];
    static char (&filteredStreamPath())[kPathCapacity];
    static char (&profileName())[kProfileCapacity];
    static int32_t& outputReady();
};

// The settings' fields (environment/settings.cpp): the layout switch, the session's number and its
// in-game start.
class SettingsFields {
    friend class SettingsWriter;
    static int32_t& useSubfolders();
    static int32_t& inGameStart();
    static int32_t& sessionIndex();
};

// The whole run state, writable, for the native tests' set-ups alone (tests/native/support).
class TestFields {
    friend class RunStateTests;
    static RunState& all();
};

// Returns the run state to its initial contents, as a fresh load of the module has it.
// Native tests reset every module at once with ResetModuleState (plugin/module_state.h).
void ResetRunState();

// Whether a text of the run state holds a value: "0" stands for one not yet set.
inline bool IsSet(const char* text) {
    return !(text[0] == '0' && text[1] == '\0');
}
