// Every export is looked up before any is called, so a DLL that lacks one is refused whole, with the
// missing name in the message.
#include "tools/host_side/plugin_dll_win32.h"

#include <stdio.h>
#include <windows.h>

namespace {

// The export named name, or null with the reason in message.
FARPROC Export(HMODULE module, const char* name, char* message, size_t capacity) {
    FARPROC function = GetProcAddress(module, name);
    if (function == nullptr) {
        snprintf(message, capacity, "the DLL has no export %s", name);
    }
    return function;
}

} // namespace

bool LoadPluginDll(const char* path, PluginDll& dll, char* message, size_t capacity) {
    dll = PluginDll{};
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        snprintf(message, capacity, "cannot load %s (Windows error %lu)", path, GetLastError());
        return false;
    }
    dll.module = module;
    FARPROC create = Export(module, "CreatePluginObject", message, capacity);
    FARPROC destroy = Export(module, "DestroyPluginObject", message, capacity);
    FARPROC name = Export(module, "GetPluginName", message, capacity);
    FARPROC type = Export(module, "GetPluginType", message, capacity);
    FARPROC version = Export(module, "GetPluginVersion", message, capacity);
    if (create == nullptr || destroy == nullptr || name == nullptr || type == nullptr || version == nullptr) {
        FreePluginDll(dll);
        return false;
    }
    dll.create = reinterpret_cast<void* (*)()>(create);
    dll.destroy = reinterpret_cast<void (*)(void*)>(destroy);
    dll.name = reinterpret_cast<const char* (*)()>(name);
    dll.type = reinterpret_cast<int32_t (*)()>(type);
    dll.version = reinterpret_cast<int32_t (*)()>(version);
    return true;
}

void FreePluginDll(PluginDll& dll) {
    if (dll.module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(dll.module));
    }
    dll = PluginDll{};
}
