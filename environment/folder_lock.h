// One writer per output folder: the first copy of the plugin that publishes in a folder takes that
// folder's lock (PlatformServices::lockFolder) and holds it for the load. Another copy (a second DLL in the
// same host, a second server in the same working directory and layout) finds it held, says so once in the
// log, and publishes nothing there; it stops logging too, so the log is not written twice.
#pragma once

// Whether this copy may publish in the folder of run.scoringDataPath, taking that folder's lock at
// the first ask. False while another copy holds it.
bool MayPublish();

// Whether this copy stays silent: another copy publishes in its folder.
bool StandsAside();

// Asks again at the next MayPublish whether another copy still holds the folder (a lifecycle event).
void AskForFolderAgain();

// Lets every lock go: the module is unloaded, or a test starts a fresh load.
void ReleaseFolderLocks();
