// The season side of zolvarin-league publish: a 20-round season (a qualifying and a race of 30 cars
// and 30 laps each round, 40 decisions) from its results documents to every published file's bytes.
// The archive's reading is gather's and the results writer's, measured apart (docs/benchmarks.md).
#include "tools/league/season.h"
#include "tools/league/season_files.h"

#include <benchmark/benchmark.h>

namespace {

// These sizes set the load: 20 rounds of two sessions with 30 cars and 30 laps make 36,000 lap
// records. MakeSeason builds the league file and the matching results documents once, and the
// timed loop then assembles the season and renders its files from that same input on each pass.
constexpr int kRounds = 20;
constexpr int kCars = 30;
constexpr int kLaps = 30;

// Entries, results and decisions all take their names from here, which is what lets them be
// matched by driver. Car 0 is "Driver 1".
std::string DriverName(int car) {
    return "Driver " + std::to_string(car + 1);
}

// Builds one session's document. The race flag changes the session's id and type, the cars' status
// and whether they have a total time; lap times and order are the same for both sessions of a
// round.
nlohmann::json Results(const std::string& kind, int round, bool race) {
    nlohmann::json cars = nlohmann::json::array();
    // 7 and 30 share no factor, so each car takes exactly one place. In round 1 the first places
    // go to cars 11, 18 and 25, then 2; round 2 starts with car 22.
    for (int place = 0; place < kCars; ++place) {
        // Each round a different order, so that the standings move.
        const int car = (place * 7 + round * 11) % kCars;
        nlohmann::json laps = nlohmann::json::array();
        double clock = 0;
        for (int lap = 1; lap <= kLaps; ++lap) {
            // Laps divisible by 7 get no addition and are the fastest, which agrees with bestLap
            // and bestLapNumber 7 below. Place 2 on lap 8 takes 90.0 + 0.10 + 0.01 = 90.11 s.
            const double time = 90.0 + place * 0.05 + (lap % 7) * 0.01;
            clock += time;
            // A braced list made up of name and value pairs becomes a JSON object; the three plain
            // numbers of "sectors" become an array.
            laps.push_back({{"lap", lap},
                            {"time", time},
                            {"sectors", {30.0, 30.0, time - 60.0}},
                            {"sessionTime", clock},
                            {"position", place + 1},
                            {"counted", true}});
        }
        // The gap agrees with the lap times: 0.05 s a place over 30 laps is 1.5 s. The winner's
        // laps add up to 2700.87 s and the last car's to 2744.37 s, both within the session time
        // of 2800 s.
        cars.push_back({{"position", place + 1},
                        {"classPosition", place + 1},
                        {"class", "GT3"},
                        {"slotId", car},
                        {"driver", DriverName(car)},
                        {"vehicle", "Car"},
                        {"pitGroup", "Group1"},
                        {"laps", kLaps},
                        {"totalTime", race ? nlohmann::json(clock) : nlohmann::json(nullptr)},
                        {"gapToWinner", place * 1.5},
                        {"lapsBehind", 0},
                        {"bestLap", 90.0 + place * 0.05},
                        {"bestLapNumber", 7},
                        {"bestSectors", {30.0, 30.0, 30.0}},
                        {"stops", 1},
                        {"penalties", 0},
                        {"status", race ? "finished" : "running"},
                        {"lapList", laps},
                        {"stopList", nlohmann::json::array()},
                        {"stints", nlohmann::json::array()}});
    }
    return {{"schemaVersion", 1},
            {"track", {{"name", "Rivermoor"}, {"length", 4200.0}}},
            {"session",
             {{"id", race ? 10 : 5},
              {"kind", kind},
              {"type", race ? "race" : "qualifying"},
              {"start", nullptr},
              {"utcOffset", nullptr},
              {"serverStart", nullptr},
              {"sessionTime", 2800.0},
              {"scheduledEnd", 3600.0},
              {"maxLaps", kLaps},
              {"sessionState", 8},
              {"unfinished", false}}},
            {"fastestLap", nullptr},
            {"cars", cars},
            {"penalties", nlohmann::json::array()}};
}

// The league file and the archived sessions it refers to, kept together because their servers,
// days, session names and drivers have to agree.
struct SeasonInput {
    league::LeagueFile file;
    std::vector<league::ArchivedResults> archived;
};

SeasonInput MakeSeason() {
    SeasonInput input;
    league::LeagueFile& file = input.file;
    file.name = "Benchmark Cup";
    file.season = "2027";
    file.servers.push_back({"eu", "eu", "", {}});
    for (int car = 0; car < kCars; ++car) {
        league::Entry entry;
        entry.driver = DriverName(car);
        // Whole-number division pairs the cars: 0 and 1 are in Team 0, 28 and 29 in Team 14. That
        // gives 15 teams of two, as many cars as teamCarsScoring counts.
        entry.team = "Team " + std::to_string(car / 2);
        // Cars 0, 3, 6 and so on are Am, which makes 10 Am and 20 Pro entries.
        entry.className = car % 3 == 0 ? "Am" : "Pro";
        entry.number = car + 1;
        file.entries.push_back(entry);
    }
    file.points.byKind[league::SessionKind::Race].table = league::PresetTable("f1");
    file.points.byKind[league::SessionKind::Qualifying].table = {3, 2, 1};
    file.points.pole = 1;
    file.points.fastestLap = 1;
    file.points.lapLed = 1;
    file.points.mostLapsLed = 2;
    file.points.minimumPercent = 75;
    file.points.dropWorst = 2;
    file.points.teamCarsScoring = 2;
    for (int round = 1; round <= kRounds; ++round) {
        league::Round one;
        one.number = round;
        one.name = "Round " + std::to_string(round);
        char day[32];
        // Day numbers stop at 28 so that they are valid in any month. Round 20 falls on
        // 2027-01-20; a round 29 would move on to 2027-02-01.
        std::snprintf(day, sizeof day, "2027-%02d-%02d", 1 + (round - 1) / 28, 1 + (round - 1) % 28);
        one.sessions.push_back({"eu", "Qualifying1", day, {}});
        one.sessions.push_back({"eu", "Race1", day, {}});
        file.rounds.push_back(one);
        // Server, day and session name repeat those of the round's sessions above. The race's time
        // stamp is 40 minutes after the qualifying's.
        input.archived.push_back({"eu", std::string(day) + "-20-00-00", "Qualifying1", false,
                                  Results("Qualifying1", round, false)});
        input.archived.push_back(
            {"eu", std::string(day) + "-20-40-00", "Race1", false, Results("Race1", round, true)});
        // Each round gets one time penalty and one position penalty, for neighbouring cars: round
        // 1 takes Driver 4 and Driver 5, and round 10 wraps round to Driver 1 and Driver 2.
        for (int d = 0; d < 2; ++d) {
            league::Decision decision;
            decision.kind =
                d == 0 ? league::DecisionKind::TimePenalty : league::DecisionKind::PositionPenalty;
            decision.round = round;
            decision.server = "eu";
            decision.session = "Race1";
            decision.driver = DriverName((round * 3 + d) % kCars);
            decision.seconds = 5;
            decision.positions = 2;
            decision.reason = "Benchmark";
            file.decisions.push_back(decision);
        }
    }
    return input;
}

void BM_PublishTwentyRoundSeason(benchmark::State& state) {
    // Built ahead of the loop, so making the input is not part of the measured time.
    const SeasonInput input = MakeSeason();
    std::size_t bytes = 0;
    std::size_t files = 0;
    for (auto _ : state) {
        // A new Season on each pass, so nothing assembled earlier carries over.
        league::Season season;
        const std::string error = league::AssembleSeason(input.file, input.archived, season);
        const std::map<std::string, std::string> published = league::SeasonFiles(input.file, season);
        // Reset on each pass, so the counter shows the size of one published season and not a sum
        // that grows with the iterations.
        bytes = 0;
        for (const auto& [name, text] : published) {
            bytes += text.size();
        }
        files = published.size();
        benchmark::DoNotOptimize(error);
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PublishTwentyRoundSeason)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
