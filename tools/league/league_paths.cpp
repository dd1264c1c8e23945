// FromLeagueFile: a named path beside the league file.
#include "tools/league/league_paths.h"

namespace league {

std::filesystem::path FromLeagueFile(const std::filesystem::path& league_file, const std::string& named) {
    const std::filesystem::path path(named);
    if (path.is_absolute()) {
        return path;
    }
    return league_file.parent_path() / path;
}

} // namespace league
