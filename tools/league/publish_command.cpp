// zolvarin-league publish: the archive and the league file -> static files (the season's own code).
#include "tools/league/commands.h"

namespace league {

int PublishCommand(const std::filesystem::path& league_file, const std::filesystem::path& out_dir,
                   std::ostream& out, std::ostream& err) {
    (void)league_file;
    (void)out_dir;
    (void)out;
    err << "zolvarin-league: publish is not built yet\n";
    return 2;
}

} // namespace league
