// number_check: the differential number test at any size. Compares AppendFixedPoint with glibc's printf
// for as many values of each sample family as asked, on all cores, and exits 1 on any difference.
//   number_check [--per-family N] [--seed S] [--threads T]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tools/number_check/printf_comparison.h"

namespace {

// Runs the sample families one after another, splitting each over worker threads and adding up
// what the workers found. Options come from the command line, each slice gets a seed derived from
// the base seed, and the first difference of a family is printed with its totals. The slices
// depend on the thread count, so repeating a run exactly takes the same seed, the same count per
// family and the same number of threads.
struct Options {
    uint64_t perFamily = 10000000;
    uint64_t seed = 1;
    unsigned threads = 0; // all cores
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Each option needs a value, so an odd word at the end fails the parse; no arguments at
        // all leaves the defaults.
        if (value == nullptr) {
            return false;
        }
        if (std::strcmp(argv[i], "--per-family") == 0) {
            options.perFamily = std::strtoull(value, nullptr, 10);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            options.seed = std::strtoull(value, nullptr, 10);
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            options.threads = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else {
            return false;
        }
        // Steps over the value just used; the loop's own increment moves on to the next option.
        ++i;
    }
    return true;
}

// Each (family, slice) pair gets a stream of its own, whatever the number of threads.
uint64_t SliceSeed(uint64_t seed, int family, unsigned slice) {
    SampleRandom mix(seed * 1000003 + static_cast<uint64_t>(family) * 65537 + slice);
    // One draw scrambles the sum, so neighbouring slices do not start from neighbouring seeds.
    return mix.Next();
}

SweepResult SweepInParallel(SampleFamily family, const Options& options, unsigned threads) {
    std::vector<SweepResult> slices(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // The remainder goes to the first slices: 10 values on 4 threads become 3, 3, 2 and 2.
        uint64_t count = options.perFamily / threads + (t < options.perFamily % threads ? 1 : 0);
        // t and count are copied because they change or end before the worker may run. slices and
        // options are held by reference, which works because the workers are joined before this
        // function returns.
        workers.emplace_back([&slices, family, &options, t, count] {
            slices[t] = SweepFamily(family, SliceSeed(options.seed, static_cast<int>(family), t), count);
        });
    }
    SweepResult total = {};
    for (unsigned t = 0; t < threads; ++t) {
        workers[t].join();
        // Tested before the slice's count is added, so the example kept comes from the lowest
        // slice with a difference, whichever thread finished first.
        if (total.differing == 0 && slices[t].differing > 0) {
            total.first = slices[t].first;
        }
        total.compared += slices[t].compared;
        total.differing += slices[t].differing;
    }
    return total;
}

void PrintDifference(const NumberDifference& d) {
    // The bit pattern identifies the value exactly, even where the decimal text cannot, as with
    // two different NaNs.
    uint64_t bits;
    std::memcpy(&bits, &d.value, sizeof bits);
    std::printf("    first: bits 0x%016" PRIx64 " (%.17g), %d decimals: ours \"%s\", printf \"%s\"\n", bits,
                d.value, d.decimals, d.ours, d.reference);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: number_check [--per-family N] [--seed S] [--threads T]\n");
        return 2;
    }
    unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and SweepInParallel divides by
    // the number of threads.
    threads = threads == 0 ? 1 : threads;
    std::printf("number_check: %" PRIu64 " (value, decimals) pairs per family, seed %" PRIu64
                ", %u threads\n",
                options.perFamily, options.seed, threads);
    uint64_t compared = 0, differing = 0;
    for (int f = 0; f < kSampleFamilies; ++f) {
        SampleFamily family = static_cast<SampleFamily>(f);
        SweepResult result = SweepInParallel(family, options, threads);
        std::printf("  %-20s %12" PRIu64 " compared, %" PRIu64 " differ\n", SampleFamilyName(family),
                    result.compared, result.differing);
        if (result.differing > 0) {
            PrintDifference(result.first);
        }
        std::fflush(stdout);
        compared += result.compared;
        differing += result.differing;
    }
    std::printf("number_check: %" PRIu64 " compared, %" PRIu64 " differ\n", compared, differing);
    return differing == 0 ? 0 : 1;
}
