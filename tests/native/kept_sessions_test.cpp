// Every session kept in "Sessions": an event's sessions each under their start and kind, byte for byte
// the kept files of their end and further names of them; a name taken gets a suffix and nothing kept
// is overwritten; Keep=0 keeps none; the per-profile layout keeps nothing before its profile; a reader
// holding the scoring file leaves whole files and no "~" file. Run on both hosts.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

// The scripts Run plays are strings of one command per line, so a test joins these pieces with the
// updates in between. The start of a session stands apart from the load and startup commands,
// which lets one load hold several sessions, or a second start with no end before it.
constexpr char kStartup[] = "load\ncreate 0\nslot 0 1 1880\n";
constexpr char kStartSession[] = "slot 0 5\n";
constexpr char kEndSession[] = "slot 0 6\n";
constexpr char kEnd[] = "destroy 0\nunload\n";

// The helpers fall in two groups. Update and Session only build script text, and nothing happens
// in the plugin until that text goes to Run. The others look at the folder afterwards. A kept
// file's name begins with a start time the test cannot know beforehand, so Names masks it for
// comparing whole listings and NameEndingIn finds the real name when a file has to be opened.
class KeptSessionsTest : public ScenarioTest {
protected:
    // The session number decides the kind in the kept name: the tests expect 1 to give Practice1,
    // 5 Qualifying1 and 10 Race1. An empty stream is the default, for tests that look at the
    // scoring document alone.
    std::string Update(int32_t session, const std::string& track, const std::string& stream = "") {
        RecordBuilder record;
        record.Session(session_at::kSessionNumber, session)
            .SessionText(session_at::kTrackName, session_at::kTrackNameSize, track)
            .Stream(stream)
            .AddVehicle();
        return "scoring 0 " + RecordFile(record) + "\n";
    }
    // A session of the given number: its start, two updates and its end, after which the kept pair is
    // copied aside as the reader of a test sees it at that moment.
    std::string Session(int32_t session, const std::string& track, const std::string& copyAs) {
        // The two updates differ in track name and stream text, so a test can tell which of them a
        // kept document came from. The copies are taken directly after the end, since the next
        // session's end replaces the LastSession files. They land in the working directory itself,
        // out of the plugin's folder, as for example "race-Scoring.xml".
        return std::string(kStartSession) + Update(session, track + " early", "<Sector>early</Sector>\n") +
               Update(session, track, "<Sector>" + track + "</Sector>\n") + kEndSession +
               "copy Zolvarin/LastSessionScoring.xml " + copyAs + "-Scoring.xml\n" +
               "copy Zolvarin/LastSessionStream.xml " + copyAs + "-Stream.xml\n";
    }
    // The names in folder, their timestamps masked.
    std::set<std::string> Names(const std::string& folder) {
        // A folder that does not exist gives the same empty set as an empty one, so a test
        // expecting nothing kept need not care whether the folder was made.
        std::set<std::string> names;
        if (!std::filesystem::is_directory(dir() / folder)) {
            return names;
        }
        // Six groups of digits at the very start are replaced:
        // "2020-01-01-00-00-00-Race1-Scoring.xml" becomes "<START>-Race1-Scoring.xml". Because the
        // result is a set, two files that differ in their start alone become one entry;
        // NameEndingIn is what notices such a pair.
        static const std::regex kStart("^[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-");
        for (const auto& entry : std::filesystem::directory_iterator(dir() / folder)) {
            names.insert(std::regex_replace(entry.path().filename().string(), kStart, "<START>-"));
        }
        return names;
    }
    // The one name in folder that ends in ending.
    std::string NameEndingIn(const std::string& folder, const std::string& ending) {
        // The ending has to include the kind: "Race1-Scoring.xml" matches neither
        // "Race1-2-Scoring.xml" nor "Race1-Unfinished-Scoring.xml". With no match the result is
        // empty, so callers that go on to open the file check for that first. A missing folder
        // makes the iterator throw, unlike in Names.
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(dir() / folder)) {
            std::string name = entry.path().filename().string();
            // The size test comes first because the subtraction is unsigned and would wrap for a
            // name shorter than the ending.
            if (name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
                EXPECT_EQ(found, "") << "two names end in " << ending;
                found = folder + "/" + name;
            }
        }
        return found;
    }
    // Two names are one file when both inode and device agree, as inode numbers are unique within
    // one device only. If either name is missing the answer is false, not an error.
    bool Linked(const std::string& a, const std::string& b) {
        struct stat first, second;
        return stat((dir() / a).c_str(), &first) == 0 && stat((dir() / b).c_str(), &second) == 0 &&
               first.st_ino == second.st_ino && first.st_dev == second.st_dev;
    }
    // For comparisons that must see the file's real line ends. Output serves for text
    // expectations, which are written with "\n" for both hosts although the files have "\r\n"
    // under Wine.
    std::string Bytes(const std::string& relative) { return ReadBytes(dir() / relative); }
    std::string Log() { return MaskTimestamps(Output("Zolvarin/Zolvarin.log")); }
};

