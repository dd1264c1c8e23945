// Calls a plugin's operations as the host does, at machine level: by slot number through the
// virtual table of the object that CreatePluginObject's pointer lies in. Shared by the Wine test
// host, the race host and the Windows-side benchmark; C runtime only, with no knowledge of the
// plugin's own class declarations.
#pragma once

#include <stdint.h>

// The host's slot numbers of the operations it calls with a meaning of their own.
enum HostSlot {
    kSlotDestructor = 0, // the scalar deleting destructor
    kSlotStartup = 1,
    kSlotShutdown = 2,
    kSlotStartSession = 5,
    kSlotEndSession = 6,
    kSlotEnterRealtime = 7,
    kSlotExitRealtime = 8,
    kSlotWantsScoring = 9,
    kSlotUpdateScoring = 10,
    kSlotWantsTelemetry = 11,
    kSlotUpdateTelemetry = 12,
    kSlotWantsGraphics = 13,
    kSlotUpdateGraphics = 14,
};
constexpr int kSlotCount = 46;

// pluginObject is the pointer as CreatePluginObject returned it.
void CallPlainSlot(void* pluginObject, int slot);
void CallStartupSlot(void* pluginObject, int32_t versionNumber);
// Slots 10, 12 and 14 take a record; the others ignore the pointer.
void CallPointerSlot(void* pluginObject, int slot, const void* argument);
bool CallTruthSlot(void* pluginObject, int slot);
int32_t CallNumberSlot(void* pluginObject, int slot);
// Slot 0 with the flag that also frees the object: afterwards pluginObject is gone.
void CallDeletingDestructor(void* pluginObject);
