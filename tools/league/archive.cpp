// The archive's SQLite file: opening and migrating it, one transaction per imported session, and
// reading the sessions back. Values only ever reach SQL as bound parameters.
#include "tools/league/archive.h"

#include "tools/league/archive_migrations.h"
#include "tools/league/results_writer.h"
#include "tools/league/sqlite_statement.h"

#include <sqlite3.h>

#include <string>

namespace league {

namespace {

// "ZLEA": marks a file as this program's archive, so that another program's SQLite file named by
// mistake is refused instead of getting this program's tables.
constexpr long long kApplicationId = 0x5A4C4541;

long long PragmaValue(sqlite3* db, const char* pragma) {
    Statement statement(db, pragma);
    return statement.Step() ? statement.Integer(0) : 0;
}

// Counts every schema entry, with indexes, views and triggers among them, not just tables.
bool HasTables(sqlite3* db) {
    Statement statement(db, "SELECT count(*) FROM sqlite_schema");
    return statement.Step() && statement.Integer(0) > 0;
}

// Rolls back an open transaction unless it was committed: an import that throws leaves nothing.
class Transaction {
public:
    // BEGIN IMMEDIATE: the write lock is taken first, so two writers never both read and then
    // both write. One that waited longer than the busy timeout says so, and what was not done.
    Transaction(sqlite3* db, const std::filesystem::path& path, int busy_timeout_ms,
                const std::string& undone)
        : db_(db) {
        // The waiting happens inside this call, through the busy timeout that the Archive
        // constructor set on the connection; busy_timeout_ms itself only goes into the message.
        const int result = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Extended result codes are on, so the primary code is in the low byte:
        // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
        if ((result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED) {
            throw ArchiveError("the archive '" + path.string() +
                               "' is held by another zolvarin-league; waited " +
                               std::to_string(busy_timeout_ms) + " ms, and " + undone);
        }
        if (result != SQLITE_OK) {
            ThrowSqliteError(db_, "beginning a transaction");
        }
    }
    // Runs on an early return as well as on a throw. The result of ROLLBACK is ignored: a
    // destructor must not throw, and SQLite may already have rolled back by itself after a severe
    // error.
    ~Transaction() {
        if (open_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Execute(db_, "COMMIT");
        // Cleared only once COMMIT has gone through; if Execute throws, open_ is still true and
        // the destructor rolls back.
        open_ = false;
    }

private:
    sqlite3* db_;
    bool open_ = true;
};

// A fresh file gets every step, an older archive the steps from its version on; another program's
// file or a newer archive is refused with nothing changed.
void Migrate(sqlite3* db, const std::filesystem::path& path, int busy_timeout_ms) {
    // Reading first: an archive at this version needs no write lock, so opening one never waits
    // for an import that holds it.
    if (PragmaValue(db, "PRAGMA application_id") == kApplicationId &&
        PragmaValue(db, "PRAGMA user_version") == static_cast<long long>(ArchiveMigrations().size())) {
        return;
    }
    Transaction transaction(db, path, busy_timeout_ms, "its schema is not brought up to date");
    // Read again now that the write lock is held: another process may have migrated the file since
    // the check above, and repeating its steps would fail on tables that already exist.
    const long long version = PragmaValue(db, "PRAGMA user_version");
    const long long id = PragmaValue(db, "PRAGMA application_id");
    // A file without this program's id passes only at version 0 and with an empty schema, which is
    // how one just created by sqlite3_open_v2 looks.
    if (id != kApplicationId && (version != 0 || HasTables(db))) {
        throw ArchiveError("'" + path.string() +
                           "' is an SQLite file of another program, not a league archive");
    }
    const auto& steps = ArchiveMigrations();
    const auto known = static_cast<long long>(steps.size());
    if (version > known) {
        throw ArchiveError(
            "the archive '" + path.string() + "' has schema version " + std::to_string(version) +
            ", made by a newer zolvarin-league; this one reads up to version " + std::to_string(known));
    }
    if (version == known) {
        return; // nothing to change; the destructor ends the transaction
    }
    // The version is also the index of the first step still to run: at version 0 with one known
    // step, only steps[0] runs.
    for (long long step = version; step < known; ++step) {
        Execute(db, steps[static_cast<size_t>(step)]);
    }
    // PRAGMA takes no bound values; both numbers are this program's own.
    Execute(db, ("PRAGMA user_version = " + std::to_string(known)).c_str());
    Execute(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    transaction.Commit();
}

// An archive opened as it is: this program's, and of a version it reads.
void CheckReadable(sqlite3* db, const std::filesystem::path& path) {
    const long long version = PragmaValue(db, "PRAGMA user_version");
    if (PragmaValue(db, "PRAGMA application_id") != kApplicationId) {
        throw ArchiveError("'" + path.string() + "' is not a league archive");
    }
    // An older version passes and stays as it is, since this connection is read-only.
    if (version > static_cast<long long>(ArchiveMigrations().size())) {
        throw ArchiveError("the archive '" + path.string() + "' has schema version " +
                           std::to_string(version) + ", made by a newer zolvarin-league");
    }
}

// Names, track and the unfinished flag play no part: the same bytes under another file name count
// as the same session. A missing stream equals only another missing stream.
bool SameFiles(const KeptSession& a, const KeptSession& b) {
    return a.scoring == b.scoring && a.stream == b.stream;
}

// ReadRow takes these columns by position, so the two must change together. The inner join drops a
// session that has no scoring file; the left join keeps one that has no stream.
const char* kSelectSessions =
    "SELECT s.server, s.start, s.kind, s.unfinished, s.track, sc.name, sc.bytes, st.name, st.bytes"
    " FROM session s"
    " JOIN kept_file sc ON sc.session_id = s.id AND sc.role = 'scoring'"
    " LEFT JOIN kept_file st ON st.session_id = s.id AND st.role = 'stream'";

ArchivedSession ReadRow(const Statement& row) {
    ArchivedSession session;
    session.server = row.Text(0);
    session.files.start = row.Text(1);
    session.files.kind = row.Text(2);
    session.files.unfinished = row.Integer(3) != 0;
    session.files.track = row.Text(4);
    session.files.scoring_name = row.Text(5);
    session.files.scoring = row.Blob(6);
    // The schema allows no null name, so a null here means that the join found no stream;
    // stream_name and stream then stay unset.
    if (!row.IsNull(7)) {
        session.files.stream_name = row.Text(7);
        session.files.stream = row.Blob(8);
    }
    return session;
}

} // namespace

Archive::Archive(const std::filesystem::path& path, Mode mode, int busy_timeout_ms)
    : path_(path), busy_timeout_ms_(busy_timeout_ms) {
    const std::string name = path.string();
    const int flags =
        mode == Mode::kWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still hands back a connection, which carries the message and has
        // to be closed. It is null only when memory ran out, and sqlite3_close accepts null.
        std::string message = "the archive '" + name +
                              "' does not open: " + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw ArchiveError(message);
    }
    try {
        sqlite3_busy_timeout(db_, busy_timeout_ms);
        sqlite3_extended_result_codes(db_, 1);
        Execute(db_, "PRAGMA foreign_keys = ON");
        if (mode == Mode::kWrite) {
            Migrate(db_, path, busy_timeout_ms);
        } else {
            CheckReadable(db_, path);
        }
    } catch (const ArchiveError& error) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw ArchiveError(std::string(error.what()));
    }
}

Archive::~Archive() {
    sqlite3_close(db_);
}

int Archive::SchemaVersion() const {
    return static_cast<int>(PragmaValue(db_, "PRAGMA user_version"));
}

// The lookup, the comparison and the inserts share one write lock, so no other import can add the
// same session in between. Both early exits leave the transaction uncommitted, and its destructor
// ends it.
ImportOutcome Archive::Import(const std::string& server, const KeptSession& session) {
    Transaction transaction(db_, path_, busy_timeout_ms_, "'" + session.scoring_name + "' is not imported");
    {
        Statement existing(
            db_,
            (std::string(kSelectSessions) + " WHERE s.server = ?1 AND s.start = ?2 AND s.kind = ?3").c_str());
        existing.Bind(1, server).Bind(2, session.start).Bind(3, session.kind);
        if (existing.Step()) {
            const ArchivedSession archived = ReadRow(existing);
            if (SameFiles(archived.files, session)) {
                return ImportOutcome::kAlreadyThere;
            }
            throw SessionConflict("server '" + server + "' has another " + session.kind + " starting " +
                                  session.start + " in the archive (" + archived.files.scoring_name + "); '" +
                                  session.scoring_name + "' is not imported");
        }
    }
    Statement insert(
        db_, "INSERT INTO session (server, start, kind, unfinished, track) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, server).Bind(2, session.start).Bind(3, session.kind);
    insert.Bind(4, session.unfinished ? 1LL : 0LL).Bind(5, session.track);
    insert.Step();
    // Taken before the kept_file inserts, since each of those replaces the connection's last row
    // id.
    const long long id = sqlite3_last_insert_rowid(db_);
    Statement file(db_, "INSERT INTO kept_file (session_id, role, name, bytes) VALUES (?1, ?2, ?3, ?4)");
    file.Bind(1, id)
        .Bind(2, std::string_view("scoring"))
        .Bind(3, session.scoring_name)
        .BindBlob(4, session.scoring);
    file.Step();
    if (session.stream) {
        Statement stream(db_,
                         "INSERT INTO kept_file (session_id, role, name, bytes) VALUES (?1, ?2, ?3, ?4)");
        // The name column takes no null, so a stream without a name is stored under an empty one,
        // and ReadRow gives it back as set but empty.
        stream.Bind(1, id).Bind(2, std::string_view("stream")).Bind(3, session.stream_name.value_or(""));
        stream.BindBlob(4, *session.stream);
        stream.Step();
    }
    transaction.Commit();
    return ImportOutcome::kImported;
}

// Looks at the key alone, not the bytes, so Import can still throw SessionConflict for a session
// found here.
bool Archive::Has(const std::string& server, const std::string& start, const std::string& kind) const {
    Statement statement(db_, "SELECT 1 FROM session WHERE server = ?1 AND start = ?2 AND kind = ?3");
    statement.Bind(1, server).Bind(2, start).Bind(3, kind);
    return statement.Step();
}

std::vector<ArchivedSession> Archive::AllSessions() const {
    // Text order is also time order, because start runs from year to second in fixed widths:
    // "2027-01-03-21-05-54" sorts before "2027-01-03-21-06-00".
    Statement statement(db_, (std::string(kSelectSessions) + " ORDER BY s.start, s.server, s.kind").c_str());
    std::vector<ArchivedSession> sessions;
    while (statement.Step()) {
        sessions.push_back(ReadRow(statement));
    }
    return sessions;
}

// The documents are made anew from the kept bytes on each call. One session that gives no document
// ends the whole call, so the caller never gets a partial list.
std::vector<ArchivedResults> Archive::AllResults() const {
    std::vector<ArchivedResults> all;
    for (const ArchivedSession& session : AllSessions()) {
        ArchivedResults results;
        results.server = session.server;
        results.start = session.files.start;
        results.kind = session.files.kind;
        results.unfinished = session.files.unfinished;
        try {
            results.results = ResultsDocument(session.files);
        } catch (const ResultsError& error) {
            throw ArchiveError("server '" + session.server + "': " + error.what());
        }
        all.push_back(std::move(results));
    }
    return all;
}

} // namespace league
