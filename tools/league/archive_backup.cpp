// Archive::Backup: SQLite's online backup into a temporary file beside the destination, checked,
// then renamed into place, so a copy is whole and consistent even while an import writes.
#include "tools/league/archive.h"

#include "tools/league/sqlite_statement.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace league {

namespace {

// Copies in steps of this many pages, so that an import waiting for the archive gets a turn.
constexpr int kPagesPerStep = 256;

void CopyInto(sqlite3* source, sqlite3* copy, const std::string& dest) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (backup == nullptr) {
        ThrowSqliteError(copy, "starting the backup to '" + dest + "'");
    }
    int result = SQLITE_OK;
    do {
        result = sqlite3_backup_step(backup, kPagesPerStep);
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (result != SQLITE_DONE) {
        ThrowSqliteError(copy, "copying the archive to '" + dest + "'");
    }
    Statement check(copy, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok") {
        throw ArchiveError("the backup '" + dest + "' does not check: " + check.Text(0));
    }
}

} // namespace

void Archive::Backup(const std::filesystem::path& dest) const {
    std::error_code error;
    if (std::filesystem::exists(dest, error) || std::filesystem::is_symlink(dest, error)) {
        throw ArchiveError("the backup '" + dest.string() + "' is there already; name a new file");
    }
    std::filesystem::path temporary = dest;
    temporary += ".tmp~";
    std::filesystem::remove(temporary, error); // a backup killed before its rename left it
    sqlite3* copy = nullptr;
    const std::string name = temporary.string();
    if (sqlite3_open_v2(name.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = copy != nullptr ? sqlite3_errmsg(copy) : "out of memory";
        sqlite3_close(copy);
        throw ArchiveError("the backup '" + name + "' does not open: " + message);
    }
    try {
        CopyInto(db_, copy, dest.string());
    } catch (...) {
        sqlite3_close(copy);
        std::filesystem::remove(temporary, error);
        throw;
    }
    sqlite3_close(copy);
    std::filesystem::rename(temporary, dest, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw ArchiveError("the backup could not be put in place as '" + dest.string() + "'");
    }
}

} // namespace league
