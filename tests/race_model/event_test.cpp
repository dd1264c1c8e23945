// Whole events through the race model, watched at every update the host would send: what a reader of
// the plugin's documents may take for granted about the cars, the order, the flags and the stream.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/race_model/event_run.h"
#include "tools/race_model/race_model.h"

namespace {

// The id in brackets gives the same form as the stream lines, "Alex Brandt(4)", so the result
// serves both as a failure message and as text to search the stream for.
std::string Name(const Car& car) {
    return std::string(car.entry.driver) + "(" + std::to_string(car.entry.id) + ")";
}

// A line counts once when it holds both parts, wherever they stand in it and in either order. The
// callers therefore put the neighbouring characters, such as ">" or "<", into the parts to pin a
// match to its position.
int CountLines(const std::vector<std::string>& lines, const std::string& part1, const std::string& part2) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line.find(part1) != std::string::npos && line.find(part2) != std::string::npos ? 1 : 0;
    }
    return count;
}

// An ASSERT inside the watcher leaves just that one call, so the event runs on after a failure and
// later updates are still checked.
TEST(EventTest, PlacesFollowTheSessionsRuleAtEveryUpdate) {
    int updates = 0;
    RunEvent(EventSettings{}, [&](const Field& field, const char*) {
        ++updates;
        std::vector<Car> cars = ByPlace(std::vector<Car>(field.cars, field.cars + field.carCount));
        for (int i = 0; i < field.carCount; ++i) {
            // Since the cars come sorted by place, comparing with the index finds both gaps and
            // duplicates: places 1, 2, 2 fail at the third car, which should hold 3.
            ASSERT_EQ(cars[i].state.place, i + 1) << "places are 1 to N, each once";
        }
        for (int i = 1; i < field.carCount; ++i) {
            const CarState& ahead = cars[i - 1].state;
            const CarState& behind = cars[i].state;
            if (field.session.kind == kRace) {
                // Laps decide first and the distance into the lap breaks a tie. This holds on the
                // grid too, where the distances are negative: -10 is ahead of -20.
                ASSERT_TRUE(ahead.laps > behind.laps ||
                            (ahead.laps == behind.laps && ahead.lapDistance >= behind.lapDistance))
                    << "race at " << field.session.time << ": place " << i + 1;
            } else if (behind.bestLap > 0.0) {
                // Equal best laps are allowed. An untimed car directly ahead of a timed one fails
                // here, so across the neighbouring pairs the timed cars must form one block at the
                // front.
                ASSERT_TRUE(ahead.bestLap > 0.0 && ahead.bestLap <= behind.bestLap)
                    << "timed cars first, fastest first, at " << field.session.time;
            } else {
                // A car without a lap must carry exactly kNoTime, not a leftover zero or some
                // other value.
                ASSERT_EQ(behind.bestLap, kNoTime);
            }
        }
    });
    // Three minutes are 180 s, and 180 * 5 = 900 updates. The floor of 2700 also proves that the
    // watcher ran, as its checks would otherwise pass by never being reached.
    EXPECT_GT(updates, 3 * 900) << "two sessions of three minutes at five updates a second, and a race";
}

