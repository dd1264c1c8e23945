// Builds the standings round by round from each held round's scored sessions. Every order here is
// total: points, then the count of best places, then the name, so the same input gives the same rows.
#include "tools/league/standings.h"

#include <algorithm>
#include <map>
#include <set>

namespace league {
namespace {

// One entry's results in one round, for one group.
struct EntryRound {
    RoundCell cell;
    std::vector<int> racePlaces; // classified places in the round's races
};

using RoundTable = std::map<const Entry*, EntryRound>;

// Gathers one record per entry over all sessions of the round. An entry with no scored line in any
// session has no key in the table, which DriverStandings reads as not started.
RoundTable ScoreRound(const LeagueFile& file, const HeldRound& held, const std::string& className) {
    RoundTable table;
    for (const SessionResult& session : held.sessions) {
        const bool race = KindOfSession(session.kind) == SessionKind::Race;
        for (const CarPoints& one : ScoreSession(session, held.round, className, file)) {
            // Without this skip such lines would gather under a null key, and TeamStandings
            // dereferences every key.
            if (one.entry == nullptr) {
                continue;
            }
            // The first session creates a zeroed record and later ones find it again, so 10 points
            // in qualifying and 25 in the race give a cell of 35.
            EntryRound& entry = table[one.entry];
            RoundCell& cell = entry.cell;
            cell.round = held.round;
            cell.started = true;
            cell.points += one.placePoints + one.bonus - one.deducted;
            // The bonus is already within points; this separate sum is for showing and must not be
            // added again.
            cell.bonus += one.bonus;
            cell.disqualified = cell.disqualified || one.car->disqualified;
            cell.penalties.insert(cell.penalties.end(), one.car->decisions.begin(), one.car->decisions.end());
            if (race && one.classified) {
                entry.racePlaces.push_back(one.place);
                // Zero means no place yet, so the first place is taken as it is; std::min alone
                // would stay at 0. Places 4 and then 2 give 2.
                cell.position = cell.position == 0 ? one.place : std::min(cell.position, one.place);
            }
        }
    }
    return table;
}

// Marks the worst rounds dropped and returns the total of the rest.
template <typename Cell>
int DropAndTotal(std::vector<Cell>& cells, int dropWorst) {
    const int held = static_cast<int>(cells.size());
    // With dropWorst 2, one held round gives 0 drops, two give 1 and three give 2. The inner max
    // keeps an empty list from giving -1.
    const int drops = std::min(dropWorst, std::max(0, held - 1));
    std::vector<Cell*> candidates;
    // Pointers let the sort leave the rounds in calendar order while the marks land in the
    // caller's cells.
    for (Cell& cell : cells) {
        if (!cell.disqualified) {
            candidates.push_back(&cell);
        }
    }
    // The sort must be stable: it is what puts the earlier of two equal rounds first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Cell* a, const Cell* b) { return a->points < b->points; });
    // Disqualified rounds can leave fewer candidates than drops: with three rounds, two of them
    // disqualified, and dropWorst 2, only one is dropped.
    for (int i = 0; i < drops && i < static_cast<int>(candidates.size()); ++i) {
        candidates[static_cast<std::size_t>(i)]->dropped = true;
    }
    int total = 0;
    for (const Cell& cell : cells) {
        total += cell.dropped ? 0 : cell.points;
    }
    return total;
}

} // namespace

bool Ahead(const Ranked& a, const Ranked& b) {
    if (a.points != b.points) {
        return a.points > b.points;
    }
    // The highest place number either side holds bounds the countback. With no places on either
    // side it stays 0 and the name decides.
    int deepest = 0;
    for (const int place : a.places) {
        deepest = std::max(deepest, place);
    }
    for (const int place : b.places) {
        deepest = std::max(deepest, place);
    }
    // On equal points, places {1, 4} against {1, 3} tie on wins and seconds; at 3 the second side
    // has one more and goes ahead.
    for (int place = 1; place <= deepest; ++place) {
        const auto countA = std::count(a.places.begin(), a.places.end(), place);
        const auto countB = std::count(b.places.begin(), b.places.end(), place);
        if (countA != countB) {
            return countA > countB;
        }
    }
    return a.name < b.name;
}

namespace {

// rows[i] and ranks[i] must describe the same entrant. Only indexes are sorted, so ranks keeps its
// old order and no longer lines up with rows afterwards. Positions run from 1 without sharing.
template <typename Row>
void Order(std::vector<Row>& rows, std::vector<Ranked>& ranks) {
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return Ahead(ranks[a], ranks[b]); });
    std::vector<Row> sorted;
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(rows[order[i]]);
        sorted.back().position = static_cast<int>(i) + 1;
    }
    rows = std::move(sorted);
}

