// The results document from a kept pair's reads: the session, each car by place with its laps,
// stops and stints, the fastest counted lap and the penalty lines.
#include "tools/league/results_writer.h"

#include "tools/league/js_text.h"
#include "tools/league/results_json_text.h"
#include "tools/league/results_reads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace league {

namespace {

using Json = nlohmann::ordered_json;

// Turns the two reads of a kept session into one ordered JSON tree, which the last two functions
// give out as text or as a plain value. OrderedResultsDocument drives it: it parses both inputs,
// works out places at the line, sorts the slots and has Car join each slot to its stream history
// by SlotID. Unknown numbers travel as NaN inside the helpers and become null only when a field is
// written. The tree keeps the order in which keys are assigned, so moving an assignment changes
// the file text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Math.round: halves up, towards +infinity.
double JsRound(double value) {
    // Taking the difference avoids adding 0.5 first, which can round up a value just below a half.
    // A negative half goes up as well: -2.5 has floor -3 and difference 0.5, so it gives -2, where
    // std::round would give -3.
    const double floor = std::floor(value);
    return value - floor >= 0.5 ? floor + 1 : floor;
}

// Times are compared, subtracted and summed as these whole numbers, which a double holds exactly,
// and divided by 1000 only when written.
double Thousandths(double seconds) {
    return JsRound(seconds * 1000);
}

// Keeps the full precision of the value, unlike Rounded; JSON has no form for NaN or infinity, so
// both become null.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json Rounded(double value) {
    return std::isfinite(value) ? Json(Thousandths(value) / 1000) : Json(nullptr);
}

// For times where zero or less means that none was set. NaN fails the comparison too and gives
// null, while Rounded would keep a zero.
Json SetTime(double value) {
    return value > 0 ? Json(Thousandths(value) / 1000) : Json(nullptr);
}