// Three sessions run within one load, so each end has to leave the files of the ends before it
// alone while the LastSession pair is replaced each time.
TEST_P(KeptSessionsTest, AnEventKeepsEachSessionByItsStartAndKind) {
    Run(std::string(kStartup) + Session(1, "Practice", "practice") + Session(5, "Qualifying", "qualifying") +
        Session(10, "Race", "race") + kEnd);
    EXPECT_EQ(Names("Zolvarin/Sessions"), (std::set<std::string>{
                                              "<START>-Practice1-Scoring.xml",
                                              "<START>-Practice1-Stream.xml",
                                              "<START>-Qualifying1-Scoring.xml",
                                              "<START>-Qualifying1-Stream.xml",
                                              "<START>-Race1-Scoring.xml",
                                              "<START>-Race1-Stream.xml",
                                              "SessionIndex.xml",
                                          }));
    // Each kept file is compared with the copy taken at its own end, such as
    // Qualifying1-Stream.xml with "qualifying-Stream.xml". The LastSession files could not serve
    // here, as by now they hold the race.
    for (const char* kind : {"Practice1", "Qualifying1", "Race1"}) {
        for (const char* file : {"-Scoring.xml", "-Stream.xml"}) {
            std::string kept = NameEndingIn("Zolvarin/Sessions", std::string(kind) + file);
            std::string copy = std::string(kind == std::string("Practice1")     ? "practice"
                                           : kind == std::string("Qualifying1") ? "qualifying"
                                                                                : "race") +
                               file;
            ASSERT_NE(kept, "") << kind << file;
            EXPECT_EQ(Bytes(kept), Bytes(copy)) << kept << ": the kept file of its end, byte for byte";
        }
    }
    std::string race = NameEndingIn("Zolvarin/Sessions", "Race1-Scoring.xml");
    EXPECT_NE(Bytes(race).find("<TrackName>Race</TrackName>"), std::string::npos);
    EXPECT_NE(
        Bytes(NameEndingIn("Zolvarin/Sessions", "Practice1-Stream.xml")).find("<Sector>Practice</Sector>"),
        std::string::npos);
    // Only the race can be checked for links, since the LastSession names have moved on from the
    // two earlier sessions. Equal bytes alone would not tell a link from a copy.
    EXPECT_TRUE(Linked(race, "Zolvarin/LastSessionScoring.xml")) << "a further name of the kept file";
    EXPECT_TRUE(
        Linked(NameEndingIn("Zolvarin/Sessions", "Race1-Stream.xml"), "Zolvarin/LastSessionStream.xml"));
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_P(KeptSessionsTest, ANameTakenGetsASuffixAndNothingKeptIsOverwritten) {
    // Two ends of one session (same start, same kind): the second keeps its scoring document under
    // "-2"; its stream data file holds a status form then, so no stream is kept beside it.
    Run(std::string(kStartup) + Session(10, "First", "first") + Update(10, "Second") + kEndSession + kEnd);
    // The suffix goes between the kind and the file's role. The set has no "Race1-2-Stream.xml",
    // and being compared whole it would fail if one appeared.
    EXPECT_EQ(Names("Zolvarin/Sessions"), (std::set<std::string>{
                                              "<START>-Race1-Scoring.xml",
                                              "<START>-Race1-Stream.xml",
                                              "<START>-Race1-2-Scoring.xml",
                                              "SessionIndex.xml",
                                          }));
    // The copy was made before the second end, so equality shows that the second end did not write
    // over the first document.
    EXPECT_EQ(Bytes(NameEndingIn("Zolvarin/Sessions", "Race1-Scoring.xml")), Bytes("first-Scoring.xml"));
    EXPECT_NE(
        Bytes(NameEndingIn("Zolvarin/Sessions", "Race1-2-Scoring.xml")).find("<TrackName>Second</TrackName>"),
        std::string::npos);
}

TEST_P(KeptSessionsTest, KeepZeroKeepsNone) {
    WriteBytes(dir() / "Zolvarin.ini", "[Sessions]\nKeep=0\n");
    Run(std::string(kStartup) + Session(10, "Race", "race") + kEnd);
    // Not even an index is expected, since the set would then hold SessionIndex.xml.
    EXPECT_EQ(Names("Zolvarin/Sessions"), std::set<std::string>{});
    EXPECT_EQ(Bytes("Zolvarin/LastSessionScoring.xml"), Bytes("race-Scoring.xml")) << "the kept pair as ever";
}

TEST_P(KeptSessionsTest, TheProfileLayoutKeepsInItsProfilesFolderOnly) {
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    RecordBuilder named;
    // The player file name is what brings in the profile, and it first arrives in the second
    // session. The first start and end therefore run with no profile known.
    named.Session(session_at::kSessionNumber, int32_t{5})
        .SessionText(session_at::kPlayerFileName, 64, "Sessions")
        .AddVehicle();
    // A session ended before any profile is adopted keeps nothing; a profile named "Sessions" takes
    // "_Sessions", beside the flat layout's kept sessions' folder name.
    Run(std::string(kStartup) + kStartSession + kEndSession + kStartSession + "scoring 0 " +
        RecordFile(named) + "\n" + kEndSession + kEnd);
    EXPECT_FALSE(std::filesystem::exists(dir() / "Zolvarin/Sessions"));
    // Only the qualifying session is listed: the one that ended before the profile is not added to
    // the folder later. The outer folder is the profile's, the inner one its kept sessions.
    EXPECT_EQ(Names("Zolvarin/_Sessions/Sessions"), (std::set<std::string>{
                                                        "<START>-Qualifying1-Scoring.xml",
                                                        "<START>-Qualifying1-Stream.xml",
                                                        "SessionIndex.xml",
                                                    }));
}

TEST_P(KeptSessionsTest, AReaderHoldingTheScoringFileLeavesWholeFilesAndNoTemporary) {
    // The reader opens the live scoring file after the update and lets go only after the session
    // end and the copy, so the whole work of keeping the session is done while it holds on.
    Run(std::string(kStartup) + kStartSession + Update(10, "Held", "<Sector>held</Sector>\n") +
        "hold-shared Zolvarin/CurrentScoring.xml\n" + kEndSession +
        "copy Zolvarin/LastSessionScoring.xml race-Scoring.xml\n" + "release\n" + kEnd);
    std::string kept = NameEndingIn("Zolvarin/Sessions", "Race1-Scoring.xml");
    ASSERT_NE(kept, "");
    EXPECT_EQ(Bytes(kept), Bytes("race-Scoring.xml"));
    std::string text = Output(kept);
    // The last 18 characters are exactly the closing tag, 17 characters, and its line end. A
    // document cut off anywhere would not end so.
    EXPECT_EQ(text.substr(text.size() - 18), "</rFactorScoring>\n") << "whole";
    for (const std::string& name : Names("Zolvarin/Sessions")) {
        EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
}

TEST_P(KeptSessionsTest, TheIndexListsEachSessionFromItsKeptDocument) {
    // Two cars, the second in the lead, with a name to escape: the index takes the document's text.
    RecordBuilder race;
    // The vehicles are added before their fields are set because VehicleText and Vehicle address
    // them by index. Car 0 has place 2 and car 1 place 1, so the index must name "Ana & Bo" as
    // First; taking the first car listed would give "Second".
    race.Session(session_at::kSessionNumber, int32_t{10})
        .Session(session_at::kSessionTime, 1234.5)
        .SessionText(session_at::kTrackName, session_at::kTrackNameSize, "Rivermoor <GP>")
        .Stream("<Sector>race</Sector>\n")
        .AddVehicle()
        .AddVehicle()
        .VehicleText(0, vehicle_at::kDriverName, vehicle_at::kDriverNameSize, "Second")
        .Vehicle(0, vehicle_at::kPlace, uint8_t{2})
        .VehicleText(1, vehicle_at::kDriverName, vehicle_at::kDriverNameSize, "Ana & Bo")
        .Vehicle(1, vehicle_at::kPlace, uint8_t{1});
    // Files of the user's own in the folder are neither indexed nor touched.
    std::filesystem::create_directories(dir() / "Zolvarin/Sessions");
    WriteBytes(dir() / "Zolvarin/Sessions/notes-Scoring.xml", "mine\n");
    // This name has a start and a kind like a kept session's own, and still has to stay out of the
    // index, whereas 2020-01-01-00-00-00-Race1-Scoring.xml in a later test is listed.
    WriteBytes(dir() / "Zolvarin/Sessions/2027-01-03-21-05-54-Race9-Scoring.xml", "mine too\n");
    Run(std::string(kStartup) + Session(1, "Practice", "practice") + kStartSession + "scoring 0 " +
        RecordFile(race) + "\n" + kEndSession + kEnd);
    // The sizes are the files' own: with "\r\n" line ends under Wine.
    bool crlf = GetParam() == HostKind::kWine;
    // The sizes are literal, so a change to what the documents contain changes them, here and in
    // the MaxMegabytes test. Wine adds one byte a line: 2089 - 2014 means 75 lines in the practice
    // document. The streams agree with each other: 536 less the practice's two Sector lines (23 +
    // 26) and 509 less the race's one (22) both leave 487 bytes of head. Masking turns the start
    // into <TIME> in the element and in the file names alike.
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Sessions/SessionIndex.xml")),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<SessionIndex>\n"
                          "<Session>\n"
                          " <Kind>Practice1</Kind>\n"
                          " <Unfinished>0</Unfinished>\n"
                          " <TrackName>Practice</TrackName>\n"
                          " <SessionStart><TIME></SessionStart>\n"
                          " <SessionTime>0.0</SessionTime>\n"
                          " <NumVehicles>1</NumVehicles>\n"
                          " <First></First>\n"
                          " <ScoringFile><TIME>-Practice1-Scoring.xml</ScoringFile>\n"
                          " <ScoringBytes>") +
                  (crlf ? "2089" : "2014") +
                  "</ScoringBytes>\n"
                  " <StreamFile><TIME>-Practice1-Stream.xml</StreamFile>\n"
                  " <StreamBytes>" +
                  (crlf ? "552" : "536") +
                  "</StreamBytes>\n"
                  "</Session>\n"
                  "<Session>\n"
                  " <Kind>Race1</Kind>\n"
                  " <Unfinished>0</Unfinished>\n"
                  " <TrackName>Rivermoor &lt;GP&gt;</TrackName>\n"
                  " <SessionStart><TIME></SessionStart>\n"
                  " <SessionTime>1234.5</SessionTime>\n"
                  " <NumVehicles>2</NumVehicles>\n"
                  " <First>Ana &amp; Bo</First>\n"
                  " <ScoringFile><TIME>-Race1-Scoring.xml</ScoringFile>\n"
                  " <ScoringBytes>" +
                  (crlf ? "3012" : "2900") +
                  "</ScoringBytes>\n"
                  " <StreamFile><TIME>-Race1-Stream.xml</StreamFile>\n"
                  " <StreamBytes>" +
                  (crlf ? "524" : "509") +
                  "</StreamBytes>\n"
                  "</Session>\n"
                  "</SessionIndex>\n");
    EXPECT_EQ(Bytes("Zolvarin/Sessions/notes-Scoring.xml"), "mine\n");
    EXPECT_EQ(Bytes("Zolvarin/Sessions/2027-01-03-21-05-54-Race9-Scoring.xml"), "mine too\n");
}

