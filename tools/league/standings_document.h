// standings.json (schemas/standings.schema.json): the rounds with their published files and the
// standings after each held round, with every decision that touched a driver and its reason.
#pragma once

#include "tools/league/season.h"

#include <nlohmann/json.hpp>

namespace league {

nlohmann::json StandingsDocument(const LeagueFile& file, const Season& season);

} // namespace league
