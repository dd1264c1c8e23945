// The archive's schema, as ordered steps: step i takes an archive from version i to i + 1
// (PRAGMA user_version). A step, once released, is never changed: later changes are new steps.
#pragma once

#include <vector>

namespace league {

// The SQL of each step, oldest first; the archive's schema version is the number of steps applied.
const std::vector<const char*>& ArchiveMigrations();

} // namespace league
