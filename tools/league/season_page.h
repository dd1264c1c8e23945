// The season page beside the published files: the page's own files (viewer/season.html and what it
// loads, built into the program from serving/page_files.py's list) and splits.json, the servers its
// live view reads, taken from the league file's servers reached over HTTP.
#pragma once

#include "tools/league/league_file.h"

#include <map>
#include <string>

namespace league {

// The address of the folder that holds a server's live files (CurrentScoring.xml), read from its
// URL by the rule the gatherer reads it (http_source.cpp): a URL names the served Zolvarin folder,
// which holds them, or its Sessions folder (".../Sessions"), whose folder above holds them. Ends in
// '/'. Empty for a URL that is not http or https, or has a query, a fragment or a user.
std::string LiveFolderUrl(const std::string& serverUrl);

// splits.json: {"format": "zolvarin-splits-1", "servers": [{"live", "name"}...]}, in the league
// file's order of its servers, those reached over HTTP only.
std::string SplitsDocument(const LeagueFile& file);

// Every file of the season page by its name in the output folder, splits.json included.
std::map<std::string, std::string> SeasonPageFiles(const LeagueFile& file);

} // namespace league