// What a timing screen shows must add up: gaps grow down the order, each interval is the step from
// the car ahead's gap, a car shown laps down has been lapped, and two cars close together on track
// are close in time. The demo's race of 20 cars in two classes, and a full field.
TEST(EventTest, GapsAndIntervalsAgreeWithEachOtherAndThePlacesOnTrack) {
    EventSettings demo;
    demo.cars = 20;
    demo.seed = 20;
    demo.laps = 8;
    EventSettings full;
    full.cars = 128;
    full.seed = 3;
    full.laps = 3;
    // The loop variable is a copy, so switching sessions off below leaves demo and full as they
    // were.
    for (EventSettings settings : {demo, full}) {
        settings.sessions[kPractice] = settings.sessions[kQualifying] = false;
        int closePairs = 0;
        RunEvent(settings, [&](const Field& field, const char*) {
            std::vector<Car> cars = ByPlace(std::vector<Car>(field.cars, field.cars + field.carCount));
            const double length = field.track->length;
            // The leader is the reference for both figures, so exact zeros are expected here,
            // while the computed intervals below get a tolerance.
            ASSERT_EQ(cars[0].state.gapTime, 0.0);
            ASSERT_EQ(cars[0].state.intervalTime, 0.0);
            for (int i = 1; i < field.carCount; ++i) {
                const CarState& ahead = cars[i - 1].state;
                const CarState& car = cars[i].state;
                SCOPED_TRACE("at " + std::to_string(field.session.time) + " place " + std::to_string(i + 1));
                ASSERT_GE(car.gapTime, ahead.gapTime) << "a car behind is not nearer the leader";
                ASSERT_NEAR(car.intervalTime, car.gapTime - ahead.gapTime, 1e-6);
                int lapsDown = cars[0].state.laps - car.laps;
                // The lap counters change at the line, but a car is lapped only when a whole lap
                // separates the two. On a 3714 m lap, a leader with 5 laps at 100 m and a car with
                // 4 laps at 3000 m differ by one lap in the counters but by just 814 m on track,
                // so gapLaps may be 0.
                ASSERT_TRUE(car.gapLaps == lapsDown || car.gapLaps == lapsDown - 1)
                    << car.gapLaps << " laps down with " << lapsDown << " laps fewer than the leader";
                // Needed beside the check above, which would accept -1 for a car on the same lap
                // as the leader.
                ASSERT_GE(car.gapLaps, 0);
                int lapsBehindAhead = ahead.laps - car.laps;
                ASSERT_TRUE(car.intervalLaps == lapsBehindAhead || car.intervalLaps == lapsBehindAhead - 1);
                ASSERT_GE(car.intervalLaps, 0);
                // Metres between two neighbours, counted across the line: 5 laps at 50 m against 4
                // laps at 3600 m gives 3714 + 50 - 3600 = 164 m.
                double apart = (ahead.laps - car.laps) * length + ahead.lapDistance - car.lapDistance;
                // A car standing after a spin is honestly seconds ahead of one that has just come up.
                bool bothRunning = ahead.activity == kOnTrack && car.activity == kOnTrack &&
                                   ahead.speed > 0.0 && car.speed > 0.0;
                if (bothRunning && apart > 0.0 && apart < 200.0) {
                    // Apart by the leader's pace over that stretch: never slower than 10 m/s even
                    // with the leader's pit stop in it, never faster than 100 m/s.
                    ++closePairs;
                    // For a pair 150 m apart, this line and the next allow an interval from 1.5 s
                    // to 15 s.
                    ASSERT_LE(car.intervalTime, apart / 10.0) << apart << " m apart";
                    ASSERT_GE(car.intervalTime, apart / 100.0) << apart << " m apart";
                }
            }
        });
        // Without this floor the pace limits could pass simply because no pair met the conditions.
        EXPECT_GT(closePairs, 1000) << settings.cars << " cars: close pairs are common in a race";
    }
}

// Cumulative means that each split counts from the start of the lap, so S2 includes S1: 28, 57 and
// a lap of 84 seconds would pass, while sector times of 28, 29 and 27 would not.
TEST(EventTest, SplitsAreCumulativeAndEndInTheLapTimeAtEveryUpdate) {
    int timedLaps = 0;
    RunEvent(EventSettings{}, [&](const Field& field, const char*) {
        for (int i = 0; i < field.carCount; ++i) {
            const CarState& s = field.cars[i].state;
            // Cars without a timed last lap, or with a last lap that has no first split, are
            // passed over. The best lap below gets no such exemption: once it is set, its splits
            // must be there too.
            if (s.lastLap > 0.0 && s.lastS1 > 0.0) {
                // Counts cars per update, not distinct laps: one lap adds to the count at each
                // update that still shows it.
                ++timedLaps;
                ASSERT_TRUE(0.0 < s.lastS1 && s.lastS1 < s.lastS2 && s.lastS2 < s.lastLap)
                    << Name(field.cars[i]);
            }
            if (s.bestLap > 0.0) {
                ASSERT_TRUE(0.0 < s.bestS1 && s.bestS1 < s.bestS2 && s.bestS2 < s.bestLap)
                    << Name(field.cars[i]);
            }
        }
    });
    EXPECT_GT(timedLaps, 0);
}

