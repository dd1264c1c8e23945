// zolvarin-league's gather and backup commands as an organiser runs them: the real program, a league
// file, a server's folder and a server over HTTP on 127.0.0.1, two gathers at once.
#include "tests/league/support/league_test_support.h"
#include "tools/league/archive.h"

#include <gtest/gtest.h>

namespace league {
namespace {

using league_test::FaultServer;
using league_test::Ran;
using league_test::ReadFile;
using league_test::RunProgram;
using league_test::Started;
using league_test::TempDir;
using league_test::WriteFile;

const std::string kLeague = ZOLVARIN_LEAGUE_EXE;

// A league file beside its archive; servers as TOML tables.
std::string LeagueFile(const std::string& servers) {
    return "name = \"Test Cup\"\nseason = \"2027\"\narchive = \"cup.sqlite\"\n\n" + servers +
           "\n[[rounds]]\nname = \"One\"\nsessions = [ { server = \"eu\", session = \"Race1\", start = "
           "\"2027-01-03\" } ]\n"
           "\n[[entries]]\ndriver = \"Ana Costa\"\n\n[points]\nrace = \"f1\"\n";
}

// Sorted because a directory is listed in no particular order; the tests then use positions in the
// list. The suffix has 12 characters, and asking for a longer name keeps the subtraction from
// wrapping around on short ones.
std::vector<std::string> ScoringNames(const std::filesystem::path& sessions) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(sessions)) {
        const std::string name = item.path().filename().string();
        if (name.size() > 12 && name.substr(name.size() - 12) == "-Scoring.xml") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the archive as it is, so that looking into it cannot create or migrate what the program
// under test should have made.
std::string Held(const std::filesystem::path& archive) {
    std::string held;
    for (const ArchivedSession& s : Archive(archive, Archive::Mode::kAsItIs).AllSessions()) {
        held += s.server + " " + s.files.kind + "\n";
    }
    return held;
}

TEST(Commands, GatherImportsEachSessionOnceAndSaysSo) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = ScoringNames(sessions);
    // An assertion, because names[0] to names[2] are read below.
    ASSERT_EQ(names.size(), 3u);
    TempDir dir;
    std::filesystem::copy(sessions, dir / "eu");
    WriteFile(dir / "cup.toml", LeagueFile("[[servers]]\nname = \"eu\"\nfolder = \"eu\"\n"));
    // From another working folder: the league file's paths are its own folder's.
    const Ran first = RunProgram({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    EXPECT_EQ(first.status, 0) << first.err;
    // Imports are reported in the order of the sorted names, with the server's totals last.
    EXPECT_EQ(first.out, "server 'eu': imported '" + names[0] + "' and its stream\n" +
                             "server 'eu': imported '" + names[1] + "' and its stream\n" +
                             "server 'eu': imported '" + names[2] + "' and its stream\n" +
                             "server 'eu': 3 imported, 0 already in the archive\n");
    EXPECT_EQ(first.err, "");
    const Ran second = RunProgram({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    EXPECT_EQ(second.status, 0);
    // Sessions already held get no line of their own and appear only in the total.
    EXPECT_EQ(second.out, "server 'eu': 0 imported, 3 already in the archive\n");
    EXPECT_EQ(Held(dir / "cup.sqlite"), "eu Practice1\neu Qualifying1\neu Race1\n");
}

TEST(Commands, TwoGathersAtOnceBothFinishAndNothingIsTwice) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    TempDir dir;
    std::filesystem::copy(sessions, dir / "eu");
    WriteFile(dir / "cup.toml", LeagueFile("[[servers]]\nname = \"eu\"\nfolder = \"eu\"\n"));
    // Started lets the program run on while the second one is started; Finish collects the result.
    // The archive does not exist yet, so the two may also meet while creating it.
    Started one({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    Started two({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    const Ran a = one.Finish();
    const Ran b = two.Finish();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    // Between them every session was imported once; the other found it there.
    const auto imported = [](const std::string& out) {
        size_t count = 0;
        // The quote after "imported" matters: it is in the line of each session but not in the
        // totals, such as ": 3 imported, 0 already in the archive".
        for (size_t at = out.find(": imported '"); at != std::string::npos;
             at = out.find(": imported '", at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(imported(a.out) + imported(b.out), 3u) << a.out << b.out;
    EXPECT_EQ(Held(dir / "cup.sqlite"), "eu Practice1\neu Qualifying1\neu Race1\n");
}

TEST(Commands, AServerThatFailsIsNamedAndTheOtherIsGathered) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = ScoringNames(sessions);
    // The server offers the same sessions over HTTP but cuts short the answer for the scoring file
    // of Qualifying1, which is names[1] in the sorted list.
    FaultServer server(sessions, {"--fault", "truncate", "--match", "Qualifying1-Scoring"});
    TempDir dir;
    std::filesystem::copy(sessions, dir / "eu");
    // The failing server is listed first, so the sessions of "eu" show that the gather went on
    // after the failure.
    WriteFile(dir / "cup.toml", LeagueFile("[[servers]]\nname = \"us\"\nurl = \"" + server.Url() +
                                           "\"\n\n[[servers]]\nname = \"eu\"\nfolder = \"eu\"\n"));
    const Ran ran = RunProgram({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    EXPECT_EQ(ran.status, 1);
    // The cut comes at half the file's size. Two sessions wait because the gather of this server
    // stops at the failure: Qualifying1 was not imported and Race1 after it was not either.
    // Practice1, fetched before, stays.
    EXPECT_EQ(
        ran.err,
        "server 'us': '" + server.Url() + "/Sessions/" + names[1] + "': the answer was cut short after " +
            std::to_string(std::filesystem::file_size(sessions / names[1]) / 2) +
            " bytes; the archive keeps what it had, and 2 listed session(s) wait for the next gather\n");
    EXPECT_EQ(Held(dir / "cup.sqlite"), "eu Practice1\nus Practice1\neu Qualifying1\neu Race1\n");
}

TEST(Commands, ALeagueFileWithAMistakeGathersNothing) {
    TempDir dir;
    WriteFile(dir / "cup.toml", LeagueFile("[[servers]]\nname = \"eu\"\nfolder = \"eu\"\nfoldr = \"x\"\n"));
    const Ran ran = RunProgram({kLeague, "gather", (dir / "cup.toml").string()}, dir.path());
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("cup.toml:8: "), std::string::npos) << ran.err;
    // The mistake is found before the archive is opened, as opening it for writing would have
    // created the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "cup.sqlite"));
}

TEST(Commands, BackupCopiesTheArchiveAndNeverReplacesAFile) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    TempDir dir;
    std::filesystem::copy(sessions, dir / "eu");
    WriteFile(dir / "cup.toml", LeagueFile("[[servers]]\nname = \"eu\"\nfolder = \"eu\"\n"));
    const std::string league = (dir / "cup.toml").string();
    // Nothing has been gathered, so there is no archive to copy. That ends with status 2, while a
    // destination already taken, further down, ends with 1.
    const Ran none = RunProgram({kLeague, "backup", league, (dir / "copy.sqlite").string()}, dir.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "zolvarin-league: the archive '" + (dir / "cup.sqlite").string() +
                            "' is not there; gather first\n");
    // An assertion, since everything after it needs the archive this gather makes.
    ASSERT_EQ(RunProgram({kLeague, "gather", league}, dir.path()).status, 0);
    const Ran backup = RunProgram({kLeague, "backup", league, (dir / "copy.sqlite").string()}, dir.path());
    EXPECT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(backup.out, "backed up '" + (dir / "cup.sqlite").string() + "' to '" +
                              (dir / "copy.sqlite").string() + "'\n");
    EXPECT_EQ(Held(dir / "copy.sqlite"), "eu Practice1\neu Qualifying1\neu Race1\n");
    const Ran again = RunProgram({kLeague, "backup", league, (dir / "copy.sqlite").string()}, dir.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "zolvarin-league: the backup '" + (dir / "copy.sqlite").string() +
                             "' is there already; name a new file\n");
}

TEST(Commands, AWrongCommandLineShowsTheUsage) {
    TempDir dir;
    const std::string usage = "usage: zolvarin-league gather LEAGUE_FILE\n"
                              "       zolvarin-league publish LEAGUE_FILE OUT_DIR\n"
                              "       zolvarin-league backup LEAGUE_FILE DEST\n";
    // In turn: no command, a gather without its league file, a backup without its destination, and
    // a command that does not exist. No "cup.toml" is in the folder, so the usage has to come
    // before any attempt to read it.
    for (const std::vector<std::string>& line :
         std::vector<std::vector<std::string>>{{kLeague},
                                               {kLeague, "gather"},
                                               {kLeague, "backup", "cup.toml"},
                                               {kLeague, "import", "cup.toml"}}) {
        const Ran ran = RunProgram(line, dir.path());
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, usage);
    }
    // Usage that was asked for goes to standard output with status 0; after a wrong command line
    // the same text goes to standard error with status 2.
    const Ran help = RunProgram({kLeague, "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
}

} // namespace
} // namespace league
