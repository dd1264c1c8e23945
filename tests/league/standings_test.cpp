// The standings after each round: drivers, teams and classes, dropped rounds (never one with a
// disqualification), deductions, team changes, and the order of ties, with literal expected rows.
#include "tools/league/standings.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// A and D drive in Pro, B and C in Am; A and B for T1, C and D for T2 until D moves to T1 at round 3.
LeagueFile Season(int teamCarsScoring) {
    LeagueFile file;
    const char* const names[] = {"A", "B", "C", "D"};
    const char* const teams[] = {"T1", "T1", "T2", "T2"};
    const char* const classes[] = {"Pro", "Am", "Am", "Pro"};
    for (int i = 0; i < 4; ++i) {
        Entry entry;
        entry.driver = names[i];
        entry.team = teams[i];
        entry.className = classes[i];
        file.entries.push_back(entry);
    }
    // Only the team is set, so D stays in Pro; the class test relies on that in round 3.
    EntryChange change;
    change.fromRound = 3;
    change.team = "T1";
    file.entries[3].changes.push_back(change);
    // One value for each of the four cars, so any classified finish scores.
    file.points.byKind[SessionKind::Race].table = {10, 6, 4, 3};
    file.points.dropWorst = 1;
    // 0 counts every car of a team; 1 counts its best car of the round.
    file.points.teamCarsScoring = teamCarsScoring;
    Decision deduction;
    deduction.kind = DecisionKind::PointsDeduction;
    deduction.round = 2;
    deduction.driver = "A";
    // A is second in round 2, so the round is worth 6 - 2 = 4.
    deduction.points = 2;
    deduction.reason = "Unsafe release";
    Decision disqualification;
    disqualification.kind = DecisionKind::Disqualification;
    disqualification.round = 3;
    disqualification.driver = "B";
    disqualification.reason = "Underweight";
    // The decisions are copied into the file, and Rounds takes their addresses from there.
    // Replacing this list after Rounds has run would leave its cars with dangling pointers.
    file.decisions = {deduction, disqualification};
    return file;
}

// Round 1: A B C D. Round 2: B A D C, A losing 2 points. Round 3: C A D, B disqualified.
std::vector<HeldRound> Rounds(const LeagueFile& file) {
    // B is listed last in round 3 because these are the orders after the decisions, with the
    // disqualified car behind the others.
    const std::vector<std::vector<const char*>> orders = {
        {"A", "B", "C", "D"}, {"B", "A", "D", "C"}, {"C", "A", "D", "B"}};
    std::vector<HeldRound> rounds;
    for (std::size_t r = 0; r < orders.size(); ++r) {
        HeldRound held;
        held.round = static_cast<int>(r) + 1;
        SessionResult race;
        race.server = "eu";
        race.kind = "Race1";
        for (const char* driver : orders[r]) {
            SessionCar car;
            car.driver = driver;
            car.laps = 10;
            car.status = "finished";
            // Taken before the car is added, so the first car gets 0 + 1 = 1.
            car.position = static_cast<int>(race.cars.size()) + 1;
            // Must be a reference: the address kept below has to be that of the file's decision,
            // not of a copy that ends with each pass.
            for (const Decision& decision : file.decisions) {
                if (decision.round == held.round && decision.driver == driver) {
                    car.decisions.push_back(&decision);
                    // A deduction is attached without disqualifying, and a later decision cannot
                    // clear a disqualification already set.
                    car.disqualified = car.disqualified || decision.kind == DecisionKind::Disqualification;
                }
            }
            race.cars.push_back(car);
        }
        held.sessions.push_back(race);
        rounds.push_back(held);
    }
    return rounds;
}

// "NAME POINTS: r1 r2 r3" with a round's points followed by d when dropped and q when disqualified.
std::string Line(const std::string& name, int points, const std::vector<RoundCell>& cells) {
    std::string line = name + " " + std::to_string(points) + ":";
    for (const RoundCell& cell : cells) {
        line +=
            " " + std::to_string(cell.points) + (cell.dropped ? "d" : "") + (cell.disqualified ? "q" : "");
    }
    return line;
}

// Puts the position in front of Line's text, so one string checks order, total and each round's
// marks: "3 B 10: 6d 10 0q" is third place with 10 points, round 1 dropped and round 3
// disqualified.
std::vector<std::string> DriverLines(const std::vector<DriverRow>& rows) {
    std::vector<std::string> lines;
    for (const DriverRow& row : rows) {
        lines.push_back(std::to_string(row.position) + " " + Line(row.entry->driver, row.points, row.rounds));
    }
    return lines;
}

