// Writes a published file whole: to a temporary name beside it, then renamed over it in one step, so
// a static server never serves half a file.
#pragma once

#include <filesystem>
#include <string>

namespace league {

// False when the file could not be written or put in place; the old file then stays as it was.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace league
