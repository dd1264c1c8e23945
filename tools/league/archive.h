// The league's archive: one SQLite file holding every gathered session's kept files, byte for byte,
// known by its server, start and kind, so that results can be made again long after the servers' bounded
// folders dropped them. The season code reads it through AllResults().
#pragma once

#include "tools/league/kept_session.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace league {

// What the season code gets for each archived session.
struct ArchivedResults {
    std::string server;      // the server's name in the league file
    std::string start;       // "2027-01-03-21-05-54", the session's SessionStart (the server's local time)
    std::string kind;        // "Race1", "Qualifying1", "Practice1", ...
    bool unfinished = false; // kept without the session's end (a server closed mid-session)
    nlohmann::json results;  // the results document of schemas/results.schema.json
};

struct ArchivedSession {
    std::string server;
    KeptSession files;
};

// An archive that cannot be opened, read or written; what() says which and why.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive holds another session under the same server and start (different bytes).
class SessionConflict : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

enum class ImportOutcome {
    kImported,     // the session is in the archive now
    kAlreadyThere, // the same server and start were archived before, with the same bytes
};

class Archive {
public:
    // The schema version this program writes (PRAGMA user_version); older archives are migrated
    // on open, newer ones refused.
    static constexpr int kSchemaVersion = 1;
    // How long an import waits for another one holding the archive before it gives up.
    static constexpr int kBusyTimeoutMs = 30000;

    enum class Mode {
        kWrite,  // made when missing (its folder must be there), migrated to kSchemaVersion
        kAsItIs, // must be there, left at its version (a backup copies an older archive unchanged)
    };

    explicit Archive(const std::filesystem::path& path, Mode mode = Mode::kWrite,
                     int busy_timeout_ms = kBusyTimeoutMs);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // One transaction: the session is archived whole or not at all. Throws SessionConflict when the
    // archive holds a different session under the same server, start and kind, ArchiveError when it is
    // busy beyond the timeout or fails to write.
    ImportOutcome Import(const std::string& server, const KeptSession& session);

    bool Has(const std::string& server, const std::string& start, const std::string& kind) const;

    // Every archived session's kept files, ordered by start, then server, then kind.
    std::vector<ArchivedSession> AllSessions() const;

    // Every archived session's results document, ordered by start, then server, then kind.
    std::vector<ArchivedResults> AllResults() const;

    // A consistent copy at dest (SQLite's online backup), taken while others may write; dest is
    // written whole to a temporary name beside it and then put in place.
    void Backup(const std::filesystem::path& dest) const;

    int SchemaVersion() const;

private:
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    int busy_timeout_ms_ = kBusyTimeoutMs;
};

} // namespace league
