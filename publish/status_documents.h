// The short documents written at lifecycle events: the status forms of "CurrentScoring.xml" and
// "CurrentStream.xml", and the open headers that start both stream files of a session.
// Both writers write only while run.outputReady is 1. They report false only after a caught
// failure; callers then call them once more.
#pragma once

#include <stdint.h>

// Server state codes of the "ServerState" element.
constexpr int32_t kServerShutDown = 0;
constexpr int32_t kServerStarted = 1;
constexpr int32_t kServerSessionRunning = 2;
constexpr int32_t kServerSessionEnded = 3;

bool WriteStatusDocuments(int32_t serverState);
bool WriteStreamHeaders();
