// The session's last full document survives a full disk at session end; a holder of a temporary
// name stops no publication and its file goes once it lets go, with the stand-ins made for it only;
// a reader sharing all but removal gets the kept documents as copies and no "~" file is left; the
// kept pair is one session's; every failure of the kept document is logged once a streak, with its
// recovery. Run on both hosts: under Wine a hold is a real handle without sharing (hold-shared one
// that shares reading and writing), natively a folder in the file's place (hold-shared an open
// descriptor, which stops nothing on POSIX).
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

// The names ending in "~" below the plugin's folder.
std::string TildeNames(const std::filesystem::path& root) {
    std::string names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        if (name.back() == '~') {
            names += std::filesystem::relative(entry.path(), root).string() + " ";
        }
    }
    return names;
}

// A reader that shares reading and writing but not removal, as most readers open a file, holds the
// scoring or the stream file at the session's end. Windows then renames and removes no name of it:
// a second name could be neither put in place nor taken away, so the kept document is a copy, said
// once. Natively such a reader stops nothing and the kept documents are second names as ever.
TEST_P(KeptAndHeldFilesTest, AReaderSharingTheFileAtSessionEndGetsItCopiedAndLeavesNoTildeFile) {
    const struct {
        const char* held;
        const char* kept;
        const char* line; // the log's line under Wine, after the working directory
    } cases[] = {
        {"CurrentScoring.xml", "LastSessionScoring.xml",
         "\\Zolvarin\\CurrentScoring.xml'; the last session's scoring document '"},
        {"CurrentStream.xml", "LastSessionStream.xml",
         "\\Zolvarin\\CurrentStream.xml'; the last session's stream '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        std::filesystem::remove_all(dir() / "Zolvarin");
        for (const char* snapshot : {"scoring-1.xml", "stream-1.xml", "scoring-3.xml"}) {
            std::filesystem::remove(dir() / snapshot);
        }
        RecordBuilder race;
        race.SessionText(session_at::kTrackName, session_at::kTrackNameSize, "Race")
            .AddVehicle()
            .Stream("<Score et=\"10.0\">Lap</Score>\n<Chat>hello</Chat>\n");
        const std::string update = "scoring 0 " + RecordFile(race) + "\n";
        // The reader holds through two session ends; after it lets go, a session end with no reader.
        std::string output = Run(std::string(kSessionStart) + update + "hold-shared Zolvarin/" + c.held +
                                 "\n" + kSessionEnd + "copy Zolvarin/LastSessionScoring.xml scoring-1.xml\n" +
                                 "copy Zolvarin/LastSessionStream.xml stream-1.xml\n" + "slot 0 5\n" +
                                 update + kSessionEnd + "release\n" + "slot 0 5\n" + Update("Second") +
                                 kSessionEnd + "copy Zolvarin/LastSessionScoring.xml scoring-3.xml\n" + kEnd);
        EXPECT_EQ(output.find("failed"), std::string::npos) << output;
        EXPECT_NE(Output("scoring-1.xml").find("\n <TrackName>Race</TrackName>\n"), std::string::npos);
        const std::string kept = Output("scoring-1.xml");
        EXPECT_EQ(kept.substr(kept.size() < 18 ? 0 : kept.size() - 18), "</rFactorScoring>\n") << "whole";
        EXPECT_NE(
            Output("stream-1.xml").find("</Plugin>\n<Score et=\"10.0\">Lap</Score>\n<Chat>hello</Chat>\n"),
            std::string::npos)
            << Output("stream-1.xml");
        EXPECT_NE(Output("scoring-3.xml").find("\n <TrackName>Second</TrackName>\n"), std::string::npos);
        EXPECT_EQ(TildeNames(dir() / "Zolvarin"), "");
        const std::string copied =
            "A reader holds the " +
            std::string(c.held == std::string("CurrentScoring.xml") ? "scoring data file '"
                                                                    : "stream data file '") +
            Directory() + c.line + Directory() + "\\Zolvarin\\" + c.kept + "' is copied from it.\n";
        EXPECT_EQ(CountInLog(copied), GetParam() == HostKind::kWine ? 1u : 0u) << Log();
        EXPECT_EQ(Log().find("to keep the last session's"), std::string::npos) << "no reader blamed";
    }
}

// A reader kept its file through Shutdown and unload while the next load publishes in a profile's
// folder: the flat files are all removed, none left alone as a link of the plugin's own.
TEST_P(KeptAndHeldFilesTest, AReaderAtTheLastSessionEndKeepsNoFlatFileFromAProfileLayout) {
    WriteBytes(dir() / "subfolders.ini", "[DataOutput]\nUseSubfolders=1\n");
    RecordBuilder named;
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1").AddVehicle();
    Run(std::string(kSessionStart) + Update("Race") + "hold-shared Zolvarin/CurrentScoring.xml\n" +
        kSessionEnd + "slot 0 2\n" + kEnd + "release\ncopy subfolders.ini Zolvarin.ini\n" +
        "load\ncreate 0\nslot 0 1 1880\nscoring 0 " + RecordFile(named) + "\n" + kEnd);
    EXPECT_EQ(Output("Zolvarin/CurrentScoring.xml"), "<missing>");
    EXPECT_NE(Output("Zolvarin/Driver1/CurrentScoring.xml"), "<missing>");
    EXPECT_EQ(Log().find("Leaving"), std::string::npos) << Log();
    EXPECT_EQ(TildeNames(dir() / "Zolvarin"), "");
}

// Links at the kept documents' temporary names, as a reader left them with an earlier load, are
// removed as output is settled, in the flat folder and before the flat files go; a second name of
// some other file at such a name is left alone.
TEST_P(KeptAndHeldFilesTest, LinksOfThePluginsOwnLeftByAnEarlierLoadAreRemovedAsOutputIsSettled) {
    for (bool subfolders : {false, true}) {
        SCOPED_TRACE(subfolders ? "profile layout" : "flat layout");
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::create_directories(dir() / "Zolvarin");
        WriteBytes(dir() / "Zolvarin.ini", subfolders ? "[DataOutput]\nUseSubfolders=1\n" : "");
        WriteBytes(dir() / "Zolvarin/CurrentScoring.xml", "an earlier load's scoring document\n");
        WriteBytes(dir() / "Zolvarin/CurrentStream.xml", "an earlier load's stream\n");
        WriteBytes(dir() / "notes.txt", "the user's notes\n");
        std::filesystem::create_hard_link(dir() / "Zolvarin/CurrentScoring.xml",
                                          dir() / "Zolvarin/LastSessionScoring.tmp~");
        std::filesystem::create_hard_link(dir() / "Zolvarin/CurrentStream.xml",
                                          dir() / "Zolvarin/LastSessionStream.1.tmp~");
        std::filesystem::create_hard_link(dir() / "notes.txt", dir() / "Zolvarin/LastSessionStream.tmp~");
        RecordBuilder named;
        named.SessionText(session_at::kPlayerFileName, 64, "Driver1").AddVehicle();
        Run("load\ncreate 0\nslot 0 1 1880\nscoring 0 " + RecordFile(named) + "\n" + kEnd);
        EXPECT_EQ(TildeNames(dir() / "Zolvarin"), "LastSessionStream.tmp~ ");
        EXPECT_EQ(ReadBytes(dir() / "Zolvarin/LastSessionStream.tmp~"), "the user's notes\n");
        EXPECT_EQ(ReadBytes(dir() / "notes.txt"), "the user's notes\n");
        if (subfolders) {
            EXPECT_FALSE(Exists(dir() / "Zolvarin/CurrentScoring.xml"));
            EXPECT_FALSE(Exists(dir() / "Zolvarin/CurrentStream.xml"));
            EXPECT_EQ(Log().find("Leaving"), std::string::npos) << Log();
        }
    }
}

// While CurrentScoring.tmp~ is held, the first stand-in takes its part; once it is let go, the names
// the plugin made go and the user's files at names it never used stay.
TEST_P(KeptAndHeldFilesTest, OnlyTheStandInsMadeGoWhenAHeldTemporaryIsLetGo) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    WriteBytes(dir() / "Zolvarin/CurrentScoring.tmp~", "left by a replacement that failed\n");
    WriteBytes(dir() / "Zolvarin/CurrentScoring.2.tmp~", "the user's second file\n");
    WriteBytes(dir() / "Zolvarin/CurrentScoring.3.tmp~", "the user's third file\n");
    std::string output = Run("load\ncreate 0\nhold Zolvarin/CurrentScoring.tmp~\nslot 0 1 1880\nslot 0 5\n" +
                             Update("Held") + "release\n" + Update("Let go") + kEnd);
    EXPECT_NE(output.find("held Zolvarin/CurrentScoring.tmp~\n"), std::string::npos) << output;
    EXPECT_NE(Output("Zolvarin/CurrentScoring.xml").find("<TrackName>Let go</TrackName>"), std::string::npos);
    EXPECT_EQ(TildeNames(dir() / "Zolvarin"), "CurrentScoring.2.tmp~ CurrentScoring.3.tmp~ ");
    EXPECT_EQ(ReadBytes(dir() / "Zolvarin/CurrentScoring.2.tmp~"), "the user's second file\n");
    EXPECT_EQ(ReadBytes(dir() / "Zolvarin/CurrentScoring.3.tmp~"), "the user's third file\n");
}

