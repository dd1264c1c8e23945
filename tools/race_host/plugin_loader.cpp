// Every export is looked up before any is called, so a DLL that lacks one is refused whole, with the
// missing name in the message, before any of its exports has been called.
#include "tools/race_host/plugin_loader.h"

#include <stdio.h>
#include <windows.h>

namespace {

// Brings a plugin DLL into the process, checks that it is of the expected type and asks it for its
// object. LoadPlugin fills LoadedPlugin in steps: module, exports, type, object. When a step after
// loading fails, UnloadPlugin takes back what was reached, so a caller ends up with either a
// complete plugin or a cleared structure.
constexpr int32_t kInternalsPluginType = 3;

// GetProcAddress gives a generic FARPROC, so these signatures must match the DLL's exports; the
// compiler cannot check the casts.
typedef void* (*CreateFunction)();
typedef void (*DestroyFunction)(void*);
typedef const char* (*NameFunction)();
typedef int32_t (*NumberFunction)();

// With several exports missing, the message names the one looked up last, because each failure
// overwrites the text.
FARPROC Export(HMODULE module, const char* name, char* message, int messageSize) {
    FARPROC function = GetProcAddress(module, name);
    if (function == nullptr) {
        snprintf(message, static_cast<size_t>(messageSize), "the DLL has no export %s", name);
    }
    return function;
}

bool ReadExports(HMODULE module, LoadedPlugin& plugin, CreateFunction* create, char* message, int size) {
    *create = reinterpret_cast<CreateFunction>(Export(module, "CreatePluginObject", message, size));
    plugin.destroy = reinterpret_cast<DestroyFunction>(Export(module, "DestroyPluginObject", message, size));
    FARPROC name = Export(module, "GetPluginName", message, size);
    FARPROC type = Export(module, "GetPluginType", message, size);
    FARPROC version = Export(module, "GetPluginVersion", message, size);
    if (*create == nullptr || plugin.destroy == nullptr || name == nullptr || type == nullptr ||
        version == nullptr) {
        return false;
    }
    // The pointer is kept as the DLL gave it, without a copy, so the name must not be used after
    // UnloadPlugin.
    plugin.name = reinterpret_cast<NameFunction>(name)();
    plugin.type = reinterpret_cast<NumberFunction>(type)();
    plugin.version = reinterpret_cast<NumberFunction>(version)();
    return true;
}

} // namespace

bool LoadPlugin(const char* path, LoadedPlugin& plugin, char* message, int messageSize) {
    plugin = LoadedPlugin{nullptr, nullptr, nullptr, 0, 0, nullptr};
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        snprintf(message, static_cast<size_t>(messageSize), "cannot load %s (Windows error %lu)", path,
                 GetLastError());
        return false;
    }
    plugin.module = module;
    CreateFunction create = nullptr;
    if (!ReadExports(module, plugin, &create, message, messageSize)) {
        // destroy may still be null here, but so is object, and UnloadPlugin then skips the call.
        UnloadPlugin(plugin);
        return false;
    }
    if (plugin.type != kInternalsPluginType) {
        snprintf(message, static_cast<size_t>(messageSize), "plugin type %d is not an internals plugin (3)",
                 plugin.type);
        UnloadPlugin(plugin);
        return false;
    }
    plugin.object = create();
    if (plugin.object == nullptr) {
        snprintf(message, static_cast<size_t>(messageSize), "CreatePluginObject gave no object");
        UnloadPlugin(plugin);
        return false;
    }
    return true;
}

// The object goes first, since destroy is code inside the DLL that FreeLibrary may unmap. Clearing
// the structure makes a second call do nothing.
void UnloadPlugin(LoadedPlugin& plugin) {
    if (plugin.object != nullptr) {
        plugin.destroy(plugin.object);
    }
    if (plugin.module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(plugin.module));
    }
    plugin = LoadedPlugin{nullptr, nullptr, nullptr, 0, 0, nullptr};
}
