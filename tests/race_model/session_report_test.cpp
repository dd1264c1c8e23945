// The progress and end lines the race host prints while the plugin runs, for each kind of session.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "tests/race_model/event_run.h"
#include "tools/race_model/session_report.h"

namespace {

// Two cars: "Vera Santos" (GT3) leads, "Kai Marsh" (GT4) follows.
class SessionReportTest : public testing::Test {
protected:
    void SetUp() override {
        snprintf(cars_[0].entry.driver, sizeof cars_[0].entry.driver, "Kai Marsh");
        snprintf(cars_[0].entry.vehicleClass, sizeof cars_[0].entry.vehicleClass, "GT4");
        snprintf(cars_[1].entry.driver, sizeof cars_[1].entry.driver, "Vera Santos");
        snprintf(cars_[1].entry.vehicleClass, sizeof cars_[1].entry.vehicleClass, "GT3");
        // The leader sits second in the array, so a report that took the first element instead of
        // looking at the places would name the wrong driver.
        cars_[0].state.place = 2;
        cars_[1].state.place = 1;
        cars_[1].state.bestLap = kNoTime;
        // The field points at the fixture's own array, so a test can change cars_ and print again
        // without setting the field up anew.
        field_.cars = cars_;
        field_.carCount = 2;
        field_.track = &kDemoTrack;
    }

    // Sets what differs between the timed sessions; the cars stay as the test left them. Times are
    // in seconds, and any kind other than practice gets session number 5.
    void Timed(SessionKind kind, double time, double end) {
        field_.session.kind = kind;
        field_.session.number = kind == kPractice ? 1 : 5;
        field_.session.time = time;
        field_.session.endTime = end;
    }

    Car cars_[2] = {};
    Field field_{};
};

TEST_F(SessionReportTest, TimedSessionsShowTheClockAndTheFastestLap) {
    Timed(kPractice, 100.04, 300.0);
    EXPECT_EQ(Printed(PrintProgress, field_), "   Practice      1:40.0 of 5:00.0  no lap times yet\n");
    cars_[1].state.bestLap = 84.0175;
    cars_[1].state.laps = 3;
    // 3599.96 s rounds up at one decimal, and the carry has to reach the minutes: 60:00.0, not
    // 59:60.0. The time also lies beyond the session's end of 30:00.0, which must not disturb the
    // line.
    Timed(kQualifying, 3599.96, 1800.0);
    EXPECT_EQ(Printed(PrintProgress, field_),
              "   Qualifying   60:00.0 of 30:00.0  fastest Vera Santos (GT3) 1:24.018  laps 3\n");
    // The length in minutes comes from the end time: 1800 / 60 = 30.0.
    EXPECT_EQ(Printed(PrintSessionStart, field_),
              "== Qualifying (session 5): 2 cars, 30.0 minutes, Rivermoor Circuit 3.714 km\n");
    EXPECT_EQ(Printed(PrintSessionEnd, field_),
              "-- Qualifying over at 60:00.0: fastest Vera Santos (GT3) 1:24.018\n");
}

TEST_F(SessionReportTest, TheRaceShowsTheLeadersLapAndTheFlag) {
    field_.session.kind = kRace;
    field_.session.number = 10;
    field_.session.maxLaps = 8;
    field_.session.time = 10.0;
    field_.session.phase = kPhaseCountdown;
    cars_[1].state.laps = 0;
    // One moment of the race: the session's flags, the leader's laps and finish state, and the
    // part of the line that follows the clock.
    struct Case {
        uint8_t phase;
        int8_t yellow;
        bool checkered;
        int laps;
        int8_t finish;
        const char* line;
    };
    // The lap shown is the one under way, completed laps plus one, but no more than the race has:
    // 3 laps done gives 4/8, and 8 done stays at 8/8. The last two rows differ only in the
    // leader's finish state, which must not change the line.
    const Case cases[] = {
        {kPhaseGridWalk, kYellowNone, false, 0, kFinishNone,
         "lap 1/8  leader Vera Santos (GT3)  on the grid"},
        {kPhaseCountdown, kYellowNone, false, 0, kFinishNone, "lap 1/8  leader Vera Santos (GT3)  lights on"},
        {kPhaseGreen, kYellowNone, false, 3, kFinishNone, "lap 4/8  leader Vera Santos (GT3)  green"},
        {kPhaseFullCourseYellow, kYellowPitsOpen, false, 5, kFinishNone,
         "lap 6/8  leader Vera Santos (GT3)  full course yellow"},
        {kPhaseOver, kYellowNone, true, 8, kFinishNone, "lap 8/8  leader Vera Santos (GT3)  chequered flag"},
        {kPhaseOver, kYellowNone, true, 8, kFinished, "lap 8/8  leader Vera Santos (GT3)  chequered flag"},
    };
    for (const Case& c : cases) {
        field_.session.phase = c.phase;
        field_.session.yellow = c.yellow;
        field_.session.checkered = c.checkered;
        cars_[1].state.laps = c.laps;
        cars_[1].state.finish = c.finish;
        EXPECT_EQ(Printed(PrintProgress, field_), std::string("   Race          0:10.0  ") + c.line + "\n");
    }
    // Relies on what the last case left behind, a leader with 8 laps who has finished, so a row
    // added at the end of the table can change this line.
    EXPECT_EQ(Printed(PrintSessionEnd, field_), "-- Race over at 0:10.0: won by Vera Santos (GT3), 8 laps\n");
    EXPECT_EQ(Printed(PrintSessionStart, field_),
              "== Race (session 10): 2 cars, 8 laps, Rivermoor Circuit 3.714 km\n");
}

} // namespace
