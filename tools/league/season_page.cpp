// The season page's files for publish: the page as built in (season_page_data.inc, made by
// season_page_files.cmake from viewer/) and splits.json, written with sorted keys like every
// published document, so that the same league file gives the same bytes.
#include "tools/league/season_page.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace league {
namespace {

struct BuiltInFile {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

#include "season_page_data.inc"

constexpr std::string_view kSessions = "/Sessions";

bool HasOnly(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

} // namespace

std::string LiveFolderUrl(const std::string& serverUrl) {
    std::string_view url = serverUrl;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos ||
        (url.substr(0, schemeEnd) != "http" && url.substr(0, schemeEnd) != "https")) {
        return "";
    }
    // The page reads these addresses as they are: nothing but a URL's plain characters, and no
    // user, query or fragment, which a page's fetch would send or drop unseen.
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/%";
    if (!HasOnly(url, kPlain) || url.find('@') != std::string_view::npos) {
        return "";
    }
    const std::size_t hostStart = schemeEnd + 3;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == ':') {
        return "";
    }
    std::string base(url);
    while (base.size() > hostStart && base.back() == '/') {
        base.pop_back();
    }
    const bool namesSessions = base.size() > kSessions.size() &&
                               std::string_view(base).substr(base.size() - kSessions.size()) == kSessions;
    return namesSessions ? base.substr(0, base.size() - kSessions.size()) + "/" : base + "/";
}

std::string SplitsDocument(const LeagueFile& file) {
    nlohmann::json servers = nlohmann::json::array();
    for (const Server& server : file.servers) {
        const std::string live = server.url.empty() ? "" : LiveFolderUrl(server.url);
        if (!live.empty()) {
            servers.push_back({{"live", live}, {"name", server.name}});
        }
    }
    const nlohmann::json document = {{"format", "zolvarin-splits-1"}, {"servers", servers}};
    return document.dump(2) + "\n";
}

std::map<std::string, std::string> SeasonPageFiles(const LeagueFile& file) {
    std::map<std::string, std::string> files;
    for (const BuiltInFile& one : kSeasonPageFiles) {
        files[one.name] = std::string(reinterpret_cast<const char*>(one.bytes), one.size);
    }
    files["splits.json"] = SplitsDocument(file);
    return files;
}

} // namespace league
