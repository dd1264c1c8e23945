// The status forms of the scoring and stream files and the open headers of both stream files: their
// lines, the server state, the outputReady switch, files that do not open and caught failures.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "environment/run_state.h"
#include "environment/text_format.h"
#include "publish/status_documents.h"
#include "tests/native/support/fault_injection.h"
#include "tests/native/support/files.h"
#include "tests/native/support/work_dir.h"
#include "tests/native/support/xml_check.h"

namespace {

constexpr char kScoringStatusStarted[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rFactorScoring>\n"
    "\n"
    "<SessionInfo>\n"
    " <rFactorID>2</rFactorID>\n"
    " <rFactorVersion>rFactor2 v1.255 (100%)</rFactorVersion>\n"
    " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
    " <ServerStart>2024-05-06-07-08-09</ServerStart>\n"
    " <ServerState>1</ServerState>\n"
    " <SessionStart>0</SessionStart>\n"
    "</SessionInfo>\n"
    "</rFactorScoring>\n";

constexpr char kStreamStatusStarted[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rFactorStream>\n"
    "\n"
    "<SessionInfo>\n"
    " <rFactorID>2</rFactorID>\n"
    " <rFactorVersion>rFactor2 v1.255 (100%)</rFactorVersion>\n"
    " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
    " <ServerStart>2024-05-06-07-08-09</ServerStart>\n"
    " <ServerState>1</ServerState>\n"
    " <SessionStart>0</SessionStart>\n"
    "</SessionInfo>\n"
    "</rFactorStream>\n";

// The two headers differ in their last line only.
constexpr char kStreamHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rFactorStream>\n"
    "\n"
    "<SessionInfo>\n"
    " <rFactorID>2</rFactorID>\n"
    " <rFactorVersion>rFactor2 v1.255 (100%)</rFactorVersion>\n"
    " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
    " <ServerStart>2024-05-06-07-08-09</ServerStart>\n"
    " <ServerState>2</ServerState>\n"
    " <SessionStart>2024-05-06-07-30-00</SessionStart>\n"
    "</SessionInfo>\n"
    "<Stream>\n"
    "<Plugin et=\"0.0\">New session started</Plugin>\n"
    "<Plugin et=\"0.1\">Result stream output is enabled for all nodes</Plugin>\n";

constexpr char kFilteredStreamHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rFactorStream>\n"
    "\n"
    "<SessionInfo>\n"
    " <rFactorID>2</rFactorID>\n"
    " <rFactorVersion>rFactor2 v1.255 (100%)</rFactorVersion>\n"
    " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
    " <ServerStart>2024-05-06-07-08-09</ServerStart>\n"
    " <ServerState>2</ServerState>\n"
    " <SessionStart>2024-05-06-07-30-00</SessionStart>\n"
    "</SessionInfo>\n"
    "<Stream>\n"
    "<Plugin et=\"0.0\">New session started</Plugin>\n"
    "<Plugin et=\"0.1\">Result stream output is enabled for all but for score nodes</Plugin>\n";

constexpr char kEarlier[] = "<Stream>\n<earlier/>\n";

// The document with its line number (from 1) replaced by line.
std::string WithLine(const std::string& document, int number, const std::string& line) {
    size_t start = 0;
    for (int i = 1; i < number; ++i) {
        start = document.find('\n', start) + 1;
    }
    size_t end = document.find('\n', start);
    return document.substr(0, start) + line + document.substr(end);
}

bool WriteStatusForStarted() {
    return WriteStatusDocuments(kServerStarted);
}

class StatusDocumentsTest : public testing::Test {
protected:
    void SetUp() override {
        ResetRunState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        run.outputReady = 1;
        FormatText(run.hostVersionText, "%s", "rFactor2 v1.255 (100%)");
        FormatText(run.serverStartTime, "%s", "2024-05-06-07-08-09");
        FormatText(run.sessionStartTime, "%s", "2024-05-06-07-30-00");
    }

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
    struct Case {
        int32_t state;
        const char* line;
    };
    const Case cases[] = {
        {kServerShutDown, " <ServerState>0</ServerState>"},
        {kServerSessionEnded, " <ServerState>3</ServerState>"},
        {-7, " <ServerState>-7</ServerState>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(WriteStatusDocuments(c.state));
        EXPECT_EQ(Scoring(), WithLine(kScoringStatusStarted, 9, c.line));
        EXPECT_EQ(Stream(), WithLine(kStreamStatusStarted, 9, c.line));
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
    auto before = TreeContents(dir_.path());
    for (int32_t ready : {0, 2, -1}) {
        SCOPED_TRACE(ready);
        run.outputReady = ready;
        EXPECT_TRUE(WriteStatusDocuments(kServerStarted));
        EXPECT_TRUE(WriteStreamHeaders());
        EXPECT_EQ(TreeContents(dir_.path()), before);
    }
}

struct WriterCase {
    const char* name;
    bool (*writer)();
    const char* brokenOpen;   // the temporary file beside it, whose opening throws
    const char* brokenFile;   // that file
    bool brokenIsFirst;       // whether the writer opens it before the other one
    const char* otherFile;    // the writer's other file
    const char* otherContent; // what the writer puts there
};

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
        WorkDir dir;
        std::fill(std::begin(run.failureRuns), std::end(run.failureRuns), FailureRun{});
        std::fill(std::begin(run.streamDebts), std::end(run.streamDebts), StreamDebt{});
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        ASSERT_EQ(mkdir(c.brokenFile, 0777), 0); // a folder in the file's place, as a held file
        EXPECT_TRUE(c.writer());
        EXPECT_TRUE(std::filesystem::is_directory(dir / c.brokenFile));
        EXPECT_EQ(ReadBytes(dir / c.otherFile), c.otherContent);
        std::string log = MaskTimestamps(ReadBytes(dir / "Zolvarin/Zolvarin.log"));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_TRUE(log.rfind("<TIME>: Error ", 0) == 0) << log;
    }
    // A missing folder, the other common cause.
    FormatText(run.scoringDataPath, "%s", "Missing\\CurrentScoring.xml");
    EXPECT_TRUE(WriteStatusDocuments(kServerStarted));
    EXPECT_EQ(Stream(), kStreamStatusStarted);
}

const char* throwingPath = nullptr;

FILE* ThrowForOnePath(const char* path, const char* mode) {
    if (strcmp(path, throwingPath) == 0) {
        throw InjectedFault();
    }
    return BackendServices().openFile(path, mode);
}

TEST_F(StatusDocumentsTest, AFailureReportsFalseAndOnTheFirstFileSkipsTheSecond) {
    ScopedPlatform platform;
    platform.services.openFile = ThrowForOnePath;
    for (const WriterCase& c : kWriterCases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        WriteBytes(dir / c.brokenFile, kEarlier);
        WriteBytes(dir / c.otherFile, kEarlier);
        throwingPath = c.brokenOpen;
        EXPECT_FALSE(c.writer());
        EXPECT_EQ(ReadBytes(dir / c.brokenFile), kEarlier);
        EXPECT_EQ(ReadBytes(dir / c.otherFile), c.brokenIsFirst ? kEarlier : c.otherContent);
        EXPECT_FALSE(Exists(dir / "Zolvarin/Zolvarin.log"))
            << "caught failures of the writers are not logged";
    }
}

} // namespace
