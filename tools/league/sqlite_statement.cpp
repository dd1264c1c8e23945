// SQLite's prepared statements, with bound values and errors turned into ArchiveError.
#include "tools/league/sqlite_statement.h"

#include "tools/league/archive.h"

namespace league {

// Wraps SQLite's C calls so that a failure to prepare, bind, step or execute leaves as an
// exception with the connection's own message. A Statement is prepared by its constructor, then
// bound, stepped and read, in that order; columns hold values only after Step has returned true.
// The Bind calls return the statement, so they can be chained.
void ThrowSqliteError(sqlite3* db, const std::string& what) {
    const int code = sqlite3_extended_errcode(db);
    std::string message = what + ": " + sqlite3_errmsg(db);
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        message += " (another zolvarin-league holds the archive)";
    }
    throw ArchiveError(message);
}

// A throw here skips the destructor, but a failed prepare leaves stmt_ null, so there is nothing
// to finalize.
Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        ThrowSqliteError(db, "preparing a statement of the archive");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not outlive
    // it. Indexes start at 1.
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK) {
        ThrowSqliteError(db_, "binding a value");
    }
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    // An empty view's data() may be null, which SQLite would store as NULL, not as no bytes.
    static const char none = 0;
    const char* data = bytes.empty() ? &none : bytes.data();
    if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
        ThrowSqliteError(db_, "binding a value");
    }
    return *this;
}

Statement& Statement::Bind(int index, long long number) {
    if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) {
        ThrowSqliteError(db_, "binding a value");
    }
    return *this;
}

bool Statement::Step() {
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    ThrowSqliteError(db_, "reading or writing the archive");
}

std::string Statement::Text(int column) const {
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count. Using that count keeps embedded zero bytes.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::Blob(int column) const {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // NULL and a blob of no bytes both come back as an empty string; IsNull tells them apart.
    return bytes == nullptr ? std::string()
                            : std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

long long Statement::Integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

// Ask this before Text or Blob on the same column, because SQLite leaves the type undefined after
// a conversion.
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void Execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is freed before the throw, which would otherwise leak it; ThrowSqliteError
        // reads the error from the connection.
        sqlite3_free(message);
        ThrowSqliteError(db, "running the archive's SQL");
    }
}

} // namespace league
