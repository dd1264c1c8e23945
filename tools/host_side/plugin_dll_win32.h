// The plugin DLL as the host holds it: loaded by LoadLibraryA, its five exports found by name. The
// one loader of the Wine test host, the race host and the Windows-side benchmark; the plugin objects
// it creates are called by slot number (tools/host_side/slot_calls.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

// What GetPluginType answers for an internals plugin, the only kind the host drives with scoring.
constexpr int32_t kInternalsPluginType = 3;

struct PluginDll {
    void* module;                  // the HMODULE, kept out of this header with <windows.h>
    void* (*create)();             // CreatePluginObject: the object as the host holds it
    void (*destroy)(void* object); // DestroyPluginObject
    const char* (*name)();         // GetPluginName
    int32_t (*type)();             // GetPluginType
    int32_t (*version)();          // GetPluginVersion
};

// False with the reason in message, and nothing left loaded, when the DLL does not load or lacks one
// of the exports. None of them has been called by then.
bool LoadPluginDll(const char* path, PluginDll& dll, char* message, size_t capacity);

// Frees the DLL; the objects it created must have been destroyed first, as the host does.
void FreePluginDll(PluginDll& dll);