TEST_P(KeptSessionsTest, KeepDropsTheOldestBeyondItsCountAndSaysSoOnce) {
    const struct {
        const char* keep;
        // Each of these must keep both its files and its index entry; the kinds not named must
        // have lost both.
        std::set<std::string> kinds; // the sessions left
        size_t removalLines;
    } cases[] = {
        {"3", {"Practice1", "Qualifying1", "Race1"}, 0}, // three sessions: Keep exactly
        {"2", {"Qualifying1", "Race1"}, 1},              // one past: the oldest goes
        {"1", {"Race1"}, 1},                             // two past it, at two ends: one line each
    };
    for (const auto& c : cases) {
        // The log and the index of the previous case go with the folder. A leftover log would add
        // its removal lines to this case's count. The settings file lies beside the folder and is
        // rewritten for each case.
        std::filesystem::remove_all(dir() / "Zolvarin");
        WriteBytes(dir() / "Zolvarin.ini", std::string("[Sessions]\nKeep=") + c.keep + "\n");
        // The limit is applied at each session end, not once at the close. With Keep=1 the
        // qualifying's end drops the practice and the race's end drops the qualifying; with Keep=2
        // only the race's end has one to drop.
        Run(std::string(kStartup) + Session(1, "Practice", "practice") +
            Session(5, "Qualifying", "qualifying") + Session(10, "Race", "race") + kEnd);
        std::set<std::string> names;
        for (const std::string& kind : c.kinds) {
            names.insert("<START>-" + kind + "-Scoring.xml");
            names.insert("<START>-" + kind + "-Stream.xml");
        }
        names.insert("SessionIndex.xml");
        EXPECT_EQ(Names("Zolvarin/Sessions"), names) << "Keep=" << c.keep;
        std::string index = Output("Zolvarin/Sessions/SessionIndex.xml");
        for (const char* kind : {"Practice1", "Qualifying1", "Race1"}) {
            EXPECT_EQ(index.find(std::string("<Kind>") + kind + "</Kind>") != std::string::npos,
                      c.kinds.count(kind) == 1)
                << "Keep=" << c.keep << " " << kind;
        }
        std::string log = Log();
        // The line names both limits whichever one was passed; 2048 is what stands there when the
        // settings give no MaxMegabytes. The number removed is that of one session end, so it is 1
        // even where two sessions go in the course of the run.
        std::string line = "' are more than [Sessions] Keep=" + std::string(c.keep) +
                           " or MaxMegabytes=2048 allow; the oldest 1 are removed.\n";
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        // Keep=1 logs the identical line at two ends and so counts 2; the other cases take their
        // count from the table, 0 for Keep=3 and 1 for Keep=2.
        EXPECT_EQ(count, c.keep == std::string("1") ? 2u : c.removalLines) << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    }
}

