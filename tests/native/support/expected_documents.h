// The documents the plugin writes outside the scoring updates, and the headers of the stream files,
// written out line by line for the tests to compare against. Times and versions are the texts the
// test compares with: a literal time, "0" for one not set, or "<TIME>" once masked.
#pragma once

#include <string>

namespace expected {

// The host version text before any Startup, and after Startup(1880).
constexpr char kHostVersion[] = "rFactor2 v1.880";

// CurrentScoring.xml and CurrentStream.xml in their status form, as Startup (state 1), EndSession
// (3) and Shutdown (0) leave them; they carry no session start.
std::string ScoringStatus(const std::string& serverStart, int serverState,
                          const std::string& hostVersion = kHostVersion);
std::string StreamStatus(const std::string& serverStart, int serverState,
                         const std::string& hostVersion = kHostVersion);

// The open headers a session start writes: CurrentStream.xml's for all nodes, and the filtered
// file's for all but score nodes.
std::string StreamHeader(const std::string& serverStart, const std::string& sessionStart,
                         const std::string& hostVersion = kHostVersion);
std::string FilteredStreamHeader(const std::string& serverStart, const std::string& sessionStart,
                                 const std::string& hostVersion = kHostVersion);

// The scoring document of a record whose vehicle count is zero and whose other fields are zero but
// for the session number and the player file name.
std::string ScoringDocumentWithoutVehicles(int sessionId, int inGameStart, const std::string& playerFileName,
                                           const std::string& serverStart, const std::string& sessionStart);

// The four log lines that name the files of the profile folder Driver1, "<TIME>" and "<DIR>" for
// the masked timestamps and working directory.
extern const char kDriver1PathLines[];

} // namespace expected
