// The last session's scoring document kept at session end: the full document itself under a second
// name (a copy where the file system has no hard links), nothing for a status form or a document
// that is not whole, the earlier one kept on a failure, and each failure one line a streak.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "environment/plain_file_rule.h"
#include "environment/run_state.h"
#include "environment/temporary_names.h"
#include "environment/text_hash.h"
#include "plugin/module_state.h"
#include "publish/last_session_document.h"
#include "publish/status_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"

namespace {

constexpr char kScoring[] = "Zolvarin/CurrentScoring.xml";
constexpr char kKept[] = "Zolvarin/LastSessionScoring.xml";
constexpr char kTemporary[] = "Zolvarin/LastSessionScoring.tmp~";
constexpr char kEarlier[] = "the earlier session's document";

// A full document's shape as the plugin writes it on Windows, with a name in UTF-8 (without the XML
// declaration, so that the test command's schema check takes these made-up files for what they are).
const std::string kFull =
    "<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>\r\n"
    "<rFactorScoring>\r\n\r\n<Slots>\r\n<Slot>\r\n <DriverName>J\xc3\xa9r\xc3\xb4me</DriverName>\r\n"
    "</Slot>\r\n</Slots>\r\n</rFactorScoring>\r\n";
const std::string kStatus = "<rFactorScoring>\n\n<SessionInfo>\n"
                            " <ServerState>1</ServerState>\n</SessionInfo>\n</rFactorScoring>\n";
const std::string kCut = kFull.substr(0, kFull.size() - 12);

// A full document larger than the copy's buffer, its closing tag split over two reads.
std::string LargeFull() {
    std::string text = kFull.substr(0, kFull.find("<Slots>"));
    while (text.size() < 64 * 1024 * 3 - 8) {
        text += " <Filler>0123456789</Filler>\n";
    }
    text.resize(64 * 1024 * 3 - 8, ' ');
    return text + "\n</rFactorScoring>\n";
}

// What stands in the keeping's way.
enum class Obstacle {
    kNone,
    kKeptHeld,        // a folder in the kept file's place, as a held file
    kTemporaryHeld,   // a folder at the temporary name: a stand-in name takes its part
    kNoLinks,         // a file system without hard links: the document is copied
    kNoLinksFaulty,   // and its temporary file throws as it opens
    kScoringUnopened, // the scoring file cannot be opened (held without sharing)
};

struct Case {
    const char* name;
    const char* scoring; // nullptr: no scoring file
    bool earlier;
    Obstacle obstacle;
    const char* kept;
    bool linked; // the kept name is a second name of the scoring file
    const char* log;
};

const std::string kLarge = LargeFull();

const Case kCases[] = {
    {"a full document", kFull.c_str(), false, Obstacle::kNone, kFull.c_str(), true, ""},
    {"a full document over an earlier one", kFull.c_str(), true, Obstacle::kNone, kFull.c_str(), true, ""},
    {"a full document of three buffers", kLarge.c_str(), true, Obstacle::kNone, kLarge.c_str(), true, ""},
    {"a status form keeps the earlier one", kStatus.c_str(), true, Obstacle::kNone, kEarlier, false, ""},
    {"a status form, nothing earlier", kStatus.c_str(), false, Obstacle::kNone, "<missing>", false, ""},
    {"no scoring file", nullptr, true, Obstacle::kNone, kEarlier, false, ""},
    {"a document that is not whole is not kept", kCut.c_str(), true, Obstacle::kNone, kEarlier, false,
     "<TIME>: Error reading the scoring data file whole; the last session's scoring document "
     "'Zolvarin\\LastSessionScoring.xml' stays.\n"},
    {"a held kept document stays", kFull.c_str(), false, Obstacle::kKeptHeld, "<folder>", false,
     "<TIME>: Error replacing the last session's scoring document 'Zolvarin\\LastSessionScoring.xml' (held "
     "by "
     "a reader?).\n"},
    {"a held temporary name gives way to a stand-in", kFull.c_str(), true, Obstacle::kTemporaryHeld,
     kFull.c_str(), true, ""},
    {"no hard links: a copy", kLarge.c_str(), true, Obstacle::kNoLinks, kLarge.c_str(), false,
     "<TIME>: The file system of 'Zolvarin\\LastSessionScoring.xml' keeps no hard links; the last session's "
     "scoring document is copied.\n"},
    {"no hard links, and the copy fails", kFull.c_str(), true, Obstacle::kNoLinksFaulty, kEarlier, false,
     "<TIME>: The file system of 'Zolvarin\\LastSessionScoring.xml' keeps no hard links; the last session's "
     "scoring document is copied.\n"
     "<TIME>: General exception while keeping the last session's scoring document.\n"},
    {"a scoring file that does not open", kFull.c_str(), true, Obstacle::kScoringUnopened, kEarlier, false,
     "<TIME>: Error opening scoring data file 'Zolvarin\\CurrentScoring.xml' to keep the last session's "
     "scoring document 'Zolvarin\\LastSessionScoring.xml' (held by a reader?).\n"},
};

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_ino == second.st_ino;
}

