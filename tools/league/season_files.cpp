// JSON as two-space-indented text with sorted keys and a final line end; CSV from season_csv.
#include "tools/league/season_files.h"

#include "tools/league/season_csv.h"
#include "tools/league/standings_document.h"

namespace league {
namespace {

// Builds a map from relative path to file text and leaves writing to the caller. Each session's
// JSON and CSV come from the same published document, and the standings files all draw on the same
// season value.
std::string JsonText(const nlohmann::json& document) {
    return document.dump(2) + "\n";
}

} // namespace

std::map<std::string, std::string> SeasonFiles(const LeagueFile& file, const Season& season) {
    std::map<std::string, std::string> files;
    for (const PublishedSession& one : season.documents) {
        files["results/" + one.stem + ".json"] = JsonText(one.document);
        files["results/" + one.stem + ".csv"] = ResultsCsv(one.document);
    }
    files["standings.json"] = JsonText(StandingsDocument(file, season));
    // back() on an empty container is undefined, so a season without standings takes an empty
    // StandingsAfter, and the three CSV entries still appear in the map.
    const StandingsAfter last = season.standings.empty() ? StandingsAfter{} : season.standings.back();
    files["standings-drivers.csv"] = DriverStandingsCsv(last.drivers, true);
    files["standings-teams.csv"] = TeamStandingsCsv(last.teams);
    files["standings-classes.csv"] = ClassStandingsCsv(last.classes);
    return files;
}

} // namespace league
