// Composes and settles the paths of the run state. Paths keep "\" as separator on every platform;
// only the POSIX backend translates it when it touches the file system.
#include "environment/output_locations.h"

#include <string.h>

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/platform.h"
#include "environment/profile_name.h"
#include "environment/run_state.h"
#include "environment/temporary_names.h"

// The output locations' own fields of the run state.
class OutputLocationsWriter {
public:
    static char (&hostDirectory())[kDirectoryCapacity] { return LocationFields::hostDirectory(); }
    static char (&iniPath())[kDirectoryCapacity] { return LocationFields::iniPath(); }
    static char (&logPath())[kPathCapacity] { return LocationFields::logPath(); }
    static char (&scoringTempPath())[kPathCapacity] { return LocationFields::scoringTempPath(); }
    static char (&scoringDataPath())[kPathCapacity] { return LocationFields::scoringDataPath(); }
    static char (&streamPath())[kPathCapacity] { return LocationFields::streamPath(); }
    static char (&filteredStreamPath())[kPathCapacity] { return LocationFields::filteredStreamPath(); }
    static char (&profileName())[kProfileCapacity] { return LocationFields::profileName(); }
    static int32_t& outputReady() { return LocationFields::outputReady(); }
};

namespace {

using Own = OutputLocationsWriter;

// The longest directory whose "\Zolvarin.ini" still fits into iniPath.
constexpr size_t kLongestDirectory = kDirectoryCapacity - sizeof("\\Zolvarin.ini");

// "Zolvarin\<profile>", relative to the working directory.
constexpr size_t kSubfolderCapacity = sizeof("Zolvarin\\") + kProfileCapacity;

// The flat output files by their fixed relative names, in the order they are removed.
constexpr const char* kFlatOutputFiles[] = {
    "Zolvarin\\CurrentScoring.tmp~",
    "Zolvarin\\CurrentScoring.xml",
    "Zolvarin\\CurrentStream.xml",
    "Zolvarin\\CurrentStreamFiltered.xml",
};

void CaptureWorkingDirectory() {
    bool fits = Platform().currentDirectory(Own::hostDirectory(), sizeof run.hostDirectory) != 0 &&
                strlen(run.hostDirectory) <= kLongestDirectory;
    if (!fits) {
        // A cut directory would name some other folder; "." names the working directory itself,
        // so every path below stays relative and still names the right file.
        FormatText(Own::hostDirectory(), "%s", ".");
        Log("Current directory is too long for the plugin's paths, using paths relative to it.");
    }
}

// One bit per flat output file whose refused removal was logged in this load.
uint32_t refusedRemovals = 0;
bool longFormLogged = false;

// The length of a UTF-8 text in the wide characters Windows counts: one per character, two for one
// beyond the Basic Multilingual Plane.
size_t WideLength(const char* text) {
    size_t length = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        length += (*c & 0xC0) == 0x80 ? 0 : (*c >= 0xF0 ? 2 : 1);
    }
    return length;
}

// Says once a load that paths this long go to the system in its long form, and why.
void NotePathForm(const char* longestPath) {
    unsigned limit = Platform().longestPlainPath;
    if (longFormLogged || limit == 0 || WideLength(longestPath) <= limit ||
        strcmp(run.hostDirectory, ".") == 0) {
        return;
    }
    longFormLogged = true;
    Log("Paths longer than %u characters, such as '%s', go to the system in the long form.", limit,
        longestPath);
}

// Removes the flat output files the per-profile layout leaves behind, only where each is the folder's
// own plain file: a link at one of the names is left alone, and logged once a load, since removing
// it would reach its target under Wine.
void RemoveFlatOutputFiles() {
    uint32_t bit = 1;
    for (const char* flatFile : kFlatOutputFiles) {
        FileOutcome removed = Platform().removeFile(flatFile);
        if (removed == FileOutcome::kRefused && (refusedRemovals & bit) == 0) {
            refusedRemovals |= bit;
            Log("Leaving '%s' alone: it is a link or has a second name.", flatFile);
        }
        if (removed == FileOutcome::kFailed && IsPluginTemporaryName(strrchr(flatFile, '\\') + 1)) {
            NoteHeldTemporary(flatFile); // removed, with its stand-ins, once it is let go
        }
        bit <<= 1;
    }
}

