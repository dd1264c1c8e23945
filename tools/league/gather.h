// Gathering one server: its index, then each listed session not yet archived, checked and imported
// in a transaction of its own. A file that is refused is skipped; a server that stops answering, or
// an archive that stays busy, ends that server's gathering with the sessions before it archived whole.
#pragma once

#include "tools/league/archive.h"
#include "tools/league/session_source.h"

#include <ostream>
#include <string>

namespace league {

struct GatherOutcome {
    int imported = 0;
    int already_there = 0;
    int refused = 0;      // files or index entries refused, each said on err
    bool stopped = false; // the server or the archive failed; the rest waits for the next gather
};

GatherOutcome GatherServer(Archive& archive, const std::string& server, SessionSource& source,
                           const GatherLimits& limits, std::ostream& out, std::ostream& err);

} // namespace league
