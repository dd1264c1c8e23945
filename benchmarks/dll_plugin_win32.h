// The real InternalsPlugin.dll as the host holds it: loaded by LoadLibraryA, found by its exports,
// its object called slot by slot through the virtual table that lies 8 bytes before the pointer
// CreatePluginObject returns. Only the slots the benchmark needs.
#pragma once

#include <stdint.h>

#include "host/host_records.h"

struct DllPlugin {
    void* module;
    void* object; // as CreatePluginObject returned it
    void* (*create)();
    void (*destroy)(void*);
};

// False with a reason in message when the DLL does not load or lacks an export.
bool LoadDllPlugin(const char* path, DllPlugin& plugin, char* message, int capacity);
// CreatePluginObject; false with a reason in message when it gives no object.
bool CreateDllPluginObject(DllPlugin& plugin, char* message, int capacity);
void UnloadDllPlugin(DllPlugin& plugin);

void DllStartup(const DllPlugin& plugin, int32_t versionNumber);                 // slot 1
void DllShutdown(const DllPlugin& plugin);                                       // slot 2
void DllStartSession(const DllPlugin& plugin);                                   // slot 5
void DllUpdateScoring(const DllPlugin& plugin, const HostScoringRecord& record); // slot 10
