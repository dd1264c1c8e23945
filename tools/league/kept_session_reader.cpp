// A kept pair is whole when each file has the size the index lists, parses (the stream once
// closed), is the plugin's full form, and carries the start its name carries.
#include "tools/league/kept_session_reader.h"

#include "tools/league/js_text.h"
#include "tools/league/results_reads.h"
#include "tools/league/xml_reading.h"

namespace league {

namespace {

void CheckSize(const std::string& bytes, std::uint64_t listed, const std::string& what) {
    if (bytes.size() != listed) {
        throw RefusedFile(what + " is " + std::to_string(bytes.size()) + " bytes where the index lists " +
                          std::to_string(listed) + ": cut short, or changed since the index was made");
    }
}

void CheckStart(const pugi::xml_document& document, const std::string& start, const std::string& what) {
    const std::string held =
        document.document_element().child("SessionInfo").child("SessionStart").text().get();
    if (held != start) {
        throw RefusedFile(what + " holds the session that started '" + held +
                          "', not the one its name says (" + start + ")");
    }
}

} // namespace

KeptSession ReadKeptSession(const IndexEntry& entry, std::string scoring, std::optional<std::string> stream,
                            const std::string& where) {
    const std::string scoring_what = "'" + entry.scoring_file + "' of " + where;
    CheckSize(scoring, entry.scoring_bytes, scoring_what);
    const auto document = ParseDocument(scoring, scoring_what, "rFactorScoring");
    if (!document->document_element().child("Slots")) {
        throw RefusedFile(scoring_what + " is a status form, not a session's classification");
    }
    CheckStart(*document, entry.start, scoring_what);
    // The results are read from it as the page reads it, line by line: an archive holds no
    // document that the results writer cannot read.
    if (!ReadScoringLines(DecodeUtf8(scoring))) {
        throw RefusedFile(scoring_what + " is not laid out one element a line, as the plugin writes it");
    }

    KeptSession session;
    session.start = entry.start;
    session.kind = entry.kind;
    session.unfinished = entry.unfinished;
    session.track = document->document_element().child("SessionInfo").child("TrackName").text().get();
    session.scoring_name = entry.scoring_file;
    if (entry.stream_file) {
        const std::string stream_what = "'" + *entry.stream_file + "' of " + where;
        if (!stream) {
            throw RefusedFile(stream_what + " was not read");
        }
        CheckSize(*stream, entry.stream_bytes, stream_what);
        // The plugin appends whole lines: a stream that does not end with one was cut.
        if (stream->empty() || stream->back() != '\n') {
            throw RefusedFile(stream_what + " does not end with a whole line: cut short");
        }
        const auto closed = ParseDocument(*stream + kStreamClose, stream_what, "rFactorStream");
        CheckStart(*closed, entry.start, stream_what);
        session.stream_name = entry.stream_file;
        session.stream = std::move(stream);
    }
    session.scoring = std::move(scoring);
    return session;
}

} // namespace league
