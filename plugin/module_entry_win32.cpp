// The DLL's entry point. Nothing is set up at load: the run state is constant-initialised.
#include "environment/platform.h"

namespace {
constexpr unsigned long kProcessAttach = 1; // DLL_PROCESS_ATTACH
}

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* /*reserved*/) {
    if (reason == kProcessAttach) {
        // The plugin starts no threads and keeps nothing per thread.
        DisableThreadNotifications(module);
    }
    return 1;
}