TEST(EventTest, TimedSessionsHaveATimeAndTheRaceClassifiesEveryCar) {
    std::vector<SessionRecord> sessions = RunEvent(EventSettings{});
    // An ASSERT rather than an EXPECT, because the lines below index the first three records.
    ASSERT_EQ(sessions.size(), 3u);
    for (const SessionRecord& timed : {sessions[0], sessions[1]}) {
        std::vector<Car> cars = ByPlace(timed.cars);
        EXPECT_GT(cars[0].state.bestLap, 0.0) << "somebody sets a time in three minutes";
    }
    const SessionRecord& race = sessions[2];
    ASSERT_EQ(race.kind, kRace);
    std::vector<Car> cars = ByPlace(race.cars);
    EXPECT_EQ(cars[0].state.laps, 4) << "the winner has run the race's 4 laps";
    EXPECT_EQ(cars[0].state.finish, kFinished);
    // The record holds the state after the last update, so by then each car must be classified one
    // way or the other and be standing still.
    for (const Car& car : cars) {
        EXPECT_TRUE(car.state.finish == kFinished || car.state.finish == kFinishDnf) << Name(car);
        EXPECT_EQ(car.state.activity, kStopped) << Name(car);
    }
    EXPECT_GE(race.session.allDoneTime, 0.0) << "the race ended because every car was done";
}

TEST(EventTest, EveryLapHasItsScoreLineAndEveryStopItsPitLine) {
    int raceStops = 0;
    for (const SessionRecord& session : RunEvent(EventSettings{})) {
        for (const Car& car : session.cars) {
            SCOPED_TRACE(std::string(SessionTitle(session.kind)) + " " + Name(car));
            // The ">" closes the opening tag, so the car has to be the one the line is about. A
            // car named second, as the other party in an incident line, has a blank before it and
            // does not match.
            std::string who = ">" + Name(car) + " ";
            // Lines with point=0 close a lap, so their number must equal the laps counted. Lines
            // for other points belong to a lap still under way and are left out.
            EXPECT_EQ(CountLines(session.stream, who, " point=0 "), car.state.laps);
            const char* stop =
                session.kind == kRace ? " stopped in the pit box<" : " returned to the garage<";
            EXPECT_EQ(CountLines(session.stream, who, stop), car.state.pitStops);
            raceStops += session.kind == kRace ? car.state.pitStops : 0;
        }
    }
    EXPECT_GT(raceStops, 0) << "a four-lap race has its stops";
}

TEST(EventTest, TheRaceStartsUnderTheLightsAndNoCarMovesBeforeGreen) {
    EventSettings settings;
    settings.sessions[kPractice] = settings.sessions[kQualifying] = false;
    std::vector<int> phases;
    std::vector<int> lights;
    std::vector<SessionRecord> sessions = RunEvent(settings, [&](const Field& field, const char*) {
        const SessionState& session = field.session;
        // Only changes are recorded, so a phase that lasts hundreds of updates gives one entry.
        // The lights are collected the same way.
        if (phases.empty() || phases.back() != session.phase) {
            phases.push_back(session.phase);
        }
        if (lights.empty() || lights.back() != session.startLight) {
            lights.push_back(session.startLight);
        }
        if (session.phase == kPhaseGridWalk || session.phase == kPhaseCountdown) {
            for (int i = 0; i < field.carCount; ++i) {
                ASSERT_EQ(field.cars[i].state.activity, kOnGrid);
                ASSERT_LT(field.cars[i].state.lapDistance, 0.0) << "behind the line";
            }
        }
    });
    // Guards the iterator range below, which takes the first three entries and would run past the
    // end of a shorter list.
    ASSERT_GE(phases.size(), 4u);
    // What comes between green and the end is left open, since a full course yellow may or may not
    // occur.
    EXPECT_EQ(std::vector<int>(phases.begin(), phases.begin() + 3),
              (std::vector<int>{kPhaseGridWalk, kPhaseCountdown, kPhaseGreen}));
    EXPECT_EQ(phases.back(), kPhaseOver);
    // The whole list is compared, so a light skipped, repeated later or switched back would fail.
    EXPECT_EQ(lights, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "five red lights one by one, then out";
    // With the closing tag in the search, a longer text such as "Green flag, pit exit open" does
    // not count.
    EXPECT_EQ(CountLines(sessions[0].stream, "<Flag et=", ">Green flag</Flag>"), 1);
}

TEST(EventTest, TheSameSeedReplaysTheEventAndAnotherSeedDoesNot) {
    EventSettings settings;
    settings.cars = 5;
    settings.seed = 42;
    std::vector<SessionRecord> first = RunEvent(settings);
    std::vector<SessionRecord> second = RunEvent(settings);
    settings.seed = 43;
    std::vector<SessionRecord> other = RunEvent(settings);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].stream, second[i].stream);
        EXPECT_EQ(first[i].endLine, second[i].endLine);
    }
    // Index 2 is the race, as the default settings run all three sessions. One differing session
    // is enough to show that the seed matters.
    EXPECT_NE(first[2].stream, other[2].stream);
}

