// Gathering a race-host event's Sessions folder (made under Wine by the real DLL), from the folder
// and over real HTTP on 127.0.0.1, with the faults a server can have: each leaves the archive as it
// was and names the file.
#include "tools/league/gather.h"

#include "tests/league/support/league_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace league {
namespace {

using league_test::FaultServer;
using league_test::ReadFile;
using league_test::TempDir;
using league_test::WriteFile;

// The race host's event: practice, qualifying and race, each with its stream.
constexpr size_t kEventFiles = 6;

// Sorted because a directory iterator gives no fixed order. The names start with the session's
// start time and "Scoring" sorts before "Stream", so the tests can address files by index: 0 and 1
// are the practice's pair, 2 and 3 the qualifying's, 4 and 5 the race's.
std::vector<std::string> KeptNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        // The index describes the sessions but belongs to none of them, so it would spoil both the
        // count of six and the indexes.
        if (item.path().filename() != "SessionIndex.xml") {
            names.push_back(item.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The archive's sessions as "kind scoring-bytes stream-bytes" lines.
std::string Held(const Archive& archive) {
    // A line holds the server, the kind and, where a stream was kept, " with stream"; no sizes go
    // in. An empty archive gives an empty string. The lines follow the order of AllSessions, which
    // the expected texts depend on.
    std::string held;
    for (const ArchivedSession& s : archive.AllSessions()) {
        held += s.server + " " + s.files.kind + (s.files.stream ? " with stream" : "") + "\n";
    }
    return held;
}

// Keeps the two output texts apart, so a test can demand that the error text is empty while the
// summary is not.
struct GatherRun {
    GatherOutcome outcome;
    std::string out;
    std::string err;
};

// Runs one gather under the fixed server name "Split A", which therefore heads the expected
// messages. An HttpSource takes limits of its own, so a test that changes one has to hand the same
// limits to the source and to this helper.
GatherRun Gather(Archive& archive, SessionSource& source, const GatherLimits& limits = GatherLimits()) {
    std::ostringstream out, err;
    GatherRun run;
    run.outcome = GatherServer(archive, "Split A", source, limits, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The second gather uses the same archive and source as the first, so what it reports as already
// there can only come from the first run.
TEST(Gather, AFolderIsGatheredWholeAndOnlyOnce) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = KeptNames(sessions);
    // Fatal, because the counts below assume three sessions of two files each.
    ASSERT_EQ(names.size(), kEventFiles);
    TempDir dir;
    // A copy of the folder with a file of the user's beside the plugin's, which is never read.
    std::filesystem::copy(sessions, dir / "Sessions");
    WriteFile(dir / "Sessions" / "notes.txt", "mine");
    Archive archive(dir / "league.sqlite");
    auto source = FolderSource((dir / "Sessions").string());
    const GatherRun first = Gather(archive, *source);
    EXPECT_EQ(first.err, "");
    // Counts sessions, not files: the six files make three pairs.
    EXPECT_EQ(first.outcome.imported, 3);
    EXPECT_EQ(first.outcome.already_there, 0);
    EXPECT_EQ(Held(archive), "Split A Practice1 with stream\nSplit A Qualifying1 with stream\n"
                             "Split A Race1 with stream\n");
    // Byte for byte what the plugin kept.
    for (const ArchivedSession& s : archive.AllSessions()) {
        // Compared with the original folder rather than the copy that was gathered, using the
        // names the archive itself recorded.
        EXPECT_EQ(s.files.scoring, ReadFile(sessions / s.files.scoring_name));
        EXPECT_EQ(*s.files.stream, ReadFile(sessions / *s.files.stream_name));
        EXPECT_EQ(s.files.track, "Rivermoor Circuit");
    }
    const GatherRun second = Gather(archive, *source);
    EXPECT_EQ(second.outcome.imported, 0);
    EXPECT_EQ(second.outcome.already_there, 3);
    EXPECT_EQ(second.out, "server 'Split A': 0 imported, 3 already in the archive\n");
}

// The two kinds of damage end differently. A stream of the wrong size refuses its own session and
// the gather goes on; a link ends the gather at the qualifying, so that session and the race are
// the two left waiting. The archive is therefore still empty at the end.
TEST(Gather, AFileBeingWrittenOrALinkIsRefusedAndTheRestIsGathered) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = KeptNames(sessions);
    TempDir dir;
    std::filesystem::copy(sessions, dir / "Sessions");
    // The practice's stream one line short of what the index lists; the qualifying's scoring
    // document a link to a file elsewhere.
    const std::string practice_stream = names[1];
    const std::string qualifying_scoring = names[2];
    // These two checks guard the index positions used above: if the folder's names sorted
    // differently, the test would damage the wrong files.
    ASSERT_NE(practice_stream.find("Practice1-Stream.xml"), std::string::npos);
    ASSERT_NE(qualifying_scoring.find("Qualifying1-Scoring.xml"), std::string::npos);
    std::string stream = ReadFile(sessions / practice_stream);
    // The search starts one before the final newline, so it finds the end of the last line but
    // one. For "a\nb\n", of size 4, it starts at 2, finds the newline at 1 and erases from 2,
    // leaving "a\n". The result still ends in a whole line, so the size is what gives it away.
    stream.erase(stream.rfind('\n', stream.size() - 2) + 1);
    WriteFile(dir / "Sessions" / practice_stream, stream);
    // The document is moved and linked to, not altered, so its bytes are still right and the
    // refusal can only be about the link.
    std::filesystem::rename(dir / "Sessions" / qualifying_scoring, dir / "elsewhere.xml");
    std::filesystem::create_symlink(dir / "elsewhere.xml", dir / "Sessions" / qualifying_scoring);

    Archive archive(dir / "league.sqlite");
    auto source = FolderSource((dir / "Sessions").string());
    const GatherRun run = Gather(archive, *source);
    const std::string folder = (dir / "Sessions").string();
    // The whole text is compared, so the order counts as well: the practice's refusal comes before
    // the message that ends the gather.
    EXPECT_EQ(run.err,
              "server 'Split A': refused '" + practice_stream + "' of folder '" + folder + "' is " +
                  std::to_string(stream.size()) + " bytes where the index lists " +
                  std::to_string(std::filesystem::file_size(sessions / practice_stream)) +
                  ": cut short, or changed since the index was made\n"
                  "server 'Split A': '" +
                  qualifying_scoring + "' of folder '" + folder +
                  "' is not a plain file (a link or a folder); it is not read; the archive keeps what it "
                  "had, and 2 listed session(s) wait for the next gather\n");
    EXPECT_EQ(Held(archive), "");
}

// The cap is inclusive: a stream of exactly that many bytes is taken, and one byte more is
// refused.
TEST(Gather, TheStreamCapIsTakenAtItsBoundary) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = KeptNames(sessions);
    std::uint64_t largest = 0;
    for (const std::string& name : names) {
        if (name.find("-Stream.xml") != std::string::npos) {
            // The type is spelled out because file_size returns uintmax_t, which need not be the
            // same type as uint64_t, and std::max cannot deduce from two different types.
            largest = std::max<std::uint64_t>(largest, std::filesystem::file_size(sessions / name));
        }
    }
    TempDir dir;
    GatherLimits limits;
    limits.max_stream_bytes = largest; // exactly the largest stream: all are gathered
    {
        // Each half of the test has a database of its own; in a shared one the second gather would
        // find the sessions already there and import none.
        Archive archive(dir / "at.sqlite");
        auto source = FolderSource(sessions.string());
        EXPECT_EQ(Gather(archive, *source, limits).outcome.imported, 3);
    }
    limits.max_stream_bytes = largest - 1; // one byte less: the session with that stream is refused
    Archive archive(dir / "past.sqlite");
    auto source = FolderSource(sessions.string());
    const GatherRun run = Gather(archive, *source, limits);
    EXPECT_EQ(run.outcome.imported, 2);
    // A session over the cap is refused by itself and the others are still imported. The count of
    // one relies on a single stream having the largest size.
    EXPECT_EQ(run.outcome.refused, 1);
    EXPECT_NE(run.err.find("bytes, more than the " + std::to_string(largest - 1) + " a stream may be\n"),
              std::string::npos)
        << run.err;
}

TEST(Gather, TheDefaultCapsAreTheDocumentedOnes) {
    const GatherLimits limits;
    // Default-constructed, so these are the values a caller gets without setting anything. The
    // byte caps are 8, 16 and 512 times 1048576, for the index, a scoring document and a stream.
    EXPECT_EQ(limits.max_index_bytes, 8388608u);
    EXPECT_EQ(limits.max_scoring_bytes, 16777216u);
    EXPECT_EQ(limits.max_stream_bytes, 536870912u);
    EXPECT_EQ(limits.connect_timeout_seconds, 10);
    EXPECT_EQ(limits.stall_seconds, 30);
}

TEST(GatherHttp, AServedFolderIsGatheredLikeTheFolder) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    FaultServer server(sessions);
    TempDir dir;
    Archive archive(dir / "league.sqlite");
    auto source = HttpSource(server.Url(), GatherLimits());
    // Given the server's root, the source adds the Sessions folder itself, and it quotes the
    // address for use in messages.
    EXPECT_EQ(source->Where(), "'" + server.Url() + "/Sessions/'");
    const GatherRun run = Gather(archive, *source);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.outcome.imported, 3);
    for (const ArchivedSession& s : archive.AllSessions()) {
        EXPECT_EQ(s.files.scoring, ReadFile(sessions / s.files.scoring_name));
        EXPECT_EQ(*s.files.stream, ReadFile(sessions / *s.files.stream_name));
    }
    // The Sessions folder's own address reads the same.
    Archive again(dir / "again.sqlite");
    // An address that already ends in the folder must not get it added a second time, or the files
    // would not be found.
    auto folder = HttpSource(server.Url() + "/Sessions/", GatherLimits());
    EXPECT_EQ(Gather(again, *folder).outcome.imported, 3);
}

