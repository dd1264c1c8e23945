// The season page as publish puts it beside the season: the live folder of each server's URL,
// splits.json written out, and the page's files built in as viewer/ holds them.
#include "tools/league/season_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace league {
namespace {

// Compares what season_page.h's functions return with literal results and with the viewer folder
// on disk. A server's URL first becomes a live folder address, and splits.json then carries such
// addresses for the servers that have one. SeasonPageFiles returns that document together with the
// page's own files, so the last test treats splits.json apart from the rest. The tests share no
// state and can run in any order.
TEST(SeasonPage, TheLiveFolderOfAServersUrl) {
    // A last path segment that is exactly Sessions is dropped and one slash ends the result, so
    // MySessions stays. An empty result means the URL is refused: another scheme, no host, a user
    // name, a query, a fragment, a space or a quote.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/Sessions", "http://127.0.0.1:8080/"},
        {"http://127.0.0.1:8080/Sessions/", "http://127.0.0.1:8080/"},
        {"https://split-a.example/zolvarin/Sessions", "https://split-a.example/zolvarin/"},
        {"https://split-a.example", "https://split-a.example/"},
        {"https://split-a.example/", "https://split-a.example/"},
        {"http://127.0.0.1:8080/Zolvarin", "http://127.0.0.1:8080/Zolvarin/"},
        {"http://127.0.0.1:8080/Zolvarin//", "http://127.0.0.1:8080/Zolvarin/"},
        {"https://split-a.example/MySessions", "https://split-a.example/MySessions/"},
        {"ftp://split-a.example/Sessions", ""},
        {"split-a.example/Sessions", ""},
        {"file:///C:/Zolvarin/Sessions", ""},
        {"https:///Sessions", ""},
        {"https://user@split-a.example/Sessions", ""},
        {"https://split-a.example/Sessions?x=1", ""},
        {"https://split-a.example/Sessions#top", ""},
        {"https://split-a.example/a b/Sessions", ""},
        {"https://split-a.example/\"/Sessions", ""},
    };
    for (const auto& [url, live] : cases) {
        EXPECT_EQ(LiveFolderUrl(url), live) << url;
    }
}

TEST(SeasonPage, SplitsJsonListsTheServersReachedOverHttpInTheFilesOrder) {
    LeagueFile file;
    // Home has no URL and Odd's is ftp, so neither may appear. Split B stands before Split A to
    // show that the list is not sorted by name.
    file.servers = {Server{"Split B", "", "https://split-b.example/Sessions", {}},
                    Server{"Home", "servers/home", "", {}},
                    Server{"Split A", "", "http://127.0.0.1:8081/Sessions", {}},
                    Server{"Odd", "", "ftp://odd.example/Sessions", {}}};
    // The whole text is compared, so indentation, key order and the final newline count too.
    EXPECT_EQ(SplitsDocument(file), "{\n"
                                    "  \"format\": \"zolvarin-splits-1\",\n"
                                    "  \"servers\": [\n"
                                    "    {\n"
                                    "      \"live\": \"https://split-b.example/\",\n"
                                    "      \"name\": \"Split B\"\n"
                                    "    },\n"
                                    "    {\n"
                                    "      \"live\": \"http://127.0.0.1:8081/\",\n"
                                    "      \"name\": \"Split A\"\n"
                                    "    }\n"
                                    "  ]\n"
                                    "}\n");
    // Without servers the document is still written, with an empty array on one line.
    EXPECT_EQ(SplitsDocument(LeagueFile{}),
              "{\n  \"format\": \"zolvarin-splits-1\",\n  \"servers\": []\n}\n");
}

// Reads in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string, which then differs from any built-in file that has content.
std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(ZOLVARIN_SOURCE_DIR) + "/viewer/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SeasonPage, ThePagesFilesAreBuiltInAsTheViewerHoldsThem) {
    const std::map<std::string, std::string> files = SeasonPageFiles(LeagueFile{});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        // splits.json is generated from the league file, so there is no viewer file to compare it
        // with.
        if (name != "splits.json") {
            EXPECT_EQ(bytes, SourceFile(name)) << name;
        }
    }
    // The map hands out its names in byte order, so a new name must go in at its sorted place: '.'
    // comes before '_', which puts season.js ahead of season_rules.js.
    const std::vector<std::string> expected = {
        "class_colours.js", "document_reader.js", "dom_update.js",   "say.js",           "season.css",
        "season.html",      "season.js",          "season_rules.js", "season_tables.js", "split_towers.js",
        "splits.json",      "timing.js",          "words.js"};
    EXPECT_EQ(names, expected);
    // The 15 characters of the doctype and a newline make 16; a carriage return before the newline
    // would fail here.
    EXPECT_EQ(files.at("season.html").substr(0, 16), "<!DOCTYPE html>\n");
}

} // namespace
} // namespace league
