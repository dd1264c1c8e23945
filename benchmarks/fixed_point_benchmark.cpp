// Cost of one number's text: AppendFixedPoint against snprintf("%.*f"), which FixedPoint called before,
// for the values of a scoring update (times, distances, positions, temperatures) and for huge ones.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <cmath>
#include <random>
#include <vector>

#include "publish/fixed_point.h"

namespace {

struct Number {
    double value;
    int decimals;
};

// Values like a scoring update's: lap, sector and gap times, speeds and positions to 3 decimals, lap
// distances and temperatures to 1, wetness to 2; mixed so that lengths and decimals vary as they do.
std::vector<Number> RaceNumbers() {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> lap(80.0, 100.0), sector(25.0, 40.0), gap(0.0, 90.0);
    std::uniform_real_distribution<double> distance(0.0, 4000.0), position(-2000.0, 2000.0);
    std::uniform_real_distribution<double> speed(0.0, 90.0), temperature(5.0, 45.0), share(0.0, 1.0);
    std::vector<Number> numbers;
    for (int i = 0; i < 256; ++i) {
        numbers.push_back({lap(random), 3});
        numbers.push_back({sector(random), 3});
        numbers.push_back({gap(random), 3});
        numbers.push_back({speed(random), 3});
        numbers.push_back({position(random), 3});
        numbers.push_back({distance(random), 1});
        numbers.push_back({temperature(random), 1});
        numbers.push_back({share(random), 2});
    }
    return numbers;
}

// Whole numbers from 2^64 to the largest double, all their digits written.
std::vector<Number> HugeNumbers() {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(20.0, 308.0);
    std::vector<Number> numbers;
    for (int i = 0; i < 256; ++i) {
        numbers.push_back({std::pow(10.0, exponent(random)), 3});
    }
    return numbers;
}

template <typename Format>
void FormatAll(benchmark::State& state, const std::vector<Number>& numbers, Format format) {
    char text[kLongestFixedPoint + 1];
    for (auto _ : state) {
        for (const Number& n : numbers) {
            format(text, n);
            benchmark::DoNotOptimize(text);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * numbers.size()));
}

void Snprintf(char* text, const Number& n) {
    snprintf(text, kLongestFixedPoint + 1, "%.*f", n.decimals, n.value);
}

void Append(char* text, const Number& n) {
    *AppendFixedPoint(text, n.value, n.decimals) = '\0';
}

void BM_RaceNumbersSnprintf(benchmark::State& state) {
    FormatAll(state, RaceNumbers(), Snprintf);
}
void BM_RaceNumbersAppendFixedPoint(benchmark::State& state) {
    FormatAll(state, RaceNumbers(), Append);
}
void BM_HugeNumbersSnprintf(benchmark::State& state) {
    FormatAll(state, HugeNumbers(), Snprintf);
}
void BM_HugeNumbersAppendFixedPoint(benchmark::State& state) {
    FormatAll(state, HugeNumbers(), Append);
}

BENCHMARK(BM_RaceNumbersSnprintf);
BENCHMARK(BM_RaceNumbersAppendFixedPoint);
BENCHMARK(BM_HugeNumbersSnprintf);
BENCHMARK(BM_HugeNumbersAppendFixedPoint);

} // namespace
