// zolvarin-league backup: a consistent copy of the league file's archive, as it is (not migrated).
#include "tools/league/commands.h"

#include "tools/league/archive.h"
#include "tools/league/league_file.h"
#include "tools/league/league_paths.h"

namespace league {

int BackupCommand(const std::filesystem::path& league_file, const std::filesystem::path& dest,
                  std::ostream& out, std::ostream& err) {
    const LeagueFileRead read = ReadLeagueFile(league_file.string());
    // Exit code 2 covers what is found before the archive is opened; an ArchiveError from opening
    // or copying gives 1.
    if (!read.file) {
        err << read.error << "\n";
        return 2;
    }
    try {
        const std::filesystem::path path = FromLeagueFile(league_file, read.file->archive);
        // Without this check a missing archive would fail in the read-only open and end with 1,
        // and the message would not tell the user to gather first.
        if (!std::filesystem::exists(path)) {
            err << "zolvarin-league: the archive '" << path.string() << "' is not there; gather first\n";
            return 2;
        }
        const Archive archive(path, Archive::Mode::kAsItIs);
        // Refuses a dest that already exists, so each backup needs a new name.
        archive.Backup(dest);
        out << "backed up '" << path.string() << "' to '" << dest.string() << "'\n";
        return 0;
    } catch (const ArchiveError& error) {
        err << "zolvarin-league: " << error.what() << "\n";
        return 1;
    }
}

} // namespace league
