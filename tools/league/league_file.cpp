// Reads the league file (TOML, with toml++) into LeagueFile. Every value is checked where it is
// read, and the first mistake stops the reading: a league file that does not read publishes nothing.
#include "tools/league/league_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

namespace league {
namespace {

// A mistake found while reading: its line and the message's two halves.
struct Mistake {
    // Thrown by Fail and caught in ParseLeagueText, which puts the path in front and joins the
    // halves as "path:line: found; expected ...". Both halves are therefore phrases without a full
    // stop.
    int line;
    std::string found;
    std::string expected;
};

// A server's name goes into the published files' names, so it keeps to letters, digits, `-` and `_`.
constexpr std::size_t kServerNameMax = 32;
// Points per place or bonus: enough for any series' table, far from int's overflow over a season.
constexpr int64_t kPointsMax = 1000;
// A time penalty of more than an hour is a typing slip, not a steward's decision.
constexpr double kPenaltySecondsMax = 3600;
// Places a points table gives: the archive keeps no session of more cars.
constexpr std::size_t kTableMax = 128;

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// It never returns, so the code after a failed check needs no else branch: once the check is
// passed, callers go straight on to dereference the node they tested.
[[noreturn]] void Fail(int line, std::string found, std::string expected) {
    throw Mistake{line, std::move(found), std::move(expected)};
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Gives the "found" half of a message. Each value is dereferenced only under the case that has
// established its type, so the optional is filled there. The date, time and date-time nodes share
// the default.
std::string TypeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "the text " + Quoted(*node.value<std::string>());
    case toml::node_type::integer:
        return "the number " + std::to_string(*node.value<int64_t>());
    case toml::node_type::floating_point:
        return "a number with decimals";
    case toml::node_type::boolean:
        return "a true or false";
    default:
        return "a date or time";
    }
}

// The keys a table may hold; any other is a slip of the pen and is reported rather than ignored.
void OnlyKeys(const toml::table& table, const std::string& where, const std::set<std::string>& allowed) {
    // The first key outside the set ends the reading, at the line of its value. The set is sorted,
    // so the message lists the keys alphabetically whatever order the caller wrote: a server's
    // come out as "folder, name, url".
    for (const auto& [key, node] : table) {
        const std::string name(key.str());
        if (allowed.count(name) == 0) {
            std::string list;
            for (const auto& one : allowed) {
                list += (list.empty() ? "" : ", ") + one;
            }
            Fail(LineOf(node), "the key " + Quoted(name) + " in " + where, "one of " + list);
        }
    }
}

// An optional key that is absent and one that is written as "" both come back as an empty string,
// so callers treat empty as "not given". A required key must be there and hold text. When it is
// absent there is no node to point at, and the message takes the line of the table instead.
std::string Text(const toml::table& table, const std::string& key, const std::string& where, bool required) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        if (required) {
            Fail(LineOf(table), where + " without " + Quoted(key), Quoted(key) + " = \"...\"");
        }
        return "";
    }
    if (!node->is_string()) {
        Fail(LineOf(*node), TypeName(*node) + " for " + Quoted(key) + " of " + where, "a text in quotes");
    }
    std::string text = *node->value<std::string>();
    if (required && text.empty()) {
        Fail(LineOf(*node), "an empty " + Quoted(key) + " in " + where, "a text that is not empty");
    }
    return text;
}

