// The archive against real SQLite files: schema version and migration, one transaction per
// session, nothing imported twice, two writers at once, refusals that leave the file as it was.
#include "tools/league/archive.h"

#include "tests/league/support/league_test_support.h"
#include "tools/league/archive_migrations.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace league {
namespace {

using league_test::ReadFile;
using league_test::TempDir;
using league_test::WriteFile;

// The file names follow from start and kind, so "2027-01-03-21-05-54" and "Race1" give
// "2027-01-03-21-05-54-Race1-Scoring.xml". A stream of std::nullopt makes a session without a
// stream file, while an empty string makes one whose stream file is empty; the tests tell the two
// apart.
KeptSession Session(const std::string& start, const std::string& kind, const std::string& scoring,
                    const std::optional<std::string>& stream) {
    KeptSession session;
    session.start = start;
    session.kind = kind;
    session.track = "Rivermoor";
    session.scoring_name = start + "-" + kind + "-Scoring.xml";
    session.scoring = scoring;
    // The stream's name and text are set together or not at all: Summary reads the name whenever
    // there is a text.
    if (stream) {
        session.stream_name = start + "-" + kind + "-Stream.xml";
        session.stream = stream;
    }
    return session;
}

// Runs SQL on the file through a connection of its own, as another program would.
void RunSql(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this helper only. The test that called it runs on, already marked as
    // failed.
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // An expectation that does not return, so the message is freed and the connection closed after
    // a failed statement too. On success message is still null, which sqlite3_free accepts.
    EXPECT_EQ(result, SQLITE_OK) << (message != nullptr ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// One line for each session, in the order AllSessions gives them, so comparing the whole string
// checks the order as well. Texts appear by size only: a "<r/>" shows as 4, an empty stream as its
// name and 0, no stream as "-". A test that cares about the bytes has to compare them itself.
std::string Summary(const Archive& archive) {
    std::string summary;
    for (const ArchivedSession& s : archive.AllSessions()) {
        summary +=
            s.server + " " + s.files.start + " " + s.files.kind + " " + s.files.scoring_name + " " +
            std::to_string(s.files.scoring.size()) + " " +
            (s.files.stream ? *s.files.stream_name + " " + std::to_string(s.files.stream->size()) : "-") +
            "\n";
    }
    return summary;
}

TEST(Archive, ANewArchiveHasTheSchemaVersionAndKeepsWhatIsImported) {
    TempDir dir;
    const auto path = dir / "league.sqlite";
    {
        // The inner scope closes this connection before the file is opened again, so what is read
        // below comes from the file and not from the state of the object that wrote it.
        Archive archive(path);
        EXPECT_EQ(archive.SchemaVersion(), 1);
        EXPECT_EQ(Archive::kSchemaVersion, 1);
        // The length is given because a string made from the bare literal would end at the zero
        // byte and hold only "s". The three imports run in the exact reverse of the expected
        // order, so a listing in order of insertion would fail the comparison below.
        EXPECT_EQ(archive.Import("Split B",
                                 Session("2027-01-03-21-05-54", "Race1", "<b/>", std::string("s\0b", 3))),
                  ImportOutcome::kImported);
        EXPECT_EQ(archive.Import("Split A", Session("2027-01-03-21-05-54", "Race1", "<a/>", std::nullopt)),
                  ImportOutcome::kImported);
        EXPECT_EQ(archive.Import("Split A", Session("2027-01-03-20-00-05", "Practice1", "", std::string())),
                  ImportOutcome::kImported);
    }
    const Archive reopened(path);
    // By start, then server; an empty stream stays an empty stream, not none.
    EXPECT_EQ(Summary(reopened),
              "Split A 2027-01-03-20-00-05 Practice1 2027-01-03-20-00-05-Practice1-Scoring.xml 0 "
              "2027-01-03-20-00-05-Practice1-Stream.xml 0\n"
              "Split A 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 -\n"
              "Split B 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 "
              "2027-01-03-21-05-54-Race1-Stream.xml 3\n");
    // Index 2 is Split B, last in the order by start and server. The summary has shown only that 3
    // bytes came back; this shows that the zero byte and the "b" after it did.
    EXPECT_EQ(*reopened.AllSessions()[2].files.stream, std::string("s\0b", 3));
    EXPECT_TRUE(reopened.Has("Split B", "2027-01-03-21-05-54", "Race1"));
    EXPECT_FALSE(reopened.Has("Split C", "2027-01-03-21-05-54", "Race1"));
}

TEST(Archive, TheSameSessionAgainIsNotImportedTwice) {
    TempDir dir;
    Archive archive(dir / "league.sqlite");
    const KeptSession race = Session("2027-01-03-21-05-54", "Race1", "<r/>", std::string("<s/>"));
    EXPECT_EQ(archive.Import("A", race), ImportOutcome::kImported);
    // The same server with the same names and texts is an answer, not an error: a repeated import
    // returns kAlreadyThere, where a session that differs under the same key throws
    // SessionConflict.
    EXPECT_EQ(archive.Import("A", race), ImportOutcome::kAlreadyThere);
    EXPECT_EQ(archive.AllSessions().size(), 1u);
}

// Server and start are equal here and only the kind differs, so the kind has to be part of what
// identifies a session.
TEST(Archive, SessionsOfTwoKindsStartedInOneSecondAreTwo) {
    TempDir dir;
    Archive archive(dir / "league.sqlite");
    EXPECT_EQ(archive.Import("A", Session("2027-01-03-21-05-54", "Qualifying1", "<q/>", std::nullopt)),
              ImportOutcome::kImported);
    EXPECT_EQ(archive.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::nullopt)),
              ImportOutcome::kImported);
    EXPECT_EQ(Summary(archive),
              "A 2027-01-03-21-05-54 Qualifying1 2027-01-03-21-05-54-Qualifying1-Scoring.xml 4 -\n"
              "A 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 -\n");
}

TEST(Archive, ADifferentSessionUnderTheSameServerStartAndKindIsRefused) {
    TempDir dir;
    Archive archive(dir / "league.sqlite");
    ASSERT_EQ(archive.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::nullopt)),
              ImportOutcome::kImported);
    // Server, start and kind match the session already held, while the scoring text and its file
    // name differ.
    KeptSession other = Session("2027-01-03-21-05-54", "Race1", "<other/>", std::nullopt);
    other.scoring_name = "2027-01-03-21-05-54-Race1-2-Scoring.xml";
    try {
        archive.Import("A", other);
        // Reached only when Import returned normally. FAIL records the failure and returns from
        // the test, so the catch below does not see it; an exception of another type leaves the
        // test and is reported by GoogleTest.
        FAIL() << "imported";
    } catch (const SessionConflict& error) {
        EXPECT_STREQ(error.what(), "server 'A' has another Race1 starting 2027-01-03-21-05-54 in the archive "
                                   "(2027-01-03-21-05-54-Race1-Scoring.xml); "
                                   "'2027-01-03-21-05-54-Race1-2-Scoring.xml' is not imported");
    }
    // The size 4 is that of "<r/>"; had "<other/>" taken its place, it would read 8.
    EXPECT_EQ(Summary(archive), "A 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 -\n");
}

