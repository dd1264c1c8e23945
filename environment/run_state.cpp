// The run state's storage and initial contents. "0" marks a text that is not set yet.
#include "environment/run_state.h"

namespace {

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

} // namespace

RunState run = kInitialRunState;

void ResetRunState() {
    run = kInitialRunState;
}
