// The settings file "Zolvarin.ini" in the host's working directory: the layout switch, the in-game
// start number of each session type and the bound of the kept sessions. Read through the platform's
// INI reader, never written.
#pragma once

#include <stdint.h>

// The session types the host numbers 0 to 13, each with an in-game start key of its own.
constexpr unsigned kSessionTypeCount = 14;

// Codes that stand in the "InGameStart" element when no configured or default value could be had.
constexpr int32_t kInGameStartNoSessionType = -24; // session index outside 0 to 13; the file is not read
constexpr int32_t kInGameStartLookupFailed = -25;  // an exception during the lookup
constexpr int32_t kInGameStartCallFailed = -26;    // an exception left the lookup (set by the scoring update)

// Sets run.useSubfolders from key "UseSubfolders" of section "DataOutput", default 0.
void ReadSubfolderSetting();

// Gives the in-game start number of run.sessionIndex and stores it in run.inGameStart: read from the
// file, or kept from an earlier read while the file stays as it was then (see settings.cpp).
int32_t ReadInGameStart();

// The scoring update's session number, whose in-game start ReadInGameStart gives.
void TakeSessionIndex(int32_t sessionIndex);

// Stores a code in run.inGameStart where no lookup gave a value (kInGameStartCallFailed).
void StoreInGameStart(int32_t code);

// How many kept sessions the "Sessions" folder holds at most, and how many megabytes their files
// take together at most: keys "Keep" (default 200; 0 keeps none) and "MaxMegabytes" (default 2048)
// of section "Sessions". A negative value counts as 0. Read afresh at each session end.
struct SessionsBound {
    int32_t keep;
    int32_t maxMegabytes;
};
SessionsBound ReadSessionsBound();

// The name of the host's session number as the settings' keys spell it ("Practice1", "Race2"),
// "Session" for a number outside 0 to 13.
const char* SessionKindName(int32_t sessionIndex);

// Forgets the values kept from the settings file, as a fresh load of the module has none.
void ResetSettingsSnapshot();
