// The results document of schemas/results.schema.json, made from a kept session's scoring document
// and stream as the live page makes it (viewer/results_document.js): the same fields from the same
// reads, times worked out in whole thousandths, the same file text. Both producers are checked
// against one literal expected-results file.
#pragma once

#include "tools/league/kept_session.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace league {

// A kept scoring document that is not a whole full form (the archive takes none such).
class ResultsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document in the page's order of fields. Throws ResultsError.
nlohmann::ordered_json OrderedResultsDocument(const KeptSession& session);

// The same as a value for the season's code.
nlohmann::json ResultsDocument(const KeptSession& session);

// The document's file text, byte for byte the page's.
std::string ResultsText(const KeptSession& session);

} // namespace league
