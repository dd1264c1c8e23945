// Where the files go: the flat paths composed at Startup, the per-profile subfolder settled once a
// player file name is known, the relative fallback for a working directory too long for the paths,
// and player file names that try to leave their folder.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "environment/folder_lock.h"
#include "environment/output_locations.h"
#include "environment/run_state.h"
#include "environment/text_format.h"
#include "plugin/lifecycle_handlers.h"
#include "plugin/module_state.h"
#include "publish/scoring_update.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"

namespace {

// Every entry below root, folders included (with a trailing "/" and no content).
std::map<std::string, std::string> Listing(const std::string& root) {
    // Keys are relative to root and the map sorts them, so two listings compare with == whatever
    // order the iterator visits entries in. The "/" also keeps a folder apart from a file of the
    // same name.
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            entries[name + "/"] = "";
        } else {
            entries[name] = ReadBytes(entry.path().string());
        }
    }
    return entries;
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end. The searched text must not be empty, as an empty
    // string is found at any position.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
    return text;
}

// Relative to the working directory. The longest name has 34 characters and so needs 35 bytes of
// the 40 in a row; a longer entry needs a wider array.
constexpr char kFlatFiles[][40] = {"Zolvarin/CurrentScoring.tmp~", "Zolvarin/CurrentScoring.xml",
                                   "Zolvarin/CurrentStream.xml", "Zolvarin/CurrentStreamFiltered.xml"};

// The headers a profile's adoption writes in a load without Startup or StartSession.
const std::string kStreamHeaderWithoutTimes = expected::StreamHeader("0", "0");
const std::string kFilteredHeaderWithoutTimes = expected::FilteredStreamHeader("0", "0");

// Base for the tests that call the output code directly in this process. The state under test is
// global: tests set it through TestRun() and read it back through run, and a test that loops over
// cases has to reset it per case.
class OutputLocationsTest : public testing::Test {
protected:
    // The members are already constructed here, so the relative mkdir lands in the test's own
    // working directory. It returns 0 only if the folder was not there yet, which also shows that
    // nothing is left over from another test.
    void SetUp() override {
        ResetModuleState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    }

    // The log so far, timestamps masked and the working directory as "<DIR>".
    std::string LogText() const {
        // Masking makes the text comparable as one literal, order and number of lines included. It
        // finds the log through the working directory, not through run.logPath.
        return Replaced(MaskTimestamps(ReadBytes("Zolvarin/Zolvarin.log")), dir_.path(), "<DIR>");
    }

    // The content "flat" lets a test tell a file that was left alone from one that was removed or
    // begun again with a header.
    void WriteFlatFiles() {
        for (const char* file : kFlatFiles) {
            WriteBytes(file, "flat");
        }
    }

    // Startup's flat paths, with the log emptied afterwards so each test sees only its own lines.
    void ResolveAndClearLog() {
        // Resolving must come first, since it writes log lines of its own. Removing the file is
        // enough to start over: the next line logged creates it again.
        ResolveFlatLocations();
        std::filesystem::remove("Zolvarin/Zolvarin.log");
    }

    // Three paths are absolute, but the filtered stream path stays relative to the working
    // directory. It needs EXPECT_STREQ because both sides are character arrays, which EXPECT_EQ
    // would compare by address; the others compare against a std::string and so by content.
    void ExpectFlatPaths() {
        std::string d = dir_.path();
        EXPECT_EQ(run.scoringTempPath, d + "\\Zolvarin\\CurrentScoring.tmp~");
        EXPECT_EQ(run.scoringDataPath, d + "\\Zolvarin\\CurrentScoring.xml");
        EXPECT_EQ(run.streamPath, d + "\\Zolvarin\\CurrentStream.xml");
        EXPECT_STREQ(run.filteredStreamPath, "Zolvarin\\CurrentStreamFiltered.xml");
    }

    // With a profile the filtered stream path is absolute too, unlike in the flat layout.
    void ExpectProfilePaths() {
        std::string p = dir_.path() + "\\Zolvarin\\Driver1\\";
        EXPECT_EQ(run.scoringTempPath, p + "CurrentScoring.tmp~");
        EXPECT_EQ(run.scoringDataPath, p + "CurrentScoring.xml");
        EXPECT_EQ(run.streamPath, p + "CurrentStream.xml");
        EXPECT_EQ(run.filteredStreamPath, p + "CurrentStreamFiltered.xml");
    }

    WorkDir dir_;
    FakePlatform platform_;
};

// The filtered stream path gets no line here, hence six lines for seven values. Composing the
// paths does not make the output ready; outputReady stays 0 until InitScoringOutput() or an
// adoption sets it.
TEST_F(OutputLocationsTest, StartupComposesTheFlatPathsAndLogsSixLines) {
    ResolveFlatLocations();
    std::string d = dir_.path();
    EXPECT_EQ(run.hostDirectory, d);
    EXPECT_EQ(run.iniPath, d + "\\Zolvarin.ini");
    EXPECT_EQ(run.logPath, d + "\\Zolvarin\\Zolvarin.log");
    ExpectFlatPaths();
    EXPECT_EQ(LogText(), "<TIME>: Current directory given is '<DIR>'.\n"
                         "<TIME>: Using plugin ini file '<DIR>\\Zolvarin.ini'.\n"
                         "<TIME>: Using log file '<DIR>\\Zolvarin\\Zolvarin.log'.\n"
                         "<TIME>: Using scoring temp file '<DIR>\\Zolvarin\\CurrentScoring.tmp~'.\n"
                         "<TIME>: Using scoring data file '<DIR>\\Zolvarin\\CurrentScoring.xml'.\n"
                         "<TIME>: Using result stream file '<DIR>\\Zolvarin\\CurrentStream.xml'.\n");
    EXPECT_EQ(run.outputReady, 0);
}

