// Whether this copy of the plugin stands aside: another copy publishes in its output folder, so this
// one writes nothing there, its log lines included. The folder lock (folder_lock.h) decides it; the
// log and the publishers only read it.
#pragma once

bool StandsAside();

void SetStandingAside(bool standingAside);

// Stands aside no longer, as a fresh load of the module has it.
void ResetPublishingRole();
