// The season's standings after each held round: drivers overall, teams, and each class's drivers
// scored by their places within the class; worst rounds dropped, ties broken by best results.
#pragma once

#include "tools/league/session_points.h"

#include <string>
#include <vector>

namespace league {

// A round whose sessions are all in the archive, with the decisions applied to each.
struct HeldRound {
    int round = 0;
    std::vector<SessionResult> sessions;
};

struct RoundCell {
    int round = 0;
    bool started = false;
    int points = 0; // places and bonuses, less the deductions
    int bonus = 0;
    int position = 0; // the best place in the round's races, 0 when none
    bool dropped = false;
    bool disqualified = false;
    std::vector<const Decision*> penalties; // with their sessions' server and kind in the decision
};

struct DriverRow {
    int position = 0;
    const Entry* entry = nullptr;
    std::string team;
    std::string className;
    int points = 0;
    int wins = 0;
    std::vector<RoundCell> rounds; // one per held round so far
};

struct TeamRound {
    int round = 0;
    int points = 0;
    bool dropped = false;
    bool disqualified = false; // one of the cars that scored for the team was disqualified
};

struct TeamRow {
    int position = 0;
    std::string team;
    int points = 0;
    std::vector<std::string> drivers;
    std::vector<TeamRound> rounds;
};

struct ClassStandings {
    std::string className;
    std::vector<DriverRow> drivers;
};

struct StandingsAfter {
    int round = 0;
    std::vector<DriverRow> drivers;
    std::vector<TeamRow> teams;
    std::vector<ClassStandings> classes; // by class name
};

// What the order of the standings looks at: more points first; then more wins, more second places
// and so on over the race places; then the name.
struct Ranked {
    int points = 0;
    std::vector<int> places;
    std::string name;
};
bool Ahead(const Ranked& a, const Ranked& b);

// After each held round, in order. Of the rounds held so far, the worst min(dropWorst, held - 1) are
// dropped, never a round with a disqualification; of equal worst rounds the earlier one goes.
std::vector<StandingsAfter> ComputeStandings(const LeagueFile& file, const std::vector<HeldRound>& rounds);

} // namespace league
