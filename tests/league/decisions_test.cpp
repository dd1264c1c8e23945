// The stewards' decisions on one session: the order they give, as a table of small sessions with the
// expected order written out.
#include "tools/league/session_result.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// A row's place in the list becomes its position, counted from 1, so the tables carry no position
// of their own. A raceTime of 0 stands for an unknown clock, as in the case
// UnknownRaceTimeGoesBehindTheKnownOnItsLap.
struct CarLine {
    const char* driver;
    int laps;
    double raceTime; // the clock at its last line crossing
    const char* status;
};

// The seconds matter to the TimePenalty rows and the positions to the PositionPenalty rows; other
// kinds leave both 0. The points of a deduction are not in the row, the test body fills them in.
struct DecisionLine {
    DecisionKind kind;
    const char* driver;
    double seconds;
    int positions;
};

// The three expected lists run in parallel and need one value per car, because the test compares
// whole vectors: a missing or extra car fails the case.
struct DecisionCase {
    // Becomes the suffix of the test's name, which GoogleTest wants unique and made of letters,
    // digits or underscores.
    const char* name;
    // In Qualifying1 the cars have 3, 8 and 5 laps, yet the expected order is the results' own
    // with A moved down one, so laps do not rank there as they do in a race.
    const char* session;
    std::vector<CarLine> cars; // in the results' order
    // The order of this list does not set the order of the result: one case disqualifies B before
    // A, and A still ends ahead of B because it was ahead in the session.
    std::vector<DecisionLine> decisions;
    std::vector<std::string> order;     // drivers after the decisions
    // For the order B, A, C the values 2, 1, 3 say that the car now first came second.
    std::vector<int> originalPositions; // in that order
    // Also true for a car whose status was already "dq", without a decision on it.
    std::vector<bool> disqualified;     // in that order
};

// "Guest" is not among the entries, so that name exercises a car no entry matches. The alias on A
// lets a decision reach the car under another name than the one in the results.
LeagueFile SixEntries() {
    LeagueFile file;
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        Entry entry;
        entry.driver = name;
        file.entries.push_back(entry);
    }
    file.entries[0].aliases = {"A alias"};
    return file;
}

// Time penalties add up before the ranking: 3.0 and 3.5 bring A from 600 to 606.5, behind B's 606,
// which neither does alone. Position penalties then work on the re-ranked order: 603, 602 and 604
// give B, A, C, and B down one gives A, B, C. Two position penalties must not undo each other:
// moving A and then B down one would restore A, B, C, while moving B first gives A, C, B and then
// C, A, B, the expected order.
const DecisionCase kCases[] = {
    {"NoDecisionKeepsTheOrder",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 601.0, "finished"}, {"C", 9, 590.0, "finished"}},
     {},
     {"A", "B", "C"},
     {1, 2, 3},
     {false, false, false}},
    {"TimePenaltyReRanksWithinTheLaps",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 603.0, "finished"}, {"C", 10, 606.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 5.0, 0}},
     {"B", "A", "C"},
     {2, 1, 3},
     {false, false, false}},
    {"TimePenaltyToTheSameTimeKeepsTheOriginalOrder",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 605.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 5.0, 0}},
     {"A", "B"},
     {1, 2},
     {false, false}},
    {"TimePenaltyNeverPassesALapDown",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 9, 560.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 3600.0, 0}},
     {"A", "B"},
     {1, 2},
     {false, false}},
    {"FinishersStayAheadOfRetirements",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 590.0, "dnf"}},
     {{DecisionKind::TimePenalty, "A", 20.0, 0}},
     {"A", "B"},
     {1, 2},
     {false, false}},
    {"UnknownRaceTimeGoesBehindTheKnownOnItsLap",
     "Race1",
     {{"A", 10, 0, "finished"}, {"B", 10, 601.0, "finished"}, {"C", 9, 560.0, "finished"}},
     {{DecisionKind::TimePenalty, "C", 1.0, 0}},
     {"B", "A", "C"},
     {2, 1, 3},
     {false, false, false}},
    {"TimePenaltiesAddUp",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 606.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 3.0, 0}, {DecisionKind::TimePenalty, "A alias", 3.5, 0}},
     {"B", "A"},
     {2, 1},
     {false, false}},
    {"PositionPenaltyMovesDown",
     "Race1",
     {{"A", 10, 600.0, "finished"},
      {"B", 10, 601.0, "finished"},
      {"C", 10, 602.0, "finished"},
      {"D", 10, 603.0, "finished"}},
     {{DecisionKind::PositionPenalty, "A", 0, 2}},
     {"B", "C", "A", "D"},
     {2, 3, 1, 4},
     {false, false, false, false}},
    {"PositionPenaltyStopsAtTheLastPlace",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 601.0, "finished"}},
     {{DecisionKind::PositionPenalty, "A", 0, 127}},
     {"B", "A"},
     {2, 1},
     {false, false}},
    {"TwoPositionPenaltiesDoNotCancel",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 601.0, "finished"}, {"C", 10, 602.0, "finished"}},
     {{DecisionKind::PositionPenalty, "A", 0, 1}, {DecisionKind::PositionPenalty, "B", 0, 1}},
     {"C", "A", "B"},
     {3, 1, 2},
     {false, false, false}},
    {"PositionPenaltyAfterTheTimeReRanking",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 602.0, "finished"}, {"C", 10, 604.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 3.0, 0}, {DecisionKind::PositionPenalty, "B", 0, 1}},
     {"A", "B", "C"},
     {1, 2, 3},
     {false, false, false}},
    {"DisqualifiedGoLastInTheirOrder",
     "Race1",
     {{"A", 10, 600.0, "finished"},
      {"B", 10, 601.0, "finished"},
      {"C", 10, 602.0, "finished"},
      {"D", 10, 603.0, "finished"}},
     {{DecisionKind::Disqualification, "B", 0, 0}, {DecisionKind::Disqualification, "A", 0, 0}},
     {"C", "D", "A", "B"},
     {3, 4, 1, 2},
     {false, false, true, true}},
    {"PositionPenaltyNeverPassesTheDisqualified",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 601.0, "finished"}, {"C", 10, 602.0, "dq"}},
     {{DecisionKind::PositionPenalty, "A", 0, 5}},
     {"B", "A", "C"},
     {2, 1, 3},
     {false, false, true}},
    {"PointsDeductionMovesNobody",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"B", 10, 601.0, "finished"}},
     {{DecisionKind::PointsDeduction, "A", 0, 0}},
     {"A", "B"},
     {1, 2},
     {false, false}},
    {"QualifyingKeepsItsBestLapOrder",
     "Qualifying1",
     {{"A", 3, 0, "running"}, {"B", 8, 0, "running"}, {"C", 5, 0, "running"}},
     {{DecisionKind::PositionPenalty, "A", 0, 1}},
     {"B", "A", "C"},
     {2, 1, 3},
     {false, false, false}},
    {"UnmatchedDriverKeepsItsPlace",
     "Race1",
     {{"A", 10, 600.0, "finished"}, {"Guest", 10, 601.0, "finished"}, {"B", 10, 602.0, "finished"}},
     {{DecisionKind::TimePenalty, "A", 1.5, 0}},
     {"Guest", "A", "B"},
     {2, 1, 3},
     {false, false, false}},
};

