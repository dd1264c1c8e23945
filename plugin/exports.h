// The five functions the host finds by name in the module's export table.
#pragma once

#include <stdint.h>

#include "host/internals_plugin.h"

extern "C" {
PluginObject* CreatePluginObject();
void DestroyPluginObject(PluginObject* object);
const char* GetPluginName();
int32_t GetPluginType();
int32_t GetPluginVersion();
}
