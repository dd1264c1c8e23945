// The stewards' decisions applied to one session: time penalties re-rank a race, position penalties
// move a car down, disqualifications go last. The original place is kept on each car.
#include "tools/league/session_result.h"

#include <algorithm>

namespace league {
namespace {

// Both drivers are looked up with MatchEntry and the entry pointers compared, so the names need
// not be equal as text. The null test comes first because two unmatched drivers would otherwise
// compare equal; a car without an entry gets no decision.
bool ForThisCar(const Decision& decision, const SessionCar& car, const LeagueFile& file) {
    const Entry* entry = MatchEntry(file, car.driver);
    return entry != nullptr && entry == MatchEntry(file, decision.driver);
}

void Collect(SessionResult& session, int round, const std::vector<Decision>& decisions,
             const LeagueFile& file) {
    for (SessionCar& car : session.cars) {
        // Saved before ApplyDecisions renumbers the cars. Penalties are added onto what the car
        // already holds, so a session must pass through here once.
        car.originalPosition = car.position;
        car.disqualified = car.status == "dq";
        for (const Decision& decision : decisions) {
            if (decision.round != round || decision.server != session.server ||
                decision.session != session.kind || !ForThisCar(decision, car, file)) {
                continue;
            }
            // This is the address of an element of the caller's vector, which must outlive the
            // session and not reallocate.
            car.decisions.push_back(&decision);
            if (decision.kind == DecisionKind::TimePenalty) {
                // Several decisions add up: 5 s and 10 s make 15 s.
                car.penaltySeconds += decision.seconds;
            } else if (decision.kind == DecisionKind::PositionPenalty) {
                car.penaltyPositions += decision.positions;
            } else if (decision.kind == DecisionKind::Disqualification) {
                car.disqualified = true;
            }
        }
    }
}

// A race's order within the laps done: more laps first, then the earlier finish with its penalties.
void RankRace(std::vector<SessionCar>& cars) {
    // The sort is stable, so full ties keep their order by position. On equal laps, 100 s with a 5
    // s penalty counts as 105 s and falls behind a clean 103 s.
    std::stable_sort(cars.begin(), cars.end(), [](const SessionCar& a, const SessionCar& b) {
        const bool aFinished = a.status == "finished";
        const bool bFinished = b.status == "finished";
        if (aFinished != bFinished) {
            return aFinished;
        }
        if (a.laps != b.laps) {
            return a.laps > b.laps;
        }
        const bool aKnown = a.raceTime > 0;
        const bool bKnown = b.raceTime > 0;
        if (aKnown != bKnown) {
            return aKnown;
        }
        return a.raceTime + a.penaltySeconds < b.raceTime + b.penaltySeconds;
    });
}

// Worst-placed first, so that a car moved down never shifts another penalised car it passes.
void MoveDown(std::vector<SessionCar>& cars) {
    // The car moved lands at or below its old place and nothing above index i changes, so each car
    // is handled once. The test before the decrement also covers index 0 and an empty list.
    for (std::size_t i = cars.size(); i-- > 0;) {
        if (cars[i].penaltyPositions == 0) {
            continue;
        }
        // The last place is the limit: in a field of five, index 3 with four places gives min(4,
        // 7) = 4.
        const std::size_t target =
            std::min(cars.size() - 1, i + static_cast<std::size_t>(cars[i].penaltyPositions));
        std::rotate(cars.begin() + static_cast<std::ptrdiff_t>(i),
                    cars.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    cars.begin() + static_cast<std::ptrdiff_t>(target) + 1);
    }
}

} // namespace

void ApplyDecisions(SessionResult& session, int round, const std::vector<Decision>& decisions,
                    const LeagueFile& file) {
    Collect(session, round, decisions, file);
    // This order is what RankRace falls back on for ties, and what sessions other than races keep.
    std::stable_sort(session.cars.begin(), session.cars.end(),
                     [](const SessionCar& a, const SessionCar& b) { return a.position < b.position; });
    std::vector<SessionCar> running;
    std::vector<SessionCar> disqualified;
    for (SessionCar& car : session.cars) {
        (car.disqualified ? disqualified : running).push_back(std::move(car));
    }
    if (KindOfSession(session.kind) == SessionKind::Race) {
        RankRace(running);
    }
    // Position penalties count from the order that time penalties have already changed.
    // Disqualified cars are still apart, so no running car can drop behind them.
    MoveDown(running);
    running.insert(running.end(), disqualified.begin(), disqualified.end());
    for (std::size_t i = 0; i < running.size(); ++i) {
        running[i].position = static_cast<int>(i) + 1;
    }
    session.cars = std::move(running);
}

} // namespace league
