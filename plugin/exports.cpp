// The module's exports. The host holds a plugin object by its PluginObject part, which under the
// Microsoft ABI lies 8 bytes into the object; the class conversions below adjust the address.
#include "plugin/exports.h"

#include "plugin/plugin_class.h"

namespace {
constexpr char kPluginName[] = "Zolvarin for rFactor2";
constexpr int32_t kPluginType = 3;
constexpr int32_t kInterfaceVersion = 6; // InternalsPluginV06
} // namespace

extern "C" {

PluginObject* CreatePluginObject() {
    ExampleInternalsPlugin* plugin = new ExampleInternalsPlugin;
    return plugin; // derived to base: null stays null
}

void DestroyPluginObject(PluginObject* object) {
    if (object == nullptr) {
        return;
    }
    delete static_cast<ExampleInternalsPlugin*>(object);
}

const char* GetPluginName() {
    return kPluginName;
}

int32_t GetPluginType() {
    return kPluginType;
}

int32_t GetPluginVersion() {
    return kInterfaceVersion;
}

} // extern "C"
