// zolvarin-league gather: every server of the league file, in its order, into the archive.
#include "tools/league/commands.h"

#include "tools/league/archive.h"
#include "tools/league/gather.h"
#include "tools/league/league_file.h"
#include "tools/league/league_paths.h"

namespace league {

// Returns 0 when every server was gathered whole, 1 when some server stopped, had a refusal or
// gave no source, and 2 when the league file does not read or an ArchiveError reaches this
// function.
int GatherCommand(const std::filesystem::path& league_file, std::ostream& out, std::ostream& err) {
    const LeagueFileRead read = ReadLeagueFile(league_file.string());
    if (!read.file) {
        err << read.error << "\n";
        return 2;
    }
    const LeagueFile& league = *read.file;
    try {
        // One archive is opened for all servers, so a failure to open it ends the command before
        // any server is asked.
        Archive archive(FromLeagueFile(league_file, league.archive));
        const GatherLimits limits;
        bool whole = true;
        for (const Server& server : league.servers) {
            std::unique_ptr<SessionSource> source;
            try {
                // A folder takes precedence; the URL is used only when the folder is empty.
                source = server.folder.empty()
                             ? HttpSource(server.url, limits)
                             : FolderSource(FromLeagueFile(league_file, server.folder).string());
            } catch (const FetchFailed& error) {
                err << "server '" << server.name << "': " << error.what() << "\n";
                whole = false;
                continue;
            }
            const GatherOutcome outcome = GatherServer(archive, server.name, *source, limits, out, err);
            // Once false, it stays false. Sessions already in the archive do not count against a
            // server.
            whole = whole && !outcome.stopped && outcome.refused == 0;
        }
        return whole ? 0 : 1;
    } catch (const ArchiveError& error) {
        err << "zolvarin-league: " << error.what() << "\n";
        return 2;
    }
}

} // namespace league
