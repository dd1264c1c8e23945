// Writes the season's standings as JSON; nlohmann's objects keep their keys sorted, so the same
// season gives the same bytes.
#include "tools/league/standings_document.h"

#include "tools/league/season_results.h"

namespace league {
namespace {

// A round's cell gathers penalties from several sessions, so each one carries its server and
// session to tell them apart.
nlohmann::json PenaltyJson(const Decision& decision) {
    nlohmann::json one = DecisionJson(decision);
    one["server"] = decision.server;
    one["session"] = decision.session;
    return one;
}

// Serves the overall and the class standings alike. row.entry is dereferenced unchecked, so the
// row must come from a league file that is still alive.
nlohmann::json DriverJson(const DriverRow& row) {
    nlohmann::json rounds = nlohmann::json::array();
    for (const RoundCell& cell : row.rounds) {
        nlohmann::json penalties = nlohmann::json::array();
        for (const Decision* decision : cell.penalties) {
            penalties.push_back(PenaltyJson(*decision));
        }
        // nlohmann turns a braced list into an object when each element is a pair that starts with
        // a string; one element of another shape would make the whole list an array.
        nlohmann::json one = {{"round", cell.round},     {"started", cell.started},
                              {"points", cell.points},   {"bonus", cell.bonus},
                              {"dropped", cell.dropped}, {"disqualified", cell.disqualified},
                              {"penalties", penalties}};
        // The key is left out when the driver has no classified race place, so a reader never
        // meets a place 0.
        if (cell.position > 0) {
            one["position"] = cell.position;
        }
        rounds.push_back(one);
    }
    nlohmann::json one = {{"position", row.position}, {"driver", row.entry->driver}, {"team", row.team},
                          {"class", row.className},   {"points", row.points},        {"wins", row.wins},
                          {"rounds", rounds}};
    // A number of 0 and an empty code or nationality count as not given, and their keys are left
    // out.
    if (row.entry->number != 0) {
        one["number"] = row.entry->number;
    }
    if (!row.entry->code.empty()) {
        one["code"] = row.entry->code;
    }
    if (!row.entry->nationality.empty()) {
        one["nationality"] = row.entry->nationality;
    }
    return one;
}

nlohmann::json TeamJson(const TeamRow& row) {
    nlohmann::json rounds = nlohmann::json::array();
    for (const TeamRound& cell : row.rounds) {
        // As rounds is an array, the braced pairs are appended as one object.
        rounds.push_back({{"round", cell.round}, {"points", cell.points}, {"dropped", cell.dropped}});
    }
    return {{"position", row.position},
            {"team", row.team},
            {"points", row.points},
            {"drivers", row.drivers},
            {"rounds", rounds}};
}

// status.starts is read by the session's index without a check, so it needs one element for each
// session of the round.
nlohmann::json RoundJson(const RoundStatus& status) {
    nlohmann::json sessions = nlohmann::json::array();
    for (std::size_t i = 0; i < status.round->sessions.size(); ++i) {
        const RoundSession& session = status.round->sessions[i];
        nlohmann::json one = {
            {"server", session.server}, {"session", session.kind}, {"start", status.starts[i]}};
        // Only a held round names its files. Both names share one stem, so a stem of "a" gives
        // results/a.json and results/a.csv, and the files must be published under the same stem.
        if (status.held) {
            const std::string stem = SessionStem(status.round->number, session);
            one["results"] = "results/" + stem + ".json";
            one["csv"] = "results/" + stem + ".csv";
        }
        sessions.push_back(one);
    }
    return {{"number", status.round->number},
            {"name", status.round->name},
            {"held", status.held},
            {"sessions", sessions}};
}

} // namespace

nlohmann::json StandingsDocument(const LeagueFile& file, const Season& season) {
    // Made an array explicitly, because a default json value is null and an empty season would
    // then write null instead of [].
    nlohmann::json rounds = nlohmann::json::array();
    // Every round of the season is listed here, held or not, while "after" below has one element
    // per computed standings.
    for (const RoundStatus& status : season.rounds) {
        rounds.push_back(RoundJson(status));
    }
    nlohmann::json after = nlohmann::json::array();
    for (const StandingsAfter& standings : season.standings) {
        nlohmann::json drivers = nlohmann::json::array();
        for (const DriverRow& row : standings.drivers) {
            drivers.push_back(DriverJson(row));
        }
        nlohmann::json teams = nlohmann::json::array();
        for (const TeamRow& row : standings.teams) {
            teams.push_back(TeamJson(row));
        }
        nlohmann::json classes = nlohmann::json::array();
        for (const ClassStandings& one : standings.classes) {
            nlohmann::json rows = nlohmann::json::array();
            // Class rows have the same form as the overall ones, but their position and points
            // come from the scoring within the class.
            for (const DriverRow& row : one.drivers) {
                rows.push_back(DriverJson(row));
            }
            classes.push_back({{"class", one.className}, {"drivers", rows}});
        }
        after.push_back(
            {{"round", standings.round}, {"drivers", drivers}, {"teams", teams}, {"classes", classes}});
    }
    // Present even when empty, so a reader can tell that no driver went unmatched.
    nlohmann::json unmatched = nlohmann::json::array();
    for (const Unmatched& one : season.unmatched) {
        unmatched.push_back(
            {{"round", one.round}, {"server", one.server}, {"session", one.session}, {"driver", one.driver}});
    }
    return {{"format", "zolvarin-standings-1"},
            {"league", file.name},
            {"season", file.season},
            {"rounds", rounds},
            {"after", after},
            {"unmatched", unmatched}};
}

} // namespace league
