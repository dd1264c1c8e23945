// The points of one session, overall and for a class: places, the minimum distance at its boundary,
// the bonuses and the deductions, as a table with each car's expected points written out.
#include "tools/league/session_points.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// Runs ScoreSession over a table of small sessions and compares the points of each car with
// literal numbers. A row lists its cars in finishing order; the parameterized test turns them into
// a SessionResult, takes the league file from Entries and compares the result index by index, so
// expected rows must stand in the order the cars are returned. Rows are scored as round 1, before
// C's change of class takes effect. A separate test scores one session for two rounds to show that
// change.
struct Car {
    const char* driver;
    int laps;
    // Rows that have 0 here and no lapEnds expect no fastest-lap or lap-led bonus.
    double bestLap;
    // Running times, not lap times: the car with the smallest n-th value leads lap n. In kRace lap
    // 3 ends at 182 for A and 183 for B, so A leads it.
    std::vector<double> lapEnds;
    bool disqualified;
    int deduction; // points taken by a decision, 0 for none
};

struct Expected {
    const char* driver;
    // Counted among the cars of the class when className is set. A car that is not classified
    // still has a place.
    int place;
    bool classified;
    int placePoints;
    int bonus;
    // Kept apart from placePoints and bonus, which stay as they are when points are deducted.
    int deducted;
};

struct PointsCase {
    const char* name;
    const char* session;
    // Empty for the overall result.
    const char* className;
    // The share of the winner's laps a car needs to be classified in a race: 3 laps of 4 pass at
    // 75 and fail at 76. The qualifying row with 75 still classifies B with 2 laps against 5.
    int minimumPercent;
    std::vector<Car> cars; // in the order the decisions left them
    std::vector<Expected> expected;
};

// A and B drive in Pro, C and D in Am; from round 2 on C drives in Pro.
LeagueFile Entries(int minimumPercent) {
    LeagueFile file;
    const char* const names[] = {"A", "B", "C", "D", "E", "F", "G"};
    const char* const classes[] = {"Pro", "Pro", "Am", "Am", "Am", "Am", "Am"};
    // Seven entries against a race table of six places let one case show a seventh place that
    // scores 0.
    for (int i = 0; i < 7; ++i) {
        Entry entry;
        entry.driver = names[i];
        entry.className = classes[i];
        file.entries.push_back(entry);
    }
    EntryChange change;
    change.fromRound = 2;
    change.className = "Pro";
    // Index 2 is C.
    file.entries[2].changes.push_back(change);
    file.points.byKind[SessionKind::Race].table = {10, 6, 4, 3, 2, 1};
    file.points.byKind[SessionKind::Qualifying].table = {3, 2, 1};
    file.points.pole = 1;
    file.points.fastestLap = 1;
    // Paid for each lap led: A leads two laps of kRace and shares the most led, so its bonus is 2
    // x 1 + 2 = 4. B has the same and the fastest lap, which makes 5.
    file.points.lapLed = 1;
    file.points.mostLapsLed = 2;
    file.points.minimumPercent = minimumPercent;
    return file;
}

const std::vector<Car> kRace = {
    {"A", 4, 60.0, {61, 122, 182, 242}, false, 0},
    {"B", 4, 59.5, {60, 121, 183, 244}, false, 0},
    {"C", 3, 64.0, {65, 130, 195}, false, 0},
    {"D", 2, 63.0, {66, 132}, false, 0},
};

