// Reads the settings file one key at a time. The in-game start values are kept while the file stays
// as it was read (same size, same last write time), so an edit still shows at the next update while
// an unchanged file costs one look at its attributes instead of a read per update.
#include "environment/settings.h"

#include <string.h>

#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/text_format.h"

// The settings' own fields of the run state.
class SettingsWriter {
public:
    static int32_t& useSubfolders() { return SettingsFields::useSubfolders(); }
    static int32_t& inGameStart() { return SettingsFields::inGameStart(); }
    static int32_t& sessionIndex() { return SettingsFields::sessionIndex(); }
};

namespace {

using Own = SettingsWriter;

// The in-game start values read from the settings file, kept while the file stays as it was read.
struct SettingsSnapshot {
    char iniPath[kDirectoryCapacity]; // the file the values belong to
    FileStamp stamp;                  // the file as it was when they were read
    bool fileExists;
    uint32_t valuesRead; // one bit per session type whose value is below
    int32_t inGameStarts[kSessionTypeCount];
};

// Zero-initialised at load: no file, nothing read.
SettingsSnapshot settingsSnapshot;

struct InGameStartKey {
    const char* key;
    int32_t defaultValue;
};

// Indexed by the host's session number; each default tells which key was missing.
constexpr InGameStartKey kInGameStartKeys[] = {
    {"TestDay", -10},     {"Practice1", -11},   {"Practice2", -12},   {"Practice3", -13},
    {"Practice4", -14},   {"Qualifying1", -15}, {"Qualifying2", -16}, {"Qualifying3", -17},
    {"Qualifying4", -18}, {"Warmup", -19},      {"Race1", -20},       {"Race2", -21},
    {"Race3", -22},       {"Race4", -23},
};

static_assert(sizeof kInGameStartKeys / sizeof kInGameStartKeys[0] == kSessionTypeCount);

// A write lands in a time stamp that may be coarse (two seconds on FAT, a scheduler tick elsewhere):
// two edits of the same size within one such step look alike. Values are kept only from a file whose
// last write is older than any step, so every later edit gives it a stamp of its own.
constexpr unsigned long long kSettledSeconds = 3;

bool SameFile(const SettingsSnapshot& snapshot, bool exists, const FileStamp& stamp) {
    return snapshot.fileExists == exists && strcmp(snapshot.iniPath, run.iniPath) == 0 &&
           (!exists || (snapshot.stamp.size == stamp.size && snapshot.stamp.writeTime == stamp.writeTime));
}

// Forgets the kept values when the file is not the one they were read from; false while the file is
// too fresh for its values to be kept.
bool KeepsValues(SettingsSnapshot& snapshot) {
    FileStamp stamp = {};
    bool exists = Platform().fileStamp(run.iniPath, &stamp) != 0;
    if (!SameFile(snapshot, exists, stamp)) {
        FormatText(snapshot.iniPath, "%s", run.iniPath);
        snapshot.stamp = stamp;
        snapshot.fileExists = exists;
        snapshot.valuesRead = 0;
    }
    return !exists || stamp.secondsSinceWrite >= kSettledSeconds;
}

int32_t LookUpInGameStart(int32_t sessionIndex) {
    SettingsSnapshot& snapshot = settingsSnapshot;
    const uint32_t bit = 1u << sessionIndex;
    bool keep = KeepsValues(snapshot);
    if (keep && (snapshot.valuesRead & bit) != 0) {
        return snapshot.inGameStarts[sessionIndex];
    }
    const InGameStartKey& entry = kInGameStartKeys[sessionIndex];
    int32_t value = Platform().profileInt("InGameStart", entry.key, entry.defaultValue, run.iniPath);
    if (keep) {
        snapshot.inGameStarts[sessionIndex] = value;
        snapshot.valuesRead |= bit;
    }
    return value;
}

} // namespace

void ReadSubfolderSetting() {
    try {
        Own::useSubfolders() = Platform().profileInt("DataOutput", "UseSubfolders", 0, run.iniPath);
    } catch (...) {
        // Nothing may reach the host; the layout read at the previous start stays.
    }
}

int32_t ReadInGameStart() {
    try {
        int32_t value = kInGameStartNoSessionType;
        if (run.sessionIndex >= 0 && run.sessionIndex < static_cast<int32_t>(kSessionTypeCount)) {
            value = LookUpInGameStart(run.sessionIndex);
        }
        Own::inGameStart() = value;
        return value;
    } catch (...) {
        Own::inGameStart() = kInGameStartLookupFailed;
        return kInGameStartLookupFailed;
    }
}

void TakeSessionIndex(int32_t sessionIndex) {
    Own::sessionIndex() = sessionIndex;
}

void StoreInGameStart(int32_t code) {
    Own::inGameStart() = code;
}

SessionsBound ReadSessionsBound() {
    SessionsBound bound = {200, 2048};
    try {
        bound.keep = Platform().profileInt("Sessions", "Keep", 200, run.iniPath);
        bound.maxMegabytes = Platform().profileInt("Sessions", "MaxMegabytes", 2048, run.iniPath);
    } catch (...) {
        // The defaults stand.
    }
    bound.keep = bound.keep < 0 ? 0 : bound.keep;
    bound.maxMegabytes = bound.maxMegabytes < 0 ? 0 : bound.maxMegabytes;
    return bound;
}

const char* SessionKindName(int32_t sessionIndex) {
    if (sessionIndex < 0 || sessionIndex >= static_cast<int32_t>(kSessionTypeCount)) {
        return "Session";
    }
    return kInGameStartKeys[sessionIndex].key;
}

void ResetSettingsSnapshot() {
    settingsSnapshot = SettingsSnapshot{};
}