TEST_P(KeptSessionsTest, MaxMegabytesDropsTheOldestListedOnePastTheLimit) {
    // An earlier session the earlier index lists, sized so that with this session's pair (its sizes
    // are the files' own, "\r\n" line ends under Wine) the folder holds 1 MiB exactly, or one byte more.
    const unsigned long long pair = GetParam() == HostKind::kWine ? 2089 + 552 : 2014 + 536;
    // The start in 2020 makes this the oldest session in the folder, so it is the one to go when
    // the limit is passed.
    const char kOld[] = "Zolvarin/Sessions/2020-01-01-00-00-00-Race1-Scoring.xml";
    for (unsigned long long extra : {0ull, 1ull}) {
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::create_directories(dir() / "Zolvarin/Sessions");
        WriteBytes(dir() / "Zolvarin.ini", "[Sessions]\nMaxMegabytes=1\n");
        // Natively the new pair is 2014 + 536 = 2550 bytes, so the old file gets 1048576 - 2550 =
        // 1046026 and the sum is 1 MiB to the byte; one "x" more passes the limit. The pair's
        // sizes are those the index test expects of the same practice session. The index's own
        // bytes do not count, or the exact case would be over already.
        WriteBytes(dir() / kOld, std::string(1024 * 1024 - pair + extra, 'x'));
        // Without this entry the old file would stay whatever its size, since only sessions an
        // earlier index lists are removed.
        WriteBytes(
            dir() / "Zolvarin/Sessions/SessionIndex.xml",
            "<SessionIndex>\n<Session>\n <ScoringFile>2020-01-01-00-00-00-Race1-Scoring.xml</ScoringFile>\n"
            "</Session>\n</SessionIndex>\n");
        Run(std::string(kStartup) + Session(1, "Practice", "practice") + kEnd);
        EXPECT_EQ(std::filesystem::exists(dir() / kOld), extra == 0) << "one past the limit by " << extra;
        EXPECT_EQ(Output("Zolvarin/Sessions/SessionIndex.xml").find("2020-01-01") != std::string::npos,
                  extra == 0);
        EXPECT_EQ(Log().find("MaxMegabytes=1 allow; the oldest 1 are removed.") != std::string::npos,
                  extra == 1)
            << Log();
    }
}