std::string Field(const Fields& fields, std::string_view name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// A missing field gives NaN, so callers can test with a comparison that NaN fails instead of
// asking first whether the field is there.
double NumberOf(const Fields& fields, std::string_view name) {
    const auto it = fields.find(name);
    return it == fields.end() ? kNaN : DocumentNumber(it->second);
}

// A whole number the document gives, or null.
Json Whole(const Fields& fields, std::string_view name) {
    // The finite test covers a missing field, and the floor test turns a fraction such as 3.5 into
    // null rather than cutting it to 3.
    const double value = NumberOf(fields, name);
    return std::isfinite(value) && std::floor(value) == value ? Json(value) : Json(nullptr);
}

// The splits count from the start of the lap, so sectors two and three are differences. With 30.1,
// 65.3 and 100.5 the thousandths are 30100, 65300 and 100500, giving 30.1, 35.2 and 35.2. A
// missing second split makes both later sectors null but leaves the first.
Json SectorsOf(double split1, double split2, double lap) {
    const double s1 = split1 > 0 ? Thousandths(split1) : kNaN;
    const double s2 = split2 > 0 ? Thousandths(split2) : kNaN;
    const double whole = lap > 0 ? Thousandths(lap) : kNaN;
    const auto part = [](double later, double earlier) {
        return std::isnan(later) || std::isnan(earlier) ? Json(nullptr) : Json((later - earlier) / 1000);
    };
    return Json::array({std::isnan(s1) ? Json(nullptr) : Json(s1 / 1000), part(s2, s1), part(whole, s2)});
}

// Whether the car left its box while lap at ran: from the end of the lap before (the session's
// start for lap 1), included, to its own end, left out.
bool LeftBoxDuring(const HistoryCar& car, size_t at) {
    // Lap 1 has no earlier line crossing, so minus infinity lets in a departure at any time before
    // its end. A departure exactly on the line belongs to the lap that begins there, so no
    // departure falls in two laps. An unknown departure is NaN and fails both comparisons.
    const double from = at > 0 ? car.times[at - 1] : -std::numeric_limits<double>::infinity();
    const double to = car.times[at];
    return std::any_of(car.pits.begin(), car.pits.end(),
                       [&](const PitVisit& visit) { return visit.left >= from && visit.left < to; });
}

// The page's rule for a lap the host counted (viewer/counted_laps.js): not a timed session's run
// out of the box, every sector timed, and not below the car's BestLap to the thousandth.
bool Counted(const HistoryCar& car, size_t at, bool timed, double best) {
    if (timed && LeftBoxDuring(car, at)) {
        return false;
    }
    // Both sides of every comparison below are rounded the same way, so noise beyond the
    // thousandth cannot decide whether a lap counts.
    const auto whole = [](double seconds) { return seconds > 0 ? Thousandths(seconds) : kNaN; };
    const double time = whole(car.lap_times[at]);
    const double s1 = whole(car.splits1[at]);
    const double s2 = whole(car.splits2[at]);
    // Written as negated comparisons so that a NaN rejects the lap; turning them round to test for
    // zero or less would let unknown times through.
    if (!(time > 0) || !(s1 > 0) || !(s2 - s1 > 0) || !(time - s2 > 0)) {
        return false;
    }
    const double best_time = whole(best);
    // Without a BestLap there is no lower limit. With a best of 92.346, a lap of 92.3456 rounds to
    // the same 92346 and counts, while 92.345 gives 92345 and does not.
    return !(best_time > 0 && time < best_time);
}

struct Kind {
    std::string kind, type;
};

// The id comes from Whole, so it is null or a whole number and the ranges leave no gaps between
// them. Numbering restarts in each range: 7 gives Qualifying3 and 12 gives Race3. Null, negative
// numbers and those above 13 fall through to the last return.
Kind SessionKind(const Json& id) {
    if (id.is_number()) {
        const double n = id.get<double>();
        if (n == 0)
            return {"TestDay", "testday"};
        if (n >= 1 && n <= 4)
            return {"Practice" + std::to_string(static_cast<int>(n)), "practice"};
        if (n >= 5 && n <= 8)
            return {"Qualifying" + std::to_string(static_cast<int>(n) - 4), "qualifying"};
        if (n == 9)
            return {"Warmup", "warmup"};
        if (n >= 10 && n <= 13)
            return {"Race" + std::to_string(static_cast<int>(n) - 9), "race"};
    }
    return {"Session", "other"};
}

// YYYY-MM-DD-hh-mm-ss as YYYY-MM-DDThh:mm:ss, or null.
Json LocalTime(const std::string& text) {
    // Each d stands for one digit and the dashes for themselves. Only this shape is checked, not
    // the range of a month or an hour, and the fixed length is what makes the substr offsets below
    // valid.
    static constexpr char kShape[] = "dddd-dd-dd-dd-dd-dd";
    if (text.size() != sizeof kShape - 1) {
        return nullptr;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != '-') {
            return nullptr;
        }
    }
    return text.substr(0, 10) + "T" + text.substr(11, 2) + ":" + text.substr(14, 2) + ":" +
           text.substr(17, 2);
}

// Places may be null when the car has no row; otherwise the row needs an entry for every lap up to
// the car's count, as PlacesAtLine sizes it. The per-lap vectors of the car must reach that count
// too, since they are indexed without a check.
Json Laps(const HistoryCar& car, double best, const std::vector<double>* places, bool race) {
    Json laps = Json::array();
    for (long i = 0; i < car.count; ++i) {
        const auto at = static_cast<size_t>(i);
        const double time = car.lap_times[at];
        // A lap without a known time is left out, so the list can skip numbers; readers must use
        // the lap field and not the index in the array.
        if (!std::isfinite(time)) {
            continue;
        }
        Json lap;
        lap["lap"] = static_cast<double>(i + 1);
        lap["time"] = Rounded(time);
        lap["sectors"] = SectorsOf(car.splits1[at], car.splits2[at], time);
        lap["sessionTime"] = Rounded(car.times[at]);
        // An unfilled place is NaN, fails this comparison and becomes null.
        lap["position"] = places != nullptr && (*places)[at] >= 1 ? Json((*places)[at]) : Json(nullptr);
        lap["counted"] = Counted(car, at, !race, best);
        laps.push_back(std::move(lap));
    }
    return laps;
}

