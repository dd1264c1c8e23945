// What the season code asks of the league file once read: an entry by a result's driver name, the
// team and class it has at a round, the points presets and the kind of a kept session.
#include "tools/league/league_file.h"

namespace league {

// Index 0 holds the points for first place, and places beyond the table's end have no value in it.
// An unknown name gives an empty table, which ReadTable in league_file.cpp reports as a mistake,
// so a new preset needs at least one place.
std::vector<int> PresetTable(const std::string& name) {
    if (name == "f1") {
        return {25, 18, 15, 12, 10, 8, 6, 4, 2, 1};
    }
    if (name == "motogp") {
        return {25, 20, 16, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    }
    if (name == "indycar") {
        return {50, 40, 35, 32, 30, 28, 26, 24, 22, 20, 19, 18, 17, 16, 15, 14, 13,
                12, 11, 10, 9,  8,  7,  6,  5,  5,  5,  5,  5,  5,  5,  5,  5};
    }
    return {};
}

std::optional<SessionKind> KindOfSession(const std::string& keptKind) {
    if (keptKind == "Warmup") {
        return SessionKind::Warmup;
    }
    // The length test asks for the stem plus one character, so "Race" and "Race12" fall through,
    // and "Race5" fails on its digit.
    const std::pair<const char*, SessionKind> stems[] = {{"Practice", SessionKind::Practice},
                                                         {"Qualifying", SessionKind::Qualifying},
                                                         {"Race", SessionKind::Race}};
    for (const auto& [stem, kind] : stems) {
        const std::string prefix(stem);
        if (keptKind.size() == prefix.size() + 1 && keptKind.compare(0, prefix.size(), prefix) == 0 &&
            keptKind.back() >= '1' && keptKind.back() <= '4') {
            return kind;
        }
    }
    return std::nullopt;
}

// Names are compared byte for byte, case included. The pointer leads into `file.entries` and lasts
// only as long as that vector is left unchanged.
const Entry* MatchEntry(const LeagueFile& file, const std::string& driverName) {
    for (const Entry& entry : file.entries) {
        if (entry.driver == driverName) {
            return &entry;
        }
        for (const std::string& alias : entry.aliases) {
            if (alias == driverName) {
                return &entry;
            }
        }
    }
    return nullptr;
}

std::string TeamAt(const Entry& entry, int round) {
    std::string team = entry.team;
    // The changes stand in ascending order of rounds (ReadEntry sees to it), so the last one that
    // applies wins. With changes from round 3 to B and from round 5 to C, round 4 gives B. A
    // change of class alone leaves the team as it was.
    for (const EntryChange& change : entry.changes) {
        if (change.fromRound <= round && !change.team.empty()) {
            team = change.team;
        }
    }
    return team;
}

std::string ClassAt(const Entry& entry, int round) {
    std::string className = entry.className;
    for (const EntryChange& change : entry.changes) {
        if (change.fromRound <= round && !change.className.empty()) {
            className = change.className;
        }
    }
    return className;
}

} // namespace league
