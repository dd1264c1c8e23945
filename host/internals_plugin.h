// The host's plugin interface, as the host calls it: the class chain PluginObject, InternalsPlugin,
// InternalsPluginV01 to V06, with 46 virtual operations ("slots") in slot order and their default
// answers. The host calls slot N through entry N of the object's virtual table, so the order of the
// declarations below is the interface: never reorder, insert or overload them.
//
// The slots the host gives an argument that we read are 1 (version number) and 10 (scoring record);
// every other parameter list is ours, and the host's arguments to those slots are never read.
#pragma once

#include <stdint.h>

#include "host/host_records.h"

#if defined(_WIN32) && !defined(_MSC_VER)
#error "Build the plugin with the Microsoft C++ ABI (MSVC, or clang --target=x86_64-pc-windows-msvc). \
This compiler uses the Itanium ABI, whose two-slot virtual destructor shifts every later slot by one and \
whose base-class layout moves the PluginObject part: the host would call the wrong operations and crash."
#endif

// The type by which the host holds a plugin object. No virtual operations: under the Microsoft ABI
// this part lies 8 bytes into the object, after the virtual table pointer.
class PluginObject {
public:
    PluginObject() {}
};

// Slots 0 to 22.
class InternalsPlugin : public PluginObject {
public:
    virtual ~InternalsPlugin() {}                      // 0: the one-slot (scalar deleting) destructor
    virtual void Startup(int32_t /*versionNumber*/) {} // 1: the host's version number, read
    virtual void Shutdown() {}                         // 2
    virtual void Slot03() {}                           // 3
    virtual void Slot04() {}                           // 4
    virtual void StartSession() {}                     // 5
    virtual void EndSession() {}                       // 6
    virtual void EnterRealtime() {}                    // 7
    virtual void ExitRealtime() {}                     // 8
    virtual bool Slot09() { return true; }             // 9
    virtual void UpdateScoring(const HostScoringRecord& /*record*/) {} // 10: the scoring record, read
    virtual int32_t Slot11() { return 0; }                             // 11
    virtual void UpdateTelemetry(const void* /*telemetry*/) {}         // 12: a record of the host's, not read
    virtual bool Slot13() { return false; }                            // 13
    virtual void UpdateGraphics(const void* /*graphics*/) {}           // 14: a record of the host's, not read
    virtual bool Slot15() { return false; }                            // 15
    virtual bool Slot16() { return false; }                            // 16
    virtual void Slot17() {}                                           // 17
    virtual void Slot18() {}                                           // 18
    virtual void Slot19() {}                                           // 19
    virtual bool Slot20() { return false; }                            // 20
    virtual bool Slot21() { return false; }                            // 21
    virtual void Slot22() {}                                           // 22
};

// Slots 23 to 26.
class InternalsPluginV01 : public InternalsPlugin {
public:
    virtual void Slot23() {}                // 23
    virtual bool Slot24() { return false; } // 24
    virtual void Slot25() {}                // 25
    virtual bool Slot26() { return false; } // 26
};

// Slots 27 to 31.
class InternalsPluginV02 : public InternalsPluginV01 {
public:
    virtual void Slot27() {} // 27
    virtual void Slot28() {} // 28
    virtual void Slot29() {} // 29
    virtual void Slot30() {} // 30
    virtual void Slot31() {} // 31
};

// Slots 32 to 35.
class InternalsPluginV03 : public InternalsPluginV02 {
public:
    virtual void Slot32() {} // 32
    virtual void Slot33() {} // 33
    virtual void Slot34() {} // 34
    virtual void Slot35() {} // 35
};

// Slots 36 to 38.
class InternalsPluginV04 : public InternalsPluginV03 {
public:
    virtual bool Slot36() { return false; } // 36
    virtual bool Slot37() { return false; } // 37
    virtual bool Slot38() { return false; } // 38
};

// Slots 39 to 42.
class InternalsPluginV05 : public InternalsPluginV04 {
public:
    virtual void Slot39() {}                // 39
    virtual void Slot40() {}                // 40
    virtual bool Slot41() { return false; } // 41
    virtual bool Slot42() { return false; } // 42
};

// Slots 43 to 45; the interface version 6 that GetPluginVersion reports.
class InternalsPluginV06 : public InternalsPluginV05 {
public:
    virtual void Slot43() {} // 43
    virtual void Slot44() {} // 44
    virtual void Slot45() {} // 45
};
