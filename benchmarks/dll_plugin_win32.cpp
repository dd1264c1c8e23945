// The DLL by its exports; its slots through the host side's shared slot calls
// (tests/shared/slot_calls.h), which know nothing of the plugin's own class declarations.
#include "benchmarks/dll_plugin_win32.h"

#include <stdio.h>
#include <windows.h>

#include "tests/shared/slot_calls.h"

namespace {

// GetProcAddress returns an untyped address, so nothing checks these signatures against the DLL;
// they must match what its exports really take and return.
typedef void* (*CreateFunction)();
typedef void (*DestroyFunction)(void*);

} // namespace

bool LoadDllPlugin(const char* path, DllPlugin& plugin, char* message, int capacity) {
    // Clearing all four fields first means every failure below leaves a value that UnloadDllPlugin
    // can take.
    plugin = DllPlugin{nullptr, nullptr, nullptr, nullptr};
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        // GetLastError is evaluated as an argument, before snprintf runs, so the formatting cannot
        // disturb the code it reports.
        snprintf(message, static_cast<size_t>(capacity), "cannot load %s (Windows error %lu)", path,
                 GetLastError());
        return false;
    }
    plugin.module = module;
    plugin.create = reinterpret_cast<CreateFunction>(GetProcAddress(module, "CreatePluginObject"));
    plugin.destroy = reinterpret_cast<DestroyFunction>(GetProcAddress(module, "DestroyPluginObject"));
    if (plugin.create == nullptr || plugin.destroy == nullptr) {
        snprintf(message, static_cast<size_t>(capacity), "%s lacks CreatePluginObject or DestroyPluginObject",
                 path);
        // The object is still null here, so this frees the module without calling destroy, which
        // may be the export that is lacking.
        UnloadDllPlugin(plugin);
        return false;
    }
    return true;
}

// Calls create unchecked, so LoadDllPlugin must have returned true. Use it once per load: the
// object field holds one pointer.
bool CreateDllPluginObject(DllPlugin& plugin, char* message, int capacity) {
    plugin.object = plugin.create();
    if (plugin.object == nullptr) {
        snprintf(message, static_cast<size_t>(capacity), "CreatePluginObject gave no object");
        return false;
    }
    return true;
}

void UnloadDllPlugin(DllPlugin& plugin) {
    // The object goes before the module, because destroy is code inside the DLL and is gone once
    // FreeLibrary unmaps it.
    if (plugin.object != nullptr) {
        plugin.destroy(plugin.object);
    }
    if (plugin.module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(plugin.module));
    }
    // With the fields null again, a second call does nothing.
    plugin = DllPlugin{nullptr, nullptr, nullptr, nullptr};
}

// This and the calls below pass the object on unchecked, so CreateDllPluginObject must have
// succeeded first.
void DllStartup(const DllPlugin& plugin, int32_t versionNumber) {
    CallStartupSlot(plugin.object, versionNumber);
}

void DllShutdown(const DllPlugin& plugin) {
    CallPlainSlot(plugin.object, kSlotShutdown);
}

void DllStartSession(const DllPlugin& plugin) {
    CallPlainSlot(plugin.object, kSlotStartSession);
}

void DllUpdateScoring(const DllPlugin& plugin, const HostScoringRecord& record) {
    CallPointerSlot(plugin.object, kSlotUpdateScoring, &record);
}