// GoogleTest finds this by the argument's namespace and shows the case's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << c.name;
}

class DecisionTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTest, OrdersTheSession) {
    const DecisionCase& c = GetParam();
    LeagueFile file = SixEntries();
    for (const DecisionLine& line : c.decisions) {
        Decision decision;
        decision.kind = line.kind;
        decision.round = 1;
        decision.server = "eu";
        decision.session = c.session;
        decision.driver = line.driver;
        decision.seconds = line.seconds;
        decision.positions = line.positions;
        // A deduction gets a nonzero value, so the unchanged order is not merely the effect of
        // deducting nothing.
        decision.points = line.kind == DecisionKind::PointsDeduction ? 2 : 0;
        decision.reason = "why";
        file.decisions.push_back(decision);
    }
    // A decision of another round, server or session touches nothing here.
    Decision elsewhere;
    // If this one were applied, A would drop to the last place and be marked disqualified, which
    // the expected lists would show.
    elsewhere.kind = DecisionKind::Disqualification;
    elsewhere.round = 2;
    elsewhere.server = "eu";
    elsewhere.session = c.session;
    elsewhere.driver = "A";
    file.decisions.push_back(elsewhere);
    // Back to the round under test, so that the server alone differs in the second decision and
    // each mismatch is tried by itself.
    elsewhere.round = 1;
    elsewhere.server = "us";
    file.decisions.push_back(elsewhere);

    SessionResult session;
    session.server = "eu";
    session.kind = c.session;
    for (std::size_t i = 0; i < c.cars.size(); ++i) {
        SessionCar car;
        car.driver = c.cars[i].driver;
        car.laps = c.cars[i].laps;
        car.raceTime = c.cars[i].raceTime;
        car.status = c.cars[i].status;
        car.position = static_cast<int>(i) + 1;
        session.cars.push_back(car);
    }
    // Reorders the session's cars in place. The file goes along because the entries hold the
    // aliases under which a decision may name a driver.
    ApplyDecisions(session, 1, file.decisions, file);

    std::vector<std::string> order;
    std::vector<int> originals;
    std::vector<bool> disqualified;
    for (std::size_t i = 0; i < session.cars.size(); ++i) {
        order.push_back(session.cars[i].driver);
        originals.push_back(session.cars[i].originalPosition);
        disqualified.push_back(session.cars[i].disqualified);
        // Positions are renumbered from 1 without gaps after the reordering, and disqualified cars
        // are numbered too.
        EXPECT_EQ(session.cars[i].position, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(originals, c.originalPositions);
    EXPECT_EQ(disqualified, c.disqualified);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecisionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecisionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DecisionTest, EachCarKeepsTheDecisionsOnItWithTheirReasons) {
    LeagueFile file = SixEntries();
    Decision time;
    time.kind = DecisionKind::TimePenalty;
    time.round = 1;
    time.server = "eu";
    time.session = "Race1";
    time.driver = "A alias";
    // Takes A from 100 to 105, behind B's 102, so A has to be looked for at index 1 below.
    time.seconds = 5;
    time.reason = "Track limits";
    file.decisions.push_back(time);
    SessionResult session;
    session.server = "eu";
    session.kind = "Race1";
    SessionCar a;
    a.driver = "A";
    a.laps = 3;
    a.raceTime = 100;
    a.status = "finished";
    a.position = 1;
    // Copied so that laps and status are equal and the race time alone decides between the two
    // cars.
    SessionCar b = a;
    b.driver = "B";
    b.raceTime = 102;
    b.position = 2;
    session.cars = {a, b};
    ApplyDecisions(session, 1, file.decisions, file);
    ASSERT_EQ(session.cars[1].driver, "A");
    // Fatal on a mismatch, because the next line reaches into the first decision.
    ASSERT_EQ(session.cars[1].decisions.size(), 1u);
    EXPECT_EQ(session.cars[1].decisions[0]->reason, "Track limits");
    EXPECT_EQ(session.cars[1].penaltySeconds, 5.0);
    EXPECT_TRUE(session.cars[0].decisions.empty());
}

} // namespace
} // namespace league
