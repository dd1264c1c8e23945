// The run state's storage and initial contents. "0" marks a text that is not set yet.
#include "environment/run_state.h"

namespace {

constexpr RunState kInitialRunState = {
    "0",
    "0",
    "0",
    "rFactor2 v1.880",
    "Zolvarin v2.1.880 - Build: 20141102.V6",
    "0",
    "0",
    "Zolvarin\\Zolvarin.log",
    "0",
    "Zolvarin\\CurrentScoring.tmp~",
    "Zolvarin\\CurrentScoring.xml",
    "Zolvarin\\CurrentStream.xml",
    "Zolvarin\\CurrentStreamFiltered.xml",
    "",
    0,
    0,
    0,
    0,
};

} // namespace

RunState run = kInitialRunState;

void ResetRunState() {
    run = kInitialRunState;
}
