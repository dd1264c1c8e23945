// The season as publish makes it: each round's sessions found in the archive, the decisions applied,
// the documents to publish, the drivers no entry matches and the standings after each held round.
#pragma once

#include "tools/league/archive.h"
#include "tools/league/standings.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace league {

struct RoundStatus {
    const Round* round = nullptr;
    bool held = false;
    std::vector<std::string> starts; // per session of the round: the archived start, empty when missing
};

struct Unmatched {
    int round = 0;
    std::string server;
    std::string session;
    std::string driver;
};

// A results document to publish as results/STEM.json and results/STEM.csv.
struct PublishedSession {
    std::string stem; // `round-01-eu-Race1`: the round, and the server's and session's checked names
    nlohmann::json document;
};

struct Season {
    std::vector<RoundStatus> rounds;
    std::vector<HeldRound> held;
    std::vector<PublishedSession> documents;
    std::vector<Unmatched> unmatched;
    std::vector<StandingsAfter> standings;
    std::vector<std::string> notes;     // what publish tells: a round not held yet and why
    std::vector<std::string> unapplied; // decisions whose driver is not in their session's results
};

// Fails (returns the message) when a round's session matches more than one archived session.
std::string AssembleSeason(const LeagueFile& file, const std::vector<ArchivedResults>& archived,
                           Season& season);

std::string SessionStem(int round, const RoundSession& session);

} // namespace league