std::string Contents(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return "<missing>";
    }
    return S_ISDIR(status.st_mode) ? "<folder>" : ReadBytes(path);
}

void Place(const WorkDir& dir, const Case& c) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    if (c.scoring != nullptr) {
        WriteBytes(dir / kScoring, c.scoring);
    }
    if (c.earlier && c.obstacle != Obstacle::kKeptHeld) {
        WriteBytes(dir / kKept, kEarlier);
    }
    if (c.obstacle == Obstacle::kKeptHeld) {
        ASSERT_EQ(mkdir(kKept, 0777), 0);
    }
    if (c.obstacle == Obstacle::kTemporaryHeld) {
        ASSERT_EQ(mkdir(kTemporary, 0777), 0);
    }
}

LinkOutcome NoLinks(PlatformFile, const char*, const char*, const char*, int) {
    return LinkOutcome::kNoLinks;
}

FileOutcome ScoringUnopened(const char* path, PlatformFile* file) {
    return std::string(path).find("CurrentScoring") != std::string::npos
               ? FileOutcome::kFailed
               : BackendServices().openForReading(path, file);
}

class LastSessionDocumentTest : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void Fresh() {
        ResetModuleState();
        TestRun().outputReady = 1;
    }
};

TEST_F(LastSessionDocumentTest, WhatIsKeptAndWhatIsLogged) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fresh();
        WorkDir dir;
        Place(dir, c);
        FakePlatform platform;
        if (c.obstacle == Obstacle::kNoLinks || c.obstacle == Obstacle::kNoLinksFaulty) {
            platform.services.linkInPlace = NoLinks;
        }
        if (c.obstacle == Obstacle::kNoLinksFaulty) {
            platform.FailOpening("LastSessionScoring.tmp~");
        }
        if (c.obstacle == Obstacle::kScoringUnopened) {
            platform.services.openForReading = ScoringUnopened;
        }
        KeepLastSessionDocument();
        EXPECT_EQ(Contents(dir / kKept), c.kept);
        EXPECT_EQ(SameFile(dir / kKept, dir / kScoring), c.linked);
        std::string log = Contents(dir / "Zolvarin/Zolvarin.log");
        EXPECT_EQ(log == "<missing>" ? "" : MaskTimestamps(log), c.log);
        if (c.scoring != nullptr) {
            EXPECT_EQ(ReadBytes(dir / kScoring), c.scoring) << "the scoring file is only read";
        }
        std::string temporary = Contents(dir / kTemporary);
        EXPECT_EQ(temporary, c.obstacle == Obstacle::kTemporaryHeld ? "<folder>" : "<missing>");
        EXPECT_EQ(Contents(dir / "Zolvarin/LastSessionScoring.1.tmp~"), "<missing>");
    }
}

TEST_F(LastSessionDocumentTest, NothingIsKeptWhileOutputIsNotReady) {
    WorkDir dir;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(dir / kScoring, kFull);
    TestRun().outputReady = 0;
    KeepLastSessionDocument();
    EXPECT_EQ(Contents(dir / kKept), "<missing>");
}

TEST_F(LastSessionDocumentTest, TheKeptFileSitsBesideTheScoringFileOfAProfile) {
    WorkDir dir;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    ASSERT_EQ(mkdir("Zolvarin/Driver1", 0777), 0);
    snprintf(TestRun().scoringDataPath, sizeof run.scoringDataPath, "%s",
             "Zolvarin\\Driver1\\CurrentScoring.xml");
    WriteBytes(dir / "Zolvarin/Driver1/CurrentScoring.xml", kFull);
    KeepLastSessionDocument();
    EXPECT_EQ(Contents(dir / "Zolvarin/Driver1/LastSessionScoring.xml"), kFull);
    EXPECT_EQ(Contents(dir / kKept), "<missing>");
}

// A kept document already in place as the scoring file's second name (its status form did not
// replace it) is no foreign link, and keeping it again changes nothing.
TEST_F(LastSessionDocumentTest, TheKeptLinkIsTheScoringFilesOwnSecondName) {
    WorkDir dir;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(dir / kScoring, kFull);
    KeepLastSessionDocument();
    KeepLastSessionDocument();
    EXPECT_TRUE(SameFile(dir / kKept, dir / kScoring));
    EXPECT_EQ(Contents(dir / "Zolvarin/Zolvarin.log"), "<missing>") << "nothing failed";
    EXPECT_EQ(Contents(dir / kTemporary), "<missing>");
}

