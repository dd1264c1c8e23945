// Reading SessionIndex.xml: each Session's file names (matched against the kept names' pattern, the
// stream's name the scoring document's own) and sizes.
#include "tools/league/session_index.h"

#include "tools/league/kept_names.h"
#include "tools/league/xml_reading.h"

#include <charconv>

namespace league {

namespace {

// Each Session element is judged on its own, so a bad one costs only itself. ReadEntry fills an
// IndexEntry and returns an empty string, or returns a reason that ParseSessionIndex turns into a
// message in `refused`. Start, kind and the unfinished flag come from the parsed scoring name, not
// from separate elements.
bool ReadSize(const pugi::xml_node& session, const char* element, std::uint64_t* size) {
    const std::string_view text = session.child(element).text().get();
    // The largest 64-bit unsigned value has 20 digits, so longer text is refused unread.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    // from_chars takes no leading space or sign, and `end` must reach the last byte: "12kb" and "
    // 12" both fail, as does a number out of range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *size);
    return error == std::errc() && end == text.data() + text.size();
}

// The entry, or the reason it is left out.
std::string ReadEntry(const pugi::xml_node& session, IndexEntry* entry) {
    const std::string scoring = session.child("ScoringFile").text().get();
    if (scoring.empty()) {
        return "a session without a scoring document";
    }
    const std::optional<KeptFileName> name = ParseKeptFileName(scoring);
    if (!name || name->stream) {
        return "'" + scoring + "', which is not a kept scoring document's name";
    }
    entry->scoring_file = scoring;
    entry->start = name->start;
    entry->kind = name->kind;
    entry->unfinished = name->unfinished;
    if (!ReadSize(session, "ScoringBytes", &entry->scoring_bytes)) {
        return "'" + scoring + "', whose ScoringBytes is not a size";
    }
    // A session may have no stream; stream_file then stays unset and stream_bytes 0.
    if (session.child("StreamFile")) {
        const std::string stream = session.child("StreamFile").text().get();
        if (stream != StreamNameOf(scoring)) {
            return "'" + scoring + "', whose stream '" + stream + "' is not its own";
        }
        if (!ReadSize(session, "StreamBytes", &entry->stream_bytes)) {
            return "'" + scoring + "', whose StreamBytes is not a size";
        }
        entry->stream_file = stream;
    }
    return std::string();
}

} // namespace

SessionIndex ParseSessionIndex(std::string_view bytes, const std::string& what) {
    // pugixml nodes are handles into the document, so it is held here for the whole loop.
    const auto document = ParseDocument(bytes, what, "SessionIndex");
    SessionIndex index;
    for (const pugi::xml_node session : document->document_element().children("Session")) {
        IndexEntry entry;
        const std::string refused = ReadEntry(session, &entry);
        // A refused entry may be partly filled, so it is dropped and only its reason is kept.
        if (refused.empty()) {
            index.sessions.push_back(std::move(entry));
        } else {
            index.refused.push_back(what + " lists " + refused + "; it is left out");
        }
    }
    return index;
}

} // namespace league
