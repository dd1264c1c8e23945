// The event log and the timestamp text: line format, appending, lost lines, and the message reset.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "environment/event_log.h"
#include "environment/run_state.h"
#include "environment/timestamp.h"
#include "plugin/module_state.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"

namespace {

// Checks the timestamp text and the log file's lines in a scratch folder, with the clock and the
// file opening taken from a fake platform. Each test starts from a reset module state and a clock
// at 2015-03-07 18:05:09, so whole lines can be compared byte for byte; a test then moves the
// clock, or swaps a platform service for one that throws. What a call to the log did is read back
// from the file and from the message and timestamp texts in the shared run state.
struct ClockCase {
    LocalTimeFields time;
    const char* text;
};

class EventLogTest : public testing::Test {
protected:
    // The run state is shared by the tests of one process, so it is reset before each; otherwise a
    // message or log path left by one would reach the next.
    void SetUp() override {
        ResetModuleState();
        platform_.SetClock({2015, 3, 7, 18, 5, 9});
    }

    WorkDir dir_;
    FakePlatform platform_;
};

TEST_F(EventLogTest, TimestampTextIsZeroPaddedNineteenCharacters) {
    const ClockCase cases[] = {
        {{2015, 3, 7, 18, 5, 9}, "2015-03-07-18-05-09"},
        {{2015, 2, 1, 9, 5, 3}, "2015-02-01-09-05-03"},
        {{999, 12, 31, 23, 59, 59}, "0999-12-31-23-59-59"},
        {{2026, 1, 1, 0, 0, 0}, "2026-01-01-00-00-00"},
    };
    for (const ClockCase& c : cases) {
        platform_.SetClock(c.time);
        // Starts as "0" so that a call that writes nothing fails the comparison.
        char text[kTimeTextCapacity] = "0";
        FormatTimestamp(text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(EventLogTest, TimestampKeepsThePreviousTextWhenTheClockFails) {
    platform_.services.localTime = [](LocalTimeFields*) { throw InjectedFault(); };
    char text[kTimeTextCapacity] = "earlier";
    FormatTimestamp(text);
    EXPECT_STREQ(text, "earlier");
}

TEST_F(EventLogTest, LinesAreAppendedWithTimestampAndTheMessageReturnsToZero) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes("Zolvarin/Zolvarin.log", "an earlier load's line\n");
    Log("Server is starting new session ...");
    EXPECT_STREQ(run.logMessage, "0");
    platform_.SetClock({2015, 3, 7, 18, 5, 10});
    // The argument's percent sign and backslash must arrive as they are, which they would not if
    // the finished message were used as a format again.
    Log("Using log file '%s'.", "100% \\ %s");
    EXPECT_EQ(ReadBytes("Zolvarin/Zolvarin.log"), "an earlier load's line\n"
                                                  "2015-03-07-18-05-09: Server is starting new session ...\n"
                                                  "2015-03-07-18-05-10: Using log file '100% \\ %s'.\n");
    EXPECT_STREQ(run.logTimestamp, "2015-03-07-18-05-10");
}

TEST_F(EventLogTest, ALineIsLostWhenTheFolderIsMissingAndTheMessageStillResets) {
    Log("Server is entering realtime ...");
    EXPECT_FALSE(Exists("Zolvarin"));
    EXPECT_STREQ(run.logMessage, "0");
    EXPECT_STREQ(run.logTimestamp, "0") << "the time is taken only once the file is open";
}

TEST_F(EventLogTest, AFailureInsideTheLogIsDroppedAndLeavesTheMessage) {
    // A throw skips the reset that a merely missing folder still gets, so the message stays
    // "pending".
    platform_.services.openForAppending = [](const char*, int, PlatformFile*,
                                             unsigned long long*) -> FileOutcome { throw InjectedFault(); };
    FormatText(TestRun().logMessage, "%s", "pending");
    WriteLogLine();
    EXPECT_STREQ(run.logMessage, "pending");
}

TEST_F(EventLogTest, TheLogFollowsLogPath) {
    ASSERT_EQ(mkdir("elsewhere", 0777), 0);
    FormatText(TestRun().logPath, "%s\\elsewhere\\Zolvarin.log", dir_.path().c_str());
    Log("Server updates graphics ...");
    EXPECT_EQ(ReadBytes("elsewhere/Zolvarin.log"), "2015-03-07-18-05-09: Server updates graphics ...\n");
}

} // namespace
