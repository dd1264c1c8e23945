// Under the Microsoft ABI the PluginObject part lies 8 bytes into the object, after the virtual
// table pointer; slot N is entry N of that table and gets the object's start as its hidden first
// argument. Each slot's type is spelt out here, never taken from the plugin's headers.
#include "tools/host_side/slot_calls.h"

namespace {

using PlainSlot = void (*)(void* self);
using StartupSlot = void (*)(void* self, int32_t version);
using PointerSlot = void (*)(void* self, const void* argument);
using TruthSlot = bool (*)(void* self);
using NumberSlot = int32_t (*)(void* self);
using DeletingDestructorSlot = void* (*)(void* self, unsigned flags);
constexpr unsigned kDeleteObject = 1; // the scalar deleting destructor also frees the memory

void* ObjectStart(void* pluginObject) {
    return static_cast<char*>(pluginObject) - 8;
}

template <typename Slot>
Slot SlotEntry(void* pluginObject, int slot) {
    void** table = *static_cast<void***>(ObjectStart(pluginObject));
    return reinterpret_cast<Slot>(table[slot]);
}

} // namespace

void CallPlainSlot(void* pluginObject, int slot) {
    SlotEntry<PlainSlot>(pluginObject, slot)(ObjectStart(pluginObject));
}

void CallStartupSlot(void* pluginObject, int32_t versionNumber) {
    SlotEntry<StartupSlot>(pluginObject, kSlotStartup)(ObjectStart(pluginObject), versionNumber);
}

void CallPointerSlot(void* pluginObject, int slot, const void* argument) {
    SlotEntry<PointerSlot>(pluginObject, slot)(ObjectStart(pluginObject), argument);
}

bool CallTruthSlot(void* pluginObject, int slot) {
    return SlotEntry<TruthSlot>(pluginObject, slot)(ObjectStart(pluginObject));
}

int32_t CallNumberSlot(void* pluginObject, int slot) {
    return SlotEntry<NumberSlot>(pluginObject, slot)(ObjectStart(pluginObject));
}

void CallDeletingDestructor(void* pluginObject) {
    SlotEntry<DeletingDestructorSlot>(pluginObject, kSlotDestructor)(ObjectStart(pluginObject),
                                                                     kDeleteObject);
}
