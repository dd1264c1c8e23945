// Wires the host's slots to the lifecycle handlers and the scoring update.
#include "plugin/plugin_class.h"

#include "environment/platform.h"
#include "plugin/lifecycle_handlers.h"
#include "publish/scoring_update.h"

// The function is noexcept, so a null from allocate skips the constructor, and CreatePluginObject
// then hands null to the host.
void* ExampleInternalsPlugin::operator new(size_t size) noexcept {
    return Platform().allocate(size);
}

// The destructor is virtual, so a delete through slot 0 ends here too, and memory from allocate
// goes back through its matching release.
void ExampleInternalsPlugin::operator delete(void* memory) noexcept {
    Platform().release(memory);
}

void ExampleInternalsPlugin::Startup(int32_t versionNumber) {
    HandleStartup(versionNumber);
}
void ExampleInternalsPlugin::Shutdown() {
    HandleShutdown();
}
void ExampleInternalsPlugin::StartSession() {
    HandleStartSession();
}
void ExampleInternalsPlugin::EndSession() {
    HandleEndSession();
}
void ExampleInternalsPlugin::EnterRealtime() {
    HandleEnterRealtime();
}
void ExampleInternalsPlugin::ExitRealtime() {
    HandleExitRealtime();
}
void ExampleInternalsPlugin::UpdateScoring(const HostScoringRecord& record) {
    RunScoringUpdate(record);
}
// The host's pointer is dropped here; the handler only writes a log line.
void ExampleInternalsPlugin::UpdateTelemetry(const void*) {
    HandleUpdateTelemetry();
}
void ExampleInternalsPlugin::UpdateGraphics(const void*) {
    HandleUpdateGraphics();
}
