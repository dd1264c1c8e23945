// The plugin's folders while a server runs: "Zolvarin" or the profile folder deleted by someone
// cleaning up comes back at the next update, logged, and its stream files start again behind new
// headers with the text kept meanwhile; a file put in a folder's place is left alone, logged once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "environment/output_folders.h"
#include "plugin/lifecycle_handlers.h"
#include "plugin/module_state.h"
#include "publish/scoring_update.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

std::string Line(const std::string& name) {
    return "<" + name + "/>\n";
}

// A record of the player file Driver1 at the given track, with one line of stream text.
RecordBuilder Update(const std::string& track) {
    RecordBuilder record;
    record.SessionText(session_at::kTrackName, 64, track)
        .SessionText(session_at::kPlayerFileName, 64, "Driver1")
        .AddVehicle()
        .Stream(Line(track));
    return record;
}

// The log's lines from the first that holds marker on, or all of it when marker is empty.
std::string LogFrom(const std::string& log, const std::string& marker) {
    size_t at = marker.empty() ? 0 : log.find(marker);
    if (at == std::string::npos) {
        return "<no line holds " + marker + ">\n" + log;
    }
    return log.substr(log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1);
}

class OutputFoldersTest : public ScenarioTest {
protected:
    // Startup and a session start, update a, the disturbance, then updates b and c.
    std::string RunWith(bool subfolders, const std::string& disturbance) {
        WriteBytes(dir() / "Zolvarin.ini",
                   std::string("[DataOutput]\nUseSubfolders=") + (subfolders ? "1" : "0") + "\n");
        std::string script = "load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + RecordFile(Update("a")) +
                             "\n" + disturbance + "scoring 0 " + RecordFile(Update("b")) + "\nscoring 0 " +
                             RecordFile(Update("c")) + "\ndestroy 0\n";
        return Run(script);
    }

    // A folder below the working directory as the plugin composes it, with "\\" as separator.
    std::string Composed(std::string relative) {
        for (char& c : relative) {
            c = c == '/' ? '\\' : c;
        }
        return Directory() + "\\" + relative;
    }
};

TEST_P(OutputFoldersTest, AFolderDeletedWhileTheServerRunsIsMadeAgainAndTheOutputGoesOn) {
    const struct {
        const char* what;
        bool subfolders;
        const char* deleted;
        const char* output; // the folder the output files lie in
        std::vector<std::string> remade;
    } cases[] = {
        {"flat, Zolvarin", false, "Zolvarin", "Zolvarin", {"Zolvarin"}},
        {"per profile, the profile folder",
         true,
         "Zolvarin/Driver1",
         "Zolvarin/Driver1",
         {"Zolvarin/Driver1"}},
        {"per profile, Zolvarin", true, "Zolvarin", "Zolvarin/Driver1", {"Zolvarin", "Zolvarin/Driver1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::string printed = RunWith(c.subfolders, std::string("delete-tree ") + c.deleted + "\n");
        ASSERT_NE(printed.find(std::string("deleted ") + c.deleted + "\n"), std::string::npos) << printed;
        std::string folder = std::string(c.output) + "/";
        std::string document = Output(folder + "CurrentScoring.xml");
        EXPECT_NE(document.find(" <TrackName>c</TrackName>\n"), std::string::npos) << document;
        EXPECT_EQ(MaskTimestamps(Output(folder + "CurrentStream.xml")),
                  expected::StreamHeader("<TIME>", "<TIME>") + Line("b") + Line("c"));
        EXPECT_EQ(MaskTimestamps(Output(folder + "CurrentStreamFiltered.xml")),
                  expected::FilteredStreamHeader("<TIME>", "<TIME>") + Line("b") + Line("c"));
        std::string remadeLines;
        for (const std::string& remade : c.remade) {
            remadeLines += "<TIME>: The folder '" + Composed(remade) + "' had gone and is made again.\n";
        }
        // The first line after the deletion: a new log in a deleted Zolvarin, the next one otherwise.
        EXPECT_EQ(LogFrom(MaskTimestamps(Output("Zolvarin/Zolvarin.log")), c.subfolders ? "had gone" : ""),
                  remadeLines);
    }
}

TEST_P(OutputFoldersTest, AFileInAFoldersPlaceIsLeftAloneAndLoggedOnce) {
    std::string printed = RunWith(true, "delete-tree Zolvarin/Driver1\nmake-file Zolvarin/Driver1\n");
    ASSERT_NE(printed.find("made Zolvarin/Driver1\n"), std::string::npos) << printed;
    EXPECT_EQ(ReadBytes(dir() / "Zolvarin/Driver1"), "");
    std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
    std::string line = "<TIME>: '" + Composed("Zolvarin/Driver1") +
                       "' is not a folder; it is left alone, and nothing is published there while it is "
                       "not one.\n";
    size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once:\n" << log;
}

TEST_P(OutputFoldersTest, StreamTextKeptWhileTheFolderCouldNotBeMadeGoesOutBehindANewHeader) {
    // A file in Zolvarin's place keeps the folder from being made for two updates; the log, which
    // lies in that folder, cannot say so then, and says nothing of it afterwards.
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=0\n");
    Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + RecordFile(Update("a")) +
        "\ndelete-tree Zolvarin\nmake-file Zolvarin\nscoring 0 " + RecordFile(Update("b")) + "\nscoring 0 " +
        RecordFile(Update("c")) + "\ndelete-tree Zolvarin\nscoring 0 " + RecordFile(Update("d")) +
        "\ndestroy 0\n");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStream.xml")),
              expected::StreamHeader("<TIME>", "<TIME>") + Line("b") + Line("c") + Line("d"));
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStreamFiltered.xml")),
              expected::FilteredStreamHeader("<TIME>", "<TIME>") + Line("b") + Line("c") + Line("d"));
    std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
    EXPECT_EQ(log.find("<TIME>: The folder '" + Composed("Zolvarin") + "' had gone and is made again.\n"), 0u)
        << log;
}