TEST_P(KeptSessionsTest, OnlySessionsTheEarlierIndexListsAreRemoved) {
    // A kept session's name the index never listed (copied in by hand): beyond Keep=1, but it stays.
    std::filesystem::create_directories(dir() / "Zolvarin/Sessions");
    WriteBytes(dir() / "Zolvarin.ini", "[Sessions]\nKeep=1\n");
    WriteBytes(dir() / "Zolvarin/Sessions/2020-01-01-00-00-00-Race1-Scoring.xml", "copied in\n");
    // The folder starts with a session file but no index. At the race's end two sessions stand
    // against a limit of one, and the only candidate older than the race is the unlisted file.
    Run(std::string(kStartup) + Session(10, "Race", "race") + kEnd);
    EXPECT_EQ(Bytes("Zolvarin/Sessions/2020-01-01-00-00-00-Race1-Scoring.xml"), "copied in\n");
    EXPECT_NE(Output("Zolvarin/Sessions/SessionIndex.xml").find("2020-01-01-00-00-00-Race1-Scoring.xml"),
              std::string::npos)
        << "indexed, as every name of the pattern is";
    // The new session is looked up by its stream because two names now end in "Race1-Scoring.xml",
    // which NameEndingIn would report as a failure. The copied-in session has no stream.
    EXPECT_NE(NameEndingIn("Zolvarin/Sessions", "Race1-Stream.xml"), "");
}