void ComposeProfilePaths() {
    FormatText(Own::scoringTempPath(), "%s\\Zolvarin\\%s\\CurrentScoring.tmp~", run.hostDirectory,
               run.profileName);
    Log("Using scoring temp file '%s'.", run.scoringTempPath);
    FormatText(Own::scoringDataPath(), "%s\\Zolvarin\\%s\\CurrentScoring.xml", run.hostDirectory,
               run.profileName);
    Log("Using scoring data file '%s'.", run.scoringDataPath);
    FormatText(Own::streamPath(), "%s\\Zolvarin\\%s\\CurrentStream.xml", run.hostDirectory, run.profileName);
    Log("Using stream data file '%s'.", run.streamPath);
    FormatText(Own::filteredStreamPath(), "%s\\Zolvarin\\%s\\CurrentStreamFiltered.xml", run.hostDirectory,
               run.profileName);
    Log("Using filtered stream data file '%s'.", run.filteredStreamPath);
    NotePathForm(run.filteredStreamPath);
}

// A profile folder cannot be made where "Zolvarin" holds a file of the same name (the release
// package puts the live timing page's files there): such a name gets a leading "_", as the plugin's
// own file names do, until it names a folder or nothing. A name with no room left stays as it is.
void AvoidNamesTakenByFiles(char (&name)[kProfileCapacity]) {
    for (;;) {
        char subfolder[kSubfolderCapacity];
        FormatText(subfolder, "Zolvarin\\%s", name);
        size_t length = strlen(name);
        if (Platform().pathKind(subfolder) != kPathOther || length + 2 > sizeof name) {
            return;
        }
        memmove(name + 1, name, length + 1);
        name[0] = '_';
    }
}

} // namespace

void ResolveFlatLocations() {
    CaptureWorkingDirectory();
    Log("Current directory given is '%s'.", run.hostDirectory);
    FormatText(Own::iniPath(), "%s\\Zolvarin.ini", run.hostDirectory);
    Log("Using plugin ini file '%s'.", run.iniPath);
    FormatText(Own::logPath(), "%s\\Zolvarin\\Zolvarin.log", run.hostDirectory);
    Log("Using log file '%s'.", run.logPath);
    FormatText(Own::scoringTempPath(), "%s\\Zolvarin\\CurrentScoring.tmp~", run.hostDirectory);
    Log("Using scoring temp file '%s'.", run.scoringTempPath);
    FormatText(Own::scoringDataPath(), "%s\\Zolvarin\\CurrentScoring.xml", run.hostDirectory);
    Log("Using scoring data file '%s'.", run.scoringDataPath);
    FormatText(Own::streamPath(), "%s\\Zolvarin\\CurrentStream.xml", run.hostDirectory);
    Log("Using result stream file '%s'.", run.streamPath);
    NotePathForm(run.scoringTempPath);
}

// Besides settling the locations: removes temporaries let go and links left by a reader (before the
// flat files go, which such a link would keep), and takes the profile's folder.
int32_t InitScoringOutput() {
    try {
        RemoveLetGoTemporaries();
        if (PublishesHere()) {
            RemoveStaleKeptLinks(run.scoringDataPath);
        }
        AskForFolderAgain();
        if (run.useSubfolders != 1) {
            Own::outputReady() = 1;
            return 0;
        }
        if (run.profileName[0] == '\0') {
            return 0;
        }
        char subfolder[kSubfolderCapacity];
        FormatText(subfolder, "Zolvarin\\%s", run.profileName);
        if (Platform().createDirectory(subfolder) != 0) {
            Log("Creating scoring subfolder '..\\%s'.", subfolder);
        }
        ComposeProfilePaths();
        Own::outputReady() = 1;
        if (TakeOutputFolder()) {
            RemoveFlatOutputFiles();
        }
        return 0;
    } catch (...) {
        Log("General exception InitScoringOutput().");
        return 1;
    }
}

bool AdoptProfile(const char* playerFileName, size_t capacity) {
    try {
        if (capacity == 0 || playerFileName[0] == '\0' || run.profileName[0] != '\0') {
            return false;
        }
        // Made UTF-8 once, here, so that every path and log line is in the one encoding.
        char name[kProfileCapacity];
        Platform().hostTextToUtf8(playerFileName, capacity, name, sizeof name);
        MakeProfileFolderName(name, sizeof name, Own::profileName(), sizeof run.profileName);
        AvoidNamesTakenByFiles(Own::profileName());
        Log("Using PlrFileName '%s'.", run.profileName);
        InitScoringOutput();
        return true;
    } catch (...) {
        // Dropped: the scoring update goes on with its document.
        return false;
    }
}

void ResetOutputFolderNotes() {
    refusedRemovals = 0;
    longFormLogged = false;
}
