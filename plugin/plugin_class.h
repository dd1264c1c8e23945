// The plugin class the host talks to. It holds no state: every slot it overrides forwards to a
// handler that works on the module-wide run state, so all plugin objects behave as one.
#pragma once

#include <stddef.h>

#include "host/internals_plugin.h"

class ExampleInternalsPlugin : public InternalsPluginV06 {
public:
    // Non-throwing, so that a new-expression gives null when no memory can be had.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory) noexcept;

    void Startup(int32_t versionNumber) override;
    void Shutdown() override;
    void StartSession() override;
    void EndSession() override;
    void EnterRealtime() override;
    void ExitRealtime() override;
    void UpdateScoring(const HostScoringRecord& record) override;
    void UpdateTelemetry(const void* telemetry) override;
    void UpdateGraphics(const void* graphics) override;
};
