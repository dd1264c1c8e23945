// Loads the plugin DLL the way the host does: by its exports, holding the object by the pointer
// CreatePluginObject returns; its operations are called by slot number (tests/shared/slot_calls.h).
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

// False with a reason in message when the DLL does not load, lacks an export, is no internals
// plugin or gives no object.
bool LoadPlugin(const char* path, LoadedPlugin& plugin, char* message, int messageSize);

// Destroys the object and frees the DLL.
void UnloadPlugin(LoadedPlugin& plugin);