TEST(Archive, AnImportThatFailsPartWayLeavesNoHalfSession) {
    TempDir dir;
    const auto path = dir / "league.sqlite";
    { Archive made(path); }
    // The stream's row fails after the session's and the scoring document's rows went in.
    RunSql(path, "CREATE TRIGGER no_streams BEFORE INSERT ON kept_file WHEN NEW.role = 'stream' "
                 "BEGIN SELECT RAISE(ABORT, 'no streams today'); END;");
    Archive archive(path);
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open with its
    // earlier rows. The empty archive checked next therefore depends on Import rolling the whole
    // transaction back.
    EXPECT_THROW(archive.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::string("<s/>"))),
                 ArchiveError);
    EXPECT_EQ(Summary(archive), "");
    EXPECT_FALSE(archive.Has("A", "2027-01-03-21-05-54", "Race1"));
    // The connection is usable again: the next session goes in whole.
    EXPECT_EQ(archive.Import("A", Session("2027-01-03-20-00-05", "Practice1", "<p/>", std::nullopt)),
              ImportOutcome::kImported);
}

TEST(Archive, MigratesAnEmptyFileAndRefusesANewerOrForeignOne) {
    TempDir dir;
    // An empty file is an SQLite database of version 0: it gets every step.
    WriteFile(dir / "empty.sqlite", "");
    EXPECT_EQ(Archive(dir / "empty.sqlite").SchemaVersion(), 1);

    { Archive made(dir / "newer.sqlite"); }
    // One above kSchemaVersion. When a migration step is added, this number and both versions in
    // the expected message have to move with it, or the file is no longer a newer one.
    RunSql(dir / "newer.sqlite", "PRAGMA user_version = 2");
    try {
        Archive newer(dir / "newer.sqlite");
        FAIL() << "opened";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the archive '" + (dir / "newer.sqlite").string() +
                      "' has schema version 2, made by a newer zolvarin-league; this "
                      "one reads up to version 1");
    }

    // RunSql creates the file, since sqlite3_open makes a database that is not there. Its version
    // is 0, like that of the empty file above, but it holds a table and no application id, so
    // version 0 alone must not be enough to migrate a file.
    RunSql(dir / "other.sqlite", "CREATE TABLE contacts (name TEXT)");
    // The bytes are taken before the refusal and compared after it: setting a version or an
    // application id in a foreign file would show up here.
    const std::string before = ReadFile(dir / "other.sqlite");
    try {
        Archive other(dir / "other.sqlite");
        FAIL() << "opened";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + (dir / "other.sqlite").string() +
                      "' is an SQLite file of another program, not a league archive");
    }
    EXPECT_EQ(ReadFile(dir / "other.sqlite"), before);

    WriteFile(dir / "text.sqlite", "league = 'not a database'\n");
    // SQLite reads a file's header at the first access and not in sqlite3_open, so an open that
    // succeeds does not yet prove the file to be a database. The constructor must have found out
    // by the time it returns.
    EXPECT_THROW(Archive(dir / "text.sqlite"), ArchiveError);
    EXPECT_EQ(ReadFile(dir / "text.sqlite"), "league = 'not a database'\n");
}

