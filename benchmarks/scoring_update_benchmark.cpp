// The scoring update against its floor, natively: for each field size and stream length, the plugin's
// update (through its plugin object, after Startup with a real settings file and StartSession) and
// the floor's (one look at the settings file, the same bytes formatted in one buffer with numbers of
// its own, one write, one rename, two appends) run in turn on the same race-like records; the counters
// give both medians, the median of the pairs' ratios and the heap calls per update. The floor's files
// must match the plugin's byte for byte, or the run fails.
//
// Folder: --folder=PATH or ZOLVARIN_BENCH_DIR, else the system's temporary folder (tmpfs and disk differ).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/support/bench_settings.h"
#include "benchmarks/support/file_bytes.h"
#include "benchmarks/support/update_duel.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "plugin/exports.h"
#include "plugin/module_state.h"
#include "plugin/plugin_class.h"
#include "tools/host_side/allocation_counter.h"

namespace {

constexpr int kCountedUpdates = 16;

std::string benchFolder;
bool anyFailure = false;
long platformAllocations = 0;
PlatformServices countingServices;

void* CountingAllocate(size_t size) noexcept {
    ++platformAllocations;
    return BackendServices().allocate(size);
}

void UpdateThroughPlugin(void* context, const HostScoringRecord& record) {
    static_cast<ExampleInternalsPlugin*>(context)->UpdateScoring(record);
}

void PosixPath(char* out, size_t capacity, const char* pluginPath) {
    snprintf(out, capacity, "%s", pluginPath);
    for (char* c = out; *c != '\0'; ++c) {
        *c = *c == '\\' ? '/' : *c;
    }
}

struct HeapCalls {
    double ours = 0;    // operator new and the platform table's allocation service
    double crt = 0;     // malloc, calloc, realloc by the C library for itself (file streams, buffers)
    double largest = 0; // the largest single request
};

// A few more updates, each side under the counting allocator; counting costs time, so not timed.
void CountHeapCalls(UpdateDuel& duel, HeapCalls& plugin, HeapCalls& floor) {
    countingServices = BackendServices();
    countingServices.allocate = CountingAllocate;
    UsePlatformServices(&countingServices);
    for (int i = 0; i < kCountedUpdates; ++i) {
        StepDuel(duel);
        for (int side = 0; side < 2; ++side) {
            platformAllocations = 0;
            AllocationCounts counts;
            {
                ScopedAllocationCounter counter;
                side == 0 ? RunPluginUpdate(duel) : RunFloorUpdate(duel);
                counts = counter.Counts();
            }
            HeapCalls& calls = side == 0 ? plugin : floor;
            calls.ours +=
                static_cast<double>(counts.operatorNewCalls + platformAllocations) / kCountedUpdates;
            calls.crt += static_cast<double>(counts.mallocCalls - platformAllocations) / kCountedUpdates;
            calls.largest = calls.largest > counts.largestMalloc ? calls.largest : counts.largestMalloc;
        }
    }
    UsePlatformServices(nullptr);
}

// Dates the settings file an hour back, as a server's file is: the plugin reads a file that was
// written in the last few seconds on every update, since its time stamp may not yet tell edits apart.
bool AgeFile(const std::string& path) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A fresh working folder with the settings file and the floor's folder beside the plugin's.
std::string MakeRunFolder() {
    std::string pattern = benchFolder + "/zolvarin-bench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        return "";
    }
    std::string folder(name.data());
    std::string settings = folder + "/" + kBenchSettingsFile;
    if (!WriteFileBytes(settings.c_str(), kBenchSettingsText, sizeof kBenchSettingsText - 1) ||
        !AgeFile(settings) || mkdir((folder + "/ZolvarinFloor").c_str(), 0777) != 0) {
        return "";
    }
    return folder;
}

