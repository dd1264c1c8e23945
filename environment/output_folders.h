// The plugin's folders looked for again after a file in them did not open: "Zolvarin" and, in the
// per-profile layout, the profile's folder, made again where someone deleted them while the server
// runs. It lies below the event log, which needs it for its own file, so it logs nothing: it tells its
// caller what became of each folder, and the caller logs that.
#pragma once

#include "environment/run_state.h"

// "Zolvarin" first, then the profile's folder.
constexpr int kOutputFolderCount = 2;

// What became of one folder, as far as the log should hear of it. A folder that cannot be made, or
// that is something other than a folder, is told once, until it is a folder again.
enum class FolderOutcome {
    kNothingToTell, // there, not in use, or its fault told before
    kMadeAgain,     // it had gone and is made again
    kNotAFolder,    // something other than a folder lies in its place, and is left alone
    kNotMade,       // it has gone and cannot be made again
};

// Looks for folder index (0 to kOutputFolderCount - 1), as the paths of the run state name it, and
// makes it again if it has gone. *folder then points to its path, which stays until the next call
// for the same folder, or to an empty text when there is no such folder.
FolderOutcome RemakeOutputFolder(int index, const char** folder);

// Forgets which folders' faults were told, as a fresh load of the module has it.
void ResetRemadeFolderNotes();
