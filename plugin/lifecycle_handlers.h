// The handlers of the host's lifecycle events. Each logs its event and calls the stages of the
// environment and publishing in a fixed order; each stage contains its own failures.
// Host thread only, one call at a time.
#pragma once

#include <stdint.h>

void HandleStartup(int32_t versionNumber);
void HandleShutdown();
void HandleStartSession();
void HandleEndSession();
void HandleEnterRealtime();
void HandleExitRealtime();
void HandleUpdateTelemetry();
void HandleUpdateGraphics();

// "rFactor2 v%.3f" of the version number, converted and divided in single precision as the host's
// own version text is.
void FormatHostVersionText(int32_t versionNumber);
