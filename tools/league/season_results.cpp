// Reads the cars of a results document and writes it back re-ranked: positions, class positions,
// gaps and total times after the decisions, with "original" and "decisions" on each car they touched.
#include "tools/league/season_results.h"

#include <cmath>
#include <map>

namespace league {
namespace {

// SessionFromDocument turns a results document into plain SessionCar values, keeping each car's
// index in `source`. Once the decisions have reordered those cars, PublishedDocument walks the new
// order and copies each car's JSON back through that index, so both calls need the same document.
// A total time or best lap that is not a number becomes 0 on the way in, and later steps read 0 as
// not known. Without any decision the cars keep their results' places and times and gain only
// entry numbers, teams and the league block.
double NumberOr(const nlohmann::json& value, double absent) {
    return value.is_number() ? value.get<double>() : absent;
}

// A decision on one car is enough to recompute all of them, because moving one car changes the
// places and gaps of others. Even a points deduction counts.
bool AnyDecision(const SessionResult& session) {
    for (const SessionCar& car : session.cars) {
        if (!car.decisions.empty()) {
            return true;
        }
    }
    return false;
}

// The gap to the new first car: in a race by race time when both have the same laps, otherwise by
// best lap; null where the times needed are not known or the car was disqualified.
nlohmann::json Gap(const SessionCar& car, const SessionCar& first, bool race) {
    if (car.disqualified) {
        return nullptr;
    }
    if (race) {
        // A car on another lap has no time gap, and a race time of 0 means its laps were not all
        // recorded.
        if (car.laps != first.laps || car.raceTime <= 0 || first.raceTime <= 0) {
            return nullptr;
        }
        // The first car may carry a penalty too, so both are counted: 3605.2 s plus 5 s against
        // 3600.0 s without one gives 10.2.
        return Thousandths(car.raceTime + car.penaltySeconds - first.raceTime - first.penaltySeconds);
    }
    if (car.bestLap <= 0 || first.bestLap <= 0) {
        return nullptr;
    }
    return Thousandths(car.bestLap - first.bestLap);
}

} // namespace

nlohmann::json DecisionJson(const Decision& decision) {
    nlohmann::json one;
    one["kind"] = DecisionKindName(decision.kind);
    one["reason"] = decision.reason;
    // A disqualification has no amount, so it ends up with kind and reason alone.
    if (decision.kind == DecisionKind::TimePenalty) {
        one["seconds"] = Thousandths(decision.seconds);
    } else if (decision.kind == DecisionKind::PositionPenalty) {
        one["positions"] = decision.positions;
    } else if (decision.kind == DecisionKind::PointsDeduction) {
        one["points"] = decision.points;
    }
    return one;
}

double Thousandths(double seconds) {
    // llround takes halves away from zero, so negative and positive values round alike: 92.34567
    // becomes 92346 thousandths, then 92.346.
    return static_cast<double>(std::llround(seconds * 1000.0)) / 1000.0;
}

std::string DecisionKindName(DecisionKind kind) {
    switch (kind) {
    case DecisionKind::TimePenalty:
        return "time";
    case DecisionKind::PositionPenalty:
        return "position";
    case DecisionKind::Disqualification:
        return "disqualification";
    case DecisionKind::PointsDeduction:
        return "points";
    }
    return "";
}

// at() throws on an absent key, so a document lacking one of these fields stops here instead of
// giving a half-read car.
SessionResult SessionFromDocument(const nlohmann::json& document, const std::string& server,
                                  const std::string& kind, const std::string& start) {
    SessionResult session;
    session.server = server;
    session.kind = kind;
    session.start = start;
    const nlohmann::json& cars = document.at("cars");
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const nlohmann::json& one = cars[i];
        SessionCar car;
        car.source = i;
        car.driver = one.at("driver").get<std::string>();
        car.carClass = one.at("class").get<std::string>();
        car.laps = one.at("laps").get<int>();
        car.totalTime = NumberOr(one.at("totalTime"), 0);
        car.status = one.at("status").get<std::string>();
        car.bestLap = NumberOr(one.at("bestLap"), 0);
        car.position = one.at("position").get<int>();
        for (const nlohmann::json& lap : one.at("lapList")) {
            car.lapEnds.push_back(lap.at("sessionTime").get<double>());
        }
        // The last lap end is the finish only when every lap is there: with 20 laps and 19 lap
        // ends, raceTime stays 0 and Gap gives null for the car in a race.
        if (car.laps > 0 && car.lapEnds.size() == static_cast<std::size_t>(car.laps)) {
            car.raceTime = car.lapEnds.back();
        }
        session.cars.push_back(std::move(car));
    }
    return session;
}

