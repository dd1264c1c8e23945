// The host's scoring update (slot 10): in-game start refresh, profile adoption, live scoring document,
// result stream capture. Always all four stages, in this order, each containing its own failures.
// Host thread only; allocates nothing.
#pragma once

#include "plugin/host_interface/host_records.h"

void RunScoringUpdate(const HostScoringRecord& record);