// `absent` is returned without the range test, so a caller can pass a value outside the range to
// mean "not given": a car number runs from 1 to 999 and is 0 when absent. A caller whose key is
// mandatory has to look for it first. The bounds are tested on the 64-bit value, which is what
// lets callers cast the result to int without loss.
int64_t Integer(const toml::table& table, const std::string& key, const std::string& where, int64_t low,
                int64_t high, int64_t absent) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return absent;
    }
    // A number with decimals is refused even when it is whole: 5.0 is a floating-point node in
    // TOML, not an integer.
    if (!node->is_integer()) {
        Fail(LineOf(*node), TypeName(*node) + " for " + Quoted(key) + " of " + where,
             "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    const int64_t value = *node->value<int64_t>();
    if (value < low || value > high) {
        Fail(LineOf(*node), Quoted(key) + " = " + std::to_string(value) + " in " + where,
             "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

// A null result means the key is absent, and each caller decides whether that is a mistake:
// servers, rounds and entries must be there, decisions need not. An array that does come back
// holds tables only, which is why the callers dereference as_table() on its elements without a
// test.
const toml::array* ArrayOfTables(const toml::table& root, const std::string& key) {
    const toml::node* node = root.get(key);
    if (node == nullptr) {
        return nullptr;
    }
    const toml::array* array = node->as_array();
    if (array == nullptr || !array->is_array_of_tables()) {
        Fail(LineOf(*node), TypeName(*node) + " for " + Quoted(key), "[[" + key + "]] tables");
    }
    return array;
}

bool IsServerName(const std::string& name) {
    if (name.empty() || name.size() > kServerNameMax) {
        return false;
    }
    for (const char c : name) {
        // Only ASCII ranges fit, so an accented letter, which is several bytes above 127 in UTF-8,
        // fails at its first byte.
        const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        if (!fits) {
            return false;
        }
    }
    return true;
}

std::vector<Server> ReadServers(const toml::table& root) {
    const toml::array* array = ArrayOfTables(root, "servers");
    if (array == nullptr || array->empty()) {
        Fail(LineOf(root), "no [[servers]]", "at least one [[servers]] with a name and a folder or url");
    }
    std::vector<Server> servers;
    for (const toml::node& node : *array) {
        const toml::table& table = *node.as_table();
        const std::string where = "a server";
        OnlyKeys(table, where, {"name", "folder", "url"});
        Server server;
        server.at.line = LineOf(table);
        server.name = Text(table, "name", where, true);
        if (!IsServerName(server.name)) {
            Fail(LineOf(*table.get("name")), "the server name " + Quoted(server.name),
                 "1 to 32 letters, digits, '-' or '_'");
        }
        // Rounds and decisions refer to a server by its name alone, so a name must lead to one
        // server.
        for (const Server& earlier : servers) {
            if (earlier.name == server.name) {
                Fail(server.at.line, "a second server named " + Quoted(server.name),
                     "each server's own name");
            }
        }
        server.folder = Text(table, "folder", where, false);
        server.url = Text(table, "url", where, false);
        // The two sides are equal exactly when both are empty or both are filled, so this one test
        // catches "neither" and "both". Inside it, an empty folder is enough to tell that the case
        // is "neither".
        if (server.folder.empty() == server.url.empty()) {
            Fail(server.at.line,
                 "server " + Quoted(server.name) + " with " + (server.folder.empty() ? "neither" : "both") +
                     " 'folder' and 'url'",
                 "one of 'folder' or 'url'");
        }
        if (!server.url.empty()) {
            const bool scheme = server.url.rfind("http://", 0) == 0 || server.url.rfind("https://", 0) == 0;
            if (!scheme) {
                Fail(LineOf(*table.get("url")), "the url " + Quoted(server.url),
                     "an address beginning with http:// or https://");
            }
            // All slashes at the end go, not just one: a url ending in "results//" is kept ending
            // in "results". The scheme is tested first, while the text is still as it was written.
            while (!server.url.empty() && server.url.back() == '/') {
                server.url.pop_back();
            }
        }
        servers.push_back(server);
    }
    return servers;
}

// Accepts the same names as KindOfSession in league_entries.cpp, and the two must change together:
// ReadDecision asks KindOfSession about a name that was let in here, and a name known only here
// would have no kind. "Race4" passes as a stem of 4 characters plus one digit, while "Race10" is
// too long.
bool IsKeptKind(const std::string& kind) {
    if (kind == "Warmup") {
        return true;
    }
    for (const char* stem : {"Practice", "Qualifying", "Race"}) {
        const std::string prefix(stem);
        if (kind.size() == prefix.size() + 1 && kind.compare(0, prefix.size(), prefix) == 0 &&
            kind.back() >= '1' && kind.back() <= '4') {
            return true;
        }
    }
    return false;
}

// `YYYY-MM-DD`, `YYYY-MM-DD-hh`, `YYYY-MM-DD-hh-mm` or the whole `YYYY-MM-DD-hh-mm-ss`.
bool IsStartPrefix(const std::string& start) {
    static const std::string shape = "dddd-dd-dd-dd-dd-dd";
    // These are the lengths at which a prefix ends after a whole field: 10 after the day, 13 after
    // the hour, 16 after the minutes, 19 after the seconds. The test also keeps the index below
    // within `shape`, which has 19 characters.
    if (start.size() != 10 && start.size() != 13 && start.size() != 16 && start.size() != 19) {
        return false;
    }
    for (std::size_t i = 0; i < start.size(); ++i) {
        const bool digit = start[i] >= '0' && start[i] <= '9';
        // A place marked 'd' needs a digit, and every other place in the shape needs a hyphen.
        if (shape[i] == 'd' ? !digit : start[i] != '-') {
            return false;
        }
    }
    return true;
}

// The result points into `servers`. The names are unique by the time this is called, so the first
// match is the only one.
const Server* FindServer(const std::vector<Server>& servers, const std::string& name) {
    for (const Server& server : servers) {
        if (server.name == name) {
            return &server;
        }
    }
    return nullptr;
}

RoundSession ReadRoundSession(const toml::node& node, const std::vector<Server>& servers,
                              const std::string& where) {
    const toml::table* table = node.as_table();
    // Unlike the [[...]] arrays, which ArrayOfTables has checked, a round's list may hold elements
    // of other types, so each one is tested here.
    if (table == nullptr) {
        Fail(LineOf(node), TypeName(node) + " in the sessions of " + where,
             "{ server = \"...\", session = \"Race1\", start = \"YYYY-MM-DD\" }");
    }
    OnlyKeys(*table, "a session of " + where, {"server", "session", "start"});
    RoundSession session;
    session.at.line = LineOf(*table);
    session.server = Text(*table, "server", "a session of " + where, true);
    // This needs the servers to have been read already, which is why ReadRoot reads them before
    // the rounds.
    if (FindServer(servers, session.server) == nullptr) {
        Fail(LineOf(*table->get("server")), "the server " + Quoted(session.server),
             "the name of a [[servers]]");
    }
    session.kind = Text(*table, "session", "a session of " + where, true);
    if (!IsKeptKind(session.kind)) {
        Fail(LineOf(*table->get("session")), "the session " + Quoted(session.kind),
             "Practice1-4, Qualifying1-4, Warmup or Race1-4");
    }
    session.start = Text(*table, "start", "a session of " + where, true);
    if (!IsStartPrefix(session.start)) {
        Fail(LineOf(*table->get("start")), "the start " + Quoted(session.start),
             "YYYY-MM-DD, optionally with -hh, -hh-mm or -hh-mm-ss");
    }
    return session;
}

std::vector<Round> ReadRounds(const toml::table& root, const std::vector<Server>& servers) {
    const toml::array* array = ArrayOfTables(root, "rounds");
    if (array == nullptr || array->empty()) {
        Fail(LineOf(root), "no [[rounds]]", "at least one [[rounds]] with its sessions");
    }
    std::vector<Round> rounds;
    for (const toml::node& node : *array) {
        const toml::table& table = *node.as_table();
        Round round;
        // A round's number is its place in the file, counted from 1, and not something the file
        // states. Moving a [[rounds]] table therefore renumbers it, and with it what every
        // `from_round` and every decision's `round` refers to.
        round.number = static_cast<int>(rounds.size()) + 1;
        round.at.line = LineOf(table);
        const std::string where = "round " + std::to_string(round.number);
        OnlyKeys(table, where, {"name", "sessions"});
        round.name = Text(table, "name", where, true);
        const toml::node* sessions = table.get("sessions");
        // The tests run from left to right, so as_array() is reached only for a node that exists
        // and is an array. A missing list is reported at the round's own line, a wrong or empty
        // one at the line of the list.
        if (sessions == nullptr || !sessions->is_array() || sessions->as_array()->empty()) {
            Fail(sessions == nullptr ? round.at.line : LineOf(*sessions),
                 where + (sessions == nullptr ? " without sessions" : " with no list of sessions"),
                 "sessions = [ { server = \"...\", session = \"Race1\", start = \"YYYY-MM-DD\" } ]");
        }
        for (const toml::node& one : *sessions->as_array()) {
            RoundSession session = ReadRoundSession(one, servers, where);
            // The same kind may appear on several servers, as when a round is run in splits, but
            // only once per server. The start plays no part: two "Race1" of one server are refused
            // even with different starts. PlaceDecision relies on this, since a server and a kind
            // together then match one session at most.
            for (const RoundSession& earlier : round.sessions) {
                if (earlier.server == session.server && earlier.kind == session.kind) {
                    Fail(session.at.line,
                         "a second " + session.kind + " of server " + Quoted(session.server) + " in " + where,
                         "each session of a server once in a round");
                }
            }
            round.sessions.push_back(session);
        }
        rounds.push_back(round);
    }
    return rounds;
}

// An absent key and an empty list both give an empty result. One bad element refuses the whole
// list.
std::vector<std::string> TextList(const toml::table& table, const std::string& key,
                                  const std::string& where) {
    std::vector<std::string> texts;
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        return texts;
    }
    if (!node->is_array()) {
        Fail(LineOf(*node), TypeName(*node) + " for " + Quoted(key) + " of " + where, "a list of texts");
    }
    for (const toml::node& one : *node->as_array()) {
        // The type is tested first, so the value is dereferenced only for a string.
        if (!one.is_string() || one.value<std::string>()->empty()) {
            Fail(LineOf(one), TypeName(one) + " in " + Quoted(key) + " of " + where,
                 "texts that are not empty");
        }
        texts.push_back(*one.value<std::string>());
    }
    return texts;
}

EntryChange ReadChange(const toml::node& node, const std::string& where, int rounds) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        Fail(LineOf(node), TypeName(node) + " in the changes of " + where,
             "{ from_round = N, team = \"...\", class = \"...\" }");
    }
    const std::string inner = "a change of " + where;
    OnlyKeys(*table, inner, {"from_round", "team", "class"});
    EntryChange change;
    change.at.line = LineOf(*table);
    // Integer would quietly return 0 for a missing key, so its presence is tested before.
    if (table->get("from_round") == nullptr) {
        Fail(change.at.line, inner + " without 'from_round'", "from_round = N, a round from 2 on");
    }
    // A change starts at round 2 at the earliest, because what holds from round 1 is the entry's
    // own team and class. The upper bound is the number of rounds: in a season of 8, `from_round`
    // runs from 2 to 8, and in a season of one round no value fits.
    change.fromRound = static_cast<int>(Integer(*table, "from_round", inner, 2, rounds, 0));
    change.team = Text(*table, "team", inner, false);
    change.className = Text(*table, "class", inner, false);
    // One of the two may be left out, and its empty string then means "unchanged": TeamAt and
    // ClassAt pass over empty values.
    if (change.team.empty() && change.className.empty()) {
        Fail(change.at.line, inner + " that changes nothing", "a new 'team' or 'class'");
    }
    return change;
}

bool IsCode(const std::string& code) {
    return code.size() == 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

Entry ReadEntry(const toml::table& table, int rounds) {
    Entry entry;
    entry.at.line = LineOf(table);
    OnlyKeys(table, "an entry",
             {"driver", "aliases", "number", "team", "class", "code", "nationality", "changes"});
    // The driver is read before the other values because their messages name the entry by it.
    entry.driver = Text(table, "driver", "an entry", true);
    const std::string where = "the entry of " + Quoted(entry.driver);
    entry.aliases = TextList(table, "aliases", where);
    // 0 stands for an entry without a car number, and ReadEntries leaves it out of its check for
    // duplicates.
    entry.number = static_cast<int>(Integer(table, "number", where, 1, 999, 0));
    entry.team = Text(table, "team", where, false);
    entry.className = Text(table, "class", where, false);
    entry.code = Text(table, "code", where, false);
    if (!entry.code.empty() && !IsCode(entry.code)) {
        Fail(LineOf(*table.get("code")), "the code " + Quoted(entry.code), "three capital letters");
    }
    entry.nationality = Text(table, "nationality", where, false);
    if (const toml::node* changes = table.get("changes")) {
        if (!changes->is_array()) {
            Fail(LineOf(*changes), TypeName(*changes) + " for 'changes' of " + where,
                 "changes = [ { from_round = N, team = \"...\" } ]");
        }
        for (const toml::node& one : *changes->as_array()) {
            EntryChange change = ReadChange(one, where, rounds);
            // Rounds must strictly rise, so a change from round 5 followed by one from round 3, or
            // by a second from round 5, is refused. TeamAt and ClassAt depend on this order, since
            // they let the last change that applies win.
            if (!entry.changes.empty() && change.fromRound <= entry.changes.back().fromRound) {
                Fail(change.at.line,
                     "a change from round " + std::to_string(change.fromRound) + " of " + where,
                     "changes in the order of their rounds, one per round");
            }
            entry.changes.push_back(change);
        }
    }
    return entry;
}

std::vector<Entry> ReadEntries(const toml::table& root, int rounds) {
    std::vector<Entry> entries;
    const toml::array* array = ArrayOfTables(root, "entries");
    if (array == nullptr || array->empty()) {
        Fail(LineOf(root), "no [[entries]]", "at least one [[entries]] with its driver");
    }
    // Driver names and aliases share one set across all entries. That makes a name lead to one
    // entry, so the first match MatchEntry finds is the only one, whatever the order of the
    // entries.
    std::set<std::string> names;
    std::set<int> numbers;
    for (const toml::node& node : *array) {
        Entry entry = ReadEntry(*node.as_table(), rounds);
        // The driver's name and the aliases are checked together, so a name repeated within one
        // entry, such as an alias equal to its own driver, is refused as well.
        std::vector<std::string> own = entry.aliases;
        own.insert(own.begin(), entry.driver);
        for (const std::string& name : own) {
            if (!names.insert(name).second) {
                Fail(entry.at.line, "the name " + Quoted(name) + " in a second entry",
                     "each driver name and alias in one entry only");
            }
        }
        // The test for 0 comes first so that 0 never enters the set, and any number of entries may
        // go without a car number. Past it the "number" key is sure to be there, which the
        // message's line relies on.
        if (entry.number != 0 && !numbers.insert(entry.number).second) {
            Fail(LineOf(*node.as_table()->get("number")),
                 "car number " + std::to_string(entry.number) + " twice", "each entry's own car number");
        }
        entries.push_back(entry);
    }
    return entries;
}

// The value is either a preset's name or a list. A preset is expanded here and its name kept
// beside the points, while a list leaves `preset` empty. Either way `table` ends up with at least
// one place.
PointsTable ReadTable(const toml::node& node, const std::string& key) {
    PointsTable table;
    if (node.is_string()) {
        table.preset = *node.value<std::string>();
        table.table = PresetTable(table.preset);
        // PresetTable gives an empty table for a name it does not know, and that is the only sign
        // of it.
        if (table.table.empty()) {
            Fail(LineOf(node), "the preset " + Quoted(table.preset) + " for " + Quoted(key),
                 "one of f1, motogp, indycar, or a list of points");
        }
        return table;
    }
    const toml::array* array = node.as_array();
    if (array == nullptr || array->empty() || array->size() > kTableMax) {
        Fail(LineOf(node),
             (array == nullptr ? TypeName(node) : "a list of " + std::to_string(array->size()) + " places") +
                 " for " + Quoted(key),
             "a preset's name or a list of 1 to 128 points, first place first");
    }
    for (const toml::node& one : *array) {
        // The optional stays empty for anything but an integer, so the message below can quote the
        // number when it is merely out of range and name the type otherwise. The range is checked
        // before the cast to int.
        const std::optional<int64_t> value = one.is_integer() ? one.value<int64_t>() : std::nullopt;
        if (!value || *value < 0 || *value > kPointsMax) {
            Fail(LineOf(one),
                 (value ? std::to_string(*value) : TypeName(one)) + " in the points of " + Quoted(key),
                 "whole numbers from 0 to 1000");
        }
        table.table.push_back(static_cast<int>(*value));
    }
    return table;
}

// `rounds` is needed for the bound of `drop_worst`, so the rounds must have been read before.
PointsSystem ReadPoints(const toml::table& root, int rounds) {
    PointsSystem points;
    const toml::node* node = root.get("points");
    if (node == nullptr || !node->is_table()) {
        Fail(node == nullptr ? LineOf(root) : LineOf(*node),
             node == nullptr ? "no [points]" : TypeName(*node) + " for 'points'",
             "a [points] table with at least race = \"f1\" or a list");
    }
    const toml::table& table = *node->as_table();
    points.at.line = LineOf(table);
    OnlyKeys(table, "[points]",
             {"practice", "qualifying", "warmup", "race", "pole", "fastest_lap", "lap_led", "most_laps_led",
              "minimum_distance_percent", "drop_worst", "team_cars_scoring"});
    const std::pair<const char*, SessionKind> kinds[] = {{"practice", SessionKind::Practice},
                                                         {"qualifying", SessionKind::Qualifying},
                                                         {"warmup", SessionKind::Warmup},
                                                         {"race", SessionKind::Race}};
    for (const auto& [key, kind] : kinds) {
        // A kind that is absent from the file gets no element in `byKind`, which is how an
        // unscored kind differs from one whose places all give 0 points.
        if (const toml::node* one = table.get(key)) {
            points.byKind[kind] = ReadTable(*one, key);
        }
    }
    if (points.byKind.empty()) {
        Fail(points.at.line, "[points] without a table",
             "race = \"f1\" or a list, and as many other kinds as scored");
    }
    const std::string where = "[points]";
    points.pole = static_cast<int>(Integer(table, "pole", where, 0, kPointsMax, 0));
    points.fastestLap = static_cast<int>(Integer(table, "fastest_lap", where, 0, kPointsMax, 0));
    points.lapLed = static_cast<int>(Integer(table, "lap_led", where, 0, kPointsMax, 0));
    points.mostLapsLed = static_cast<int>(Integer(table, "most_laps_led", where, 0, kPointsMax, 0));
    points.minimumPercent = static_cast<int>(Integer(table, "minimum_distance_percent", where, 0, 100, 0));
    // At least one round must be left to count: with 8 rounds up to 7 can be dropped, with one
    // round none. ReadRounds refuses an empty season, so the bound never falls below 0.
    points.dropWorst = static_cast<int>(Integer(table, "drop_worst", where, 0, rounds - 1, 0));
    // Absent and 0 read the same here, as for the bonuses above.
    points.teamCarsScoring = static_cast<int>(Integer(table, "team_cars_scoring", where, 0, 64, 0));
    return points;
}

std::optional<DecisionKind> DecisionKindNamed(const std::string& name) {
    if (name == "time") {
        return DecisionKind::TimePenalty;
    }
    if (name == "position") {
        return DecisionKind::PositionPenalty;
    }
    if (name == "disqualification") {
        return DecisionKind::Disqualification;
    }
    if (name == "points") {
        return DecisionKind::PointsDeduction;
    }
    return std::nullopt;
}

// The round's session a decision names: by its kind, and by its server where the kind is on several.
void PlaceDecision(Decision& decision, const toml::table& table, const LeagueFile& file) {
    // The index is in range because ReadDecision has already made sure that `round` is present and
    // lies between 1 and the number of rounds. The decision's server and session must be set
    // before the call too.
    const Round& round = file.rounds[static_cast<std::size_t>(decision.round - 1)];
    std::vector<const RoundSession*> found;
    for (const RoundSession& session : round.sessions) {
        // An empty server matches every server, so a decision without one gathers each session of
        // that kind in the round.
        if (session.kind == decision.session &&
            (decision.server.empty() || session.server == decision.server)) {
            found.push_back(&session);
        }
    }
    const int line = LineOf(*table.get("session"));
    if (found.empty()) {
        Fail(line,
             "the session " + decision.session +
                 (decision.server.empty() ? "" : " of server " + Quoted(decision.server)),
             "a session of round " + std::to_string(decision.round));
    }
    // This can happen only without a server, as a round holds each kind once per server. With
    // "Race1" on two servers, a decision on "Race1" must say which one it means.
    if (found.size() > 1) {
        Fail(line,
             "the session " + decision.session + " on " + std::to_string(found.size()) +
                 " servers of round " + std::to_string(decision.round) + " and no 'server'",
             "server = \"...\" naming the split");
    }
    // Fills in the server where the file left it out, so every decision that passes names exactly
    // one session of its round.
    decision.server = found.front()->server;
}

// `file` is still being filled at this point: its rounds and entries must already be complete,
// because the session and the driver are looked up in them.
Decision ReadDecision(const toml::table& table, const LeagueFile& file) {
    Decision decision;
    decision.at.line = LineOf(table);
    const std::string where = "a decision";
    OnlyKeys(table, where,
             {"round", "server", "session", "driver", "kind", "seconds", "positions", "points", "reason"});
    if (table.get("round") == nullptr) {
        Fail(decision.at.line, "a decision without 'round'", "round = N");
    }
    decision.round =
        static_cast<int>(Integer(table, "round", where, 1, static_cast<int64_t>(file.rounds.size()), 0));
    decision.server = Text(table, "server", where, false);
    decision.session = Text(table, "session", where, true);
    PlaceDecision(decision, table, file);
    decision.driver = Text(table, "driver", where, true);
    // An alias is accepted as well, and the name is kept as it was written, not replaced by the
    // entry's driver name. Whoever looks for the entry later has to go through MatchEntry again.
    if (MatchEntry(file, decision.driver) == nullptr) {
        Fail(LineOf(*table.get("driver")), "the driver " + Quoted(decision.driver),
             "the name or alias of an entry");
    }
    const std::string kindName = Text(table, "kind", where, true);
    const std::optional<DecisionKind> kind = DecisionKindNamed(kindName);
    if (!kind) {
        Fail(LineOf(*table.get("kind")), "the kind " + Quoted(kindName),
             "time, position, disqualification or points");
    }
    decision.kind = *kind;
    // KindOfSession gives an optional, and an empty one also counts as different from Race, so
    // only "Race1" to "Race4" pass.
    if (*kind == DecisionKind::TimePenalty && KindOfSession(decision.session) != SessionKind::Race) {
        Fail(LineOf(*table.get("kind")), "a time decision on " + decision.session,
             "a race session: other sessions are ordered by their best laps");
    }
    // The one key this kind of decision takes. For a disqualification it is empty and equals none
    // of the three keys below, so all three must be absent.
    const char* needs = *kind == DecisionKind::TimePenalty       ? "seconds"
                        : *kind == DecisionKind::PositionPenalty ? "positions"
                        : *kind == DecisionKind::PointsDeduction ? "points"
                                                                 : "";
    for (const char* key : {"seconds", "positions", "points"}) {
        const bool has = table.get(key) != nullptr;
        // One test covers both slips: the needed key is missing, or one that is not needed is
        // present. For "time" with only `positions` given, "seconds" comes first and is reported
        // as missing, at the decision's line. With both given, "seconds" passes and "positions" is
        // reported at its own line.
        if (has != (std::string(key) == needs)) {
            Fail(has ? LineOf(*table.get(key)) : decision.at.line,
                 "a " + kindName + " decision " + (has ? "with " : "without ") + Quoted(key),
                 std::string(needs).empty() ? std::string("no seconds, positions or points")
                                            : Quoted(needs) + " alone of seconds, positions and points");
        }
    }
    if (*kind == DecisionKind::TimePenalty) {
        const toml::node& seconds = *table.get("seconds");
        // Unlike Integer, value<double>() also takes a whole number, so both 5 and 5.5 are read.
        const std::optional<double> value = seconds.value<double>();
        // Written as !(x > 0) rather than x <= 0 because TOML allows nan: every comparison with it
        // is false, so only the negated form refuses it. An infinite value fails the upper bound.
        if (!value || !(*value > 0) || *value > kPenaltySecondsMax) {
            Fail(LineOf(seconds),
                 (value ? "seconds = " + std::to_string(*value) : TypeName(seconds)) + " in " + where,
                 "seconds above 0 and at most 3600");
        }
        decision.seconds = *value;
    }
    // The loop above has settled which keys are present, so these two calls need no test of the
    // kind: the value that does not belong to the decision is absent and becomes 0, and the one
    // that does lies in its range from 1 up.
    decision.positions = static_cast<int>(Integer(table, "positions", where, 1, 127, 0));
    decision.points = static_cast<int>(Integer(table, "points", where, 1, kPointsMax, 0));
    decision.reason = Text(table, "reason", where, true);
    return decision;
}

// The order of the steps matters. Rounds are checked against the servers, entries and points
// against the number of rounds, and decisions against both rounds and entries. Reading a part
// earlier would check it against lists that are still empty.
LeagueFile ReadRoot(const toml::table& root) {
    OnlyKeys(root, "the league file",
             {"name", "season", "archive", "servers", "rounds", "entries", "points", "decisions"});
    LeagueFile file;
    file.name = Text(root, "name", "the league file", true);
    file.season = Text(root, "season", "the league file", true);
    file.archive = Text(root, "archive", "the league file", true);
    file.servers = ReadServers(root);
    file.rounds = ReadRounds(root, file.servers);
    const int rounds = static_cast<int>(file.rounds.size());
    file.entries = ReadEntries(root, rounds);
    file.points = ReadPoints(root, rounds);
    // A season without decisions is valid, so a missing array is simply passed over.
    if (const toml::array* decisions = ArrayOfTables(root, "decisions")) {
        for (const toml::node& node : *decisions) {
            file.decisions.push_back(ReadDecision(*node.as_table(), file));
        }
    }
    return file;
}

} // namespace

// `read.file` is assigned only once ReadRoot has returned, so a mistake anywhere leaves it
// untouched and fills `read.error` instead. A partly read league never gets out. Syntax errors
// come from toml++ and mistakes of content from Fail, and both end up in the same "path:line: ...;
// expected ..." form.
LeagueFileRead ParseLeagueText(const std::string& text, const std::string& path) {
    LeagueFileRead read;
    try {
        const toml::table root = toml::parse(text, path);
        read.file = ReadRoot(root);
    } catch (const toml::parse_error& error) {
        read.error = path + ":" + std::to_string(error.source().begin.line) + ": " +
                     std::string(error.description()) + "; expected TOML (see docs/league.md)";
    } catch (const Mistake& mistake) {
        read.error = path + ":" + std::to_string(mistake.line) + ": " + mistake.found + "; expected " +
                     mistake.expected;
    }
    return read;
}

LeagueFileRead ReadLeagueFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LeagueFileRead read;
        // There is no line to name when the file does not open, so 0 stands in its place and the
        // message keeps its form.
        read.error = path + ":0: no file that opens; expected the league file";
        return read;
    }
    std::ostringstream text;
    // An empty file gives an empty text, which is valid TOML without any keys. It is then refused
    // in ReadRoot for lacking 'name', not here.
    text << in.rdbuf();
    return ParseLeagueText(text.str(), path);
}

} // namespace league
