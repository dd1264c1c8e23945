// The scoring update of the real InternalsPlugin.dll against its floor, on the Windows side (under
// Wine on Linux): for 1, 20 and 128 cars and result streams of 0, 1 KB, 32 KB and 1 MB, a fresh load
// of the DLL gets a real settings file, Startup and StartSession through its slots, then the same
// race-like records as the floor, update by update in turn. Prints per-update medians, the median of
// the pairs' ratios and the heap calls per update; fails when the floor's files differ from the plugin's. C
// runtime and Win32 only.
//
//   scoring_benchmark.exe [--dll PATH] [--folder PATH] [--updates N] [--quick] [--cars N] [--stream BYTES]
// The folder is also taken from ZOLVARIN_BENCH_DIR (a Linux path under Wine means Z:\ + that path);
// by default it is the system's temporary folder.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "benchmarks/import_hooks_win32.h"
#include "benchmarks/support/bench_settings.h"
#include "benchmarks/support/file_bytes.h"
#include "benchmarks/support/update_duel.h"
#include "tools/host_side/folder_tree_win32.h"
#include "tools/host_side/plugin_dll_win32.h"
#include "tools/host_side/slot_calls.h"

#ifdef ZOLVARIN_BARE_CRT
extern "C" int _fltused = 0; // normally from the C++ runtime, which this build leaves out
#endif

namespace {

constexpr int kCarCounts[] = {1, 20, 128};
constexpr long kStreamSizes[] = {0, 1 << 10, 32 << 10, 1 << 20};
constexpr int kCountedUpdates = 8;
constexpr int kQuickUpdates = 4;
// Three runs of every case on a busy machine give medians of pair ratios within 0.03 of each other
// with a second of plugin time: 200 updates with 1 MB of stream text, over 700 without.
constexpr double kCaseSeconds = 1.0;
constexpr long kLeastUpdates = 100;

struct Options {
    char dll[MAX_PATH];
    char folder[MAX_PATH];
    long updates; // 0: enough for kCaseSeconds of plugin time, at least kLeastUpdates
    int cars;     // 0: all
    long stream;  // -1: all
};

struct Result {
    double pluginMedian;
    double floorMedian;
    double ratio; // the median of the pairs' ratios
    long updates;
    double pluginHeapOurs; // per update
    double pluginHeapCrt;
    double floorHeapCrt;
    double pluginFileQueries; // per update: the plugin's look at its files' information
    double pluginSeeks;       // per update: the plugin's moves of a file's position
    long creationHeapOurs;    // CreatePluginObject's calls, seen by the same hooks
};

// Linux paths under Wine lie on drive Z:.
void WindowsFolder(char* out, size_t capacity, const char* path) {
    snprintf(out, capacity, "%s%s", path[0] == '/' ? "Z:" : "", path);
    for (char* c = out; *c != '\0'; ++c) {
        *c = *c == '/' ? '\\' : *c;
    }
}

// The DLL beside this program or one folder up (build/win64/benchmarks and build/win64).
void DefaultDll(char* out, size_t capacity) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    char* slash = length > 0 ? strrchr(self, '\\') : nullptr;
    if (slash == nullptr) {
        snprintf(out, capacity, "InternalsPlugin.dll");
        return;
    }
    *slash = '\0';
    snprintf(out, capacity, "%s\\InternalsPlugin.dll", self);
    if (GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES) {
        snprintf(out, capacity, "%s\\..\\InternalsPlugin.dll", self);
    }
}

bool ParseOptions(int argc, char** argv, Options& options) {
    memset(&options, 0, sizeof options);
    options.stream = -1;
    DefaultDll(options.dll, sizeof options.dll);
    const char* folder = getenv("ZOLVARIN_BENCH_DIR");
    char temp[MAX_PATH] = "";
    if (folder == nullptr || folder[0] == '\0') {
        GetTempPathA(sizeof temp, temp);
        folder = temp;
    }
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--quick") == 0) {
            options.updates = kQuickUpdates;
        } else if (strcmp(argv[i], "--dll") == 0 && hasValue) {
            snprintf(options.dll, sizeof options.dll, "%s", argv[++i]);
        } else if (strcmp(argv[i], "--folder") == 0 && hasValue) {
            folder = argv[++i];
        } else if (strcmp(argv[i], "--updates") == 0 && hasValue) {
            options.updates = atol(argv[++i]);
        } else if (strcmp(argv[i], "--cars") == 0 && hasValue) {
            options.cars = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--stream") == 0 && hasValue) {
            options.stream = atol(argv[++i]);
        } else {
            fprintf(stderr,
                    "usage: scoring_benchmark.exe [--dll PATH] [--folder PATH] [--updates N] [--quick] "
                    "[--cars N] [--stream BYTES]\n");
            return false;
        }
    }
    WindowsFolder(options.folder, sizeof options.folder, folder);
    size_t length = strlen(options.folder);
    if (length > 0 && options.folder[length - 1] == '\\') {
        options.folder[length - 1] = '\0';
    }
    return true;
}

