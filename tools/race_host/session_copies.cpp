// All paths here are relative to the working folder, which is the current folder while the race
// runs, just as the plugin's own paths are.
#include "tools/race_host/session_copies.h"

#include <windows.h>

#include "tools/race_model/lap_record.h"
#include "tools/race_model/race_model.h"

// Gathers what remains of each session in its own folder under RaceHost: files copied from the
// plugin's output and text files written from the race state. ClearSessionCopies runs before the
// first session and deletes by the two name lists below. After that, the writers open their files
// through OpenSessionFile, while CopyPluginFiles copies from the plugin's folder, so it has to run
// while the plugin's documents still hold the session's data.
const char kFinalScoringPath[] = "RaceHost\\FinalScoring.xml";

namespace {

// The scoring document must stay first: CopyPluginFiles recognises it by its position and bases
// its result on it.
constexpr const char* kCopiedFiles[] = {"CurrentScoring.xml", "CurrentStream.xml",
                                        "CurrentStreamFiltered.xml"};
// A file name passed to OpenSessionFile must also be listed here, or a copy from an earlier run
// survives ClearSessionCopies.
constexpr const char* kHostFiles[] = {"SentStream.txt", "LastRecord.txt", "LapRecord.txt", "PitRecord.txt",
                                      "Classification.txt"};

void SessionPath(SessionKind kind, const char* file, char* out, size_t size) {
    snprintf(out, size, "RaceHost\\%s\\%s", SessionTitle(kind), file);
}

// CreateDirectoryA makes one level at a time, so the parent comes first. A folder that already
// exists makes the call fail harmlessly, hence the ignored results.
void MakeSessionFolder(SessionKind kind) {
    char folder[64];
    CreateDirectoryA("RaceHost", nullptr);
    snprintf(folder, sizeof folder, "RaceHost\\%s", SessionTitle(kind));
    CreateDirectoryA(folder, nullptr);
}

// Mode "w" empties an existing file. The caller closes the file and must expect null when it
// cannot be opened.
FILE* OpenSessionFile(SessionKind kind, const char* file) {
    MakeSessionFolder(kind);
    char path[MAX_PATH];
    SessionPath(kind, file, path, sizeof path);
    return fopen(path, "w");
}

} // namespace

void ClearSessionCopies() {
    char path[MAX_PATH];
    for (int kind = 0; kind < kSessionKindCount; ++kind) {
        for (const char* file : kCopiedFiles) {
            SessionPath(static_cast<SessionKind>(kind), file, path, sizeof path);
            // Deleting a file that does not exist just fails, so a first run needs no check.
            DeleteFileA(path);
        }
        for (const char* file : kHostFiles) {
            SessionPath(static_cast<SessionKind>(kind), file, path, sizeof path);
            DeleteFileA(path);
        }
    }
    DeleteFileA(kFinalScoringPath);
}

FILE* OpenSentStream(SessionKind kind) {
    return OpenSessionFile(kind, "SentStream.txt");
}

void WriteLastRecord(SessionKind kind, const Field& field) {
    FILE* file = OpenSessionFile(kind, "LastRecord.txt");
    if (file == nullptr) {
        return;
    }
    fprintf(file,
            "slot\tid\tplace\tlaps\tlapdist\tsector\tfinish\tinpits\tpitstate\tpitstops\tbestlap\tlastlap\t"
            "gaptime\tgaplaps\tinttime\tintlaps\tclass\tdriver\n");
    for (int i = 0; i < field.carCount; ++i) {
        const Car& car = field.cars[i];
        const CarState& s = car.state;
        fprintf(file, "%d\t%d\t%d\t%d\t%.1f\t%d\t%d\t%d\t%d\t%d\t%.3f\t%.3f\t%.3f\t%d\t%.3f\t%d\t%s\t%s\n", i,
                car.entry.id, s.place, s.laps, s.lapDistance, s.sector, s.finish, s.inPits ? 1 : 0,
                s.pitState, s.pitStops, s.bestLap, s.lastLap, s.gapTime, s.gapLaps, s.intervalTime,
                s.intervalLaps, car.entry.vehicleClass, car.entry.driver);
    }
    fclose(file);
}

void WriteSessionRecord(SessionKind kind, const Field& field) {
    void (*const writers[3])(FILE*, const Field&) = {WriteLapRecord, WritePitRecord, WriteClassification};
    const char* const names[3] = {"LapRecord.txt", "PitRecord.txt", "Classification.txt"};
    for (int i = 0; i < 3; ++i) {
        // Outside the race only the pass with i = 1, PitRecord.txt, gets past this test.
        if (kind != kRace && writers[i] != WritePitRecord) {
            continue; // laps and the classification by race time are the race's
        }
        FILE* file = OpenSessionFile(kind, names[i]);
        if (file != nullptr) {
            writers[i](file, field);
            fclose(file);
        }
    }
}

bool CopyPluginFiles(SessionKind kind, const char* pluginFolder, bool finalSession) {
    MakeSessionFolder(kind);
    bool scoringCopied = false;
    for (const char* file : kCopiedFiles) {
        char source[MAX_PATH], target[MAX_PATH];
        snprintf(source, sizeof source, "%s\\%s", pluginFolder, file);
        SessionPath(kind, file, target, sizeof target);
        // FALSE lets the copy replace an existing target.
        bool copied = CopyFileA(source, target, FALSE) != 0;
        // Compares pointers, not text: file holds the array's own pointer, so this matches on the
        // first pass. A missing stream file therefore leaves the result unchanged.
        if (file == kCopiedFiles[0]) {
            scoringCopied = copied;
            if (copied && finalSession) {
                CopyFileA(source, kFinalScoringPath, FALSE);
            }
        }
    }
    return scoringCopied;
}
