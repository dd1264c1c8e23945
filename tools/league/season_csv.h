// The season's CSV files: each published session's results, and the standings after the last held
// round (drivers, teams, and every class in one file), one kind of value per column.
#pragma once

#include "tools/league/season.h"

#include <nlohmann/json.hpp>
#include <string>

namespace league {

std::string ResultsCsv(const nlohmann::json& published);
std::string DriverStandingsCsv(const std::vector<DriverRow>& rows, bool withClass);
std::string ClassStandingsCsv(const std::vector<ClassStandings>& classes);
std::string TeamStandingsCsv(const std::vector<TeamRow>& rows);

} // namespace league
