// One writer per output folder: the first copy of the plugin that publishes in a folder takes that
// folder's lock (PlatformServices::lockFolder) and holds it for the load. Another copy (a second DLL in the
// same host, a second server in the same working directory and layout) finds it held, says so once in the
// log, and publishes nothing there; it stops logging too, so the log is not written twice.
#pragma once

// Takes the lock of the folder of run.scoringDataPath for this copy, unless it holds it already or
// another copy was found holding it since the last AskForFolderAgain; the first refusal of a load
// is logged, and this copy then stands aside (publishing_role.h). True when this copy publishes
// there. Called where the paths may have changed: as output is settled, and as an update begins.
bool TakeOutputFolder();

// Whether this copy publishes in the folder of run.scoringDataPath, as the last TakeOutputFolder
// found it: no lock is taken, nothing is logged. A folder not asked about yet counts as its own.
bool PublishesHere();

// Asks again at the next TakeOutputFolder whether another copy still holds the folder (a lifecycle
// event).
void AskForFolderAgain();

// Lets every lock go: the module is unloaded, or a test starts a fresh load.
void ReleaseFolderLocks();