void Report(benchmark::State& state, std::vector<double>& pluginTimes, std::vector<double>& floorTimes) {
    std::vector<double> ratios(pluginTimes.size());
    state.counters["ratio"] =
        MedianPairRatio(pluginTimes.data(), floorTimes.data(), pluginTimes.size(), ratios.data());
    state.counters["plugin_us"] = MedianOf(pluginTimes.data(), pluginTimes.size()) * 1e6;
    state.counters["floor_us"] = MedianOf(floorTimes.data(), floorTimes.size()) * 1e6;
}

void ScoringUpdateAgainstFloor(benchmark::State& state) {
    int cars = static_cast<int>(state.range(0));
    size_t streamBytes = static_cast<size_t>(state.range(1));
    std::filesystem::path home = std::filesystem::current_path();
    std::string folder = MakeRunFolder();
    if (folder.empty() || chdir(folder.c_str()) != 0) {
        state.SkipWithError(("no working folder in " + benchFolder).c_str());
        anyFailure = true;
        return;
    }
    ResetModuleState();
    PluginObject* object = CreatePluginObject();
    ExampleInternalsPlugin* plugin = static_cast<ExampleInternalsPlugin*>(object);
    plugin->Startup(kBenchHostVersion);
    plugin->StartSession();
    PluginSide side{plugin, UpdateThroughPlugin, {}};
    PosixPath(side.files.dataPath, sizeof side.files.dataPath, run.scoringDataPath);
    PosixPath(side.files.streamPath, sizeof side.files.streamPath, run.streamPath);
    PosixPath(side.files.filteredPath, sizeof side.files.filteredPath, run.filteredStreamPath);

    UpdateDuel duel;
    std::vector<double> pluginTimes, floorTimes;
    HeapCalls pluginHeap, floorHeap;
    // Full paths, as the plugin's are.
    std::string floorFolder = folder + "/ZolvarinFloor/", settingsPath = folder + "/" + kBenchSettingsFile;
    if (StartDuel(duel, cars, streamBytes, side, floorFolder.c_str(), settingsPath.c_str(), "\n",
                  kBenchInGameStart)) {
        for (auto _ : state) {
            double pluginSeconds = 0, floorSeconds = 0;
            TimedDuelUpdate(duel, &pluginSeconds, &floorSeconds);
            state.SetIterationTime(pluginSeconds);
            pluginTimes.push_back(pluginSeconds);
            floorTimes.push_back(floorSeconds);
        }
        CountHeapCalls(duel, pluginHeap, floorHeap);
        CheckDuel(duel);
    }
    if (duel.failed) {
        fprintf(stderr, "zolvarin_benchmarks: %d cars, %zu stream bytes: %s\n", cars, streamBytes,
                duel.message);
        state.SkipWithError(duel.message);
        anyFailure = true;
    } else {
        Report(state, pluginTimes, floorTimes);
        state.counters["plugin_heap_ours"] = pluginHeap.ours;
        state.counters["plugin_heap_crt"] = pluginHeap.crt;
        state.counters["plugin_heap_largest"] = pluginHeap.largest;
        state.counters["floor_heap"] = floorHeap.ours + floorHeap.crt;
    }
    state.SetLabel(std::to_string(cars) + " cars, " + std::to_string(streamBytes) + " stream bytes");
    FinishDuel(duel);
    plugin->Shutdown();
    DestroyPluginObject(object);
    std::filesystem::current_path(home);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(ScoringUpdateAgainstFloor)
    ->ArgsProduct({{1, 20, 128}, {0, 1 << 10, 32 << 10, 1 << 20}})
    ->ArgNames({"cars", "stream"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Takes --folder=PATH out of the arguments; the rest are Google Benchmark's.
void ChooseFolder(int& argc, char** argv) {
    const char* chosen = getenv("ZOLVARIN_BENCH_DIR");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--folder=", 9) == 0) {
            chosen = argv[i] + 9;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchFolder =
        chosen != nullptr && chosen[0] != '\0' ? chosen : std::filesystem::temp_directory_path().string();
}

} // namespace

int main(int argc, char** argv) {
    ChooseFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (anyFailure) {
        fprintf(stderr, "zolvarin_benchmarks: FAILED, see the messages above\n");
        return 1;
    }
    return 0;
}
