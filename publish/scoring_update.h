// The host's scoring update (slot 10): in-game start refresh, profile adoption, live scoring document,
// result stream capture. Always all four stages, in this order, each containing its own failures.
// Host thread only; allocates nothing.
#pragma once

#include "host/host_records.h"

void RunScoringUpdate(const HostScoringRecord& record);

// Stage 2: adopts the record's player file name as the profile (once per load) and, when it did,
// starts both stream files afresh where the output now lies.
void AdoptProfileAndStartStreams(const HostScoringRecord& record);
