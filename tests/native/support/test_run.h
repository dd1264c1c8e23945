// The run state, writable, for tests that set it up as a load would have it; the plugin's own code
// reads it through the const view alone.
#pragma once

#include "environment/run_state.h"

class RunStateTests {
public:
    static RunState& Writable() { return TestFields::all(); }
};

inline RunState& TestRun() {
    return RunStateTests::Writable();
}