TEST_P(KeptSessionsTest, ALinkInPlaceOfTheFolderIsLeftAlone) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    std::filesystem::create_directories(dir() / "elsewhere");
    std::filesystem::create_directory_symlink(dir() / "elsewhere", dir() / "Zolvarin/Sessions");
    // Two session ends meet the link, so the log has two occasions for its line and the check for
    // a single one means something.
    Run(std::string(kStartup) + Session(10, "Race", "race") + Session(10, "Race", "again") + kEnd);
    EXPECT_TRUE(std::filesystem::is_empty(dir() / "elsewhere")) << "nothing written through the link";
    std::string line =
        "The kept sessions' folder '" + Directory() + "\\Zolvarin\\Sessions" +
        "' is a link or junction; it is left alone, and no session is kept there while it is one.\n";
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
    // The first and the last occurrence are at the same place only if the line stands there once.
    EXPECT_EQ(Log().find(line), Log().rfind(line)) << "once";
}

TEST_P(KeptSessionsTest, ASessionNeverEndedIsKeptMarkedUnfinished) {
    // A server closed mid-race; a practice restarted without its end, then ended.
    const std::string race = Update(10, "Race", "<Sector>race</Sector>\n");
    // The live files are copied before "slot 0 2", because the shut-down puts a status form in the
    // scoring file's place. The kept files must match the full documents from before it.
    Run(std::string(kStartup) + kStartSession + race + "copy Zolvarin/CurrentScoring.xml race-Scoring.xml\n" +
        "copy Zolvarin/CurrentStream.xml race-Stream.xml\nslot 0 2\n" + kEnd);
    EXPECT_EQ(Names("Zolvarin/Sessions"), (std::set<std::string>{
                                              "<START>-Race1-Unfinished-Scoring.xml",
                                              "<START>-Race1-Unfinished-Stream.xml",
                                              "SessionIndex.xml",
                                          }));
    EXPECT_EQ(Bytes(NameEndingIn("Zolvarin/Sessions", "Race1-Unfinished-Scoring.xml")),
              Bytes("race-Scoring.xml"));
    EXPECT_EQ(Bytes(NameEndingIn("Zolvarin/Sessions", "Race1-Unfinished-Stream.xml")),
              Bytes("race-Stream.xml"));
    // The mark is in the file name but not in the kind: the index gives plain Race1 and tells the
    // missing end by its own element.
    EXPECT_NE(Output("Zolvarin/Sessions/SessionIndex.xml")
                  .find(" <Kind>Race1</Kind>\n <Unfinished>1</Unfinished>\n"),
              std::string::npos);
    EXPECT_NE(Output("Zolvarin/CurrentScoring.xml").find("<ServerState>0</ServerState>"), std::string::npos)
        << "the shut-down's status form took the live name";

    // A fresh folder, so that the names, index and log checked below come from the second run
    // alone.
    std::filesystem::remove_all(dir() / "Zolvarin");
    // The second start finds the update "Restarted" without an end and keeps it as unfinished. The
    // third start follows with no update in between, so it has nothing new to keep. "Ended" then
    // gets a proper end, which leaves nothing for the shut-down.
    Run(std::string(kStartup) + kStartSession + Update(1, "Restarted") + kStartSession + kStartSession +
        Update(1, "Ended") + kEndSession + "slot 0 2\n" + kEnd);
    std::set<std::string> names = Names("Zolvarin/Sessions");
    EXPECT_EQ(names.count("<START>-Practice1-Unfinished-Scoring.xml"), 1u);
    EXPECT_EQ(names.count("<START>-Practice1-Unfinished-2-Scoring.xml"), 0u)
        << "kept once, at the first start";
    EXPECT_EQ(names.count("<START>-Practice1-Scoring.xml"), 1u) << "the ended one, and nothing at shut-down";
    // Besides the content, this lookup fails if a second unfinished file with another start
    // exists, which the masked set above would show as one entry.
    EXPECT_NE(Bytes(NameEndingIn("Zolvarin/Sessions", "Practice1-Unfinished-Scoring.xml")).find("Restarted"),
              std::string::npos);
    EXPECT_EQ(Log().find("Error"), std::string::npos) << Log();
}