// The filtered path is the one output path Startup does not simply overwrite: a value already in
// the run state survives the call.
TEST_F(OutputLocationsTest, TheFilteredStreamPathKeepsAProfilePathAcrossStartup) {
    FormatText(TestRun().filteredStreamPath, "%s", "D:\\Sim\\Zolvarin\\Earlier\\CurrentStreamFiltered.xml");
    ResolveFlatLocations();
    EXPECT_STREQ(run.filteredStreamPath, "D:\\Sim\\Zolvarin\\Earlier\\CurrentStreamFiltered.xml");
}

TEST_F(OutputLocationsTest, ADirectoryTooLongForThePathsGivesPathsRelativeToIt) {
    // "" makes the service fail; 1010 characters still leave room for "\Zolvarin.ini" in 1024 bytes.
    for (size_t length : {size_t{0}, size_t{1011}, size_t{1023}, size_t{1500}}) {
        // State and log are shared by the rounds, so both are cleared; otherwise the log would
        // hold the lines of the previous length as well.
        ResetModuleState();
        std::filesystem::remove("Zolvarin/Zolvarin.log");
        // The slash counts towards the length, hence length - 1. "\Zolvarin.ini" has 13
        // characters, so 1011 is the first length that fails: 1011 + 13 = 1024 characters leave no
        // byte for the terminating zero.
        platform_.SetWorkingDirectory(length == 0 ? "" : "/" + std::string(length - 1, 'd'));
        ResolveFlatLocations();
        EXPECT_STREQ(run.hostDirectory, ".") << length;
        EXPECT_STREQ(run.iniPath, ".\\Zolvarin.ini");
        EXPECT_STREQ(run.logPath, ".\\Zolvarin\\Zolvarin.log");
        EXPECT_STREQ(run.scoringTempPath, ".\\Zolvarin\\CurrentScoring.tmp~");
        EXPECT_STREQ(run.scoringDataPath, ".\\Zolvarin\\CurrentScoring.xml");
        EXPECT_STREQ(run.streamPath, ".\\Zolvarin\\CurrentStream.xml");
        // The note comes ahead of the usual six lines, and those then show "." as the directory.
        EXPECT_EQ(
            LogText(),
            "<TIME>: Current directory is too long for the plugin's paths, using paths relative to it.\n"
            "<TIME>: Current directory given is '.'.\n"
            "<TIME>: Using plugin ini file '.\\Zolvarin.ini'.\n"
            "<TIME>: Using log file '.\\Zolvarin\\Zolvarin.log'.\n"
            "<TIME>: Using scoring temp file '.\\Zolvarin\\CurrentScoring.tmp~'.\n"
            "<TIME>: Using scoring data file '.\\Zolvarin\\CurrentScoring.xml'.\n"
            "<TIME>: Using result stream file '.\\Zolvarin\\CurrentStream.xml'.\n")
            << length;
    }
}

// The other side of the limit: 1 + 1009 = 1010 characters, and 1010 + 13 = 1023 for the settings
// path, which with its terminating zero fills 1024 bytes exactly.
TEST_F(OutputLocationsTest, TheLongestDirectoryThatFitsIsUsedAsItIs) {
    std::string injectedDirectory = "/" + std::string(1009, 'd');
    platform_.SetWorkingDirectory(injectedDirectory);
    ResolveFlatLocations();
    EXPECT_EQ(run.hostDirectory, injectedDirectory);
    EXPECT_EQ(run.iniPath, injectedDirectory + "\\Zolvarin.ini");
    EXPECT_EQ(strlen(run.iniPath), 1023u);
    // The settings path sets the limit, not this one: "\Zolvarin\CurrentStream.xml" adds 27
    // characters, so the stream path is 1037 long and still has to be whole.
    EXPECT_EQ(run.streamPath, injectedDirectory + "\\Zolvarin\\CurrentStream.xml");
    // The first two lines still go through the relative log path; the rest to a folder that is not there.
    EXPECT_EQ(MaskTimestamps(ReadBytes("Zolvarin/Zolvarin.log")),
              "<TIME>: Current directory given is '" + injectedDirectory + "'.\n" +
                  "<TIME>: Using plugin ini file '" + injectedDirectory + "\\Zolvarin.ini'.\n");
}