// context is the plugin object, as CreatePluginObject returned it.
void UpdateThroughDll(void* context, const HostScoringRecord& record) {
    CallPointerSlot(context, kSlotUpdateScoring, &record);
}

// Dates the settings file an hour back, as a server's file is: the plugin reads a file that was
// written in the last few seconds on every update, since its time stamp may not yet tell edits apart.
bool AgeFile(const char* path) {
    HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time;
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 3600ull * 10000000ull; // file times count 100-nanosecond steps
    FILETIME past;
    past.dwLowDateTime = time.LowPart;
    past.dwHighDateTime = time.HighPart;
    bool aged = SetFileTime(file, nullptr, &past, &past) != 0;
    return CloseHandle(file) != 0 && aged;
}

bool MakeRunFolder(const Options& options, int index, char* folder, size_t capacity) {
    snprintf(folder, capacity, "%s\\zolvarin-bench-%lu-%d", options.folder, GetCurrentProcessId(), index);
    char path[MAX_PATH * 2];
    snprintf(path, sizeof path, "%s\\ZolvarinFloor", folder);
    bool made = CreateDirectoryA(folder, nullptr) != 0 && CreateDirectoryA(path, nullptr) != 0;
    snprintf(path, sizeof path, "%s\\%s", folder, kBenchSettingsFile);
    return made && WriteFileBytes(path, kBenchSettingsText, sizeof kBenchSettingsText - 1) && AgeFile(path);
}

void PluginFiles(FloorFiles& files, const char* folder) {
    memset(&files, 0, sizeof files);
    snprintf(files.dataPath, sizeof files.dataPath, "%s\\Zolvarin\\CurrentScoring.xml", folder);
    snprintf(files.streamPath, sizeof files.streamPath, "%s\\Zolvarin\\CurrentStream.xml", folder);
    snprintf(files.filteredPath, sizeof files.filteredPath, "%s\\Zolvarin\\CurrentStreamFiltered.xml",
             folder);
}

// A few more updates with the heap calls counted; not timed.
void CountHeapCalls(UpdateDuel& duel, Result& result) {
    for (int i = 0; i < kCountedUpdates; ++i) {
        StepDuel(duel);
        StartHeapCount();
        RunPluginUpdate(duel);
        HeapCallCounts plugin = StopHeapCount();
        StartHeapCount();
        RunFloorUpdate(duel);
        HeapCallCounts floor = StopHeapCount();
        result.pluginHeapOurs += static_cast<double>(plugin.pluginAllocations) / kCountedUpdates;
        result.pluginHeapCrt +=
            static_cast<double>(plugin.heapAllocations - plugin.pluginAllocations) / kCountedUpdates;
        result.floorHeapCrt += static_cast<double>(floor.heapAllocations) / kCountedUpdates;
        result.pluginFileQueries += static_cast<double>(plugin.fileQueries) / kCountedUpdates;
        result.pluginSeeks += static_cast<double>(plugin.seeks) / kCountedUpdates;
    }
}

void TimeUpdates(UpdateDuel& duel, long updates, Result& result) {
    long capacity = updates > 0 ? updates : 100000;
    double* pluginTimes = static_cast<double*>(malloc(sizeof(double) * static_cast<size_t>(capacity)));
    double* floorTimes = static_cast<double*>(malloc(sizeof(double) * static_cast<size_t>(capacity)));
    double pluginTotal = 0;
    long done = 0;
    while (!duel.failed && done < capacity &&
           (updates > 0 ? done < updates : pluginTotal < kCaseSeconds || done < kLeastUpdates)) {
        TimedDuelUpdate(duel, &pluginTimes[done], &floorTimes[done]);
        pluginTotal += pluginTimes[done];
        ++done;
    }
    result.updates = done;
    double* ratios = static_cast<double*>(malloc(sizeof(double) * static_cast<size_t>(capacity)));
    result.ratio = MedianPairRatio(pluginTimes, floorTimes, static_cast<size_t>(done), ratios);
    result.pluginMedian = MedianOf(pluginTimes, static_cast<size_t>(done));
    result.floorMedian = MedianOf(floorTimes, static_cast<size_t>(done));
    free(ratios);
    free(pluginTimes);
    free(floorTimes);
}

