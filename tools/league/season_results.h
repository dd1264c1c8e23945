// Between a session's results document (schemas/results.schema.json) and the season code: the cars
// read from it, and the document published with the decisions applied and the entries' numbers and
// teams, each car keeping its original result and every decision's reason.
#pragma once

#include "tools/league/session_result.h"

#include <nlohmann/json.hpp>

namespace league {

SessionResult SessionFromDocument(const nlohmann::json& document, const std::string& server,
                                  const std::string& kind, const std::string& start);

// `session` is the document's session after ApplyDecisions.
nlohmann::json PublishedDocument(const nlohmann::json& document, const SessionResult& session,
                                 const Round& round, const LeagueFile& file);

// Seconds to the thousandth, so that sums of lap times and penalties print the same everywhere.
double Thousandths(double seconds);

std::string DecisionKindName(DecisionKind kind);

// A decision as the published documents give it: its kind, reason and amount.
nlohmann::json DecisionJson(const Decision& decision);

} // namespace league