TEST_P(KeptSessionsTest, AFullDiskAtTheSessionEndLeavesWholeFilesOrNoneAndNoTemporary) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    std::string disk = dir() / "Zolvarin";
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    // The disk is filled after the update and before the end: the live documents are whole, and
    // what the session end writes finds no room. The copy goes to the working directory, outside
    // the small mount.
    Run(std::string(kStartup) + kStartSession + Update(10, "Full", "<Sector>full</Sector>\n") +
        "fill Zolvarin/filler\n" + kEndSession + "copy Zolvarin/CurrentScoring.xml full-Scoring.xml\n" +
        kEnd);
    // All that is checked is read before the unmount, as the files on the tmpfs are gone after it.
    // The lookup of the kept name throws if the folder is missing, so it also asks that the folder
    // itself was made.
    std::set<std::string> names = Names("Zolvarin/Sessions");
    std::string kept = Output(NameEndingIn("Zolvarin/Sessions", "Race1-Scoring.xml"));
    std::string index = Output("Zolvarin/Sessions/SessionIndex.xml");
    std::string log = Log();
    if (umount(disk.c_str()) != 0) {
        umount2(disk.c_str(), MNT_DETACH); // Wine may take a moment to let go of the files
    }
    // The status form found no room, so the kept document is still a name of the live file: it is
    // copied, not linked (a third name would make the live file no plain file of the plugin's), and
    // the copy finds no room either. Nothing half-written stays, and each failure is one line.
    EXPECT_EQ(names, std::set<std::string>{}) << log;
    EXPECT_EQ(kept, "") << "none";
    EXPECT_EQ(index, "<missing>");
    const std::string folder = Directory() + "\\Zolvarin\\Sessions\\";
    // The kept session's name has its start in it, so the log is masked before the search. The
    // folder goes through the same masking, to stay equal to its form in the log.
    EXPECT_NE(MaskTimestamps(log).find("Error writing the kept session '" + MaskTimestamps(folder) +
                                       "<TIME>-Race1-Scoring.xml' (disk full?).\n"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("Error writing the kept sessions' index '" + folder + "SessionIndex.xml' (disk full?).\n"),
        std::string::npos)
        << log;
}

