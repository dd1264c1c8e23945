// The last session's scoring document kept at session end: a byte-for-byte copy of a full document,
// nothing for a status form or a document that is not whole, the earlier copy kept on a failure, and
// each failure one line in the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "environment/run_state.h"
#include "plugin/module_state.h"
#include "publish/last_session_document.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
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

// A full document larger than the copy's buffer, its closing tag split over two reads.
std::string LargeFull() {
    std::string text = kFull.substr(0, kFull.find("<Slots>"));
    while (text.size() < 64 * 1024 * 3 - 8) {
        text += " <Filler>0123456789</Filler>\n";
    }
    text.resize(64 * 1024 * 3 - 8, ' ');
    return text + "\n</rFactorScoring>\n";
}

class LastSessionDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        run.outputReady = 1;
    }

    std::string Read(const char* relative) const {
        std::string path = dir_ / relative;
        return Exists(path) ? ReadBytes(path) : "<missing>";
    }
    std::string Log() const { return MaskTimestamps(Read("Zolvarin/Zolvarin.log")); }

    WorkDir dir_;
};

TEST_F(LastSessionDocumentTest, WhatIsKeptOfEachScoringFile) {
    const std::string large = LargeFull();
    struct Case {
        const char* name;
        const char* scoring; // nullptr: no scoring file
        std::string scoringBytes;
        bool earlier;
        std::string kept;
    };
    const Case cases[] = {
        {"a full document, byte for byte", "", kFull, false, kFull},
        {"a full document over an earlier one", "", kFull, true, kFull},
        {"a full document of three buffers", "", large, true, large},
        {"a status form keeps the earlier one", "", kStatus, true, kEarlier},
        {"a status form, nothing earlier", "", kStatus, false, "<missing>"},
        {"no scoring file", nullptr, "", true, kEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        if (c.scoring != nullptr) {
            WriteBytes(dir / kScoring, c.scoringBytes);
        }
        if (c.earlier) {
            WriteBytes(dir / kKept, kEarlier);
        }
        KeepLastSessionDocument();
        std::string kept = Exists(dir / kKept) ? ReadBytes(dir / kKept) : "<missing>";
        EXPECT_EQ(kept, c.kept);
        EXPECT_FALSE(Exists(dir / kTemporary));
        EXPECT_FALSE(Exists(dir / "Zolvarin/Zolvarin.log")) << "nothing failed";
        if (c.scoring != nullptr) {
            EXPECT_EQ(ReadBytes(dir / kScoring), c.scoringBytes) << "the scoring file is only read";
        }
    }
}

TEST_F(LastSessionDocumentTest, NothingIsKeptWhileOutputIsNotReady) {
    WriteBytes(dir_ / kScoring, kFull);
    run.outputReady = 0;
    KeepLastSessionDocument();
    EXPECT_EQ(Read(kKept), "<missing>");
}

TEST_F(LastSessionDocumentTest, TheKeptFileSitsBesideTheScoringFileOfAProfile) {
    ASSERT_EQ(mkdir("Zolvarin/Driver1", 0777), 0);
    snprintf(run.scoringDataPath, sizeof run.scoringDataPath, "%s", "Zolvarin\\Driver1\\CurrentScoring.xml");
    WriteBytes(dir_ / "Zolvarin/Driver1/CurrentScoring.xml", kFull);
    KeepLastSessionDocument();
    EXPECT_EQ(Read("Zolvarin/Driver1/LastSessionScoring.xml"), kFull);
    EXPECT_EQ(Read(kKept), "<missing>");
}

TEST_F(LastSessionDocumentTest, AFailureLeavesTheEarlierCopyAndLogsOneLine) {
    const std::string cut = kFull.substr(0, kFull.size() - 12);
    WriteBytes(dir_ / kScoring, cut);
    WriteBytes(dir_ / kKept, kEarlier);
    KeepLastSessionDocument();
    EXPECT_EQ(Read(kKept), kEarlier) << "a document that is not whole is not kept";
    EXPECT_EQ(Read(kTemporary), "<missing>");
    EXPECT_EQ(Log(), "<TIME>: Error reading the scoring data file whole; the last session's scoring document "
                     "'Zolvarin\\LastSessionScoring.xml' stays.\n");

    WorkDir held;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(held / kScoring, kFull);
    ASSERT_EQ(mkdir(kKept, 0777), 0); // a folder in the file's place, as a held file
    KeepLastSessionDocument();
    EXPECT_EQ(MaskTimestamps(ReadBytes(held / "Zolvarin/Zolvarin.log")),
              "<TIME>: Error replacing the last session's scoring document "
              "'Zolvarin\\LastSessionScoring.xml' (held by a reader?).\n");

    WorkDir unopened;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(unopened / kScoring, kFull);
    ASSERT_EQ(mkdir(kTemporary, 0777), 0); // a temporary file that cannot be opened for writing
    KeepLastSessionDocument();
    EXPECT_EQ(MaskTimestamps(ReadBytes(unopened / "Zolvarin/Zolvarin.log")),
              "<TIME>: Error opening the temp file of the last session's scoring document "
              "'Zolvarin\\LastSessionScoring.xml'.\n");

    WorkDir faulty;
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(faulty / kScoring, kFull);
    WriteBytes(faulty / kKept, kEarlier);
    FakePlatform platform;
    platform.FailOpening("LastSessionScoring.tmp~");
    KeepLastSessionDocument();
    EXPECT_EQ(ReadBytes(faulty / kKept), kEarlier);
    EXPECT_EQ(MaskTimestamps(ReadBytes(faulty / "Zolvarin/Zolvarin.log")),
              "<TIME>: General exception while keeping the last session's scoring document.\n");
}

} // namespace
