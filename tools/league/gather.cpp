// GatherServer: the index first, then only the files it lists, by their checked names.
#include "tools/league/gather.h"

#include "tools/league/kept_session_reader.h"
#include "tools/league/session_index.h"
#include "tools/league/xml_reading.h"

namespace league {

namespace {

// Throws RefusedFile when a listed size is over its cap, before anything is fetched.
void CheckListedSizes(const IndexEntry& entry, const GatherLimits& limits, const std::string& where) {
    // The listed size is only the index's word; Fetch applies the same cap again to the bytes
    // themselves.
    if (entry.scoring_bytes > limits.max_scoring_bytes) {
        throw RefusedFile("'" + entry.scoring_file + "' of " + where + " is listed at " +
                          std::to_string(entry.scoring_bytes) + " bytes, more than the " +
                          std::to_string(limits.max_scoring_bytes) + " a scoring document may be");
    }
    if (entry.stream_file && entry.stream_bytes > limits.max_stream_bytes) {
        throw RefusedFile("'" + *entry.stream_file + "' of " + where + " is listed at " +
                          std::to_string(entry.stream_bytes) + " bytes, more than the " +
                          std::to_string(limits.max_stream_bytes) + " a stream may be");
    }
}

} // namespace

// Errors fall into two groups: a refused file or a conflict costs one session, while a failed
// fetch or archive ends the loop. Both are reported on err and in the outcome rather than thrown
// on.
GatherOutcome GatherServer(Archive& archive, const std::string& server, SessionSource& source,
                           const GatherLimits& limits, std::ostream& out, std::ostream& err) {
    GatherOutcome outcome;
    const std::string prefix = "server '" + server + "': ";
    SessionIndex index;
    try {
        // Without an index there are no names to ask for, so a refused index stops the server just
        // as a failed fetch does.
        index = ParseSessionIndex(source.Fetch("SessionIndex.xml", limits.max_index_bytes),
                                  "'SessionIndex.xml' of " + source.Where());
    } catch (const std::runtime_error& error) { // FetchFailed or RefusedFile
        err << prefix << error.what() << "; nothing of it is gathered\n";
        outcome.stopped = true;
        return outcome;
    }
    for (const std::string& refused : index.refused) {
        err << prefix << refused << "\n";
        // Entries refused by the parser are counted, and the entries that did parse are still
        // gathered.
        ++outcome.refused;
    }
    for (size_t i = 0; i < index.sessions.size(); ++i) {
        const IndexEntry& entry = index.sessions[i];
        try {
            // Asked before any fetch, so a repeated gather downloads only the index and the
            // sessions still lacking.
            if (archive.Has(server, entry.start, entry.kind)) {
                ++outcome.already_there;
                continue;
            }
            CheckListedSizes(entry, limits, source.Where());
            std::string scoring = source.Fetch(entry.scoring_file, limits.max_scoring_bytes);
            std::optional<std::string> stream;
            if (entry.stream_file) {
                // Both files are in hand before Import is called, so a stream that fails to arrive
                // keeps its scoring document out as well.
                stream = source.Fetch(*entry.stream_file, limits.max_stream_bytes);
            }
            const KeptSession session =
                ReadKeptSession(entry, std::move(scoring), std::move(stream), source.Where());
            if (archive.Import(server, session) == ImportOutcome::kImported) {
                out << prefix << "imported '" << entry.scoring_file << "'"
                    << (entry.stream_file ? " and its stream" : "") << "\n";
                ++outcome.imported;
            } else {
                // A result other than kImported counts as already there, even though Has said no a
                // moment earlier.
                ++outcome.already_there;
            }
        } catch (const RefusedFile& error) {
            // The narrower handlers must stay above the runtime_error one, which would otherwise
            // catch a RefusedFile and stop the whole server.
            err << prefix << "refused " << error.what() << "\n";
            ++outcome.refused;
        } catch (const SessionConflict& error) {
            err << prefix << error.what() << "\n";
            ++outcome.refused;
        } catch (const std::runtime_error& error) { // FetchFailed, ArchiveError
            // The failing session is counted among those waiting: with 10 listed and a failure at
            // index 3, the message says 7.
            err << prefix << error.what() << "; the archive keeps what it had, and "
                << (index.sessions.size() - i) << " listed session(s) wait for the next gather\n";
            outcome.stopped = true;
            break;
        }
    }
    // The totals are printed after an early stop too, but not when the index itself failed.
    out << prefix << outcome.imported << " imported, " << outcome.already_there << " already in the archive";
    if (outcome.refused > 0) {
        out << ", " << outcome.refused << " refused";
    }
    out << "\n";
    return outcome;
}

} // namespace league