// Rebuilds the rows from all tables so far. tables[i] belongs to roundNumbers[i], and roundNumbers
// must not be empty, as its last element is read.
std::vector<DriverRow> DriverStandings(const LeagueFile& file, const std::vector<RoundTable>& tables,
                                       const std::vector<int>& roundNumbers, const std::string& className) {
    std::vector<DriverRow> rows;
    std::vector<Ranked> ranks;
    const int last = roundNumbers.back();
    for (const Entry& entry : file.entries) {
        DriverRow row;
        Ranked rank;
        row.entry = &entry;
        row.team = TeamAt(entry, last);
        row.className = className.empty() ? ClassAt(entry, last) : className;
        bool started = false;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            // The lookup goes by address, so the tables must have been scored against this same
            // LeagueFile, not a copy.
            const auto found = tables[i].find(&entry);
            // A missed round keeps this cell of 0 points, so it takes part in the dropping like
            // any other round.
            RoundCell cell;
            cell.round = roundNumbers[i];
            if (found != tables[i].end()) {
                cell = found->second.cell;
                started = true;
                rank.places.insert(rank.places.end(), found->second.racePlaces.begin(),
                                   found->second.racePlaces.end());
            }
            row.rounds.push_back(cell);
        }
        if (!started) {
            continue;
        }
        // Dropping takes away points only. rank.places already holds the places of every round, so
        // a win in a dropped round still counts in wins and in the countback.
        row.points = DropAndTotal(row.rounds, file.points.dropWorst);
        row.wins = static_cast<int>(std::count(rank.places.begin(), rank.places.end(), 1));
        rank.points = row.points;
        rank.name = entry.driver;
        rows.push_back(row);
        ranks.push_back(rank);
    }
    Order(rows, ranks);
    return rows;
}

std::vector<TeamRow> TeamStandings(const LeagueFile& file, const std::vector<RoundTable>& tables,
                                   const std::vector<int>& roundNumbers) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        for (const auto& [entry, result] : tables[i]) {
            // The team is looked up per round, so a driver who changes teams leaves the earlier
            // points with the old one.
            const std::string team = TeamAt(*entry, roundNumbers[i]);
            if (!team.empty()) {
                names.insert(team);
            }
        }
    }
    std::vector<TeamRow> rows;
    std::vector<Ranked> ranks;
    for (const std::string& team : names) {
        TeamRow row;
        Ranked rank;
        row.team = team;
        std::set<std::string> drivers;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            std::vector<const EntryRound*> cars;
            for (const auto& [entry, result] : tables[i]) {
                if (TeamAt(*entry, roundNumbers[i]) == team) {
                    cars.push_back(&result);
                    drivers.insert(entry->driver);
                }
            }
            std::stable_sort(cars.begin(), cars.end(), [](const EntryRound* a, const EntryRound* b) {
                return a->cell.points > b->cell.points;
            });
            // Zero lets every car score. With 2, cars on 25, 18 and 10 points give the team 43.
            const std::size_t scoring =
                file.points.teamCarsScoring == 0
                    ? cars.size()
                    : std::min(cars.size(), static_cast<std::size_t>(file.points.teamCarsScoring));
            TeamRound cell;
            cell.round = roundNumbers[i];
            // Cars beyond the scoring ones add neither points nor places to the tie-break, though
            // their drivers are still listed.
            for (std::size_t car = 0; car < scoring; ++car) {
                cell.points += cars[car]->cell.points;
                cell.disqualified = cell.disqualified || cars[car]->cell.disqualified;
                rank.places.insert(rank.places.end(), cars[car]->racePlaces.begin(),
                                   cars[car]->racePlaces.end());
            }
            row.rounds.push_back(cell);
        }
        row.drivers.assign(drivers.begin(), drivers.end());
        row.points = DropAndTotal(row.rounds, file.points.dropWorst);
        rank.points = row.points;
        rank.name = team;
        rows.push_back(row);
        ranks.push_back(rank);
    }
    Order(rows, ranks);
    return rows;
}

} // namespace

// The rows point to entries inside file, so file must outlive the result and its entries must not
// move.
std::vector<StandingsAfter> ComputeStandings(const LeagueFile& file, const std::vector<HeldRound>& rounds) {
    std::set<std::string> classNames;
    for (const Entry& entry : file.entries) {
        if (!entry.className.empty()) {
            classNames.insert(entry.className);
        }
        // Classes named only in a later change are collected too, so such a class is listed from
        // the first held round, perhaps without drivers.
        for (const EntryChange& change : entry.changes) {
            if (!change.className.empty()) {
                classNames.insert(change.className);
            }
        }
    }
    std::vector<RoundTable> overall;
    std::map<std::string, std::vector<RoundTable>> byClass;
    std::vector<int> numbers;
    std::vector<StandingsAfter> all;
    for (const HeldRound& held : rounds) {
        // The number goes in before any standings are computed, since they pair it with the newest
        // table by index.
        numbers.push_back(held.round);
        overall.push_back(ScoreRound(file, held, ""));
        StandingsAfter after;
        after.round = held.round;
        after.drivers = DriverStandings(file, overall, numbers, "");
        after.teams = TeamStandings(file, overall, numbers);
        for (const std::string& className : classNames) {
            // Each class is scored on its own, as places within it differ from the overall ones,
            // and gains one table per round to stay in step with numbers.
            byClass[className].push_back(ScoreRound(file, held, className));
            ClassStandings standings;
            standings.className = className;
            standings.drivers = DriverStandings(file, byClass[className], numbers, className);
            after.classes.push_back(standings);
        }
        all.push_back(after);
    }
    return all;
}

} // namespace league
