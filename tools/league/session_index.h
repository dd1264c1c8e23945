// SessionIndex.xml of a server's "Sessions" folder, as schemas/sessions.xsd describes it: which kept
// sessions there are and their files' sizes. Only a listed name of the kept names' pattern is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

struct IndexEntry {
    std::string start; // from ScoringFile's name
    std::string kind;
    bool unfinished = false;
    std::string scoring_file;
    std::uint64_t scoring_bytes = 0;
    std::optional<std::string> stream_file;
    std::uint64_t stream_bytes = 0;
};

struct SessionIndex {
    std::vector<IndexEntry> sessions; // in the index's order, oldest first
    std::vector<std::string> refused; // one message per Session left out, and why
};

// Throws RefusedFile when the index as a whole cannot be read; `what` names it in messages.
SessionIndex ParseSessionIndex(std::string_view bytes, const std::string& what);

} // namespace league
