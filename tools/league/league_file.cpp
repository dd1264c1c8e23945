// Reads the league file (TOML, with toml++) into LeagueFile. A first form: the real reader follows.
#include "tools/league/league_file.h"

namespace league {

LeagueFileRead ParseLeagueText(const std::string&, const std::string& path) {
    LeagueFileRead read;
    read.error = path + ":1: a league file; expected a reader that is not written yet";
    return read;
}

LeagueFileRead ReadLeagueFile(const std::string& path) {
    return ParseLeagueText("", path);
}

std::vector<int> PresetTable(const std::string&) {
    return {};
}

std::optional<SessionKind> KindOfSession(const std::string&) {
    return std::nullopt;
}

const Entry* MatchEntry(const LeagueFile&, const std::string&) {
    return nullptr;
}

std::string TeamAt(const Entry& entry, int) {
    return entry.team;
}

std::string ClassAt(const Entry& entry, int) {
    return entry.className;
}

} // namespace league
