// One session's classification as the season code works on it: read from a results document, the
// stewards' decisions applied to it, then scored. Kept apart from the document's JSON so that the
// rules are tested on plain values.
#pragma once

#include "tools/league/league_file.h"

#include <string>
#include <vector>

namespace league {

struct SessionCar {
    std::string driver;   // as the results give it
    std::string carClass; // the host's vehicle class
    int laps = 0;
    double totalTime = 0; // the sum of its lap times; 0 when not known
    // The session clock when it last crossed the line (its last lap's end): cars on the same lap are
    // ranked by it, as the host ranks them, since the sum of lap times leaves out the grid's spread.
    // 0 when the results hold not every lap.
    double raceTime = 0;
    std::string status;          // the results document's code: `finished`, `dnf`, `dq`...
    double bestLap = 0;          // seconds; 0 when none
    std::vector<double> lapEnds; // the session clock at the end of each lap, for the laps led
    int position = 0;            // as the results give it
    std::size_t source = 0;      // its index in the results document's cars

    // What the decisions made of it.
    int originalPosition = 0;
    double penaltySeconds = 0;
    int penaltyPositions = 0;
    bool disqualified = false; // by a decision or by the results' own status
    std::vector<const Decision*> decisions;
};

struct SessionResult {
    std::string server;
    std::string kind; // `Race1`
    std::string start;
    std::vector<SessionCar> cars; // in the results' order, then in the order the decisions give
};

// Applies the decisions on this session (those of its round, server and kind) to its cars and
// orders them: in a race by laps, then by race time plus time penalties (finishers ahead of cars
// that did not finish; a car whose race time is not known behind those of its laps whose is),
// otherwise as the results ordered them; then each position penalty, the worst-placed penalised car
// first; the disqualified last. Positions are renumbered from 1.
void ApplyDecisions(SessionResult& session, int round, const std::vector<Decision>& decisions,
                    const LeagueFile& file);

} // namespace league