TEST_F(LastSessionDocumentTest, FailuresAreOneStreakEndedByItsFirstSuccessOrAtShutDown) {
    WorkDir dir;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(dir / kScoring, kFull);
    ASSERT_EQ(mkdir(kKept, 0777), 0);
    KeepLastSessionDocument();
    KeepLastSessionDocument();
    ASSERT_EQ(rmdir(kKept), 0);
    KeepLastSessionDocument();
    ASSERT_EQ(unlink(kKept), 0);
    ASSERT_EQ(mkdir(kKept, 0777), 0);
    KeepLastSessionDocument();
    EndKeepingStreak();
    EndKeepingStreak();
    EXPECT_EQ(
        MaskTimestamps(Contents(dir / "Zolvarin/Zolvarin.log")),
        "<TIME>: Error replacing the last session's scoring document 'Zolvarin\\LastSessionScoring.xml' "
        "(held by a reader?).\n"
        "<TIME>: Publishing the last session's scoring document 'Zolvarin\\LastSessionScoring.xml' works "
        "again; 2 attempts failed before.\n"
        "<TIME>: Error replacing the last session's scoring document 'Zolvarin\\LastSessionScoring.xml' "
        "(held by a reader?).\n"
        "<TIME>: Publishing the last session's scoring document 'Zolvarin\\LastSessionScoring.xml' still "
        "fails; 1 attempt failed so far.\n");
}

// The kept pair tells one session: the stream is kept only beside a full scoring form this session
// end is the first to find (a session without any update keeps neither).
TEST_F(LastSessionDocumentTest, TheStreamIsKeptOnlyBesideANewFullScoringForm) {
    const std::string stream = "<rFactorStream>\n<Stream>\n<Chat>this session</Chat>\n";
    enum class Before { kNothing, kStayed, kReplaced }; // what an earlier session end found and left
    const struct {
        const char* name;
        const char* scoring; // nullptr: no scoring file
        Before before;
        bool streamKept;
    } cases[] = {
        {"a full form", kFull.c_str(), Before::kNothing, true},
        {"a status form", kStatus.c_str(), Before::kNothing, false},
        {"no scoring file", nullptr, Before::kNothing, false},
        {"the full form an earlier end found, never replaced", kFull.c_str(), Before::kStayed, false},
        {"a full form like the one an earlier end found, after a status form", kFull.c_str(),
         Before::kReplaced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        WriteBytes(dir / "Zolvarin/CurrentStream.xml", "<rFactorStream>\n<Stream>\n<Chat>earlier</Chat>\n");
        if (c.scoring != nullptr) {
            WriteBytes(dir / kScoring, c.scoring);
        }
        if (c.before != Before::kNothing) {
            KeepLastSessionDocument();
            if (c.before == Before::kReplaced) {
                ASSERT_EQ(unlink(kScoring), 0); // the status form, then the same bytes again as a new file
                WriteBytes(dir / kScoring, kStatus);
                NoteFullFormStillCurrent();
                ASSERT_EQ(unlink(kScoring), 0);
                WriteBytes(dir / kScoring, c.scoring);
            } else {
                NoteFullFormStillCurrent();
            }
        } else {
            WriteBytes(dir / "Zolvarin/LastSessionStream.xml",
                       "<rFactorStream>\n<Stream>\n<Chat>earlier</Chat>\n");
        }
        ASSERT_EQ(unlink("Zolvarin/CurrentStream.xml"), 0); // a new stream, not the kept one's bytes
        WriteBytes(dir / "Zolvarin/CurrentStream.xml", stream);
        KeepLastSessionDocument();
        EXPECT_EQ(Contents(dir / "Zolvarin/LastSessionStream.xml"),
                  c.streamKept ? stream : "<rFactorStream>\n<Stream>\n<Chat>earlier</Chat>\n");
    }
}

// What the Windows backend answers while a reader holds the scoring file without sharing its
// removal; with linkLeft, a reader that came between its look and its link, so that the link stays
// at the temporary name (noted as the backend notes it: the file's two names are the plugin's own).
bool linkLeft = false;
bool readerAtLink = false; // the link cannot be removed at once
bool readerAtCopy = false; // nor anything made over it for the copy

LinkOutcome SourceHeld(PlatformFile source, const char* sourcePath, const char* temporaryPath, const char*,
                       int) {
    if (linkLeft) {
        std::string from = sourcePath, to = temporaryPath;
        std::replace(from.begin(), from.end(), '\\', '/');
        std::replace(to.begin(), to.end(), '\\', '/');
        struct stat status;
        EXPECT_TRUE(link(from.c_str(), to.c_str()) == 0 || errno == EEXIST);
        EXPECT_EQ(fstat(static_cast<int>(source), &status), 0);
        NoteKeptLink({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)},
                     PathKey(sourcePath), PathKey(temporaryPath));
    }
    return LinkOutcome::kSourceHeld;
}

