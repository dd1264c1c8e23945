// A kept session as the servers' "Sessions" folders hold it: the scoring document and the stream
// (absent when the plugin kept none), both as the bytes the server wrote, with what their names and
// documents say. Made only by ReadKeptSession (kept_session_reader.h), which refuses a bad file.
#pragma once

#include <optional>
#include <string>

namespace league {

struct KeptSession {
    std::string start;        // "2027-01-03-21-05-54": the name's start, equal to the document's SessionStart
    std::string kind;         // "Race1": the name's kind
    bool unfinished = false;  // "-Unfinished" in the name: kept without the session's end
    std::string track;        // the scoring document's TrackName
    std::string scoring_name; // "2027-01-03-21-05-54-Race1-Scoring.xml"
    std::string scoring;      // its bytes
    std::optional<std::string> stream_name;
    std::optional<std::string> stream;
};

} // namespace league
