// The kept sessions' file names, matched exactly as the plugin makes them
// ("<start>-<kind>[-Unfinished][-<n>]-Scoring.xml" or "-Stream.xml"): a name from a server's index
// is used only once it matches, so it can never reach another folder or another URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace league {

struct KeptFileName {
    std::string start; // "2027-01-03-21-05-54"
    std::string kind;  // "Race1"
    bool unfinished = false;
    bool stream = false; // "-Stream.xml" rather than "-Scoring.xml"
};

// The longest name of the pattern: "YYYY-MM-DD-hh-mm-ss-Qualifying1-Unfinished-99-Scoring.xml".
constexpr size_t kKeptNameMaxLength = 57;

std::optional<KeptFileName> ParseKeptFileName(std::string_view name);

// The stream's name beside a scoring document's ("...-Scoring.xml" -> "...-Stream.xml").
std::string StreamNameOf(std::string_view scoring_name);

} // namespace league
