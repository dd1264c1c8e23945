// The session's last full document survives a full disk at session end; a holder of a temporary
// name stops no publication and its file goes once it lets go; every failure of the kept document is
// logged once a streak, with its recovery. Run on both hosts: under Wine a hold is a real handle
// without sharing, natively a folder in the file's place.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

// The lines of a session: Startup, StartSession; the updates and EndSession follow.
constexpr char kSessionStart[] = "load\ncreate 0\nslot 0 1 1880\nslot 0 5\n";
constexpr char kSessionEnd[] = "slot 0 6\n";
constexpr char kEnd[] = "destroy 0\nunload\n";

class KeptAndHeldFilesTest : public ScenarioTest {
protected:
    std::string Update(const std::string& trackName) {
        RecordBuilder record;
        record.SessionText(session_at::kTrackName, session_at::kTrackNameSize, trackName).AddVehicle();
        return "scoring 0 " + RecordFile(record) + "\n";
    }
    std::string Log() { return MaskTimestamps(Output("Zolvarin/Zolvarin.log")); }
    // How many times text stands in the log.
    size_t CountInLog(const std::string& text) {
        std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    bool Linked(const std::string& a, const std::string& b) {
        struct stat first, second;
        return stat((dir() / a).c_str(), &first) == 0 && stat((dir() / b).c_str(), &second) == 0 &&
               first.st_ino == second.st_ino && first.st_dev == second.st_dev;
    }
};

TEST_P(KeptAndHeldFilesTest, AFullDiskAtSessionEndKeepsTheLastFullDocument) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    std::string disk = dir() / "Zolvarin";
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    Run(std::string(kSessionStart) + Update("Rivermoor") + Update("Rivermoor Final") +
        "fill Zolvarin/filler\n" + kSessionEnd + kEnd);
    std::string kept = Output("Zolvarin/LastSessionScoring.xml");
    std::string scoring = Output("Zolvarin/CurrentScoring.xml");
    bool linked = Linked("Zolvarin/LastSessionScoring.xml", "Zolvarin/CurrentScoring.xml");
    if (umount(disk.c_str()) != 0) {
        umount2(disk.c_str(), MNT_DETACH); // Wine may take a moment to let go of the files
    }
    EXPECT_NE(kept.find("\n <TrackName>Rivermoor Final</TrackName>\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.substr(kept.size() - 18), "</rFactorScoring>\n") << "whole";
    EXPECT_EQ(scoring, kept) << "the status form found no room: the full document stays in its place";
    EXPECT_TRUE(linked) << "kept as a second name, which needs no room";
}

TEST_P(KeptAndHeldFilesTest, AHeldTemporaryNameStopsNoDocumentAndGoesWhenLetGo) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    WriteBytes(dir() / "Zolvarin/CurrentScoring.tmp~", "left by a replacement that failed\n");
    // Held from before Startup: the status form, the headers and the update all go through stand-ins.
    Run("load\ncreate 0\nhold Zolvarin/CurrentScoring.tmp~\nslot 0 1 1880\nslot 0 5\n" + Update("Held") +
        "release\n" + Update("Let go") + kEnd);
    // The document of the held update came in through a stand-in; the next one after the release.
    EXPECT_NE(Output("Zolvarin/CurrentScoring.xml").find("<TrackName>Let go</TrackName>"), std::string::npos);
    for (const char* name : {"CurrentScoring.tmp~", "CurrentScoring.1.tmp~", "CurrentScoring.2.tmp~"}) {
        EXPECT_EQ(Output(std::string("Zolvarin/") + name), "<missing>") << name << " is removed";
    }
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_P(KeptAndHeldFilesTest, AHeldFlatTemporaryGoesOnceLetGoInTheProfileLayout) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    WriteBytes(dir() / "Zolvarin/CurrentScoring.tmp~", "left by a replacement that failed\n");
    RecordBuilder named;
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1").AddVehicle();
    std::string update = "scoring 0 " + RecordFile(named) + "\n";
    // The first named update moves the output and tries to remove the flat files while one is held.
    Run("load\ncreate 0\nhold Zolvarin/CurrentScoring.tmp~\nslot 0 1 1880\n" + update + "release\n" + update +
        kEnd);
    EXPECT_EQ(Output("Zolvarin/CurrentScoring.tmp~"), "<missing>");
    EXPECT_NE(Output("Zolvarin/Driver1/CurrentScoring.xml"), "<missing>");
}

TEST_P(KeptAndHeldFilesTest, AHeldScoringFileAtSessionEndIsLogged) {
    Run(std::string(kSessionStart) + Update("Held") + "hold Zolvarin/CurrentScoring.xml\n" + kSessionEnd +
        "release\n" + kEnd);
    EXPECT_EQ(CountInLog("Error opening scoring data file '" + Directory() +
                         "\\Zolvarin\\CurrentScoring.xml' to keep the last session's scoring document '" +
                         Directory() + "\\Zolvarin\\LastSessionScoring.xml' (held by a reader?).\n"),
              1u)
        << Log();
}

TEST_P(KeptAndHeldFilesTest, AHeldKeptDocumentIsOneStreakWithItsRecovery) {
    const std::string kept = Directory() + "\\Zolvarin\\LastSessionScoring.xml";
    const std::string session = "slot 0 5\n" + Update("Session");
    // Two session ends while a reader holds the kept document, then one after it lets go.
    Run(std::string(kSessionStart) + Update("First") + kSessionEnd +
        "hold Zolvarin/LastSessionScoring.xml\n" + session + kSessionEnd + session + kSessionEnd +
        "release\n" + session + kSessionEnd + kEnd);
    EXPECT_EQ(CountInLog("Error replacing the last session's scoring document '" + kept +
                         "' (held by a reader?).\n"),
              1u)
        << Log();
    EXPECT_EQ(CountInLog("Publishing the last session's scoring document '" + kept +
                         "' works again; 2 attempts failed before.\n"),
              1u)
        << Log();
    EXPECT_NE(Output("Zolvarin/LastSessionScoring.xml").find("<TrackName>Session</TrackName>"),
              std::string::npos);
}

// The session's stream is kept as a second name of CurrentStream.xml, byte for byte; a reader that
// holds either name at the session's end is logged once a streak, as for the kept document.
TEST_P(KeptAndHeldFilesTest, TheSessionsStreamIsKeptAndAHeldOneIsLogged) {
    const std::string stream = Directory() + "\\Zolvarin\\CurrentStream.xml";
    const std::string kept = Directory() + "\\Zolvarin\\LastSessionStream.xml";
    RecordBuilder lap;
    lap.AddVehicle().Stream("<Score et=\"10.0\">Lap</Score>\n<Chat>hello</Chat>\n");
    const std::string update = "scoring 0 " + RecordFile(lap) + "\n";
    Run(std::string(kSessionStart) + update + update + "copy Zolvarin/CurrentStream.xml written.xml\n" +
        kSessionEnd + "slot 0 5\n" + update + "hold Zolvarin/CurrentStream.xml\n" + kSessionEnd +
        "release\n" + "slot 0 5\n" + update + "hold Zolvarin/LastSessionStream.xml\n" + kSessionEnd +
        "release\n" + kEnd);
    // The first session's stream, as the session wrote it, stays kept through the failures after it.
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/LastSessionStream.xml")),
              MaskTimestamps(Output("written.xml")));
    EXPECT_NE(Output("written.xml")
                  .find("<Score et=\"10.0\">Lap</Score>\n<Chat>hello</Chat>\n"
                        "<Score et=\"10.0\">Lap</Score>\n<Chat>hello</Chat>\n"),
              std::string::npos);
    EXPECT_EQ(CountInLog("Error opening stream data file '" + stream +
                         "' to keep the last session's stream '" + kept + "' (held by a reader?).\n"),
              1u)
        << Log();
    EXPECT_EQ(CountInLog("Error replacing the last session's stream '" + kept + "' (held by a reader?).\n"),
              1u)
        << Log();
}

INSTANTIATE_ON_BOTH_HOSTS(KeptAndHeldFilesTest);

} // namespace