INSTANTIATE_ON_BOTH_HOSTS(OutputFoldersTest);

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The core alone, with the folder's creation failing on demand.
class OutputFoldersCoreTest : public testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        WriteBytes("Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    }

    WorkDir dir_;
    FakePlatform platform_;
};

TEST_F(OutputFoldersCoreTest, AFolderThatCannotBeMadeAgainIsLoggedOnceAndMadeOnceItCan) {
    HandleStartup(1880);
    HandleStartSession();
    RecordBuilder a = Update("a"), b = Update("b"), c = Update("c"), d = Update("d");
    RunScoringUpdate(a.Record());
    std::filesystem::remove_all("Zolvarin/Driver1");
    platform_.services.createDirectory = [](const char*) { return 0; };
    RunScoringUpdate(b.Record());
    RunScoringUpdate(c.Record());
    platform_.services.createDirectory = BackendServices().createDirectory;
    RunScoringUpdate(d.Record());
    EXPECT_EQ(MaskTimestamps(ReadBytes("Zolvarin/Driver1/CurrentStream.xml")),
              expected::StreamHeader("<TIME>", "<TIME>") + Line("b") + Line("c") + Line("d"));
    std::string log = ReadBytes("Zolvarin/Zolvarin.log");
    std::string folder = dir_.path() + "\\Zolvarin\\Driver1";
    EXPECT_EQ(Count(log, ": The folder '" + folder + "' has gone and cannot be made again.\n"), 1) << log;
    EXPECT_EQ(Count(log, ": The folder '" + folder + "' had gone and is made again.\n"), 1) << log;
    EXPECT_LT(log.find("cannot be made again"), log.find("is made again"));
}

// Below the log, the remaking writes no line itself: it tells what became of the folder, a fault once.
TEST_F(OutputFoldersCoreTest, TheRemakingTellsWhatBecameOfEachFolderAndLogsNothing) {
    HandleStartup(1880);
    std::filesystem::remove("Zolvarin/Zolvarin.log");
    const std::string zolvarin = dir_.path() + "\\Zolvarin";
    const struct {
        const char* what;
        void (*before)(FakePlatform& platform);
        int index;
        FolderOutcome outcome;
        bool inZolvarin; // the path told is Zolvarin's, else none
    } steps[] = {
        {"it is there", [](FakePlatform&) {}, 0, FolderOutcome::kNothingToTell, true},
        {"it has gone", [](FakePlatform&) { std::filesystem::remove_all("Zolvarin"); }, 0,
         FolderOutcome::kMadeAgain, true},
        {"it is there again", [](FakePlatform&) {}, 0, FolderOutcome::kNothingToTell, true},
        {"it has gone and cannot be made",
         [](FakePlatform& platform) {
             std::filesystem::remove_all("Zolvarin");
             platform.services.createDirectory = [](const char*) { return 0; };
         },
         0, FolderOutcome::kNotMade, true},
        {"still not, told before", [](FakePlatform&) {}, 0, FolderOutcome::kNothingToTell, true},
        {"a file in its place",
         [](FakePlatform& platform) {
             platform.services.createDirectory = BackendServices().createDirectory;
             WriteBytes("Zolvarin", "");
         },
         0, FolderOutcome::kNotAFolder, true},
        {"still a file, told before", [](FakePlatform&) {}, 0, FolderOutcome::kNothingToTell, true},
        {"no profile's folder before a profile", [](FakePlatform&) {}, 1, FolderOutcome::kNothingToTell,
         false},
        {"no third folder", [](FakePlatform&) {}, kOutputFolderCount, FolderOutcome::kNothingToTell, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.before(platform_);
        const char* folder = nullptr;
        EXPECT_EQ(RemakeOutputFolder(step.index, &folder), step.outcome);
        EXPECT_EQ(folder, step.inZolvarin ? zolvarin : "");
        EXPECT_FALSE(Exists("Zolvarin/Zolvarin.log"));
    }
}

} // namespace
