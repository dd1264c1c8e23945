// EndSession's time with a full "Sessions" folder, natively: each iteration is one session of 20
// cars (StartSession, updates until the stream holds the bytes asked for, untimed) and its EndSession
// (timed): the kept pair, the status documents, the session kept in "Sessions", the index remade from
// the folder's 200 sessions and the oldest one removed by Keep=200. Links are the file system's own
// hard links; copies are forced through the platform table, as on a file system without links.
//
// Folder: ZOLVARIN_BENCH_DIR, else the system's temporary folder (tmpfs and disk differ).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "benchmarks/support/race_field.h"
#include "environment/platform.h"
#include "plugin/lifecycle_handlers.h"
#include "plugin/module_state.h"
#include "publish/scoring_update.h"

namespace {

constexpr int kKept = 200;

LinkOutcome NoLinks(PlatformFile, const char*, const char*, const char*, int) {
    return LinkOutcome::kNoLinks;
}

std::string Folder(const char* name) {
    const char* base = getenv("ZOLVARIN_BENCH_DIR");
    std::filesystem::path folder =
        std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
        name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// One session: its start and updates until the stream data file holds about streamBytes.
void RunSession(RaceField& field, long& update, long updates) {
    HandleStartSession();
    for (long i = 0; i < updates; ++i) {
        StepRaceField(field, update++);
        RunScoringUpdate(field.record);
    }
}

void EndSession(benchmark::State& state, bool links, size_t streamMegabytes) {
    std::string folder = Folder(links ? "end-session-links" : "end-session-copies");
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    FILE* ini = fopen("Zolvarin.ini", "w");
    fprintf(ini, "[Sessions]\nKeep=%d\nMaxMegabytes=100000\n", kKept);
    fclose(ini);
    PlatformServices services = BackendServices();
    if (!links) {
        services.linkInPlace = NoLinks;
    }
    UsePlatformServices(&services);
    ResetModuleState();
    // 32 KB of stream text an update; the updates make the session's stream as long as asked.
    RaceField field{};
    constexpr size_t kStreamPerUpdate = 32 * 1024;
    MakeRaceField(field, 20, kStreamPerUpdate);
    long updates =
        streamMegabytes == 0 ? 4 : static_cast<long>(streamMegabytes * 1024 * 1024 / kStreamPerUpdate);
    long update = 0;
    HandleStartup(1880);
    for (int i = 0; i < kKept; ++i) { // the folder full before the timing
        RunSession(field, update, 4);
        HandleEndSession();
    }
    for (auto _ : state) {
        state.PauseTiming();
        RunSession(field, update, updates);
        state.ResumeTiming();
        HandleEndSession();
    }
    HandleShutdown();
    FreeRaceField(field);
    UsePlatformServices(nullptr);
    ResetModuleState();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

void BM_EndSessionLinks(benchmark::State& state) {
    EndSession(state, true, static_cast<size_t>(state.range(0)));
}
void BM_EndSessionCopies(benchmark::State& state) {
    EndSession(state, false, static_cast<size_t>(state.range(0)));
}

BENCHMARK(BM_EndSessionLinks)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndSessionCopies)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace
