// The run state's storage and initial contents. "0" marks a text that is not set yet.
#include "environment/run_state.h"

namespace {

// Values are matched to RunState's members by position alone, and the names beside them are only
// comments. A member added or moved in the struct must be added or moved here too: two swapped
// texts would still compile if both fit.
constexpr RunState kInitialRunState = {
    /* logTimestamp */ "0",
    /* serverStartTime */ "0",
    /* sessionStartTime */ "0",
    /* hostVersionText */ "rFactor2 v1.880",
    /* pluginVersionText */ "Zolvarin v2.1.880 - Build: 20141102.V6",
    /* hostDirectory */ "0",
    /* iniPath */ "0",
    /* logPath */ "Zolvarin\\Zolvarin.log",
    /* logMessage */ "0",
    /* scoringTempPath */ "Zolvarin\\CurrentScoring.tmp~",
    /* scoringDataPath */ "Zolvarin\\CurrentScoring.xml",
    /* streamPath */ "Zolvarin\\CurrentStream.xml",
    /* filteredStreamPath */ "Zolvarin\\CurrentStreamFiltered.xml",
    /* profileName */ "",
    /* inGameStart */ 0,
    /* outputReady */ 0,
    /* useSubfolders */ 0,
    /* sessionIndex */ 0,
};

// Initialised from a constant, so it holds these values before any code of the module runs.
RunState runState = kInitialRunState;

} // namespace

// Bound to the storage itself, not to a copy, so a write through a fields class shows here at
// once.
const RunState& run = runState;

// Returning the array by reference keeps its size in the type: FormatText deduces 32 here, while a
// plain char* would not compile there.
char (&LogFields::logTimestamp())[kTimeTextCapacity] {
    return runState.logTimestamp;
}
char (&LogFields::logMessage())[kMessageCapacity] {
    return runState.logMessage;
}

char (&LifecycleFields::serverStartTime())[kTimeTextCapacity] {
    return runState.serverStartTime;
}
char (&LifecycleFields::sessionStartTime())[kTimeTextCapacity] {
    return runState.sessionStartTime;
}
char (&LifecycleFields::hostVersionText())[kVersionTextCapacity] {
    return runState.hostVersionText;
}

char (&LocationFields::hostDirectory())[kDirectoryCapacity] {
    return runState.hostDirectory;
}
char (&LocationFields::iniPath())[kDirectoryCapacity] {
    return runState.iniPath;
}
char (&LocationFields::logPath())[kPathCapacity] {
    return runState.logPath;
}
char (&LocationFields::scoringTempPath())[kPathCapacity] {
    return runState.scoringTempPath;
}
char (&LocationFields::scoringDataPath())[kPathCapacity] {
    return runState.scoringDataPath;
}
char (&LocationFields::streamPath())[kPathCapacity] {
    return runState.streamPath;
}
char (&LocationFields::filteredStreamPath())[kPathCapacity] {
    return runState.filteredStreamPath;
}
char (&LocationFields::profileName())[kProfileCapacity] {
    return runState.profileName;
}
// A reference, so the owner assigns through the call.
int32_t& LocationFields::outputReady() {
    return runState.outputReady;
}

int32_t& SettingsFields::useSubfolders() {
    return runState.useSubfolders;
}
int32_t& SettingsFields::inGameStart() {
    return runState.inGameStart;
}
int32_t& SettingsFields::sessionIndex() {
    return runState.sessionIndex;
}

// Among these accessors, the only way to write pluginVersionText.
RunState& TestFields::all() {
    return runState;
}

// Overwrites the contents in place, so run and references already handed out stay valid.
void ResetRunState() {
    runState = kInitialRunState;
}
