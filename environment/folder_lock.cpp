// The folder locks of this load. A profile's folder is locked besides the flat folder, which a load
// in the per-profile layout published in until the profile was known; no load publishes in more.
#include "environment/folder_lock.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/publishing_role.h"
#include "environment/run_state.h"
#include "environment/text_hash.h"

namespace {

constexpr int kHeldCapacity = 2;

struct HeldLock {
    PlatformFile file;
    uint64_t folderKey; // 0 for a free entry
    char folder[kPathCapacity];
};

HeldLock held[kHeldCapacity] = {{kNoFile, 0, ""}, {kNoFile, 0, ""}};
uint64_t refusedFolderKey = 0; // the folder another copy holds, until asked again
bool refusalLogged = false;

// The length of the folder part of path, without its last "\".
size_t FolderLength(const char* path) {
    const char* separator = strrchr(path, '\\');
    return separator != nullptr ? static_cast<size_t>(separator - path) : 0;
}

uint64_t FolderKey(const char* path, size_t length) {
    uint64_t key = kTextHashStart;
    for (size_t i = 0; i < length; ++i) {
        key = TextHashStep(key, static_cast<unsigned char>(path[i]));
    }
    return key != 0 ? key : 1;
}

bool Holds(uint64_t key) {
    for (const HeldLock& lock : held) {
        if (lock.folderKey == key) {
            return true;
        }
    }
    return false;
}

void Let(HeldLock& lock) {
    Platform().unlockFolder(lock.file, lock.folder);
    lock.file = kNoFile;
    lock.folderKey = 0;
}

void Keep(PlatformFile file, uint64_t key, const char* folder) {
    HeldLock* slot = &held[0];
    for (HeldLock& lock : held) {
        if (lock.folderKey == 0) {
            slot = &lock;
            break;
        }
    }
    if (slot->folderKey != 0) {
        Let(*slot); // a third folder in one load: the oldest goes
    }
    slot->file = file;
    slot->folderKey = key;
    FormatText(slot->folder, "%s", folder);
}

// Before a Startup the paths are relative to whatever the working directory is; they would name
// the folder a second time, by another text, once it is captured.
bool BeforeStartup() {
    return !IsSet(run.hostDirectory);
}

uint64_t CurrentFolderKey() {
    return FolderKey(run.scoringDataPath, FolderLength(run.scoringDataPath));
}

} // namespace

bool PublishesHere() {
    return BeforeStartup() || CurrentFolderKey() != refusedFolderKey;
}

bool TakeOutputFolder() {
    if (BeforeStartup()) {
        return true;
    }
    const char* path = run.scoringDataPath;
    size_t length = FolderLength(path);
    uint64_t key = FolderKey(path, length);
    if (Holds(key)) {
        return true;
    }
    if (key == refusedFolderKey) {
        return false;
    }
    char folder[kPathCapacity];
    FormatText(folder, "%.*s", static_cast<int>(length), path);
    PlatformFile file = kNoFile;
    FileOutcome locked = Platform().lockFolder(folder, &file);
    if (locked == FileOutcome::kDone) {
        Keep(file, key, folder);
        SetStandingAside(false);
        return true;
    }
    if (locked != FileOutcome::kRefused) {
        return true; // no lock can be had here (the folder is gone): publishing fails on its own
    }
    refusedFolderKey = key;
    if (!refusalLogged) {
        refusalLogged = true;
        Log("Another copy of the plugin publishes in '%.*s'; this one publishes nothing there.",
            static_cast<int>(length), path);
    }
    SetStandingAside(true);
    return false;
}

void AskForFolderAgain() {
    refusedFolderKey = 0;
}

void ReleaseFolderLocks() {
    for (HeldLock& lock : held) {
        if (lock.folderKey != 0) {
            Let(lock);
        }
    }
    refusedFolderKey = 0;
    SetStandingAside(false);
    refusalLogged = false;
}
