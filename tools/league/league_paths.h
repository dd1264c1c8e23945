// Paths the league file names, taken relative to the league file's own folder unless absolute, so a
// command gives the same result from any working directory.
#pragma once

#include "tools/league/league_file.h"

#include <filesystem>

namespace league {

std::filesystem::path FromLeagueFile(const std::filesystem::path& league_file, const std::string& named);

} // namespace league