TEST(Archive, TheStepsAreAppliedInOrderFromTheFileVersion) {
    // Version 1 is the first step; an archive left at 0 by a step that failed gets it again.
    ASSERT_EQ(ArchiveMigrations().size(), 1u);
    TempDir dir;
    // Only the application id is set: user_version is still 0 and there are no tables. The id is
    // what sets this file apart from the foreign one of the test before, which is refused.
    RunSql(dir / "half.sqlite", "PRAGMA application_id = 1514947905");
    Archive archive(dir / "half.sqlite");
    EXPECT_EQ(archive.SchemaVersion(), 1);
    EXPECT_EQ(archive.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::nullopt)),
              ImportOutcome::kImported);
}

TEST(Archive, AnImportWaitsForAnotherWriterAndSaysSoWhenItWaitedTooLong) {
    TempDir dir;
    const auto path = dir / "league.sqlite";
    { Archive made(path); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's single write lock at once, without a row being written, and
    // holds it until the COMMIT further down.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Opening succeeds while the lock is held, so opening an archive that is up to date must not
    // need to write. The 200 is the wait in milliseconds that the message repeats.
    Archive waiting(path, Archive::Mode::kWrite, 200);
    try {
        waiting.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::nullopt));
        FAIL() << "imported while another writer held the archive";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()), "the archive '" + path.string() +
                                                 "' is held by another zolvarin-league; waited 200 ms, and "
                                                 "'2027-01-03-21-05-54-Race1-Scoring.xml' is not imported");
    }
    // A writer that lets go within the wait: the import waits and goes in.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    // The lock is let go after about 300 ms, far inside this wait of 10000 ms, which leaves room
    // for a slow machine.
    Archive patient(path, Archive::Mode::kWrite, 10000);
    // EXPECT and not ASSERT: returning here would destroy the release thread while it is still
    // joinable, and that ends the whole program.
    EXPECT_EQ(patient.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::nullopt)),
              ImportOutcome::kImported);
    // The thread uses the other connection, so it has to be finished before that connection is
    // closed.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(Summary(patient), "A 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 -\n");
}

