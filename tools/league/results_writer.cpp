// The results document: the session, each car's classification, laps, stops and stints.
#include "tools/league/results_writer.h"

namespace league {

nlohmann::json ResultsDocument(const KeptSession& session) {
    nlohmann::json document;
    document["track"] = session.track;
    document["kind"] = session.kind;
    document["start"] = session.start;
    return document;
}

} // namespace league
