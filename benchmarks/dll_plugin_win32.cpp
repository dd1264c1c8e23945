// Machine level, as the host calls the plugin: slot N is entry N of the table whose pointer is the
// object's first field, called with the object's start as its hidden first argument.
#include "benchmarks/dll_plugin_win32.h"

#include <stdio.h>
#include <windows.h>

namespace {

constexpr int kSlotStartup = 1, kSlotShutdown = 2, kSlotStartSession = 5, kSlotUpdateScoring = 10;

typedef void* (*CreateFunction)();
typedef void (*DestroyFunction)(void*);
typedef void (*PlainSlot)(void* self);
typedef void (*StartupSlot)(void* self, int32_t version);
typedef void (*RecordSlot)(void* self, const void* record);

void* ObjectStart(const DllPlugin& plugin) {
    return static_cast<char*>(plugin.object) - 8; // the PluginObject part lies after the table pointer
}

void* SlotEntry(const DllPlugin& plugin, int slot) {
    void** table = *static_cast<void***>(ObjectStart(plugin));
    return table[slot];
}

} // namespace

bool LoadDllPlugin(const char* path, DllPlugin& plugin, char* message, int capacity) {
    plugin = DllPlugin{nullptr, nullptr, nullptr, nullptr};
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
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
        UnloadDllPlugin(plugin);
        return false;
    }
    return true;
}

bool CreateDllPluginObject(DllPlugin& plugin, char* message, int capacity) {
    plugin.object = plugin.create();
    if (plugin.object == nullptr) {
        snprintf(message, static_cast<size_t>(capacity), "CreatePluginObject gave no object");
        return false;
    }
    return true;
}

void UnloadDllPlugin(DllPlugin& plugin) {
    if (plugin.object != nullptr) {
        plugin.destroy(plugin.object);
    }
    if (plugin.module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(plugin.module));
    }
    plugin = DllPlugin{nullptr, nullptr, nullptr, nullptr};
}

void DllStartup(const DllPlugin& plugin, int32_t versionNumber) {
    reinterpret_cast<StartupSlot>(SlotEntry(plugin, kSlotStartup))(ObjectStart(plugin), versionNumber);
}

void DllShutdown(const DllPlugin& plugin) {
    reinterpret_cast<PlainSlot>(SlotEntry(plugin, kSlotShutdown))(ObjectStart(plugin));
}

void DllStartSession(const DllPlugin& plugin) {
    reinterpret_cast<PlainSlot>(SlotEntry(plugin, kSlotStartSession))(ObjectStart(plugin));
}

void DllUpdateScoring(const DllPlugin& plugin, const HostScoringRecord& record) {
    reinterpret_cast<RecordSlot>(SlotEntry(plugin, kSlotUpdateScoring))(ObjectStart(plugin), &record);
}