TEST(EventTest, AFullFieldOf128CarsRunsWithANameAndAPlaceForEach) {
    EventSettings settings;
    settings.cars = 128;
    settings.laps = 1;
    settings.seed = 3;
    settings.sessions[kPractice] = settings.sessions[kQualifying] = false;
    std::vector<SessionRecord> sessions = RunEvent(settings);
    std::set<std::string> names;
    std::set<int> places;
    for (const Car& car : sessions[0].cars) {
        names.insert(car.entry.driver);
        places.insert(car.state.place);
        EXPECT_EQ(car.state.activity, kStopped) << Name(car);
    }
    // A set drops duplicates, so 128 entries mean 128 different names. For the places, 128
    // different whole numbers with lowest 1 and highest 128 can only be 1 to 128.
    EXPECT_EQ(names.size(), 128u) << "every driver has a name of their own";
    EXPECT_EQ(places.size(), 128u);
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), 128);
}

// The demo's event (scripts/demo.sh with the race host's defaults), as the README shows it.
TEST(EventTest, TheDemoEventRunsAsTheReadmeShowsIt) {
    // The expected texts are exact, so a change to the model that shifts a lap time, a finishing
    // place or the use of random numbers shows up below.
    EventSettings settings;
    settings.cars = 20;
    settings.seed = 20;
    settings.minutes = 5.0;
    settings.laps = 8;
    std::vector<SessionRecord> sessions = RunEvent(settings);
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].startLine,
              "== Practice (session 1): 20 cars, 5.0 minutes, Rivermoor Circuit 3.714 km\n");
    // The session ends later than its set length: 6:33.2 on the clock for a session of 5.0
    // minutes.
    EXPECT_EQ(sessions[0].endLine, "-- Practice over at 6:33.2: fastest Karel Nilsen (GT3) 1:24.018\n");
    EXPECT_EQ(sessions[1].startLine,
              "== Qualifying (session 5): 20 cars, 5.0 minutes, Rivermoor Circuit 3.714 km\n");
    EXPECT_EQ(sessions[1].endLine, "-- Qualifying over at 6:42.6: fastest Karel Nilsen (GT3) 1:32.605\n");
    EXPECT_EQ(sessions[2].startLine, "== Race (session 10): 20 cars, 8 laps, Rivermoor Circuit 3.714 km\n");
    EXPECT_EQ(sessions[2].endLine, "-- Race over at 14:21.8: won by Hugo Ulrich (GT3), 8 laps\n");
    std::vector<std::string> standings;
    for (const Car& car : ByPlace(sessions[2].cars)) {
        standings.push_back(car.entry.driver);
    }
    // Comparing whole lists checks the number of cars as well as their order.
    EXPECT_EQ(standings,
              (std::vector<std::string>{"Hugo Ulrich",    "Alex Brandt",   "Dana Ulrich",   "Oscar Nilsen",
                                        "Gino Marsh",     "Player",        "Vera Santos",   "Dario Tanaka",
                                        "Karel Nilsen",   "Kai Marsh",     "Zoe Tanaka",    "Sven Albers",
                                        "Yannick Keller", "Greta Lambert", "Jana Quinn",    "Nora Rossi",
                                        "Nina Quinn",     "Rosa Rossi",    "Cyril Lambert", "Carla Keller"}));
}

} // namespace
