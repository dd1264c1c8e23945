// The kept names' pattern, as schemas/sessions.xsd gives it.
#include "tools/league/kept_names.h"

#include <regex>

namespace league {

// Groups 1, 2, 3 and 5 are the start, the kind, the unfinished mark and the Scoring or Stream
// ending. Group 4, a number from 2 to 99 without a leading zero, is matched but not returned.
std::optional<KeptFileName> ParseKeptFileName(std::string_view name) {
    // Tested first, so the regex only runs on short names.
    if (name.size() > kKeptNameMaxLength) {
        return std::nullopt;
    }
    static const std::regex pattern("([0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2})-"
                                    "(TestDay|Practice[1-4]|Qualifying[1-4]|Warmup|Race[1-4]|Session)"
                                    "(-Unfinished)?(-(?:[2-9]|[1-9][0-9]))?-(Scoring|Stream)\\.xml");
    std::match_results<std::string_view::const_iterator> match;
    // The whole name must match, not just a part of it.
    if (!std::regex_match(name.begin(), name.end(), match, pattern)) {
        return std::nullopt;
    }
    KeptFileName parsed;
    parsed.start = match[1].str();
    parsed.kind = match[2].str();
    parsed.unfinished = match[3].matched;
    parsed.stream = match[5].str() == "Stream";
    return parsed;
}

std::string StreamNameOf(std::string_view scoring_name) {
    constexpr std::string_view kScoring = "-Scoring.xml";
    // Only the ending is checked here, not the full pattern; a name without it gives an empty
    // string.
    if (scoring_name.size() < kScoring.size() ||
        scoring_name.substr(scoring_name.size() - kScoring.size()) != kScoring) {
        return std::string();
    }
    return std::string(scoring_name.substr(0, scoring_name.size() - kScoring.size())) + "-Stream.xml";
}

} // namespace league
