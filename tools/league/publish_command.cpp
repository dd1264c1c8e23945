// zolvarin-league publish: the archive and the league file -> static files in OUT_DIR:
// standings.json and its CSV files, and results/round-NN-SERVER-SESSION.json and .csv for each
// session of each held round. Everything is made in memory first; a mistake publishes nothing.
#include "tools/league/commands.h"

#include "tools/league/archive.h"
#include "tools/league/league_file.h"
#include "tools/league/league_paths.h"
#include "tools/league/published_files.h"
#include "tools/league/season.h"
#include "tools/league/season_files.h"
#include "tools/league/season_page.h"

#include <map>

namespace league {

// Reads the league file, assembles the season from the archive and writes the files made from
// both, returning early at each failure so that OUT_DIR is not touched until the season stands.
// Exit code 2 means the league file or the archive could not be used, 1 that the season could not
// be assembled or a folder or file could not be made. Notes, unapplied lines and unmatched drivers
// are only reported; the run goes on after them.
int PublishCommand(const std::filesystem::path& league_file, const std::filesystem::path& out_dir,
                   std::ostream& out, std::ostream& err) {
    const LeagueFileRead read = ReadLeagueFile(league_file.string());
    if (!read.file) {
        err << read.error << "\n";
        return 2;
    }
    const LeagueFile& league = *read.file;
    const std::filesystem::path archivePath = FromLeagueFile(league_file, league.archive);
    // With an error code the check does not throw: an absent archive and one that cannot be looked
    // at both give false and this message.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(archivePath, missing)) {
        err << "zolvarin-league: no archive at " << archivePath.string() << " (gather first)\n";
        return 2;
    }
    Season season;
    try {
        const Archive archive(archivePath);
        const std::string error = AssembleSeason(league, archive.AllResults(), season);
        if (!error.empty()) {
            err << error << "; nothing is published\n";
            return 1;
        }
    } catch (const ArchiveError& error) {
        err << "zolvarin-league: " << error.what() << "\n";
        return 2;
    }
    for (const std::string& note : season.notes) {
        out << note << "\n";
    }
    for (const std::string& line : season.unapplied) {
        err << line << "\n";
    }
    for (const Unmatched& one : season.unmatched) {
        err << "round " << one.round << ", " << one.session << " of '" << one.server << "': the driver '"
            << one.driver << "' matches no entry; not scored\n";
    }
    std::error_code made;
    // Makes OUT_DIR too when it is absent. Folders already there are no error, so a season can be
    // published again into the same place.
    std::filesystem::create_directories(out_dir / "results", made);
    if (made) {
        err << "zolvarin-league: cannot make " << (out_dir / "results").string() << ": " << made.message()
            << "\n";
        return 1;
    }
    // The keys are paths under OUT_DIR. The merge below adds only names not yet in the map: were a
    // name in both, the one from SeasonFiles would stay.
    std::map<std::string, std::string> files = SeasonFiles(league, season);
    files.merge(SeasonPageFiles(league)); // the season page and splits.json beside them

    for (const auto& [name, bytes] : files) {
        if (!WriteWholeFile(out_dir / name, bytes)) {
            err << "zolvarin-league: cannot write " << (out_dir / name).string() << "\n";
            return 1;
        }
    }
    out << "published " << files.size() << " files for " << season.held.size() << " of "
        << league.rounds.size() << " rounds in " << out_dir.string() << "\n";
    return 0;
}

} // namespace league