Json Stops(const HistoryCar& car) {
    Json stops = Json::array();
    for (const PitVisit& visit : car.pits) {
        Json stop;
        stop["lap"] = visit.lap;
        // A visit with no lane entry began in the garage; Stints draws the same line between a
        // stop and a run out.
        stop["fromGarage"] = std::isnan(visit.entered);
        stop["entered"] = Number(visit.entered);
        stop["stopped"] = Number(visit.stopped);
        stop["left"] = Number(visit.left);
        stop["exited"] = Number(visit.exited);
        stops.push_back(std::move(stop));
    }
    return stops;
}

// The stints between the stops that entered the lane; none under way while the last stop, or the
// last run out of the garage, has not left the lane.
Json Stints(const HistoryCar& car, double laps) {
    // Holds lap counts only; the first and last lap of each stint follow from adding them up
    // below. Stops at laps 10 and 22 in a run of 30 laps give 10, 12 and 8, hence laps 1 to 10, 11
    // to 22 and 23 to 30.
    std::vector<double> stint_laps;
    double from = 0;
    const PitVisit* last_stop = nullptr;
    const PitVisit* last_run = nullptr;
    for (const PitVisit& visit : car.pits) {
        // Only a visit that entered the lane ends a stint. A run out of the garage leaves the
        // count alone and matters just for whether the car is still in the lane.
        if (!std::isnan(visit.entered)) {
            stint_laps.push_back(visit.lap - from);
            from = visit.lap;
            last_stop = &visit;
        } else if (!std::isnan(visit.left)) {
            last_run = &visit;
        }
    }
    const bool leaving = last_run != nullptr && std::isnan(last_run->exited);
    if ((last_stop == nullptr || !std::isnan(last_stop->exited)) && !leaving) {
        // The lap total comes from the scoring document and the stop laps from the stream, so the
        // total can be the lower one; the limit keeps the last stint from going negative. A car
        // with no visits gets one stint over all its laps, even when that is zero laps.
        stint_laps.push_back(std::max(0.0, laps - from));
    }
    Json stints = Json::array();
    double at = 0;
    for (const double count : stint_laps) {
        Json stint;
        stint["fromLap"] = at + 1;
        // A stint of no laps ends one below where it starts, for instance from 11 to 10.
        stint["toLap"] = at + count;
        stint["laps"] = count;
        at += count;
        stints.push_back(std::move(stint));
    }
    return stints;
}

// Gives a total only when the stream has a time for every lap the scoring document credits; a
// partial sum would look like a real race time. NaN for laps, passed when the document gives none,
// also ends in null.
Json TotalTime(bool race, const HistoryCar& car, double laps) {
    if (!race || !(laps > 0) || static_cast<double>(car.count) < laps) {
        return nullptr;
    }
    double total = 0;
    for (long i = 0; i < static_cast<long>(laps); ++i) {
        const double time = car.lap_times[static_cast<size_t>(i)];
        if (!(time > 0)) {
            return nullptr;
        }
        // Adding rounded laps makes the total agree with the lap times as written. Two laps of
        // 90.1234 add up to 180246 and give 180.246, while rounding the raw sum would give
        // 180.247.
        total += Thousandths(time);
    }
    return total / 1000;
}

Json BestLapNumber(const HistoryCar& car, double best) {
    if (!(best > 0)) {
        return nullptr;
    }
    for (long i = 0; i < car.count; ++i) {
        // The best lap comes from the scoring document and the lap times from the stream, so they
        // are matched by thousandth. The first lap with that time wins, and an unknown lap time is
        // NaN and matches nothing.
        if (Thousandths(car.lap_times[static_cast<size_t>(i)]) == Thousandths(best)) {
            return static_cast<double>(i + 1);
        }
    }
    return nullptr;
}

