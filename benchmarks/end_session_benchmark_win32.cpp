// EndSession's time on the real DLL under Wine (or Windows), with a full "Sessions" folder: the DLL is
// loaded in a fresh folder with [Sessions] Keep=200, 200 short sessions of 20 cars fill the folder,
// then each measured session is run untimed (updates of 32 KB of stream text until the stream holds
// --stream megabytes) and only its EndSession is timed. Prints the median and the slowest.
//
//   end_session_benchmark.exe --dll PATH --folder EMPTY_FOLDER [--sessions N] [--stream MB] [--keep N]
// (--keep 0 keeps nothing in "Sessions": EndSession as without them.)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "benchmarks/support/bench_clock.h"
#include "benchmarks/support/race_field.h"
#include "tools/host_side/plugin_dll_win32.h"
#include "tools/host_side/slot_calls.h"

namespace {

constexpr int kKept = 200;
constexpr size_t kStreamPerUpdate = 32 * 1024;
constexpr int kMostSessions = 64;

void RunSession(void* plugin, RaceField& field, long& update, long updates) {
    CallPlainSlot(plugin, kSlotStartSession);
    for (long i = 0; i < updates; ++i) {
        StepRaceField(field, update++);
        CallPointerSlot(plugin, kSlotUpdateScoring, &field.record);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* dllPath = "InternalsPlugin.dll";
    const char* folder = nullptr;
    int sessions = 10;
    long streamMegabytes = 0;
    int keep = kKept;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--dll") == 0) {
            dllPath = argv[i + 1];
        } else if (strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        } else if (strcmp(argv[i], "--sessions") == 0) {
            sessions = atoi(argv[i + 1]);
            sessions = sessions < 1 ? 1 : (sessions > kMostSessions ? kMostSessions : sessions);
        } else if (strcmp(argv[i], "--keep") == 0) {
            keep = atoi(argv[i + 1]);
        } else if (strcmp(argv[i], "--stream") == 0) {
            streamMegabytes = atol(argv[i + 1]);
        }
    }
    char fullDll[MAX_PATH];
    if (folder == nullptr || GetFullPathNameA(dllPath, MAX_PATH, fullDll, nullptr) == 0 ||
        SetCurrentDirectoryA(folder) == 0) {
        fprintf(stderr, "usage: end_session_benchmark.exe --dll PATH --folder EMPTY_FOLDER [--sessions N] "
                        "[--stream MB]\n");
        return 2;
    }
    FILE* ini = fopen("Zolvarin.ini", "w");
    fprintf(ini, "[Sessions]\nKeep=%d\nMaxMegabytes=100000\n", keep);
    fclose(ini);
    PluginDll dll;
    char message[512];
    if (!LoadPluginDll(fullDll, dll, message, sizeof message)) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    void* plugin = dll.create();
    RaceField field{};
    MakeRaceField(field, 20, kStreamPerUpdate);
    long update = 0;
    CallStartupSlot(plugin, 1880);
    for (int i = 0; i < kKept; ++i) {
        RunSession(plugin, field, update, 4);
        CallPlainSlot(plugin, kSlotEndSession);
    }
    long updates =
        streamMegabytes == 0 ? 4 : static_cast<long>(streamMegabytes * 1024 * 1024 / kStreamPerUpdate);
    double times[kMostSessions];
    for (int i = 0; i < sessions; ++i) {
        RunSession(plugin, field, update, updates);
        double start = NowSeconds();
        CallPlainSlot(plugin, kSlotEndSession);
        times[i] = (NowSeconds() - start) * 1000.0;
    }
    CallPlainSlot(plugin, kSlotShutdown);
    dll.destroy(plugin);
    FreePluginDll(dll);
    FreeRaceField(field);
    qsort(times, static_cast<size_t>(sessions), sizeof times[0], [](const void* a, const void* b) {
        double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    printf("EndSession with Keep=%d after %d sessions, stream %ld MB: median %.2f ms, slowest %.2f ms (%d "
           "sessions)\n",
           keep, kKept, streamMegabytes, times[sessions / 2], times[sessions - 1], sessions);
    return 0;
}
