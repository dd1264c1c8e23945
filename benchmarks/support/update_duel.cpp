// The duel's bookkeeping. The stream files grow by a whole text per update, so both sides' files are
// compared and then cut back to their headers every few megabytes, outside the timed parts.
#include "benchmarks/support/update_duel.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "benchmarks/support/bench_clock.h"
#include "benchmarks/support/file_bytes.h"
#include "benchmarks/support/floor_numbers.h"
#include "benchmarks/support/floor_stream.h"

namespace {

// Counts only the result stream texts StepDuel adds up, not headers or line ends. The test is a
// strict greater-than: with texts of exactly 1 MiB, the sum is 16 MiB after 16 updates and passes,
// so the 18th step does the reset.
constexpr size_t kStreamBytesBeforeReset = 16u << 20;
constexpr long kUpdatesBeforeReset = 512;

// Only the first failure's text is kept, since later ones tend to follow from it. detail is read
// without a null check, so pass "" when there is none.
void Fail(UpdateDuel& duel, const char* what, const char* detail) {
    if (!duel.failed) {
        snprintf(duel.message, sizeof duel.message, "%s%s%s", what, detail[0] != '\0' ? ": " : "", detail);
    }
    duel.failed = true;
}

void Compose(char* path, size_t capacity, const char* folder, const char* name) {
    snprintf(path, capacity, "%s%s", folder, name);
}

bool WriteHeaders(UpdateDuel& duel, const FloorFiles& files) {
    return WriteFileBytes(files.streamPath, duel.streamHeader, duel.streamHeaderLength) &&
           WriteFileBytes(files.filteredPath, duel.filteredHeader, duel.filteredHeaderLength);
}

// The comparison comes first because the cut throws away the bytes it needs. After a difference
// the files stay as they are.
bool ResetStreams(UpdateDuel& duel) {
    if (!CheckDuel(duel)) {
        return false;
    }
    if (!WriteHeaders(duel, duel.plugin.files) || !WriteHeaders(duel, duel.floorFiles)) {
        Fail(duel, "cannot reset the stream files", "");
        return false;
    }
    duel.streamBytesSinceReset = 0;
    return true;
}

// Compares instead of subtracting: a difference of 0.3 cast to int would be 0 and count as equal.
int CompareSamples(const void* a, const void* b) {
    double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

// lineEnd is kept as a pointer, so its text must outlive the duel, while the paths are copied. A
// false return leaves the buffers taken so far in duel for FinishDuel.
bool StartDuel(UpdateDuel& duel, int cars, size_t streamBytes, const PluginSide& plugin,
               const char* floorFolder, const char* settingsPath, const char* lineEnd,
               const char* inGameStart) {
    memset(&duel, 0, sizeof duel);
    // The reason is written straight into duel.message, so the flag is set here without Fail.
    if (!FloorNumbersMatch(duel.message, sizeof duel.message)) {
        duel.failed = true;
        return false;
    }
    duel.plugin = plugin;
    duel.lineEnd = lineEnd;
    snprintf(duel.floorFiles.settingsPath, sizeof duel.floorFiles.settingsPath, "%s", settingsPath);
    Compose(duel.floorFiles.tempPath, sizeof duel.floorFiles.tempPath, floorFolder, "CurrentScoring.tmp~");
    Compose(duel.floorFiles.dataPath, sizeof duel.floorFiles.dataPath, floorFolder, "CurrentScoring.xml");
    Compose(duel.floorFiles.streamPath, sizeof duel.floorFiles.streamPath, floorFolder, "CurrentStream.xml");
    Compose(duel.floorFiles.filteredPath, sizeof duel.floorFiles.filteredPath, floorFolder,
            "CurrentStreamFiltered.xml");
    // Read before the first plugin update, while the stream files hold nothing but their headers.
    duel.streamHeader = ReadFileBytes(plugin.files.streamPath, &duel.streamHeaderLength);
    duel.filteredHeader = ReadFileBytes(plugin.files.filteredPath, &duel.filteredHeaderLength);
    if (duel.streamHeader == nullptr || duel.filteredHeader == nullptr) {
        Fail(duel, "the plugin wrote no stream headers at StartSession", plugin.files.streamPath);
        return false;
    }
    size_t documentCapacity = ScoringDocumentCapacity(cars);
    // RunFloorUpdate uses this one buffer for the scoring document and then for the stream texts,
    // hence the larger of the two sizes.
    duel.document =
        static_cast<char*>(malloc(documentCapacity > kStreamRoom ? documentCapacity : kStreamRoom));
    if (!MakeRaceField(duel.field, cars, streamBytes) || duel.document == nullptr) {
        Fail(duel, "out of memory", "");
        return false;
    }
    StepRaceField(duel.field, 0);
    RunPluginUpdate(duel);
    size_t length = 0;
    char* first = ReadFileBytes(plugin.files.dataPath, &length);
    bool found = first != nullptr && ReadDocumentConstants(first, duel.floorState);
    free(first);
    if (!found) {
        Fail(duel, "the plugin's first document lacks its version and time texts", plugin.files.dataPath);
        return false;
    }
    duel.floorState.inGameStart = atoi(inGameStart);
    if (!WriteHeaders(duel, duel.floorFiles)) {
        Fail(duel, "cannot start the floor's stream files", duel.floorFiles.streamPath);
        return false;
    }
    // The floor now runs the same update 0 as the plugin, so the check inside ResetStreams can
    // already fail the start before anything is timed.
    RunFloorUpdate(duel);
    return !duel.failed && ResetStreams(duel);
}

// Both sides must have run the previous update before this call, since a reset compares their
// files. A failed reset is not returned; it stays in duel.failed.
void StepDuel(UpdateDuel& duel) {
    ++duel.update;
    if (duel.streamBytesSinceReset > kStreamBytesBeforeReset || duel.update % kUpdatesBeforeReset == 0) {
        ResetStreams(duel);
    }
    StepRaceField(duel.field, duel.update);
    duel.streamBytesSinceReset += strlen(duel.field.record.resultStream);
}

void RunPluginUpdate(UpdateDuel& duel) {
    duel.plugin.update(duel.plugin.context, duel.field.record);
}

// The document is published before the buffer is reused for the stream texts. A null or empty
// result stream appends nothing.
void RunFloorUpdate(UpdateDuel& duel) {
    const HostScoringRecord& record = duel.field.record;
    size_t length = FormatScoringDocument(duel.document, record, duel.floorState, duel.lineEnd);
    bool ok = PublishFloorDocument(duel.floorFiles, duel.document, length);
    if (ok && record.resultStream != nullptr && record.resultStream[0] != '\0') {
        ok = AppendStreamTexts(duel.floorFiles, record.resultStream, duel.lineEnd, duel.document);
    }
    if (!ok) {
        Fail(duel, "the floor could not write its files", duel.floorFiles.dataPath);
    }
}

void TimedDuelUpdate(UpdateDuel& duel, double* pluginSeconds, double* floorSeconds) {
    StepDuel(duel);
    bool pluginFirst = duel.update % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
        double start = NowSeconds();
        // Update 1 is odd, so pluginFirst is false: turn 0 runs the floor and turn 1 the plugin.
        // Update 2 reverses this.
        if ((turn == 0) == pluginFirst) {
            RunPluginUpdate(duel);
            *pluginSeconds = NowSeconds() - start;
        } else {
            RunFloorUpdate(duel);
            *floorSeconds = NowSeconds() - start;
        }
    }
}

// Meaningful only when both sides have run the same updates. Once the duel has failed, it returns
// false without comparing again.
bool CheckDuel(UpdateDuel& duel) {
    if (duel.failed) {
        return false;
    }
    char detail[4200];
    const FloorFiles& ours = duel.plugin.files;
    const FloorFiles& floor = duel.floorFiles;
    if (!SameFileBytes(ours.dataPath, floor.dataPath, detail, sizeof detail) ||
        !SameFileBytes(ours.streamPath, floor.streamPath, detail, sizeof detail) ||
        !SameFileBytes(ours.filteredPath, floor.filteredPath, detail, sizeof detail)) {
        Fail(duel, "the floor's files differ from the plugin's", detail);
        return false;
    }
    return true;
}

// Clearing the pointers keeps a second call from freeing these three buffers twice. The files stay
// on disk.
void FinishDuel(UpdateDuel& duel) {
    FreeRaceField(duel.field);
    free(duel.document);
    free(duel.streamHeader);
    free(duel.filteredHeader);
    duel.document = duel.streamHeader = duel.filteredHeader = nullptr;
}

double MedianPairRatio(const double* pluginSeconds, const double* floorSeconds, size_t count,
                       double* scratch) {
    size_t pairs = 0;
    for (size_t i = 0; i < count; ++i) {
        // A pair whose floor time is zero has no ratio and is skipped, so scratch may hold fewer
        // than count values. With none left the result is 0.
        if (floorSeconds[i] > 0) {
            scratch[pairs++] = pluginSeconds[i] / floorSeconds[i];
        }
    }
    return MedianOf(scratch, pairs);
}

double MedianOf(double* samples, size_t count) {
    if (count == 0) {
        return 0;
    }
    qsort(samples, count, sizeof samples[0], CompareSamples);
    // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
    return count % 2 ? samples[count / 2] : (samples[count / 2 - 1] + samples[count / 2]) / 2;
}
