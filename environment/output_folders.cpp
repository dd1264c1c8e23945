// Makes the plugin's folders again, and remembers which faults its callers have told already.
#include "environment/output_folders.h"

#include "environment/platform.h"
#include "environment/text_format.h"

namespace {

// Per folder, the plugin's then the profile's: whether its fault has been told, and its path. The
// paths are static: the log's frame, which holds a line of its own, would go over a page with one
// more (see CONTRIBUTING.md), and the log's own open may call back here while it writes a line.
bool notAFolderTold[kOutputFolderCount];
bool notMadeTold[kOutputFolderCount];
char folderPaths[kOutputFolderCount][kPathCapacity];

// The plugin's folder and, once the per-profile layout is settled, the profile's, as the paths of the
// run state name them; false for a folder there is none of. Before Startup has made the plugin's
// folder and captured the working directory there is nothing to make again.
bool OutputFolder(int index, char (&folder)[kPathCapacity]) {
    if (!IsSet(run.hostDirectory)) {
        return false;
    }
    if (index == 0) {
        FormatText(folder, "%s\\Zolvarin", run.hostDirectory);
        return true;
    }
    if (run.useSubfolders != 1 || run.profileName[0] == '\0' || run.outputReady != 1) {
        return false;
    }
    FormatText(folder, "%s\\Zolvarin\\%s", run.hostDirectory, run.profileName);
    return true;
}

// A fault to tell the first time only. Noted before the caller logs it: the log's own open may come
// back here while that line is written.
FolderOutcome TellOnce(bool& told, FolderOutcome outcome) {
    if (told) {
        return FolderOutcome::kNothingToTell;
    }
    told = true;
    return outcome;
}

} // namespace

FolderOutcome RemakeOutputFolder(int index, const char** folder) {
    *folder = "";
    if (index < 0 || index >= kOutputFolderCount || !OutputFolder(index, folderPaths[index])) {
        return FolderOutcome::kNothingToTell;
    }
    const char* path = *folder = folderPaths[index];
    PathKind kind = Platform().pathKind(path);
    if (kind == kPathFolder) {
        notAFolderTold[index] = notMadeTold[index] = false;
        return FolderOutcome::kNothingToTell;
    }
    if (kind == kPathOther) {
        return TellOnce(notAFolderTold[index], FolderOutcome::kNotAFolder);
    }
    if (Platform().createDirectory(path) == 0) {
        return TellOnce(notMadeTold[index], FolderOutcome::kNotMade);
    }
    notAFolderTold[index] = notMadeTold[index] = false;
    return FolderOutcome::kMadeAgain;
}

void ResetRemadeFolderNotes() {
    for (int index = 0; index < kOutputFolderCount; ++index) {
        notAFolderTold[index] = notMadeTold[index] = false;
    }
}
