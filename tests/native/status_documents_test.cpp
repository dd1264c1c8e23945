// The status forms of the scoring and stream files and the open headers of both stream files: their
// lines, the server state, the outputReady switch, files that do not open and caught failures.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "environment/run_state.h"
#include "environment/text_format.h"
#include "plugin/module_state.h"
#include "publish/status_documents.h"
#include "publish/stream_files.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"
#include "tests/native/support/xml_check.h"

namespace {

// The run state of the fixture: a started server with a session start time and an odd host version.
constexpr char kHostVersion[] = "rFactor2 v1.255 (100%)";
// Differs from the session start below, so a writer that puts one time where the other belongs
// fails the comparison.
constexpr char kServerStart[] = "2024-05-06-07-08-09";
constexpr char kSessionStart[] = "2024-05-06-07-30-00";

// These four strings must stay above kWriterCases: its rows hold references to three of them, and
// within one source file such objects are built from top to bottom.
const std::string kScoringStatusStarted = expected::ScoringStatus(kServerStart, 1, kHostVersion);
const std::string kStreamStatusStarted = expected::StreamStatus(kServerStart, 1, kHostVersion);
const std::string kStreamHeader = expected::StreamHeader(kServerStart, kSessionStart, kHostVersion);
const std::string kFilteredStreamHeader =
    expected::FilteredStreamHeader(kServerStart, kSessionStart, kHostVersion);

// Serves both ways: as old content that must be gone after a successful write, and as content that
// must survive when a file is not to be touched.
constexpr char kEarlier[] = "<Stream>\n<earlier/>\n";

// Fixes the state argument so that the status writer fits the argumentless function pointer in
// WriterCase, as WriteStreamHeaders already does.
bool WriteStatusForStarted() {
    return WriteStatusDocuments(kServerStarted);
}

// The tests make folders by relative path and read them back through dir_, so the WorkDir has to
// be the current directory while a test runs. As a member it exists before SetUp makes its folder.
class StatusDocumentsTest : public testing::Test {
protected:
    // The run fields are filled after the reset, so that it cannot undo them. A failed ASSERT here
    // ends SetUp, and gtest then skips the test body.
    void SetUp() override {
        ResetModuleState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        TestRun().outputReady = 1;
        // Passed as an argument, not as the format, because the text holds a percent sign.
        FormatText(TestRun().hostVersionText, "%s", kHostVersion);
        FormatText(TestRun().serverStartTime, "%s", kServerStart);
        FormatText(TestRun().sessionStartTime, "%s", kSessionStart);
    }

    // An absent file yields a marker text instead of an empty string, so a comparison can tell a
    // file that was never made from one left empty.
    std::string Read(const std::string& relativePath) const {
        std::string path = dir_ / relativePath;
        return Exists(path) ? ReadBytes(path) : "<missing>";
    }
    std::string Scoring() const { return Read("Zolvarin/CurrentScoring.xml"); }
    std::string Stream() const { return Read("Zolvarin/CurrentStream.xml"); }
    std::string Filtered() const { return Read("Zolvarin/CurrentStreamFiltered.xml"); }
    void Prefill(const std::string& relativePath) { WriteBytes(dir_ / relativePath, kEarlier); }

