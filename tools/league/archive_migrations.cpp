// The archive's schema steps. A session is known by its server, start and kind (a server never
// starts two sessions of one kind in one second; unpaced test hosts start sessions of different
// kinds in one); its kept files are kept as the bytes the server wrote, so that any later results
// writer can read them again.
#include "tools/league/archive_migrations.h"

namespace league {

const std::vector<const char*>& ArchiveMigrations() {
    static const std::vector<const char*> steps = {
        // 0 -> 1: sessions and their kept files.
        "CREATE TABLE session ("
        " id INTEGER PRIMARY KEY,"
        " server TEXT NOT NULL,"
        " start TEXT NOT NULL,"
        " kind TEXT NOT NULL,"
        " unfinished INTEGER NOT NULL CHECK (unfinished IN (0, 1)),"
        " track TEXT NOT NULL,"
        " UNIQUE (server, start, kind));"
        "CREATE TABLE kept_file ("
        " session_id INTEGER NOT NULL REFERENCES session (id) ON DELETE CASCADE,"
        " role TEXT NOT NULL CHECK (role IN ('scoring', 'stream')),"
        " name TEXT NOT NULL,"
        " bytes BLOB NOT NULL,"
        " PRIMARY KEY (session_id, role));",
    };
    return steps;
}

} // namespace league