// Builds the same text as Line, which cannot be used here because a team's cells are TeamRound and
// not RoundCell.
std::vector<std::string> TeamLines(const std::vector<TeamRow>& rows) {
    std::vector<std::string> lines;
    for (const TeamRow& row : rows) {
        std::string line =
            std::to_string(row.position) + " " + row.team + " " + std::to_string(row.points) + ":";
        for (const TeamRound& cell : row.rounds) {
            line += " " + std::to_string(cell.points) + (cell.dropped ? "d" : "") +
                    (cell.disqualified ? "q" : "");
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(StandingsTest, DriversRoundByRound) {
    const LeagueFile file = Season(1);
    // file is a named local because the cars in Rounds point at its decisions, and the rows are
    // read through pointers until the test ends.
    const std::vector<StandingsAfter> after = ComputeStandings(file, Rounds(file));
    // One element for each round held: after[0] is the table after round 1, after[2] the final
    // one.
    ASSERT_EQ(after.size(), 3u);
    // One round held: nothing is dropped yet.
    EXPECT_EQ(DriverLines(after[0].drivers),
              (std::vector<std::string>{"1 A 10: 10", "2 B 6: 6", "3 C 4: 4", "4 D 3: 3"}));
    // A and B tie on 10 with a win and a second each, C and D on 4 with a third and a fourth: by name.
    EXPECT_EQ(DriverLines(after[1].drivers),
              (std::vector<std::string>{"1 A 10: 10 4d", "2 B 10: 6d 10", "3 C 4: 4 3d", "4 D 4: 3d 4"}));
    // B's disqualified round stands; its worst other round goes. D's two 3-point rounds: the earlier goes.
    EXPECT_EQ(DriverLines(after[2].drivers), (std::vector<std::string>{"1 A 16: 10 4d 6", "2 C 14: 4 3d 10",
                                                                       "3 B 10: 6d 10 0q", "4 D 8: 3d 4 4"}));
    // A won round 1 only.
    EXPECT_EQ(after[2].drivers[0].wins, 1);
    // B's place in round 3 is given as 0, although B was listed fourth in that session.
    EXPECT_EQ(after[2].drivers[2].rounds[2].position, 0);
    // Guards the index on the next line.
    ASSERT_EQ(after[2].drivers[2].rounds[2].penalties.size(), 1u);
    EXPECT_EQ(after[2].drivers[2].rounds[2].penalties[0]->reason, "Underweight");
    // Round 2 is dropped for A, yet its penalty is still listed.
    EXPECT_EQ(after[2].drivers[0].rounds[1].penalties[0]->reason, "Unsafe release");
    // D's row names the team of the latest round, not the one D started with.
    EXPECT_EQ(after[2].drivers[3].team, "T1");
}

TEST(StandingsTest, TeamsByTheirBestCar) {
    const LeagueFile file = Season(1);
    const std::vector<StandingsAfter> after = ComputeStandings(file, Rounds(file));
    // T1's best cars score 10 (A), 10 (B) and 6 (A), and the 6 goes. Round 3 has no q, since B's
    // disqualified car is not the one that counts, and so it may be dropped. T2 has 4, 4 and 10
    // and loses the earlier 4.
    EXPECT_EQ(TeamLines(after[2].teams), (std::vector<std::string>{"1 T1 20: 10 10 6d", "2 T2 14: 4d 4 10"}));
    // D drove for both teams and is listed under each.
    EXPECT_EQ(after[2].teams[0].drivers, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(after[2].teams[1].drivers, (std::vector<std::string>{"C", "D"}));
}

TEST(StandingsTest, TeamsByEveryCarKeepADisqualifiedRound) {
    const LeagueFile file = Season(0);
    const std::vector<StandingsAfter> after = ComputeStandings(file, Rounds(file));
    // T1 scores 10 + 6, then 10 + 4, then 6 + 4 with B's 0. Round 3 is the lowest but holds a
    // disqualification, so round 2 goes instead and 16 + 10 = 26 remain.
    EXPECT_EQ(TeamLines(after[2].teams),
              (std::vector<std::string>{"1 T1 26: 16 14d 10q", "2 T2 17: 7d 7 10"}));
}

TEST(StandingsTest, ClassesByTheirOwnPlaces) {
    const LeagueFile file = Season(1);
    const std::vector<StandingsAfter> after = ComputeStandings(file, Rounds(file));
    ASSERT_EQ(after[2].classes.size(), 2u);
    // Am comes first although the first entry is in Pro.
    EXPECT_EQ(after[2].classes[0].className, "Am");
    // Places are counted inside the class: B and C are second and third overall in round 1 but
    // first and second in Am, for 10 and 6.
    EXPECT_EQ(DriverLines(after[2].classes[0].drivers),
              (std::vector<std::string>{"1 C 16: 6d 6 10", "2 B 10: 10d 10 0q"}));
    EXPECT_EQ(after[2].classes[1].className, "Pro");
    // A wins Pro in round 2 as well, so the deduction leaves 10 - 2 = 8, and that round is
    // dropped.
    EXPECT_EQ(DriverLines(after[2].classes[1].drivers),
              (std::vector<std::string>{"1 A 20: 10 8d 10", "2 D 12: 6d 6 6"}));
}

// With a disqualified round kept, B's two other rounds are the ones dropped.
TEST(StandingsTest, DropWorstAtMostOneLessThanTheRoundsHeld) {
    LeagueFile file = Season(1);
    // Two rounds held allow only one to be dropped, so the first rows below equal those with
    // dropWorst 1. From three rounds on both drops apply.
    file.points.dropWorst = 2;
    const std::vector<StandingsAfter> after = ComputeStandings(file, Rounds(file));
    EXPECT_EQ(DriverLines(after[1].drivers),
              (std::vector<std::string>{"1 A 10: 10 4d", "2 B 10: 6d 10", "3 C 4: 4 3d", "4 D 4: 3d 4"}));
    EXPECT_EQ(DriverLines(after[2].drivers),
              (std::vector<std::string>{"1 A 10: 10 4d 6d", "2 C 10: 4d 3d 10", "3 D 4: 3d 4d 4",
                                        "4 B 0: 6d 10d 0q"}));
}

TEST(StandingsTest, ARoundNotDrivenCountsAsNothingAndIsDroppedFirst) {
    const LeagueFile file = Season(1);
    std::vector<HeldRound> rounds = Rounds(file);
    rounds[1].sessions[0].cars.erase(rounds[1].sessions[0].cars.begin()); // B misses round 2
    const std::vector<StandingsAfter> after = ComputeStandings(file, rounds);
    const DriverRow* b = nullptr;
    // Looked up by name, because missing a round can change B's position in the table.
    for (const DriverRow& row : after[1].drivers) {
        b = row.entry->driver == "B" ? &row : b;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Line("B", b->points, b->rounds), "B 6: 6 0d");
    // Tells a round not driven from one driven for 0 points; the text of the cell is the same for
    // both.
    EXPECT_FALSE(b->rounds[1].started);
}

// a and b hold points, the places reached and the name, in that order.
struct TieCase {
    const char* name;
    Ranked a;
    Ranked b;
    bool aAhead;
};

// The car in a is named B and the other A, so going by name would always favour b; where a is
// ahead, points or places decided it. The last case lists equal places in another order, which
// must not matter, and falls back to the name.
const TieCase kTies[] = {
    {"MorePoints", {11, {3}, "B"}, {10, {1, 1}, "A"}, true},
    {"MoreWins", {10, {1, 4}, "B"}, {10, {2, 2}, "A"}, true},
    {"MoreSecondsAfterEqualWins", {10, {1, 2, 5}, "B"}, {10, {1, 3, 3}, "A"}, true},
    {"ADeepPlaceDecidesLast", {10, {7, 9}, "B"}, {10, {8, 9}, "A"}, true},
    {"AnyPlaceBeatsNone", {10, {12}, "B"}, {10, {}, "A"}, true},
    {"AllEqualGoesByName", {10, {1, 2}, "B"}, {10, {2, 1}, "A"}, false},
};

void PrintTo(const TieCase& c, std::ostream* os) {
    *os << c.name;
}

class TieTest : public testing::TestWithParam<TieCase> {};

TEST_P(TieTest, BestResultsBreakTies) {
    const TieCase& c = GetParam();
    EXPECT_EQ(Ahead(c.a, c.b), c.aAhead);
    // Swapping the two must turn the answer round, so no pair here counts as equal; a sort needs
    // this to give one fixed order.
    EXPECT_EQ(Ahead(c.b, c.a), !c.aAhead);
}

INSTANTIATE_TEST_SUITE_P(Cases, TieTest, testing::ValuesIn(kTies),
                         [](const testing::TestParamInfo<TieCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace league