TEST_P(KeptSessionsTest, TheEarlierIndexsValuesStandOnlyWhileTheFileKeepsItsSize) {
    // Two kept documents of 119 bytes; the earlier index lists the first at that size and the second at
    // another: the first's values come from the index, the second's from its file, read again.
    const std::string document = "<rFactorScoring>\n<SessionInfo>\n <TrackName>From the file</TrackName>\n"
                                 "</SessionInfo>\n<Slots>\n</Slots>\n</rFactorScoring>\n";
    // The index below gives 119 and 120 as literals, so a changed document has to stop the test
    // here; otherwise the first entry would no longer match its file.
    ASSERT_EQ(document.size(), 119u);
    std::filesystem::create_directories(dir() / "Zolvarin/Sessions");
    WriteBytes(dir() / "Zolvarin/Sessions/2020-01-01-00-00-00-Race1-Scoring.xml", document);
    WriteBytes(dir() / "Zolvarin/Sessions/2020-01-02-00-00-00-Race1-Scoring.xml", document);
    // The three track names tell the sources apart: "From the index" can come only from the first
    // entry, "From the file" only from a document, and "Stale" only from the second entry, whose
    // size is one byte off.
    WriteBytes(dir() / "Zolvarin/Sessions/SessionIndex.xml",
               "<SessionIndex>\n<Session>\n <TrackName>From the index</TrackName>\n"
               " <ScoringFile>2020-01-01-00-00-00-Race1-Scoring.xml</ScoringFile>\n "
               "<ScoringBytes>119</ScoringBytes>\n"
               "</Session>\n<Session>\n <TrackName>Stale</TrackName>\n"
               " <ScoringFile>2020-01-02-00-00-00-Race1-Scoring.xml</ScoringFile>\n "
               "<ScoringBytes>120</ScoringBytes>\n"
               "</Session>\n</SessionIndex>\n");
    Run(std::string(kStartup) + Session(10, "Race", "race") + kEnd);
    std::string index = Output("Zolvarin/Sessions/SessionIndex.xml");
    size_t first = index.find("2020-01-01-00-00-00-Race1-Scoring.xml");
    size_t second = index.find("2020-01-02-00-00-00-Race1-Scoring.xml");
    ASSERT_NE(first, std::string::npos) << index;
    ASSERT_NE(second, std::string::npos) << index;
    // In an entry the track name stands before the scoring file's name, so the search runs
    // backwards from the file name.
    EXPECT_NE(index.rfind(" <TrackName>From the index</TrackName>\n", first), std::string::npos) << index;
    EXPECT_GT(index.rfind(" <TrackName>From the file</TrackName>\n", second), first) << index;
    EXPECT_EQ(index.find("Stale"), std::string::npos) << index;
}

// The TEST_P cases run only through this instantiation. GetParam() then gives the host, on which
// the expected sizes depend.
INSTANTIATE_ON_BOTH_HOSTS(KeptSessionsTest);

} // namespace