    WorkDir dir_;
};

TEST_F(StatusDocumentsTest, StatusFormsAreCompleteDocumentsWithoutSessionValues) {
    Prefill("Zolvarin/CurrentScoring.xml");
    Prefill("Zolvarin/CurrentStream.xml");
    Prefill("Zolvarin/CurrentStreamFiltered.xml");
    EXPECT_TRUE(WriteStatusDocuments(kServerStarted));
    EXPECT_EQ(Scoring(), kScoringStatusStarted);
    EXPECT_EQ(Stream(), kStreamStatusStarted);
    EXPECT_EQ(Filtered(), kEarlier) << "the filtered file has no status form";
    EXPECT_EQ(XmlWellFormednessError(Scoring()), "");
    EXPECT_EQ(XmlWellFormednessError(Stream()), "");
    EXPECT_EQ(Read("Zolvarin/Zolvarin.log"), "<missing>");
}

TEST_F(StatusDocumentsTest, StatusFormsCarryTheServerStateTheyAreGiven) {
    // -7, a state no status form has, first: the files left behind hold one the schema accepts.
    const std::pair<int32_t, int> cases[] = {{-7, -7}, {kServerShutDown, 0}, {kServerSessionEnded, 3}};
    // Each turn overwrites the files of the turn before. Going from -7 to 0 shortens the text by
    // one character, and comparing the whole file would show any leftover.
    for (const auto& [state, written] : cases) {
        SCOPED_TRACE(state);
        EXPECT_TRUE(WriteStatusDocuments(state));
        EXPECT_EQ(Scoring(), expected::ScoringStatus(kServerStart, written, kHostVersion));
        EXPECT_EQ(Stream(), expected::StreamStatus(kServerStart, written, kHostVersion));
    }
}

TEST_F(StatusDocumentsTest, StreamHeadersBeginBothStreamFilesAfreshAndLeaveThemOpen) {
    Prefill("Zolvarin/CurrentStream.xml");
    Prefill("Zolvarin/CurrentStreamFiltered.xml");
    EXPECT_TRUE(WriteStreamHeaders());
    EXPECT_EQ(Stream(), kStreamHeader);
    EXPECT_EQ(Filtered(), kFilteredStreamHeader);
    EXPECT_EQ(Scoring(), "<missing>");
    EXPECT_EQ(Read("Zolvarin/Zolvarin.log"), "<missing>");
}

TEST_F(StatusDocumentsTest, NothingIsWrittenWhileOutputIsNotReady) {
    Prefill("Zolvarin/CurrentScoring.xml");
    Prefill("Zolvarin/CurrentStream.xml");
    Prefill("Zolvarin/CurrentStreamFiltered.xml");
    // The snapshot covers the whole tree, so a stray temporary or log file fails the test as
    // surely as a changed document.
    auto before = TreeContents(dir_.path());
    // The values 2 and -1 would pass a plain nonzero test; only 1, as set in SetUp, may switch
    // output on. Being switched off still counts as success.
    for (int32_t ready : {0, 2, -1}) {
        SCOPED_TRACE(ready);
        TestRun().outputReady = ready;
        EXPECT_TRUE(WriteStatusDocuments(kServerStarted));
        EXPECT_TRUE(WriteStreamHeaders());
        EXPECT_EQ(TreeContents(dir_.path()), before);
    }
}

struct WriterCase {
    const char* name;
    bool (*writer)();
    const char* brokenOpen;          // the temporary file beside it, whose opening throws
    const char* brokenFile;          // that file
    bool brokenIsFirst;              // whether the writer opens it before the other one
    const char* otherFile;           // the writer's other file
    const std::string& otherContent; // what the writer puts there
};

// Each writer appears twice, once with each of its two files broken. The temporary file is spelled
// with a backslash because a failure set for a full path matches only that path; the other paths
// are for the test's own file access.
const WriterCase kWriterCases[] = {
    {"status, scoring file", WriteStatusForStarted, "Zolvarin\\CurrentScoring.tmp~",
     "Zolvarin/CurrentScoring.xml", true, "Zolvarin/CurrentStream.xml", kStreamStatusStarted},
    {"status, stream file", WriteStatusForStarted, "Zolvarin\\CurrentStream.tmp~",
     "Zolvarin/CurrentStream.xml", false, "Zolvarin/CurrentScoring.xml", kScoringStatusStarted},
    {"headers, stream file", WriteStreamHeaders, "Zolvarin\\CurrentStream.tmp~", "Zolvarin/CurrentStream.xml",
     true, "Zolvarin/CurrentStreamFiltered.xml", kFilteredStreamHeader},
    {"headers, filtered file", WriteStreamHeaders, "Zolvarin\\CurrentStreamFiltered.tmp~",
     "Zolvarin/CurrentStreamFiltered.xml", false, "Zolvarin/CurrentStream.xml", kStreamHeader},
};

TEST_F(StatusDocumentsTest, AFileThatCannotBeReplacedIsNoFailureAndTheOtherIsStillWritten) {
    for (const WriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's directory for one turn, so every case starts without files or a log,
        // and the folder can be made anew.
        WorkDir dir;
        // Failure streaks and stream file state outlive a directory, so they are cleared too; the
        // count of exactly one log line below must not depend on earlier cases.
        ResetFailureStreaks();
        ResetStreamFiles();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        ASSERT_EQ(mkdir(c.brokenFile, 0777), 0); // a folder in the file's place, as a held file
        EXPECT_TRUE(c.writer());
        EXPECT_TRUE(std::filesystem::is_directory(dir / c.brokenFile));
        EXPECT_EQ(ReadBytes(dir / c.otherFile), c.otherContent);
        std::string log = MaskTimestamps(ReadBytes(dir / "Zolvarin/Zolvarin.log"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_TRUE(log.rfind("<TIME>: Error ", 0) == 0) << log;
    }
    // A missing folder, the other common cause.
    FormatText(TestRun().scoringDataPath, "%s", "Missing\\CurrentScoring.xml");
    // Back in the fixture's own directory, where the stream file does not exist yet, so its
    // content can only come from this call.
    EXPECT_TRUE(WriteStatusDocuments(kServerStarted));
    EXPECT_EQ(Stream(), kStreamStatusStarted);
}

// Here opening the temporary file throws, which the writer reports as false, unlike a file that
// merely cannot be replaced.
TEST_F(StatusDocumentsTest, AFailureReportsFalseAndOnTheFirstFileSkipsTheSecond) {
    FakePlatform platform;
    for (const WriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        WriteBytes(dir / c.brokenFile, kEarlier);
        WriteBytes(dir / c.otherFile, kEarlier);
        // Replaces the failure of the previous case and lasts for every attempt, so one fake can
        // serve the whole loop.
        platform.FailOpening(c.brokenOpen);
        EXPECT_FALSE(c.writer());
        EXPECT_EQ(ReadBytes(dir / c.brokenFile), kEarlier);
        // With the scoring file broken, the status writer stops before the stream file, which
        // keeps its earlier text. With the stream file broken, the scoring file has already been
        // written, although the call returns false.
        EXPECT_EQ(ReadBytes(dir / c.otherFile), c.brokenIsFirst ? kEarlier : c.otherContent);
        EXPECT_FALSE(Exists(dir / "Zolvarin/Zolvarin.log"))
            << "caught failures of the writers are not logged";
    }
}

} // namespace