FileOutcome SecondNameWhileHeld(const char* path, const char* documentPath) {
    return readerAtLink ? FileOutcome::kFailed : BackendServices().removeSecondName(path, documentPath);
}

// Windows removes no name of the held file: a temporary file made over the link left there fails.
FileOutcome (*createTemporaryBeforeHeld)(const char*, PlatformFile*) = nullptr;
FileOutcome CreateTemporaryWhileHeld(const char* path, PlatformFile* file) {
    std::string posix = path;
    std::replace(posix.begin(), posix.end(), '\\', '/');
    return readerAtCopy && Exists(posix) ? FileOutcome::kFailed : createTemporaryBeforeHeld(path, file);
}

TEST_F(LastSessionDocumentTest, AReaderHoldingTheScoringFileGetsACopyKeptAndALinkLeftGoesWhenLetGo) {
    const std::string line =
        "<TIME>: A reader holds the scoring data file 'Zolvarin\\CurrentScoring.xml'; the "
        "last session's scoring document 'Zolvarin\\LastSessionScoring.xml' is copied from "
        "it.\n";
    const struct {
        const char* name;
        bool linkLeft;
        bool readerAtCopy;
        bool linkAfterCopy; // the link is still at the temporary name once the copy is in place
    } cases[] = {
        {"no link made", false, true, false},
        {"a link left, the reader holding on", true, true, true},
        {"a link left, the reader gone before the copy", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        WriteBytes(dir / kScoring, kFull);
        FakePlatform platform;
        platform.services.linkInPlace = SourceHeld;
        platform.services.removeSecondName = SecondNameWhileHeld;
        createTemporaryBeforeHeld = platform.services.createTemporary;
        platform.services.createTemporary = CreateTemporaryWhileHeld;
        linkLeft = c.linkLeft;
        readerAtLink = true;
        readerAtCopy = c.readerAtCopy;
        KeepLastSessionDocument();
        KeepLastSessionDocument(); // the same reader at the next session end: said once
        EXPECT_EQ(Contents(dir / kKept), kFull);
        EXPECT_FALSE(SameFile(dir / kKept, dir / kScoring)) << "a copy";
        EXPECT_EQ(MaskTimestamps(Contents(dir / "Zolvarin/Zolvarin.log")), line);
        EXPECT_EQ(Contents(dir / kTemporary), c.linkAfterCopy ? kFull : "<missing>");
        readerAtLink = readerAtCopy = false;
        RemoveLetGoTemporaries();
        EXPECT_EQ(Contents(dir / kTemporary), "<missing>") << "removed once let go";
        EXPECT_EQ(Contents(dir / "Zolvarin/LastSessionScoring.1.tmp~"), "<missing>");
        EXPECT_EQ(ReadBytes(dir / kScoring), kFull);
    }
}

int RefuseStreamReplacement(PlatformFile temporary, const char* temporaryPath, const char* destination) {
    return std::string(destination).find("CurrentStream.xml") != std::string::npos
               ? 0
               : BackendServices().replaceWithFile(temporary, temporaryPath, destination);
}

// The stream is kept as a second name of CurrentStream.xml; when its status form then cannot take
// its place, the kept name goes, so that text appended later reaches one file only.
TEST_F(LastSessionDocumentTest, TheKeptStreamGoesWhenTheStatusFormCannotReplaceTheStream) {
    WorkDir dir;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    const std::string stream = "<rFactorStream>\n<Stream>\n<Chat>hello</Chat>\n";
    WriteBytes(dir / "Zolvarin/CurrentStream.xml", stream);
    WriteBytes(dir / kScoring, kFull); // the session's full form: without it the stream is not kept
    KeepLastSessionDocument();
    EXPECT_TRUE(SameFile(dir / "Zolvarin/LastSessionStream.xml", dir / "Zolvarin/CurrentStream.xml"));
    FakePlatform platform;
    platform.services.replaceWithFile = RefuseStreamReplacement;
    WriteWithOneRetry([] { return WriteStatusDocuments(kServerSessionEnded); });
    DropKeptStreamWhereStillCurrent();
    EXPECT_EQ(ReadBytes(dir / "Zolvarin/CurrentStream.xml"), stream);
    EXPECT_EQ(Contents(dir / "Zolvarin/LastSessionStream.xml"), "<missing>");
    std::string log = MaskTimestamps(Contents(dir / "Zolvarin/Zolvarin.log"));
    EXPECT_NE(
        log.find("<TIME>: The stream data file 'Zolvarin\\CurrentStream.xml' keeps its text while its status "
                 "form is owed; the kept stream 'Zolvarin\\LastSessionStream.xml' is dropped, so that later "
                 "text reaches one file.\n"),
        std::string::npos)
        << log;
}

} // namespace