nlohmann::json PublishedDocument(const nlohmann::json& document, const SessionResult& session,
                                 const Round& round, const LeagueFile& file) {
    // Changes go into copies; `document` stays as read, so the original values can still be looked
    // up by index below.
    nlohmann::json published = document;
    const bool decided = AnyDecision(session);
    const bool race = KindOfSession(session.kind) == SessionKind::Race;
    nlohmann::json cars = nlohmann::json::array();
    std::map<std::string, int> classPlaces;
    for (const SessionCar& car : session.cars) {
        nlohmann::json one = document.at("cars")[car.source];
        if (const Entry* entry = MatchEntry(file, car.driver)) {
            // A number of 0 or an empty team means the entry has none to give, and the results'
            // own value stays.
            if (entry->number != 0) {
                one["carNumber"] = std::to_string(entry->number);
            }
            const std::string team = TeamAt(*entry, round.number);
            if (!team.empty()) {
                one["team"] = team;
            }
        }
        if (decided) {
            // This must be taken before the assignments below, which overwrite the same fields.
            one["original"] = {
                {"position", one.at("position")},     {"classPosition", one.at("classPosition")},
                {"totalTime", one.at("totalTime")},   {"gapToWinner", one.at("gapToWinner")},
                {"lapsBehind", one.at("lapsBehind")}, {"status", one.at("status")}};
            const SessionCar& first = session.cars.front();
            one["position"] = car.position;
            // The cars come in final order, so a counter per class is enough: classes A, B, A get
            // 1, 1, 2.
            one["classPosition"] = ++classPlaces[car.carClass];
            one["gapToWinner"] = Gap(car, first, race);
            if (race && !car.disqualified) {
                // A position penalty can place a car with more laps behind the first one; the
                // difference of, say, -1 is then held at 0. Disqualified cars keep the results'
                // value.
                one["lapsBehind"] = std::max(0, first.laps - car.laps);
            }
            // An unknown total is left alone, since adding to 0 would publish the penalty as the
            // car's whole time.
            if (car.penaltySeconds > 0 && car.totalTime > 0) {
                one["totalTime"] = Thousandths(car.totalTime + car.penaltySeconds);
            }
            if (car.disqualified) {
                one["status"] = "dq";
            }
        }
        if (!car.decisions.empty()) {
            nlohmann::json list = nlohmann::json::array();
            for (const Decision* decision : car.decisions) {
                list.push_back(DecisionJson(*decision));
            }
            one["decisions"] = list;
        }
        cars.push_back(one);
    }
    published["cars"] = cars;
    published["league"] = {{"name", file.name},
                           {"season", file.season},
                           {"round", round.number},
                           {"roundName", round.name},
                           {"server", session.server}};
    if (decided && published.at("fastestLap").is_object()) {
        for (const SessionCar& car : session.cars) {
            // The fastest lap names its car by slotId, so its position has to follow that car to
            // its new place.
            if (document.at("cars")[car.source].at("slotId") == published["fastestLap"].at("slotId")) {
                published["fastestLap"]["position"] = car.position;
            }
        }
    }
    return published;
}

} // namespace league
