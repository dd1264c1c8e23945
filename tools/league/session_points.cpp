// Scores one session for a group of its cars: places, the minimum distance, the bonuses (the pole
// goes with the qualifying session, the fastest lap and laps led with the race), the deductions.
#include "tools/league/session_points.h"

#include <algorithm>

namespace league {
namespace {

// ScoreSession picks the group's cars, places them in session order and gives each its table
// points and deductions. Bonuses follow once the group is complete, because laps led and the
// fastest lap compare its cars with each other. Place points, bonus and deductions stay in
// separate fields, and no total is formed here.
int TablePoints(const PointsSystem& points, SessionKind kind, int place) {
    const auto found = points.byKind.find(kind);
    // A place beyond the table scores nothing: with ten values, place 11 gives 0.
    if (found == points.byKind.end() || place < 1 || place > static_cast<int>(found->second.table.size())) {
        return 0;
    }
    return found->second.table[static_cast<std::size_t>(place - 1)];
}

// The highest lap count is searched for, not read from the first car, since a position penalty may
// have put a car with fewer laps in front.
int WinnerLaps(const SessionResult& session) {
    int laps = 0;
    for (const SessionCar& car : session.cars) {
        if (!car.disqualified) {
            laps = std::max(laps, car.laps);
        }
    }
    return laps;
}

// The group's leader of each lap is the car that ended it first.
void CountLapsLed(std::vector<CarPoints>& group) {
    std::size_t laps = 0;
    for (const CarPoints& one : group) {
        laps = std::max(laps, one.car->lapEnds.size());
    }
    for (std::size_t lap = 0; lap < laps; ++lap) {
        CarPoints* leader = nullptr;
        for (CarPoints& one : group) {
            // Cars with too few lap ends drop out of the comparison. On equal clocks the car
            // earlier in the group keeps the lap.
            if (one.car->lapEnds.size() > lap &&
                (leader == nullptr || one.car->lapEnds[lap] < leader->car->lapEnds[lap])) {
                leader = &one;
            }
        }
        if (leader != nullptr) {
            ++leader->lapsLed;
        }
    }
}

void RaceBonuses(std::vector<CarPoints>& group, const PointsSystem& points) {
    CountLapsLed(group);
    int mostLed = 0;
    const CarPoints* fastest = nullptr;
    for (const CarPoints& one : group) {
        // Cars that cannot score do not set the mark, so the bonus goes to the best of those that
        // can.
        if (one.classified && one.entry != nullptr) {
            mostLed = std::max(mostLed, one.lapsLed);
        }
        // Unlike the mark above, this needs no entry: when an unmatched driver is fastest, the
        // loop below skips that car and nobody gets the bonus.
        if (one.classified && one.car->bestLap > 0 &&
            (fastest == nullptr || one.car->bestLap < fastest->car->bestLap)) {
            fastest = &one;
        }
    }
    for (CarPoints& one : group) {
        if (!one.classified || one.entry == nullptr) {
            continue;
        }
        one.bonus += points.lapLed * one.lapsLed;
        // Cars tied on the most laps led each get the full bonus. Without the check for 0, a race
        // in which none of them led would reward them all.
        if (mostLed > 0 && one.lapsLed == mostLed) {
            one.bonus += points.mostLapsLed;
        }
        if (&one == fastest) {
            one.bonus += points.fastestLap;
        }
    }
}

} // namespace

std::vector<CarPoints> ScoreSession(const SessionResult& session, int round, const std::string& className,
                                    const LeagueFile& file) {
    const std::optional<SessionKind> kind = KindOfSession(session.kind);
    const int winnerLaps = WinnerLaps(session);
    std::vector<CarPoints> group;
    for (const SessionCar& car : session.cars) {
        const Entry* entry = MatchEntry(file, car.driver);
        if (!className.empty() && (entry == nullptr || ClassAt(*entry, round) != className)) {
            continue;
        }
        CarPoints one;
        // This points into `session`, which must outlive the returned list.
        one.car = &car;
        one.entry = entry;
        one.place = static_cast<int>(group.size()) + 1;
        const int share = file.points.minimumPercent;
        // Multiplying both sides avoids rounding: with 30 winner laps and 75 percent the bar is
        // 2250, so 23 laps (2300) pass and 22 (2200) do not.
        one.classified =
            !car.disqualified && (kind != SessionKind::Race || car.laps * 100 >= winnerLaps * share);
        for (const Decision* decision : car.decisions) {
            if (decision->kind == DecisionKind::PointsDeduction) {
                one.deducted += decision->points;
            }
        }
        if (entry != nullptr && one.classified && kind) {
            one.placePoints = TablePoints(file.points, *kind, one.place);
        }
        group.push_back(one);
    }
    // The pole depends on the group's first car alone; if that car cannot score, the bonus does
    // not pass to the next.
    if (kind == SessionKind::Race) {
        RaceBonuses(group, file.points);
    } else if (kind == SessionKind::Qualifying && !group.empty() && group.front().classified &&
               group.front().entry != nullptr) {
        group.front().bonus += file.points.pole;
    }
    return group;
}

} // namespace league