// The kept pair tells one session: a session without a full scoring form of its own keeps neither,
// and one whose scoring file cannot be kept still keeps its stream (its scoring document is kept at
// the next session end that finds it).
TEST_P(KeptAndHeldFilesTest, TheKeptScoringDocumentAndStreamStayAPair) {
    const struct {
        const char* name;
        const char* atRaceEnd;     // what happens as the race ends
        const char* keptAtRaceEnd; // the kept scoring document's track after the race's end
    } cases[] = {
        {"an empty session after the race", "", "Race"},
        {"a reader sharing the scoring file at the race's end", "hold-shared Zolvarin/CurrentScoring.xml\n",
         "Race"},
        {"a reader locking the scoring file at the race's end", "hold Zolvarin/CurrentScoring.xml\n",
         "Practice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir() / "Zolvarin");
        for (const char* snapshot : {"race-scoring.xml", "race-stream.xml"}) {
            std::filesystem::remove(dir() / snapshot);
        }
        RecordBuilder race;
        race.SessionText(session_at::kTrackName, session_at::kTrackNameSize, "Race")
            .AddVehicle()
            .Stream("<Score et=\"10.0\">Lap</Score>\n");
        // A practice first, then the race, then a session that gets no scoring update.
        Run(std::string(kSessionStart) + Update("Practice") + kSessionEnd + "slot 0 5\nscoring 0 " +
            RecordFile(race) + "\n" + c.atRaceEnd + kSessionEnd + "release\n" +
            "copy Zolvarin/LastSessionScoring.xml race-scoring.xml\n" +
            "copy Zolvarin/LastSessionStream.xml race-stream.xml\nslot 0 5\n" + kSessionEnd + kEnd);
        EXPECT_NE(
            Output("race-scoring.xml").find(std::string("<TrackName>") + c.keptAtRaceEnd + "</TrackName>"),
            std::string::npos)
            << Output("race-scoring.xml");
        EXPECT_NE(Output("race-stream.xml").find("</Plugin>\n<Score et=\"10.0\">Lap</Score>\n"),
                  std::string::npos)
            << "the race's stream is kept, whatever became of its scoring document";
        if (c.keptAtRaceEnd == std::string("Practice") && GetParam() == HostKind::kNative) {
            continue; // natively a locked file is a folder in its place: the race's document was never seen
        }
        EXPECT_EQ(Output("Zolvarin/LastSessionStream.xml"), Output("race-stream.xml"));
        EXPECT_NE(Output("Zolvarin/LastSessionScoring.xml").find("<TrackName>Race</TrackName>"),
                  std::string::npos)
            << Output("Zolvarin/LastSessionScoring.xml");
    }
}

INSTANTIATE_ON_BOTH_HOSTS(KeptAndHeldFilesTest);

} // namespace