// Each car's place at the end of each lap: its rank among the cars that completed that lap.
std::map<std::string, std::vector<double>, std::less<>> PlacesAtLine(const RaceHistory& history) {
    std::map<std::string, std::vector<double>, std::less<>> places;
    for (const auto& [id, car] : history.cars) {
        // Every car starts with NaN for each of its laps, so a lap missing from the order stays
        // without a place.
        places[id].assign(static_cast<size_t>(car.count), kNaN);
    }
    for (size_t lap = 0; lap < history.laps.size(); ++lap) {
        const auto& order = history.laps[lap];
        for (size_t place = 0; place < order.size(); ++place) {
            // Needs each id in the order to be a known car whose count reaches this lap, as the
            // index is not checked. Equal times still get different places, in the order the list
            // holds them.
            places[order[place].second][lap] = static_cast<double>(place + 1);
        }
    }
    return places;
}

Json Car(const Fields& slot, double class_position, const RaceHistory& history,
         const std::map<std::string, std::vector<double>, std::less<>>& places, bool race) {
    // Stands in for a slot the stream does not know, so the helpers below need no special case: it
    // has no laps and no visits, which gives a null total and an empty stop list.
    static const HistoryCar kNoCar;
    const auto id_field = slot.find("SlotID");
    const auto found = id_field == slot.end() ? history.cars.end() : history.cars.find(id_field->second);
    const bool known = found != history.cars.end();
    const HistoryCar& car = known ? found->second : kNoCar;
    const double best = NumberOf(slot, "BestLap");
    const Json laps = Whole(slot, "Laps");
    const double lap_count = laps.is_null() ? 0 : laps.get<double>();
    const Json status = Whole(slot, "FinishStatus");
    static const char* const kStatus[] = {"running", "finished", "dnf", "dq"};
    const double code = status.is_null() ? -1 : status.get<double>();
    Json out;
    out["position"] = Whole(slot, "Place");
    out["classPosition"] = class_position;
    out["class"] = Field(slot, "VehicleClass");
    out["slotId"] = Whole(slot, "SlotID");
    out["driver"] = Field(slot, "DriverName");
    out["vehicle"] = Field(slot, "VehicleName");
    out["pitGroup"] = Field(slot, "PitGroup");
    out["laps"] = laps;
    out["totalTime"] = TotalTime(race, car, laps.is_null() ? kNaN : lap_count);
    out["gapToWinner"] = Rounded(NumberOf(slot, "GapTime"));
    out["lapsBehind"] = Whole(slot, "GapLaps");
    out["bestLap"] = SetTime(best);
    out["bestLapNumber"] = BestLapNumber(car, best);
    out["bestSectors"] = SectorsOf(NumberOf(slot, "BestS1"), NumberOf(slot, "BestS2"), best);
    out["stops"] = Whole(slot, "Pitstops");
    out["penalties"] = Whole(slot, "Penalties");
    // The range test must come before the index into the four names. The -1 set above for a
    // missing status fails it, so that car is written as unknown.
    out["status"] = code >= 0 && code <= 3 ? kStatus[static_cast<int>(code)] : "unknown";
    if (known) {
        const auto row = places.find(found->first);
        out["lapList"] = Laps(car, best, row == places.end() ? nullptr : &row->second, race);
    } else {
        out["lapList"] = Json::array();
    }
    out["stopList"] = Stops(car);
    out["stints"] = Stints(car, lap_count);
    return out;
}

// Reads the finished car objects, so it compares the rounded times a reader sees. Equal times go
// to the lap completed earlier in the session, and if that does not decide, to the car listed
// first. The result stays null when no lap counts.
Json FastestOf(const Json& cars) {
    Json fastest = nullptr;
    for (const Json& car : cars) {
        for (const Json& lap : car["lapList"]) {
            if (!lap["counted"].get<bool>() || !lap["time"].is_number() || !(lap["time"].get<double>() > 0)) {
                continue;
            }
            const double time = lap["time"].get<double>();
            const double at = lap["sessionTime"].is_number() ? lap["sessionTime"].get<double>() : kNaN;
            if (fastest.is_null() || time < fastest["time"].get<double>() ||
                (time == fastest["time"].get<double>() && at < fastest["sessionTime"].get<double>())) {
                fastest = Json::object();
                fastest["position"] = car["position"];
                fastest["slotId"] = car["slotId"];
                fastest["driver"] = car["driver"];
                fastest["lap"] = lap["lap"];
                fastest["time"] = lap["time"];
                fastest["sessionTime"] = lap["sessionTime"];
                fastest["sectors"] = lap["sectors"];
            }
        }
    }
    return fastest;
}

