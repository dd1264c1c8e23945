// Checks a kept session's files as fetched from a server against its index entry and makes the
// KeptSession the archive takes; a cut, half-written or foreign file is refused with the reason.
#pragma once

#include "tools/league/kept_session.h"
#include "tools/league/session_index.h"

#include <optional>
#include <string>

namespace league {

// Throws RefusedFile. `where` names the server's folder or URL in messages.
KeptSession ReadKeptSession(const IndexEntry& entry, std::string scoring, std::optional<std::string> stream,
                            const std::string& where);

// The closing tags a reader adds to parse an open stream document.
constexpr const char* kStreamClose = "</Stream></rFactorStream>";

} // namespace league