// A server whose answers for the race's stream fail: the sessions before it are archived whole,
// the race is not, and the message names the file.
struct Fault {
    // Arguments for the FaultServer. The text after --match limits the fault to the race's stream,
    // so the index and the earlier sessions are served as usual.
    std::vector<std::string> options;
    std::string message; // after "'URL': "
};

// A failed transfer stops the whole gather, unlike a refused file. The race is the last session
// listed, so exactly one is left waiting, and the two before it stay archived.
TEST(GatherHttp, AServerThatFailsMidImportLeavesTheArchiveWhole) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = KeptNames(sessions);
    const std::string race_stream = names[5];
    ASSERT_NE(race_stream.find("Race1-Stream.xml"), std::string::npos);
    const std::uint64_t size = std::filesystem::file_size(sessions / race_stream);
    // The truncating server sends half the file, hence size / 2, an integer division that rounds
    // down for an odd size.
    const Fault faults[] = {
        {{"--fault", "truncate", "--match", "Race1-Stream"},
         "the answer was cut short after " + std::to_string(size / 2) + " bytes"},
        {{"--fault", "stall", "--match", "Race1-Stream"}, "the server stopped answering"},
        {{"--fault", "redirect", "--match", "Race1-Stream"}, "the server answered 302"},
    };
    for (const Fault& fault : faults) {
        FaultServer server(sessions, fault.options);
        TempDir dir;
        Archive archive(dir / "league.sqlite");
        GatherLimits limits;
        // Lets the stalling case give up after a second instead of the default 30.
        limits.stall_seconds = 1;
        auto source = HttpSource(server.Url(), limits);
        const GatherRun run = Gather(archive, *source, limits);
        const std::string head = "server 'Split A': '" + server.Url() + "/Sessions/" + race_stream + "': ";
        // Compares the beginning alone, since more detail may follow the reason; the ending is
        // looked for separately below.
        EXPECT_EQ(run.err.substr(0, head.size() + fault.message.size()), head + fault.message) << run.err;
        EXPECT_NE(run.err.find(
                      "; the archive keeps what it had, and 1 listed session(s) wait for the next gather\n"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(run.outcome.stopped);
        EXPECT_EQ(Held(archive), "Split A Practice1 with stream\nSplit A Qualifying1 with stream\n");
    }
}

TEST(GatherHttp, AnOversizedAnswerIsCutOffAtTheCap) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const std::vector<std::string> names = KeptNames(sessions);
    const std::string race_scoring = names[4];
    const std::uint64_t size = std::filesystem::file_size(sessions / race_scoring);
    GatherLimits limits;
    // The index lists size bytes, under this cap, so the listing itself passes and it is the
    // answer's real length that is put to the test.
    limits.max_scoring_bytes = size + 10; // the race's document is listed below the cap
    struct Case {
        std::vector<std::string> options;
        // True means that the answer was taken in full, not that the session was archived: the
        // race is missing from the archive in all three cases.
        bool imported;
    };
    const Case cases[] = {
        {{"--fault", "pad:10", "--match", "Race1-Scoring"},
         true}, // exactly the cap: taken, then refused by size
        {{"--fault", "pad:11", "--match", "Race1-Scoring"}, false},  // one past, announced
        {{"--fault", "unsized", "--match", "Race1-Scoring"}, false}, // past it, unannounced
    };
    for (const Case& c : cases) {
        FaultServer server(sessions, c.options);
        TempDir dir;
        Archive archive(dir / "league.sqlite");
        auto source = HttpSource(server.Url(), limits);
        const GatherRun run = Gather(archive, *source, limits);
        const std::string url = "'" + server.Url() + "/Sessions/" + race_scoring + "'";
        // An answer of size + 10 bytes fits the cap and fails against the index, which refuses
        // that session without stopping the gather. So this message has no ending about waiting
        // sessions, while the other one does.
        if (c.imported) {
            // The whole padded answer was read, and the index's size refuses it.
            EXPECT_EQ(run.err, "server 'Split A': refused '" + race_scoring + "' of '" + server.Url() +
                                   "/Sessions/' is " + std::to_string(size + 10) +
                                   " bytes where the index lists " + std::to_string(size) +
                                   ": cut short, or changed since the index was made\n");
        } else {
            EXPECT_EQ(run.err,
                      "server 'Split A': " + url + " is larger than the " + std::to_string(size + 10) +
                          " bytes it may be; the archive keeps what it had, and 1 listed session(s) wait "
                          "for the next gather\n");
        }
        EXPECT_EQ(Held(archive), "Split A Practice1 with stream\nSplit A Qualifying1 with stream\n");
    }
}

