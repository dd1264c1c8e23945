// The results document of schemas/results.schema.json, made from a kept session's scoring document
// and stream as docs/format.md says to read them; the live page makes the same document in the
// browser, and both are checked against one literal expected file.
#pragma once

#include "tools/league/kept_session.h"

#include <nlohmann/json.hpp>

namespace league {

nlohmann::json ResultsDocument(const KeptSession& session);

} // namespace league
