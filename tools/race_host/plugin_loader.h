// Loads the plugin DLL the way the host does: by its exports, holding the object by the pointer
// CreatePluginObject returns and calling its operations by slot number through the virtual table.
#pragma once

#include <stdint.h>

struct LoadedPlugin {
    void* module;
    void* object; // as CreatePluginObject returned it
    const char* name;
    int32_t type;
    int32_t version;
    void (*destroy)(void*);
};

// The host's slot numbers.
enum HostSlot {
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

// False with a reason in message when the DLL does not load, lacks an export, is no internals
// plugin or gives no object.
bool LoadPlugin(const char* path, LoadedPlugin& plugin, char* message, int messageSize);

// Destroys the object and frees the DLL.
void UnloadPlugin(LoadedPlugin& plugin);

void CallStartup(const LoadedPlugin& plugin, int32_t versionNumber);
void CallPlain(const LoadedPlugin& plugin, HostSlot slot);
bool CallQuery(const LoadedPlugin& plugin, HostSlot slot);
int32_t CallNumberQuery(const LoadedPlugin& plugin, HostSlot slot);
void CallWithRecord(const LoadedPlugin& plugin, HostSlot slot, const void* record);