// The address is judged when the source is constructed, before any gather. Plain http to another
// machine is refused, as are other schemes, even for this machine, and an address with a query.
TEST(GatherHttp, OnlyVerifiedTlsOrThisMachineIsAsked) {
    const std::string refused[] = {"http://192.0.2.1:8080", "ftp://127.0.0.1/", "file:///etc",
                                   "http://example.invalid", "https://127.0.0.1:8080/?x=1"};
    for (const std::string& url : refused) {
        EXPECT_THROW(HttpSource(url, GatherLimits()), FetchFailed) << url;
    }
    // This block would pass quietly if nothing were thrown; the loop above already demands the
    // throw for the same address.
    try {
        HttpSource("http://192.0.2.1:8080", GatherLimits());
    } catch (const FetchFailed& error) {
        EXPECT_STREQ(error.what(),
                     "'http://192.0.2.1:8080' is not https: results are only gathered over verified "
                     "TLS (plain http only from this machine, 127.0.0.1)");
    }
    // Here the constructor alone is tried and nothing is fetched, so no server needs to listen at
    // these addresses.
    for (const std::string url :
         {"http://127.0.0.1:8080", "http://localhost:8080", "https://league.example:443"}) {
        EXPECT_NO_THROW(HttpSource(url, GatherLimits())) << url;
    }
}

// The certificate names the server's address and is valid for a day, so neither a wrong name nor
// an expired date can be the reason for the refusal. That leaves the missing authority, which the
// message must give. The test needs the openssl command.
TEST(GatherHttp, AServerWhoseCertificateDoesNotVerifyIsNotRead) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    TempDir dir;
    // A certificate of its own making, for 127.0.0.1: no authority vouches for it.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() +
                                " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FaultServer server(sessions, {"--tls", (dir / "cert.pem").string(), (dir / "key.pem").string()});
    Archive archive(dir / "league.sqlite");
    auto source = HttpSource(server.Url(), GatherLimits());
    const GatherRun run = Gather(archive, *source);
    // The gather stops instead of refusing single sessions, and nothing reaches the archive.
    EXPECT_TRUE(run.outcome.stopped);
    EXPECT_NE(run.err.find("SSL certificate problem: self-signed certificate"), std::string::npos) << run.err;
    EXPECT_EQ(Held(archive), "");
}

} // namespace
} // namespace league
