// Every module's state at once: the run state and what the settings, the stream files, the failure
// log, the output locations and the folder locks keep for themselves. Tests use it in place of unloading and
// loading the module again.
#pragma once

// Returns every module's state to what a fresh load of the module has.
void ResetModuleState();
