// The DLL's entry point. Nothing is set up at load: the run state is constant-initialised. An
// unload lets the output folder's lock go, so that a copy loaded later can publish there.
#include "environment/folder_lock.h"
#include "environment/platform.h"

namespace {
constexpr unsigned long kProcessDetach = 0; // DLL_PROCESS_DETACH
constexpr unsigned long kProcessAttach = 1; // DLL_PROCESS_ATTACH
} // namespace

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved) {
    if (reason == kProcessAttach) {
        // The plugin starts no threads and keeps nothing per thread.
        DisableThreadNotifications(module);
    } else if (reason == kProcessDetach && reserved == nullptr) {
        // FreeLibrary; at the process's end (reserved set) the system closes every handle itself.
        ReleaseFolderLocks();
    }
    return 1;
}