// A real working directory of the given length: nested folders below base.
std::string MakeDirectoryOfLength(const std::string& base, size_t length) {
    std::string path = base;
    // The base has to be at least two characters shorter than the length, for a separator and a
    // name. A base that is already longer comes back unchanged, which the caller's check of the
    // size catches.
    while (path.size() < length) {
        size_t remaining = length - path.size() - 1; // after the separator
        // 255 bytes is the usual limit for one folder name. Taking 200 while more than 255 remain
        // leaves at least 56, enough for a separator and a non-empty name. From a base of 40 to
        // 1010 the names are 200, 200, 200, 200 and 165 long. Taking 255 of 256 would leave one
        // byte, and the path would end in a bare separator.
        size_t part = remaining > 255 ? 200 : remaining;
        path += "/" + std::string(part, 'd');
    }
    std::filesystem::create_directories(path);
    return path;
}

// Runs a whole plugin life in real folders around the limit and compares the tree before and
// after. Entries that were there must be unchanged, and what was added must match one exact list,
// so a file under a shortened name shows up wherever below the directory it lands.
TEST_F(OutputLocationsTest, ALongWorkingDirectoryNeverLeadsToACutPath) {
    RecordBuilder named;
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1").Stream("<Line/>\n");
    for (size_t length : {size_t{1010}, size_t{1015}, size_t{1023}, size_t{1024}, size_t{1100}}) {
        ResetModuleState();
        // A subfolder named after the length keeps the trees of the rounds apart.
        std::string longDir = MakeDirectoryOfLength(dir_ / std::to_string(length), length);
        ASSERT_EQ(longDir.size(), length);
        std::filesystem::current_path(longDir);
        WriteBytes("Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
        // What a cut settings path would name, and the folder an unset directory "0" would lead to.
        std::string fullIni = longDir + "/Zolvarin.ini";
        // Only length 1015 gets a decoy. There the full path has 1028 characters and the cut one
        // ends in "/Zolvari"; were that file read, its UseSubfolders=0 would give the flat layout
        // and a different list. At 1010 nothing is cut, and from 1023 on the cut leaves no file
        // name.
        std::string cutIni = fullIni.substr(0, 1023);
        if (cutIni != fullIni && cutIni.size() > longDir.size() + 1) {
            WriteBytes(cutIni, "[DataOutput]\nUseSubfolders=0\n");
        }
        std::filesystem::create_directories("0/Zolvarin");
        // Taken after the settings, the decoy and the "0" folder are in place, so they count as
        // existing entries and must come through unchanged.
        std::map<std::string, std::string> before = Listing(longDir);

        // The order follows a real load. The update in the middle carries the player file name, so
        // the profile folder is settled there, and ending the session produces the LastSession
        // files and the kept pair in "Sessions".
        HandleStartup(1880);
        HandleStartSession();
        RunScoringUpdate(named.Record());
        HandleEndSession();
        HandleShutdown();
        ReleaseFolderLocks(); // the load ends, and its lock file goes

        std::map<std::string, std::string> after = Listing(longDir);
        for (const auto& entry : before) {
            // The count is asserted first because operator[] on the next line would insert a
            // missing entry with empty content, and a lost folder or empty file would then pass as
            // unchanged.
            ASSERT_EQ(after.count(entry.first), 1u) << length << " " << entry.first;
            EXPECT_EQ(after[entry.first], entry.second) << length << " " << entry.first;
            after.erase(entry.first);
        }
        // What is left in the map is new, and it is still in sorted order, so the names can be
        // joined and compared with one fixed text.
        std::string created;
        for (const auto& entry : after) {
            created += entry.first + "\n";
        }
        // The kept session's names are the longest the plugin makes: whole too, in the folder meant.
        EXPECT_EQ(MaskTimestamps(created),
                  "Zolvarin/\nZolvarin/Driver1/\n"
                  "Zolvarin/Driver1/CurrentScoring.xml\nZolvarin/Driver1/CurrentStream.xml\n"
                  "Zolvarin/Driver1/CurrentStreamFiltered.xml\nZolvarin/Driver1/LastSessionScoring.xml\n"
                  "Zolvarin/Driver1/LastSessionStream.xml\nZolvarin/Driver1/Sessions/\n"
                  "Zolvarin/Driver1/Sessions/<TIME>-TestDay-Scoring.xml\n"
                  "Zolvarin/Driver1/Sessions/<TIME>-TestDay-Stream.xml\n"
                  "Zolvarin/Driver1/Sessions/SessionIndex.xml\n"
                  "Zolvarin/Zolvarin.log\n")
            << length;
        std::string log = MaskTimestamps(ReadBytes("Zolvarin/Zolvarin.log"));
        std::string relativeNote =
            "Current directory is too long for the plugin's paths, using paths relative to it.";
        // The note has to appear exactly when the fallback is used: absent at 1010, present from
        // 1015 on.
        EXPECT_EQ(log.find(relativeNote) != std::string::npos, length > 1010) << length;
        std::string expectedDirectory = length > 1010 ? "." : longDir;
        EXPECT_NE(log.find("<TIME>: Using filtered stream data file '" + expectedDirectory +
                           "\\Zolvarin\\Driver1\\CurrentStreamFiltered.xml'.\n"),
                  std::string::npos)
            << length;
        // Back to the test's own folder, so the next round does not begin inside the deep one.
        std::filesystem::current_path(dir_.path());
    }
}

TEST_F(OutputLocationsTest, TheFlatLayoutOnlyMarksTheOutputReady) {
    // Only the value 1 selects subfolders. 2 and -1 stand for other non-zero settings, which a
    // plain truth test would wrongly accept.
    for (int32_t setting : {0, 2, -1}) {
        ResetModuleState();
        ResolveAndClearLog();
        WriteFlatFiles();
        // The folder and the profile name are both there, so the setting alone keeps the layout
        // flat.
        std::filesystem::create_directories("Zolvarin/Driver1");
        TestRun().useSubfolders = setting;
        FormatText(TestRun().profileName, "%s", "Driver1");
        // Contents are compared as well as names: the flat files must still read "flat", and the
        // log removed above must not come back.
        std::map<std::string, std::string> before = Listing(dir_.path());
        EXPECT_EQ(InitScoringOutput(), 0);
        EXPECT_EQ(run.outputReady, 1) << setting;
        ExpectFlatPaths();
        EXPECT_EQ(Listing(dir_.path()), before) << "no line, folder or removal, setting " << setting;
    }
}

// Subfolders are on but no name is known, so there is no folder to move to. InitScoringOutput()
// still returns 0, its value for success, and leaves outputReady as it found it, which is why both
// values are tried.
TEST_F(OutputLocationsTest, WithoutAProfileThePerProfileLayoutWaits) {
    for (int32_t ready : {0, 1}) {
        ResetModuleState();
        ResolveAndClearLog();
        WriteFlatFiles();
        TestRun().useSubfolders = 1;
        TestRun().outputReady = ready;
        std::map<std::string, std::string> before = Listing(dir_.path());
        EXPECT_EQ(InitScoringOutput(), 0);
        EXPECT_EQ(run.outputReady, ready);
        ExpectFlatPaths();
        EXPECT_EQ(Listing(dir_.path()), before);
    }
}

TEST_F(OutputLocationsTest, AKnownProfileMovesTheOutputIntoItsSubfolderOnEveryCall) {
    ResolveAndClearLog();
    WriteFlatFiles();
    TestRun().useSubfolders = 1;
    FormatText(TestRun().profileName, "%s", "Driver1");
    EXPECT_EQ(InitScoringOutput(), 0);
    EXPECT_EQ(run.outputReady, 1);
    ExpectProfilePaths();
    // The creation line names the folder relative to the working directory's own subfolder, with
    // "..", while the path lines after it come from the shared expected text.
    EXPECT_EQ(LogText(), std::string("<TIME>: Creating scoring subfolder '..\\Zolvarin\\Driver1'.\n") +
                             expected::kDriver1PathLines);
    // An exact map also proves that the four flat files are gone. The log is compared with itself,
    // so here it only has to exist; its text is checked just above.
    EXPECT_EQ(Listing(dir_.path() + "/Zolvarin"),
              (std::map<std::string, std::string>{{"Driver1/", ""},
                                                  {"Driver1/Zolvarin.lock", ""}, // held for the load
                                                  {"Zolvarin.log", ReadBytes("Zolvarin/Zolvarin.log")}}));

    // The next call finds the folder: no creation line, the rest again, flat files removed again.
    WriteFlatFiles();
    std::filesystem::remove("Zolvarin/Zolvarin.log");
    EXPECT_EQ(InitScoringOutput(), 0);
    ExpectProfilePaths();
    EXPECT_EQ(LogText(), expected::kDriver1PathLines);
    for (const char* file : kFlatFiles) {
        EXPECT_FALSE(Exists(file)) << file;
    }
}

// With createDirectory returning 0 the log is the same as for a folder that already exists: the
// creation line is left out, and the paths still move to the profile.
TEST_F(OutputLocationsTest, ASubfolderThatCannotBeMadeIsNotReported) {
    ResolveAndClearLog();
    platform_.services.createDirectory = [](const char*) { return 0; };
    TestRun().useSubfolders = 1;
    FormatText(TestRun().profileName, "%s", "Driver1");
    EXPECT_EQ(InitScoringOutput(), 0);
    EXPECT_EQ(run.outputReady, 1);
    ExpectProfilePaths();
    EXPECT_EQ(LogText(), expected::kDriver1PathLines);
}

// Two throwing services show the order of the steps. Creating the folder comes before the paths
// and outputReady change, so a throw there leaves both as they were. Removing the flat files comes
// after, so a throw there keeps the new paths. In both cases the exception stays inside, one line
// is logged and the result is 1.
TEST_F(OutputLocationsTest, AFailureInsideIsLoggedAndWhatWasDoneStays) {
    ResolveAndClearLog();
    TestRun().useSubfolders = 1;
    FormatText(TestRun().profileName, "%s", "Driver1");
    platform_.services.createDirectory = [](const char*) -> int { throw InjectedFault(); };
    EXPECT_EQ(InitScoringOutput(), 1);
    EXPECT_EQ(run.outputReady, 0);
    ExpectFlatPaths();
    EXPECT_EQ(LogText(), "<TIME>: General exception InitScoringOutput().\n");

    std::filesystem::remove("Zolvarin/Zolvarin.log");
    // The real service has to be back, or the second call would fail at the first step again and
    // not reach the removal.
    platform_.services.createDirectory = BackendServices().createDirectory;
    platform_.services.removeFile = [](const char*) -> FileOutcome { throw InjectedFault(); };
    EXPECT_EQ(InitScoringOutput(), 1);
    EXPECT_EQ(run.outputReady, 1);
    ExpectProfilePaths();
    EXPECT_EQ(LogText(), std::string("<TIME>: Creating scoring subfolder '..\\Zolvarin\\Driver1'.\n") +
                             expected::kDriver1PathLines +
                             "<TIME>: General exception InitScoringOutput().\n");
}

class AdoptProfileTest : public OutputLocationsTest {
protected:
    // Sets nothing but the 64-byte player file name. When the result is not kept in a variable,
    // the builder lives until the end of the full statement, long enough for the call that
    // receives its record.
    RecordBuilder Named(const std::string& name) {
        RecordBuilder record;
        record.SessionText(session_at::kPlayerFileName, 64, name);
        return record;
    }
};

// An empty name counts as not known yet: the profile stays unset and the flat files stay in place,
// so a later record can still bring the name.
TEST_F(AdoptProfileTest, ARecordWithoutPlayerFileNameAdoptsNothing) {
    ResolveAndClearLog();
    WriteFlatFiles();
    TestRun().useSubfolders = 1;
    std::map<std::string, std::string> before = Listing(dir_.path());
    RecordBuilder unnamed;
    AdoptProfileAndStartStreams(unnamed.Record());
    EXPECT_STREQ(run.profileName, "");
    EXPECT_EQ(run.outputReady, 0);
    EXPECT_EQ(Listing(dir_.path()), before);
}

// AdoptProfile() returns true for the one call that takes a name: false for an empty one, true for
// "Driver1", then false even for a different name. It makes the folder, but the stream headers
// come from the wider AdoptProfileAndStartStreams().
TEST_F(AdoptProfileTest, AdoptionReportsItselfOnceAndLeavesTheStreamFilesToTheUpdate) {
    ResolveAndClearLog();
    TestRun().useSubfolders = 1;
    RecordBuilder unnamed;
    EXPECT_FALSE(AdoptProfile(unnamed.Record().playerFileName));
    EXPECT_TRUE(AdoptProfile(Named("Driver1").Record().playerFileName));
    EXPECT_TRUE(Exists("Zolvarin/Driver1"));
    EXPECT_FALSE(Exists("Zolvarin/Driver1/CurrentStream.xml"));
    EXPECT_FALSE(AdoptProfile(Named("Other").Record().playerFileName));
}

TEST_F(AdoptProfileTest, TheFirstNameMovesTheOutputAndLaterNamesChangeNothing) {
    ResolveAndClearLog();
    WriteFlatFiles();
    TestRun().useSubfolders = 1;
    AdoptProfileAndStartStreams(Named("Driver1").Record());
    EXPECT_STREQ(run.profileName, "Driver1");
    EXPECT_EQ(run.outputReady, 1);
    EXPECT_EQ(LogText(), std::string("<TIME>: Using PlrFileName 'Driver1'.\n"
                                     "<TIME>: Creating scoring subfolder '..\\Zolvarin\\Driver1'.\n") +
                             expected::kDriver1PathLines);
    // The snapshot serves twice: checked here in full, and again after two more calls. A second
    // header, log line or folder would make it differ.
    std::map<std::string, std::string> settled = Listing(dir_.path());
    EXPECT_EQ(settled, (std::map<std::string, std::string>{
                           {"Zolvarin/", ""},
                           {"Zolvarin/Driver1/", ""},
                           {"Zolvarin/Driver1/CurrentStream.xml", kStreamHeaderWithoutTimes},
                           {"Zolvarin/Driver1/CurrentStreamFiltered.xml", kFilteredHeaderWithoutTimes},
                           {"Zolvarin/Driver1/Zolvarin.lock", ""}, // held for the load
                           {"Zolvarin/Zolvarin.log", ReadBytes("Zolvarin/Zolvarin.log")},
                       }));

    // Another name and the adopted one are both tried, since neither may start the adoption again.
    AdoptProfileAndStartStreams(Named("Other").Record());
    AdoptProfileAndStartStreams(Named("Driver1").Record());
    EXPECT_STREQ(run.profileName, "Driver1");
    EXPECT_EQ(Listing(dir_.path()), settled) << "no line, no folder, no headers again";
}

// useSubfolders keeps its value from the reset, which gives the flat layout. The paths stay, no
// folder is made, and the "flat" content of both stream files gives way to headers, while
// CurrentScoring.xml keeps its content.
TEST_F(AdoptProfileTest, TheFlatLayoutAdoptsTooAndStartsTheStreamFilesAfresh) {
    ResolveAndClearLog();
    WriteFlatFiles();
    AdoptProfileAndStartStreams(Named("Driver1").Record());
    EXPECT_STREQ(run.profileName, "Driver1");
    EXPECT_EQ(run.outputReady, 1);
    ExpectFlatPaths();
    EXPECT_EQ(LogText(), "<TIME>: Using PlrFileName 'Driver1'.\n");
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStream.xml"), kStreamHeaderWithoutTimes);
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStreamFiltered.xml"), kFilteredHeaderWithoutTimes);
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentScoring.xml"), "flat");
    EXPECT_FALSE(Exists("Zolvarin/Driver1"));
}

// A name of 64 bytes leaves no room for a terminating zero in the record, so reading has to stop
// at the end of the field. The second case also grows on conversion: byte 0x80 is the euro sign in
// Windows-1252 and E2 82 AC in UTF-8, so 64 bytes become 192.
TEST_F(AdoptProfileTest, ANameFillingTheWholeFieldIsTakenWhole) {
    std::string euros;
    for (int i = 0; i < 64; ++i) {
        euros += "\xE2\x82\xAC";
    }
    const struct {
        std::string field;
        std::string folder; // three bytes of UTF-8 for each of the 64 bytes of Windows-1252
    } cases[] = {{std::string(64, 'n'), std::string(64, 'n')}, {std::string(64, '\x80'), euros}};
    for (const auto& c : cases) {
        ResetModuleState();
        ResolveAndClearLog();
        TestRun().useSubfolders = 1;
        AdoptProfileAndStartStreams(Named(c.field).Session(session_at::kDarkCloud, 1.0).Record());
        EXPECT_EQ(run.profileName, c.folder);
        EXPECT_TRUE(Exists("Zolvarin/" + c.folder + "/CurrentStream.xml"));
        EXPECT_NE(LogText().find("Using PlrFileName '" + c.folder + "'."), std::string::npos) << LogText();
    }
}

// "Zolvarin" holds a file at every name shorter than this many bytes, besides what the disk holds.
size_t filesBelowLength = 0;

// Stands in for the pathKind service, so that many names can be taken without making the files.
// With filesBelowLength at 255, a name of 254 bytes directly in the folder is reported as a file
// and one of 255 is looked up on the disk.
PathKind FilesAtShorterNames(const char* path) {
    // sizeof counts the terminating zero, so sizeof - 1 is the nine characters of the prefix. Only
    // paths relative to the working directory match it.
    constexpr char kFolder[] = "Zolvarin\\";
    if (strncmp(path, kFolder, sizeof kFolder - 1) == 0) {
        const char* name = path + sizeof kFolder - 1;
        // A further backslash means the path lies deeper than the folder itself; such paths go to
        // the real lookup.
        if (strchr(name, '\\') == nullptr && strlen(name) < filesBelowLength) {
            return kPathOther;
        }
    }
    return BackendServices().pathKind(path);
}

// Each taken name gets one more underscore in front. The converted name has 192 bytes, so 63
// underscores bring it to 255, the last length with room for a terminating zero in 256 bytes. The
// second case has that name taken as well, and the search has to end there instead of writing one
// byte more.
TEST_F(AdoptProfileTest, UnderscoresInFrontOfANameTakenByFilesStopAtTheNamesLastByte) {
    std::string euros; // the 64-byte field of Windows-1252 euro signs, 192 bytes of UTF-8
    for (int i = 0; i < 64; ++i) {
        euros += "\xE2\x82\xAC";
    }
    const struct {
        size_t filesBelow;
        std::string folder;
    } cases[] = {
        {255, std::string(63, '_') + euros}, // the name of 255 bytes, the most there is room for, is free
        {256, std::string(63, '_') + euros}, // it is taken too, and a 256th byte has no room: it stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filesBelow);
        ResetModuleState();
        // The folder made by the first case has the same name as the second one's, so it has to go
        // before the next round.
        std::filesystem::remove_all("Zolvarin");
        ASSERT_TRUE(std::filesystem::create_directory("Zolvarin"));
        ResolveAndClearLog();
        TestRun().useSubfolders = 1;
        TestRun().inGameStart = -1; // the run state's field right after the profile's name
        filesBelowLength = c.filesBelow;
        platform_.services.pathKind = FilesAtShorterNames;
        EXPECT_TRUE(AdoptProfile(Named(std::string(64, '\x80')).Record().playerFileName));
        platform_.services.pathKind = BackendServices().pathKind;
        // strnlen keeps the read inside the array, so a name without its terminating zero shows as
        // a wrong value and not as a read into the next field.
        EXPECT_EQ(std::string(run.profileName, strnlen(run.profileName, sizeof run.profileName)), c.folder);
        EXPECT_EQ(run.inGameStart, -1) << "a byte was written past the name";
        // In the second case the service only claims the name is a file; on the disk it is free,
        // so the folder and its lock file are still made.
        EXPECT_TRUE(Exists("Zolvarin/" + c.folder + "/Zolvarin.lock"));
    }
}

// The stream header is written before the filtered one, and a failure skips the filtered file.
// With one failure the first call opens only CurrentStream.tmp~ and the second opens both, which
// gives 2 and 1. With lasting failure both calls stop at the first file, which gives 2 and 0.
TEST_F(AdoptProfileTest, TheHeadersAreWrittenASecondTimeOnlyAfterAFailure) {
    struct Case {
        int failures;
        int streamOpens;
        int filteredOpens;
        bool written;
    };
    // Never, once, and on every attempt: the second call comes only after a failure, and never a third.
    const Case cases[] = {{0, 1, 1, true}, {1, 2, 1, true}, {1000, 2, 0, false}};
    for (const Case& c : cases) {
        ResetModuleState();
        // The platform object lives through the whole loop, so the counts of the previous case
        // have to be dropped.
        platform_.ForgetRequests();
        platform_.FailOpening("CurrentStream.tmp~", c.failures); // where the header is written first
        std::filesystem::remove_all("Zolvarin/Driver1");
        ResolveAndClearLog();
        TestRun().useSubfolders = 1;
        AdoptProfileAndStartStreams(Named("Driver1").Record());
        std::map<std::string, int> counted = {{"CurrentStream.tmp~", c.streamOpens}};
        // A file that was not opened has no entry in the counts, so an entry of 0 would make the
        // maps differ.
        if (c.filteredOpens > 0) {
            counted["CurrentStreamFiltered.tmp~"] = c.filteredOpens;
        }
        EXPECT_EQ(platform_.openedForWriting(), counted) << c.failures;
        EXPECT_EQ(Exists("Zolvarin/Driver1/CurrentStream.xml"), c.written);
        EXPECT_EQ(Exists("Zolvarin/Driver1/CurrentStreamFiltered.xml"), c.written);
    }
}

// These tests hand a text script to a host through Run() and judge the result by the files it
// leaves behind.
class OutputLocationsScenarioTest : public ScenarioTest {};

// The raw bytes of the record's field, and the one folder name they have to become.
struct HostileName {
    std::string field;
    std::string folder;
};

// Separators, colons, wildcards, quotes and control characters each become "_", as do dots and
// spaces at the end, so ".." turns into "__" while inner dots stay. Windows device names get "_"
// in front, in upper or lower case and with an extension too: "nul.txt" becomes "_nul.txt".
TEST_P(OutputLocationsScenarioTest, HostileProfileNamesStayInOneFolderBelowZolvarin) {
    const HostileName names[] = {
        {"..\\..\\escape", ".._.._escape"},
        {"../../escape", ".._.._escape"},
        {"..", "__"},
        {".", "_"},
        {"C:\\escape", "C__escape"},
        {"C:", "C_"},
        {"\\\\server\\share", "__server_share"},
        {"/tmp/escape", "_tmp_escape"},
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"tab\there", "tab_here"},
        {"trail.", "trail_"},
        {"trail ", "trail_"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1", "_Com1"},
        {"LPT9.log", "_LPT9.log"},
    };
    RecordBuilder unnamed;
    unnamed.Stream("<Line/>\n");
    // One file is enough for all cases. This record goes in ahead of the named one, so the run
    // also shows that an update without a name leaves no flat files behind.
    std::string unnamedRecord = RecordFile(unnamed);
    std::string script;
    for (size_t i = 0; i < std::size(names); ++i) {
        // The host works two levels down, so an escape upwards would still show in the tree.
        std::string host = dir() / ("case" + std::to_string(i) + "/a/b/host");
        std::filesystem::create_directories(host);
        WriteBytes(host + "/Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
        // The decoys carry a name the plugin writes and a neutral one, at two levels above the
        // host, so an overwrite or removal up there shows too.
        WriteBytes(dir() / ("case" + std::to_string(i) + "/a/b/CurrentScoring.xml"), "decoy");
        WriteBytes(dir() / ("case" + std::to_string(i) + "/decoy.txt"), "decoy");
        RecordBuilder hostile;
        hostile.SessionText(session_at::kPlayerFileName, 64, names[i].field).Stream("<Line/>\n");
        // chdir comes before load, so each case settles its paths in its own host folder.
        script += "chdir " + host + "\nload\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + unnamedRecord +
                  "\nscoring 0 " + RecordFile(hostile) + "\nslot 0 6\nslot 0 2\ndestroy 0\nunload\n";
    }
    std::map<std::string, std::string> before = Listing(dir().path());
    Run(script);
    std::map<std::string, std::string> after = Listing(dir().path());

    for (size_t i = 0; i < std::size(names); ++i) {
        std::string zolvarin = "case" + std::to_string(i) + "/a/b/host/Zolvarin/";
        std::string profile = zolvarin + names[i].folder + "/";
        // erase() returns 1 only for a key that is present, so one call checks the entry and
        // strikes it off the list. The empty string stands for the folder itself, whose key ends
        // in "/".
        for (const char* entry : {"", "Zolvarin.log"}) {
            EXPECT_EQ(after.erase(zolvarin + entry), 1u) << names[i].field << ": " << entry;
        }
        for (const char* entry : {"", "CurrentScoring.xml", "CurrentStream.xml", "CurrentStreamFiltered.xml",
                                  "LastSessionScoring.xml", "LastSessionStream.xml"}) {
            EXPECT_EQ(after.erase(profile + entry), 1u) << names[i].field << ": " << profile << entry;
        }
        // The session kept in the profile's own "Sessions": the folder and the kept pair's names.
        size_t kept = 0;
        // Keys with a common prefix lie side by side in a sorted map, so the walk can start at
        // lower_bound and stop at the first other key. erase() returns the next position, which
        // keeps the iterator valid.
        for (auto at = after.lower_bound(profile + "Sessions/");
             at != after.end() && at->first.rfind(profile + "Sessions/", 0) == 0; at = after.erase(at)) {
            ++kept;
        }
        EXPECT_EQ(kept, 4u) << names[i].field << ": " << profile << "Sessions/ and its index";
        std::string log = Output(zolvarin + "Zolvarin.log");
        EXPECT_NE(log.find(": Using PlrFileName '" + names[i].folder + "'.\n"), std::string::npos)
            << names[i].field;
    }
    // The entries struck off above were the full set allowed. The profile's lock file was not
    // among them, so this also requires it to be gone after the unload.
    EXPECT_EQ(after, before) << "nothing else created, written or removed";
}

// Only a file at the exact name gets in the way: "taken" and "_taken" are both files, so the
// folder becomes "__taken". An existing folder "Driver1" is used as it is, and a file with another
// name changes nothing.
TEST_P(OutputLocationsScenarioTest, AProfileNameTakenInZolvarinByAFileGetsALeadingUnderscore) {
    const struct {
        const char* field;
        std::vector<std::string> filesInZolvarin;
        std::vector<std::string> foldersInZolvarin;
        const char* folder;
    } cases[] = {
        {"index.html", {"index.html", "live.css", "live.js", "CurrentScoring.xsl"}, {}, "_index.html"},
        {"CurrentScoring.xsl", {"index.html", "CurrentScoring.xsl"}, {}, "_CurrentScoring.xsl"},
        {"taken", {"taken", "_taken"}, {}, "__taken"},
        {"Driver1", {}, {"Driver1"}, "Driver1"},
        {"Driver1", {"Driver2"}, {}, "Driver1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::create_directories(dir() / "Zolvarin");
        for (const std::string& file : c.filesInZolvarin) {
            WriteBytes(dir() / ("Zolvarin/" + file), "the package's own\n");
        }
        for (const std::string& folder : c.foldersInZolvarin) {
            std::filesystem::create_directories(dir() / ("Zolvarin/" + folder));
        }
        WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
        RecordBuilder named;
        named.SessionText(session_at::kPlayerFileName, 64, c.field).Stream("<Line/>\n");
        Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + RecordFile(named) +
            "\ndestroy 0\nunload\n");
        std::string profile = std::string("Zolvarin/") + c.folder + "/";
        // The document keeps the name as the record gave it; the underscore goes into the folder
        // and the log line only.
        EXPECT_NE(Output(profile + "CurrentScoring.xml").find(std::string("<PlrFileName>") + c.field),
                  std::string::npos);
        EXPECT_EQ(MaskTimestamps(Output(profile + "CurrentStreamFiltered.xml")),
                  expected::FilteredStreamHeader("<TIME>", "<TIME>") + "<Line/>\n");
        EXPECT_NE(
            Output("Zolvarin/Zolvarin.log").find(std::string(": Using PlrFileName '") + c.folder + "'.\n"),
            std::string::npos);
        // The files that caused the clash must still have their own content: the plugin steps
        // aside and does not replace them.
        for (const std::string& file : c.filesInZolvarin) {
            EXPECT_EQ(ReadBytes(dir() / ("Zolvarin/" + file)), "the package's own\n") << file;
        }
    }
}

// The working directory changes after the paths were composed. The absolute ones keep pointing to
// the first folder, while the filtered stream path is relative and so leads to "moved/Zolvarin",
// which is made beforehand.
TEST_P(OutputLocationsScenarioTest, TheFlatFilteredStreamFileFollowsTheWorkingDirectory) {
    std::filesystem::create_directories(dir() / "moved/Zolvarin");
    RecordBuilder record;
    // Two kinds of line, so the filter shows: the filtered file keeps the Msg line and drops the
    // Score line.
    record.Stream("<Msg>kept</Msg>\n<Score et=\"1.0\"/>\n");
    Run("load\ncreate 0\nslot 0 1 1880\nchdir " + (dir() / "moved") + "\nslot 0 5\nscoring 0 " +
        RecordFile(record) + "\nslot 0 6\ndestroy 0\nunload\n");
    std::string files;
    for (const auto& entry : TreeContents(dir().path())) {
        files += entry.first + "\n";
    }
    EXPECT_EQ(MaskTimestamps(files),
              "Zolvarin/CurrentScoring.xml\nZolvarin/CurrentStream.xml\nZolvarin/LastSessionScoring.xml\n"
              "Zolvarin/LastSessionStream.xml\nZolvarin/Sessions/<TIME>-TestDay-Scoring.xml\n"
              "Zolvarin/Sessions/<TIME>-TestDay-Stream.xml\nZolvarin/Sessions/SessionIndex.xml\n"
              "Zolvarin/Zolvarin.log\n"
              "moved/Zolvarin/CurrentStreamFiltered.xml\n");
    EXPECT_EQ(MaskTimestamps(Output("moved/Zolvarin/CurrentStreamFiltered.xml")),
              expected::FilteredStreamHeader("<TIME>", "<TIME>") + "<Msg>kept</Msg>\n");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStream.xml")), expected::StreamStatus("<TIME>", 3));
}

// Without this line the TEST_P tests above would have no parameter and would not run.
INSTANTIATE_ON_BOTH_HOSTS(OutputLocationsScenarioTest);

} // namespace
