// The league file as the league tool holds it once read: the servers, the archive, the season's
// rounds, the entries, the points system and the stewards' decisions. docs/league.md shows a whole
// file; ReadLeagueFile reports the first mistake with its line and what was expected.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace league {

// Where a value stands in the league file, for the messages that name it.
struct SourceLine {
    int line = 0;
};

// A server whose kept sessions the league gathers: its own `Sessions` folder, or the base URL its
// sessions index is served under. Exactly one of the two is set.
struct Server {
    std::string name;   // the league's own name for it, unique; the archive keys sessions by it
    std::string folder; // absolute, or relative to the league file's folder
    std::string url;    // http:// or https://, ends without a slash
    SourceLine at;
};

// The kinds points tables are given for; a kept session's kind (`Race1`, `Qualifying2`...) falls into one.
enum class SessionKind { Practice, Qualifying, Warmup, Race };

// One session of a round: a kept session of one server, by its kind (`Race1`) and its start, the
// `YYYY-MM-DD-hh-mm-ss` of its kept name or a prefix of it that only one session of that kind matches.
// Two race sessions of one round on two servers are the round's splits, scored each on its own.
struct RoundSession {
    std::string server;
    std::string kind;  // the kept name's kind, `Race1`
    std::string start; // the start or a prefix of it (`2027-01-10`)
    SourceLine at;
};

struct Round {
    int number = 0; // 1, 2, ... in the file's order
    std::string name;
    std::vector<RoundSession> sessions;
    SourceLine at;
};

// From a round on, an entry drives for another team or in another class; empty fields keep theirs.
struct EntryChange {
    int fromRound = 0;
    std::string team;
    std::string className;
    SourceLine at;
};

// A driver of the season. Results are matched to an entry by the exact driver name or one of the
// aliases; a driver no entry matches is reported and not scored.
struct Entry {
    std::string driver;
    std::vector<std::string> aliases;
    int number = 0; // car number, 0 when not given
    std::string team;
    std::string className; // `Pro`, `Am`...; empty when the league has no classes
    std::string code;      // three capital letters
    std::string nationality;
    std::vector<EntryChange> changes; // ordered by fromRound
    SourceLine at;
};

// Points by place for one session kind: `table[0]` to the first, and nothing beyond the table.
struct PointsTable {
    std::string preset; // the preset's name when the file named one, else empty
    std::vector<int> table;
};

struct PointsSystem {
    std::map<SessionKind, PointsTable> byKind; // kinds without a table score nothing
    int pole = 0;           // to the first of the round's qualifying session (of the same split)
    int fastestLap = 0;     // to the race's fastest lap (in each split)
    int lapLed = 0;         // for each lap led in a race
    int mostLapsLed = 0;    // to the driver who led the most laps of a race (every one tied)
    int minimumPercent = 0; // a race's classified share of the winner's laps, in percent (0: none)
    int dropWorst =
        0; // rounds dropped per driver and per team; a round with a disqualification is never dropped
    int teamCarsScoring = 0; // a team's best N cars of each round score for it (0: all)
    SourceLine at;
};

enum class DecisionKind { TimePenalty, PositionPenalty, Disqualification, PointsDeduction };

// A steward's decision on one driver in one session of one round.
struct Decision {
    DecisionKind kind = DecisionKind::TimePenalty;
    int round = 0;
    std::string server;  // the split; may be left out when the round's session is on one server
    std::string session; // the session's kind, `Race1`
    std::string driver;  // an entry's name or alias
    double seconds = 0;  // TimePenalty
    int positions = 0;   // PositionPenalty
    int points = 0;      // PointsDeduction, taken from the driver's points of that round
    std::string reason;
    SourceLine at;
};

struct LeagueFile {
    std::string name;    // the league's name, shown on its page
    std::string season;  // `2027`
    std::string archive; // the SQLite archive's path, relative to the league file's folder unless absolute
    std::vector<Server> servers;
    std::vector<Round> rounds;
    std::vector<Entry> entries;
    PointsSystem points;
    std::vector<Decision> decisions;
};

// The outcome of reading a league file: the file, or its first mistake as
// `FILE:LINE: what was found; expected what`.
struct LeagueFileRead {
    std::optional<LeagueFile> file;
    std::string error;
};

LeagueFileRead ReadLeagueFile(const std::string& path);
// The same from text already read; `path` only names it in messages.
LeagueFileRead ParseLeagueText(const std::string& text, const std::string& path);

// The preset's table by its name (`f1`, `indycar`...), empty when there is none of that name.
std::vector<int> PresetTable(const std::string& name);

// The kind of a kept session's kind name (`Race2` -> Race), nullopt for `TestDay` and unknown names.
std::optional<SessionKind> KindOfSession(const std::string& keptKind);

// The entry a result's driver name matches, by exact name or alias; nullptr when none does.
const Entry* MatchEntry(const LeagueFile& file, const std::string& driverName);

// The entry's team and class at a round, its changes applied.
std::string TeamAt(const Entry& entry, int round);
std::string ClassAt(const Entry& entry, int round);

} // namespace league
