// The three commands of zolvarin-league, each in its own file (gather_command.cpp,
// publish_command.cpp, backup_command.cpp). Each reports to out and err and returns the exit code:
// 0 done, 1 something was refused or failed (the message says what), 2 the command cannot start.
#pragma once

#include <filesystem>
#include <ostream>

namespace league {

// Every server of the league file -> the archive.
int GatherCommand(const std::filesystem::path& league_file, std::ostream& out, std::ostream& err);

// The archive and the league file -> static files in out_dir.
int PublishCommand(const std::filesystem::path& league_file, const std::filesystem::path& out_dir,
                   std::ostream& out, std::ostream& err);

// A consistent copy of the archive at dest, taken while other commands may be writing it.
int BackupCommand(const std::filesystem::path& league_file, const std::filesystem::path& dest,
                  std::ostream& out, std::ostream& err);

} // namespace league
