// The run state's initial contents, as every fresh load of the module has them.
#include <gtest/gtest.h>

#include "environment/run_state.h"
#include "environment/text_format.h"
#include "tests/native/support/test_run.h"

namespace {

// Two fields are dirtied first, outputReady to 1 and profileName to a non-empty text, so those two
// checks pass only if ResetRunState really overwrites them with 0 and the empty text.
TEST(RunStateTest, AFreshLoadHasTheInitialContents) {
    TestRun().outputReady = 1;
    FormatText(TestRun().profileName, "%s", "Driver1");
    ResetRunState();
    EXPECT_STREQ(run.logTimestamp, "0");
    EXPECT_STREQ(run.serverStartTime, "0");
    EXPECT_STREQ(run.sessionStartTime, "0");
    // Unset times, paths and messages hold the text "0", whereas the profile name is empty. The
    // doubled backslashes below are C++ escapes: each path holds a single one.
    EXPECT_STREQ(run.hostVersionText, "rFactor2 v1.880");
    EXPECT_STREQ(run.pluginVersionText, "Zolvarin v2.1.880 - Build: 20141102.V6");
    EXPECT_STREQ(run.hostDirectory, "0");
    EXPECT_STREQ(run.iniPath, "0");
    EXPECT_STREQ(run.logPath, "Zolvarin\\Zolvarin.log");
    EXPECT_STREQ(run.logMessage, "0");
    EXPECT_STREQ(run.scoringTempPath, "Zolvarin\\CurrentScoring.tmp~");
    EXPECT_STREQ(run.scoringDataPath, "Zolvarin\\CurrentScoring.xml");
    EXPECT_STREQ(run.streamPath, "Zolvarin\\CurrentStream.xml");
    EXPECT_STREQ(run.filteredStreamPath, "Zolvarin\\CurrentStreamFiltered.xml");
    EXPECT_STREQ(run.profileName, "");
    EXPECT_EQ(run.inGameStart, 0);
    EXPECT_EQ(run.outputReady, 0);
    EXPECT_EQ(run.useSubfolders, 0);
    EXPECT_EQ(run.sessionIndex, 0);
}

} // namespace