Json Session(const Fields& info, bool unfinished) {
    const Json id = Whole(info, "SessionID");
    const Kind kind = SessionKind(id);
    Json session;
    session["id"] = id;
    session["kind"] = kind.kind;
    session["type"] = kind.type;
    session["start"] = LocalTime(Field(info, "SessionStart"));
    session["utcOffset"] = nullptr; // the kept files hold local times only
    session["serverStart"] = LocalTime(Field(info, "ServerStart"));
    session["sessionTime"] = Rounded(NumberOf(info, "SessionTime"));
    session["scheduledEnd"] = Rounded(NumberOf(info, "SessionEnd"));
    session["maxLaps"] = Whole(info, "MaxLaps");
    session["sessionState"] = Whole(info, "SessionState");
    session["unfinished"] = unfinished;
    return session;
}

} // namespace

nlohmann::ordered_json OrderedResultsDocument(const KeptSession& session) {
    const std::optional<ScoringRead> shown = ReadScoringLines(DecodeUtf8(session.scoring));
    if (!shown) {
        throw ResultsError("'" + session.scoring_name + "' is not a whole full scoring document");
    }
    // A session kept without a stream is still written: every car then has an empty lap list, and
    // its figures come from the scoring document alone. The decoded text may be a temporary
    // because the read holds its own strings.
    const RaceHistory history = session.stream ? ReadRaceHistory(DecodeUtf8(*session.stream)) : RaceHistory();
    const double id = NumberOf(shown->info, "SessionID");
    // The same range SessionKind calls a race. A missing id is NaN and fails both tests, so the
    // session is treated as timed, which applies the out-of-the-box rule to its laps and gives no
    // total times.
    const bool race = id >= 10 && id <= 13;
    const auto places = PlacesAtLine(history);

    // Pointers into the slots of the read, which must stay unchanged until the cars are built.
    std::vector<const Fields*> by_place;
    for (const Fields& slot : shown->slots) {
        by_place.push_back(&slot);
    }
    std::stable_sort(by_place.begin(), by_place.end(), [](const Fields* a, const Fields* b) {
        return NumberOf(*a, "Place") < NumberOf(*b, "Place");
    });
    std::map<std::string, double> in_class;
    Json cars = Json::array();
    for (const Fields* slot : by_place) {
        // A class starts at zero when first seen, so counting up while walking the cars by place
        // gives the place within the class; the sort has to come first.
        const double position = ++in_class[Field(*slot, "VehicleClass")];
        cars.push_back(Car(*slot, position, history, places, race));
    }
    Json penalties = Json::array();
    for (const HistoryPenalty& line : history.penalties) {
        Json penalty;
        penalty["sessionTime"] = Number(line.et);
        penalty["text"] = line.text;
        penalties.push_back(std::move(penalty));
    }
    Json document;
    document["schemaVersion"] = 1;
    Json track;
    track["name"] = Field(shown->info, "TrackName");
    track["length"] = Rounded(NumberOf(shown->info, "TrackLength"));
    document["track"] = std::move(track);
    document["session"] = Session(shown->info, session.unfinished);
    // Has to run before the cars are moved into the document on the next line, since it reads
    // their lap lists.
    document["fastestLap"] = FastestOf(cars);
    document["cars"] = std::move(cars);
    document["penalties"] = std::move(penalties);
    return document;
}

nlohmann::json ResultsDocument(const KeptSession& session) {
    // Goes through the file text instead of converting the tree, so the value holds the numbers
    // exactly as a reader of the written file would parse them.
    return nlohmann::json::parse(ResultsJsonText(OrderedResultsDocument(session)));
}

std::string ResultsText(const KeptSession& session) {
    return ResultsJsonText(OrderedResultsDocument(session));
}

} // namespace league
