// Reads the settings file one key at a time; nothing of it is kept, so an edit shows at the next read.
#include "environment/settings.h"

#include "environment/platform.h"
#include "environment/run_state.h"

namespace {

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

constexpr int32_t kSessionTypeCount = sizeof kInGameStartKeys / sizeof kInGameStartKeys[0];

} // namespace

void ReadSubfolderSetting() {
    try {
        run.useSubfolders = Platform().profileInt("DataOutput", "UseSubfolders", 0, run.iniPath);
    } catch (...) {
        // Nothing may reach the host; the layout read at the previous start stays.
    }
}

int32_t ReadInGameStart() {
    try {
        int32_t value = kInGameStartNoSessionType;
        if (run.sessionIndex >= 0 && run.sessionIndex < kSessionTypeCount) {
            const InGameStartKey& entry = kInGameStartKeys[run.sessionIndex];
            value = Platform().profileInt("InGameStart", entry.key, entry.defaultValue, run.iniPath);
        }
        run.inGameStart = value;
        return value;
    } catch (...) {
        run.inGameStart = kInGameStartLookupFailed;
        return kInGameStartLookupFailed;
    }
}