// One fresh load of the DLL for one field size and stream length.
bool RunCase(const Options& options, int index, int cars, long stream, Result& result, char* message,
             int capacity) {
    memset(&result, 0, sizeof result);
    char folder[MAX_PATH];
    if (!MakeRunFolder(options, index, folder, sizeof folder) || SetCurrentDirectoryA(folder) == 0) {
        snprintf(message, static_cast<size_t>(capacity), "cannot prepare the folder %s", folder);
        return false;
    }
    PluginDll dll;
    if (!LoadPluginDll(options.dll, dll, message, static_cast<size_t>(capacity))) {
        return false;
    }
    // The object's own allocation is the one heap call of ours the hooks must see: proof they work.
    bool hooked = InstallHeapHooks(dll.module, message, capacity);
    StartHeapCount();
    void* plugin = hooked ? dll.create() : nullptr;
    result.creationHeapOurs = StopHeapCount().pluginAllocations;
    if (plugin == nullptr) {
        if (hooked) {
            snprintf(message, static_cast<size_t>(capacity), "CreatePluginObject gave no object");
        }
        RemoveHeapHooks();
        FreePluginDll(dll);
        return false;
    }
    CallStartupSlot(plugin, kBenchHostVersion);
    CallPlainSlot(plugin, kSlotStartSession);
    PluginSide side{plugin, UpdateThroughDll, {}};
    PluginFiles(side.files, folder);
    UpdateDuel duel;
    // Full paths, as the plugin's are.
    char floorFolder[MAX_PATH], settingsPath[MAX_PATH];
    snprintf(floorFolder, sizeof floorFolder, "%s\\ZolvarinFloor\\", folder);
    snprintf(settingsPath, sizeof settingsPath, "%s\\%s", folder, kBenchSettingsFile);
    if (StartDuel(duel, cars, static_cast<size_t>(stream), side, floorFolder, settingsPath, "\r\n",
                  kBenchInGameStart)) {
        TimeUpdates(duel, options.updates, result);
        CountHeapCalls(duel, result);
        CheckDuel(duel);
    }
    bool ok = !duel.failed;
    if (duel.failed) {
        snprintf(message, static_cast<size_t>(capacity), "%s", duel.message);
    }
    FinishDuel(duel);
    CallPlainSlot(plugin, kSlotShutdown);
    RemoveHeapHooks();
    dll.destroy(plugin);
    FreePluginDll(dll);
    SetCurrentDirectoryA(options.folder);
    // Everything the plugin left goes (its kept sessions too), so that a later run whose process
    // gets the same number finds no folder in its way.
    DeleteTree(folder);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    printf("scoring_benchmark: %s, folder %s\n", options.dll, options.folder);
    // Heap calls per update: the plugin's own (malloc and kin), the C runtime's HeapAlloc calls during
    // the plugin's update, and during the floor's; then CreatePluginObject's own calls, and the
    // plugin's queries of file information and seeks per update.
    printf("cars  stream  updates  plugin_us  floor_us  ratio  heap: ours  plugin crt  floor crt  creation"
           "  file queries  seeks\n");
    fflush(stdout);
    int index = 0;
    bool allOk = true;
    // --cars takes any field size, the large fields of a league server among them.
    const int* carCounts = options.cars != 0 ? &options.cars : kCarCounts;
    const size_t carCases = options.cars != 0 ? 1 : sizeof kCarCounts / sizeof kCarCounts[0];
    for (const int* cars = carCounts; cars < carCounts + carCases; ++cars) {
        for (long stream : kStreamSizes) {
            if (options.stream >= 0 && options.stream != stream) {
                continue;
            }
            Result result;
            char message[4400];
            if (!RunCase(options, index++, *cars, stream, result, message, sizeof message)) {
                fprintf(stderr, "scoring_benchmark: FAILED at %d cars, %ld stream bytes: %s\n", *cars, stream,
                        message);
                allOk = false;
                continue;
            }
            printf("%4d  %6ld  %7ld  %9.1f  %8.1f  %5.2f  %10.1f  %10.1f  %9.1f  %8ld  %12.1f  %5.1f\n",
                   *cars, stream, result.updates, result.pluginMedian * 1e6, result.floorMedian * 1e6,
                   result.ratio, result.pluginHeapOurs, result.pluginHeapCrt, result.floorHeapCrt,
                   result.creationHeapOurs, result.pluginFileQueries, result.pluginSeeks);
            fflush(stdout);
        }
    }
    printf("scoring_benchmark: %s\n",
           allOk ? "the floor's files matched the plugin's in every case" : "FAILED");
    return allOk ? 0 : 1;
}
