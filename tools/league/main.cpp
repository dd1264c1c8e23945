// zolvarin-league's entry: reads the command line and hands it to one command.
#include "tools/league/commands.h"

#include <cstring>
#include <iostream>

namespace {

// Picks one of three commands by its name and exact number of arguments, gives it the standard
// streams and returns its result as the exit code. A known command with too few or too many
// arguments ends in the usage text, as an unknown one does.
constexpr const char* kUsage = "usage: zolvarin-league gather LEAGUE_FILE\n"
                               "       zolvarin-league publish LEAGUE_FILE OUT_DIR\n"
                               "       zolvarin-league backup LEAGUE_FILE DEST\n";

// Exit code 2 and the error stream, where --help prints the same text to standard output with 0.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace league;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "gather" && argc == 3) {
        return GatherCommand(argv[2], std::cout, std::cerr);
    }
    if (command == "publish" && argc == 4) {
        return PublishCommand(argv[2], argv[3], std::cout, std::cerr);
    }
    if (command == "backup" && argc == 4) {
        return BackupCommand(argv[2], argv[3], std::cout, std::cerr);
    }
    return Usage();
}
