// Every file publish writes for a season, by its path under the output folder, with its bytes.
#pragma once

#include "tools/league/season.h"

#include <map>
#include <string>

namespace league {

// results/STEM.json and .csv for each published session; standings.json; standings-drivers.csv,
// standings-teams.csv and standings-classes.csv, the standings after the last held round.
std::map<std::string, std::string> SeasonFiles(const LeagueFile& file, const Season& season);

} // namespace league