TEST(Archive, TwoImportsAtOnceBothFinishAndNothingIsTwice) {
    TempDir dir;
    const auto path = dir / "league.sqlite";
    { Archive made(path); }
    // Two writers each import the same twenty sessions in opposite orders.
    std::vector<KeptSession> sessions;
    for (int i = 0; i < 20; ++i) {
        // The zero in front keeps text order equal to number order: 7 gives "...-05-07", which
        // sorts before "...-05-10".
        const std::string start = "2027-01-03-21-05-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        sessions.push_back(
            Session(start, "Race1", std::string(100000, static_cast<char>('a' + i)), std::nullopt));
    }
    int imported[2] = {0, 0};
    // Each writer opens an archive, and so a connection, of its own and counts in its own element,
    // so the threads share nothing they change but the file.
    auto run = [&](int writer) {
        Archive archive(path);
        for (int i = 0; i < 20; ++i) {
            // Writer 0 goes from 0 up to 19 and writer 1 from 19 down to 0, so both begin with
            // sessions the other has not reached and later meet those it has imported.
            const KeptSession& session = sessions[static_cast<size_t>(writer == 0 ? i : 19 - i)];
            if (archive.Import("A", session) == ImportOutcome::kImported) {
                ++imported[writer];
            }
        }
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    // How the twenty are shared out depends on timing, 12 and 8 for instance; only the sum is
    // fixed. A session imported by both would make it 21.
    EXPECT_EQ(imported[0] + imported[1], 20);
    const Archive archive(path);
    const auto all = archive.AllSessions();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[0].files.start, "2027-01-03-21-05-00");
    EXPECT_EQ(all[19].files.start, "2027-01-03-21-05-19");
    // Session 19 was filled with 'a' + 19, which is 't'.
    EXPECT_EQ(all[19].files.scoring, std::string(100000, 't'));
}

TEST(Archive, ABackupIsAWholeCopyOfWhatWasCommitted) {
    TempDir dir;
    const auto path = dir / "league.sqlite";
    Archive archive(path);
    archive.Import("A", Session("2027-01-03-21-05-54", "Race1", "<r/>", std::string("<s/>")));
    // Another writer's open transaction is not in the copy.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN; INSERT INTO session (server, start, kind, unfinished, track) VALUES "
                           "('B', '2027-01-03-22-00-00', 'Race2', 0, 'X');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The other connection has inserted its row but not committed it, so the backup has to work
    // beside an open write transaction.
    archive.Backup(dir / "copy.sqlite");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(std::filesystem::exists(dir / "copy.sqlite.tmp~"));
    // Opened as it is, so no migration on opening can complete the copy: what is read is what
    // Backup wrote.
    const Archive copy(dir / "copy.sqlite", Archive::Mode::kAsItIs);
    EXPECT_EQ(Summary(copy), "A 2027-01-03-21-05-54 Race1 2027-01-03-21-05-54-Race1-Scoring.xml 4 "
                             "2027-01-03-21-05-54-Race1-Stream.xml 4\n");

    // A file at the destination is never replaced.
    WriteFile(dir / "taken.sqlite", "mine");
    // The file there is not even a database, so the refusal rests on its being there and not on
    // what it holds.
    try {
        archive.Backup(dir / "taken.sqlite");
        FAIL() << "replaced";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the backup '" + (dir / "taken.sqlite").string() + "' is there already; name a new file");
    }
    EXPECT_EQ(ReadFile(dir / "taken.sqlite"), "mine");
}

TEST(Archive, OpenedAsItIsTheArchiveIsNotMadeNorMigrated) {
    TempDir dir;
    EXPECT_THROW(Archive(dir / "missing.sqlite", Archive::Mode::kAsItIs), ArchiveError);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite"));
    // The same state as "half.sqlite" above, which the default mode brings to version 1; opened as
    // it is, it has to stay at 0.
    RunSql(dir / "zero.sqlite", "PRAGMA application_id = 1514947905");
    const Archive zero(dir / "zero.sqlite", Archive::Mode::kAsItIs);
    EXPECT_EQ(zero.SchemaVersion(), 0);
}

} // namespace
} // namespace league
