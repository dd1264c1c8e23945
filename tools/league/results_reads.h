// What the results writer reads from a kept pair, read as the live page reads it: the scoring
// document by its line shape (one element a line), and the stream's race history (every lap with
// its sector splits, every pit visit, the penalty lines). docs/format.md, "The race history".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

using Fields = std::map<std::string, std::string, std::less<>>;

struct ScoringRead {
    Fields info;
    std::vector<Fields> slots;
};

// nullopt for anything but a whole full form.
std::optional<ScoringRead> ReadScoringLines(std::string_view text);

struct PitVisit {
    double lap = 0;
    double entered, stopped, left, exited; // NaN for a step the stream did not give
};

struct HistoryCar {
    std::string name;
    long count = 0;                                         // the highest lap completed
    std::vector<double> times, lap_times, splits1, splits2; // per lap, NaN where unknown
    std::vector<PitVisit> pits;
};

struct HistoryPenalty {
    double et;
    std::string text;
};

struct RaceHistory {
    std::map<std::string, HistoryCar, std::less<>> cars; // by the ID the lines name
    // Each lap's cars in the order they completed it: (time, id), equal times in stream order.
    std::vector<std::vector<std::pair<double, std::string>>> laps;
    std::vector<HistoryPenalty> penalties; // the last kPenaltiesKept
};

// The page keeps the last 500 penalty lines, and so does its results document.
constexpr size_t kPenaltiesKept = 500;
// A lap number beyond this is no lap a session can have; its line is passed over.
constexpr long kLapsAtMost = 100000;

// The stream's text (decoded), read up to its last line end.
RaceHistory ReadRaceHistory(std::string_view text);

} // namespace league
