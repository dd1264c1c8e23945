// Writes the CSV files from the values the JSON documents hold, so both say the same.
#include "tools/league/season_csv.h"

#include "tools/league/csv_text.h"
#include "tools/league/season_results.h"

namespace league {
namespace {

// Builds each CSV table as a header row followed by one row per car, driver or team. ResultsCsv
// reads a published JSON document, while the standings functions read the computed rows directly.
// Headers and rows are put together in separate places and matched only by position, so a column
// added to one must be added to the other at the same spot. The small field helpers decide how a
// missing value looks: a number that is not an integer, or text that is not there, becomes an
// empty field.
std::string IntField(const nlohmann::json& value) {
    return value.is_number_integer() ? std::to_string(value.get<long long>()) : "";
}

// Accepts a missing key, which the integer and time columns do not: those are read with at, which
// throws when the key is absent.
std::string TextField(const nlohmann::json& car, const char* key) {
    return car.contains(key) && car.at(key).is_string() ? car.at(key).get<std::string>() : "";
}

// The second argument tells SecondsField whether there is a time at all, so the zero passed for a
// null is not confused with a real zero.
std::string Seconds(const nlohmann::json& value) {
    return SecondsField(value.is_number() ? value.get<double>() : 0, value.is_number());
}

// Joins all decisions on a car into one field, such as kind: reason; kind: reason. A car without
// the key gives an empty field, but a decision that lacks its kind or reason throws.
std::string Reasons(const nlohmann::json& car) {
    std::string text;
    if (!car.contains("decisions")) {
        return text;
    }
    for (const nlohmann::json& one : car.at("decisions")) {
        text += (text.empty() ? "" : "; ") + one.at("kind").get<std::string>() + ": " +
                one.at("reason").get<std::string>();
    }
    return text;
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

// Gives five columns per round, in the order DriverRowFields writes them. The cells supply only
// the round numbers here, so any driver's row will do as long as all rows hold the same rounds.
std::vector<std::string> RoundHeads(const std::vector<RoundCell>& cells) {
    std::vector<std::string> heads;
    for (const RoundCell& cell : cells) {
        const std::string round = "round " + std::to_string(cell.round);
        heads.insert(heads.end(), {round + " points", round + " position", round + " dropped",
                                   round + " disqualified", round + " penalties"});
    }
    return heads;
}

void DriverRowFields(const DriverRow& row, bool withClass, CsvText& csv) {
    std::vector<std::string> fields = {std::to_string(row.position),
                                       row.entry->driver,
                                       row.entry->number == 0 ? "" : std::to_string(row.entry->number),
                                       row.entry->code,
                                       row.entry->nationality,
                                       row.team};
    // The class column sits between the team and the points, and DriverHeads has to make the same
    // choice, so both must get the same flag.
    if (withClass) {
        fields.push_back(row.className);
    }
    fields.insert(fields.end(), {std::to_string(row.points), std::to_string(row.wins)});
    for (const RoundCell& cell : row.rounds) {
        std::string penalties;
        for (const Decision* decision : cell.penalties) {
            penalties +=
                (penalties.empty() ? "" : "; ") + DecisionKindName(decision->kind) + ": " + decision->reason;
        }
        // Points are written even when the round is dropped; the flag beside them tells a reader
        // not to expect them in the total.
        fields.insert(fields.end(),
                      {std::to_string(cell.points), cell.position == 0 ? "" : std::to_string(cell.position),
                       Flag(cell.dropped), Flag(cell.disqualified), penalties});
    }
    csv.Row(fields);
}

std::vector<std::string> DriverHeads(const std::vector<RoundCell>& cells, bool withClass) {
    std::vector<std::string> heads = {"position", "driver", "number", "code", "nationality", "team"};
    if (withClass) {
        heads.push_back("class");
    }
    heads.insert(heads.end(), {"points", "wins"});
    const std::vector<std::string> rounds = RoundHeads(cells);
    heads.insert(heads.end(), rounds.begin(), rounds.end());
    return heads;
}

} // namespace

std::string ResultsCsv(const nlohmann::json& published) {
    CsvText csv;
    csv.Row({"position", "class position", "class", "number", "driver", "team", "vehicle", "laps",
             "total time", "gap to winner", "laps behind", "best lap", "best lap number", "stops", "status",
             "original position", "decisions"});
    // Rows follow the order of the cars in the document; nothing is sorted here.
    for (const nlohmann::json& car : published.at("cars")) {
        const bool original = car.contains("original");
        csv.Row({IntField(car.at("position")), IntField(car.at("classPosition")), TextField(car, "class"),
                 TextField(car, "carNumber"), TextField(car, "driver"), TextField(car, "team"),
                 TextField(car, "vehicle"), IntField(car.at("laps")), Seconds(car.at("totalTime")),
                 Seconds(car.at("gapToWinner")), IntField(car.at("lapsBehind")), Seconds(car.at("bestLap")),
                 IntField(car.at("bestLapNumber")), IntField(car.at("stops")), TextField(car, "status"),
                 original ? IntField(car.at("original").at("position")) : IntField(car.at("position")),
                 Reasons(car)});
    }
    return csv.Text();
}

std::string DriverStandingsCsv(const std::vector<DriverRow>& rows, bool withClass) {
    CsvText csv;
    // The first row stands for all of them when the round columns are named. With no rows the
    // fixed headers are still written, so the file is never without a header line.
    csv.Row(DriverHeads(rows.empty() ? std::vector<RoundCell>{} : rows.front().rounds, withClass));
    for (const DriverRow& row : rows) {
        DriverRowFields(row, withClass, csv);
    }
    return csv.Text();
}

std::string ClassStandingsCsv(const std::vector<ClassStandings>& classes) {
    CsvText csv;
    // One header serves every class in the single table. A class without drivers has no rounds to
    // offer and is passed over; among the others the last one supplies the cells, which relies on
    // all classes covering the same rounds.
    std::vector<RoundCell> cells;
    for (const ClassStandings& one : classes) {
        if (!one.drivers.empty()) {
            cells = one.drivers.front().rounds;
        }
    }
    csv.Row(DriverHeads(cells, true));
    for (const ClassStandings& one : classes) {
        for (const DriverRow& row : one.drivers) {
            DriverRowFields(row, true, csv);
        }
    }
    return csv.Text();
}

// A team has only points and a dropped flag per round, so the driver headers cannot be used and
// both the names and the values are built here, two for each round.
std::string TeamStandingsCsv(const std::vector<TeamRow>& rows) {
    CsvText csv;
    std::vector<std::string> heads = {"position", "team", "points", "drivers"};
    if (!rows.empty()) {
        for (const TeamRound& cell : rows.front().rounds) {
            const std::string round = "round " + std::to_string(cell.round);
            heads.insert(heads.end(), {round + " points", round + " dropped"});
        }
    }
    csv.Row(heads);
    for (const TeamRow& row : rows) {
        // All drivers of the team share one field, parted by semicolons, which keeps the number of
        // columns the same for teams of any size.
        std::string drivers;
        for (const std::string& driver : row.drivers) {
            drivers += (drivers.empty() ? "" : "; ") + driver;
        }
        std::vector<std::string> fields = {std::to_string(row.position), row.team, std::to_string(row.points),
                                           drivers};
        for (const TeamRound& cell : row.rounds) {
            fields.insert(fields.end(), {std::to_string(cell.points), Flag(cell.dropped)});
        }
        csv.Row(fields);
    }
    return csv.Text();
}

} // namespace league