// Guest has no entry, so it keeps its place and A gets the 6 points of second, not 10. In the
// disqualified case A led both laps; they are not handed on to B, whose bonus of 1 is the fastest
// lap alone.
const PointsCase kCases[] = {
    // B leads laps 1 and 2, A laps 3 and 4: both led the most; B's lap is the fastest; D drove half
    // the winner's laps, C three quarters: exactly the minimum.
    {"RaceOverall",
     "Race1",
     "",
     75,
     kRace,
     {{"A", 1, true, 10, 4, 0}, {"B", 2, true, 6, 5, 0}, {"C", 3, true, 4, 0, 0}, {"D", 4, false, 0, 0, 0}}},
    {"MinimumOnePastThreeQuarters",
     "Race1",
     "",
     76,
     kRace,
     {{"A", 1, true, 10, 4, 0}, {"B", 2, true, 6, 5, 0}, {"C", 3, false, 0, 0, 0}, {"D", 4, false, 0, 0, 0}}},
    // Within Am, C leads every lap it drove and has the class's fastest classified lap (D's faster
    // lap does not count: D is not classified).
    {"RaceForAClass", "Race1", "Am", 75, kRace, {{"C", 1, true, 10, 6, 0}, {"D", 2, false, 0, 0, 0}}},
    {"DisqualifiedScoresNothingAndLeadsNothing",
     "Race1",
     "",
     0,
     {{"B", 2, 59.0, {60, 120}, false, 0}, {"A", 2, 58.0, {59, 119}, true, 0}},
     {{"B", 1, true, 10, 1, 0}, {"A", 2, false, 0, 0, 0}}},
    {"DeductionStandsEvenWithoutPoints",
     "Race1",
     "",
     0,
     {{"A", 1, 0, {}, false, 0}, {"B", 1, 0, {}, true, 3}},
     {{"A", 1, true, 10, 0, 0}, {"B", 2, false, 0, 0, 3}}},
    {"UnmatchedTakesAPlaceAndScoresNothing",
     "Race1",
     "",
     0,
     {{"Guest", 1, 50.0, {50}, false, 0}, {"A", 1, 51.0, {51}, false, 0}},
     {{"Guest", 1, true, 0, 0, 0}, {"A", 2, true, 6, 0, 0}}},
    {"TheTableEndsAtItsLastPlace",
     "Race1",
     "",
     0,
     {{"A", 1, 0, {}, false, 0},
      {"B", 1, 0, {}, false, 0},
      {"C", 1, 0, {}, false, 0},
      {"D", 1, 0, {}, false, 0},
      {"E", 1, 0, {}, false, 0},
      {"F", 1, 0, {}, false, 0},
      {"G", 1, 0, {}, false, 0}},
     {{"A", 1, true, 10, 0, 0},
      {"B", 2, true, 6, 0, 0},
      {"C", 3, true, 4, 0, 0},
      {"D", 4, true, 3, 0, 0},
      {"E", 5, true, 2, 0, 0},
      {"F", 6, true, 1, 0, 0},
      {"G", 7, true, 0, 0, 0}}},
    {"PoleToTheFirstOfQualifying",
     "Qualifying1",
     "",
     75,
     {{"A", 5, 58.0, {}, false, 0}, {"B", 2, 58.5, {}, false, 0}},
     {{"A", 1, true, 3, 1, 0}, {"B", 2, true, 2, 0, 0}}},
    {"NoPoleWhenTheFirstIsUnmatched",
     "Qualifying1",
     "",
     0,
     {{"Guest", 5, 57.0, {}, false, 0}, {"A", 5, 58.0, {}, false, 0}},
     {{"Guest", 1, true, 0, 0, 0}, {"A", 2, true, 2, 0, 0}}},
    {"AKindWithoutATableScoresNothing",
     "Practice1",
     "",
     0,
     {{"A", 5, 58.0, {}, false, 0}},
     {{"A", 1, true, 0, 0, 0}}},
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of PointsCase; a
// failure then shows the case's name instead of its bytes.
void PrintTo(const PointsCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionPointsTest : public testing::TestWithParam<PointsCase> {};

TEST_P(SessionPointsTest, ScoresEachCar) {
    const PointsCase& c = GetParam();
    const LeagueFile file = Entries(c.minimumPercent);
    // Sized once before the loop because the cars keep pointers into it; growing it later could
    // move the decisions and leave those pointers dangling.
    std::vector<Decision> deductions(c.cars.size());
    SessionResult session;
    session.server = "eu";
    session.kind = c.session;
    for (std::size_t i = 0; i < c.cars.size(); ++i) {
        SessionCar car;
        car.driver = c.cars[i].driver;
        car.laps = c.cars[i].laps;
        car.bestLap = c.cars[i].bestLap;
        car.lapEnds = c.cars[i].lapEnds;
        car.disqualified = c.cars[i].disqualified;
        car.position = static_cast<int>(i) + 1;
        // With 0 the car gets no decision at all, not a decision worth nothing.
        if (c.cars[i].deduction > 0) {
            deductions[i].kind = DecisionKind::PointsDeduction;
            deductions[i].points = c.cars[i].deduction;
            car.decisions.push_back(&deductions[i]);
        }
        session.cars.push_back(car);
    }
    const std::vector<CarPoints> scored = ScoreSession(session, 1, c.className, file);
    // Stops the test on a wrong count, since the loop indexes expected by the size of scored.
    ASSERT_EQ(scored.size(), c.expected.size());
    for (std::size_t i = 0; i < scored.size(); ++i) {
        const Expected& e = c.expected[i];
        SCOPED_TRACE(e.driver);
        EXPECT_EQ(scored[i].car->driver, e.driver);
        EXPECT_EQ(scored[i].place, e.place);
        EXPECT_EQ(scored[i].classified, e.classified);
        EXPECT_EQ(scored[i].placePoints, e.placePoints);
        EXPECT_EQ(scored[i].bonus, e.bonus);
        EXPECT_EQ(scored[i].deducted, e.deducted);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionPointsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PointsCase>& info) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

TEST(SessionPointsTest, AClassChangeCountsFromItsRound) {
    const LeagueFile file = Entries(0);
    SessionResult session;
    session.kind = "Race1";
    for (const char* driver : {"A", "C", "D"}) {
        SessionCar car;
        car.driver = driver;
        car.laps = 1;
        session.cars.push_back(car);
    }
    // In round 1 C is still in Am, which leaves A alone in Pro.
    const std::vector<CarPoints> roundOne = ScoreSession(session, 1, "Pro", file);
    const std::vector<CarPoints> roundTwo = ScoreSession(session, 2, "Pro", file);
    ASSERT_EQ(roundOne.size(), 1u);
    ASSERT_EQ(roundTwo.size(), 2u);
    EXPECT_EQ(roundTwo[1].car->driver, "C");
    // C is second of the Pro cars from round 2 on, and second place in a race pays 6.
    EXPECT_EQ(roundTwo[1].placePoints, 6);
}

} // namespace
} // namespace league
