// A prepared SQLite statement that finalizes itself, with values bound by position only: the
// archive never puts a value into SQL text.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace league {

class Statement {
public:
    Statement(sqlite3* db, const char* sql); // throws ArchiveError when the SQL does not prepare
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& Bind(int index, long long number);

    // True while a row is there; false when done. Throws ArchiveError on any other result, with
    // SQLITE_BUSY told apart (see IsBusy).
    bool Step();

    std::string Text(int column) const;
    std::string Blob(int column) const;
    long long Integer(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL without results (transactions, schema steps); throws ArchiveError.
void Execute(sqlite3* db, const char* sql);

// The error of a failed call, "what: SQLite's message"; busy when another connection holds the lock.
[[noreturn]] void ThrowSqliteError(sqlite3* db, const std::string& what);

} // namespace league
