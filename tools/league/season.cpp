// Finds each round's sessions in the archive (a finished session of that server and kind whose start
// begins with the league file's start), applies the decisions and scores the held rounds.
#include "tools/league/season.h"

#include "tools/league/season_results.h"

#include <algorithm>
#include <cstdio>

namespace league {
namespace {

// Joins the rounds of the league file to archived results and gathers all that publish needs in
// one Season. For each round AssembleSeason first looks for every session, comparing server and
// kind exactly and the start as a prefix, and scores the round only when none is missing. Each
// session then passes from its document to a result, has the decisions applied, is checked for
// strangers and unused decisions, and is published. Standings are computed once at the end from
// the held rounds. Rounds and applied decisions are kept as pointers into the league file, so that
// file must outlive the season.
bool Matches(const RoundSession& wanted, const ArchivedResults& one) {
    return one.server == wanted.server && one.kind == wanted.kind && one.start.rfind(wanted.start, 0) == 0;
}

std::string Describe(const Round& round, const RoundSession& session) {
    return "round " + std::to_string(round.number) + " '" + round.name + "': " + session.kind + " of '" +
           session.server + "' starting " + session.start;
}

// Adds one line for each car, so a driver no entry matches is listed again for every session
// driven.
void FindUnmatched(const LeagueFile& file, int round, const SessionResult& result, Season& season) {
    for (const SessionCar& car : result.cars) {
        if (MatchEntry(file, car.driver) == nullptr) {
            season.unmatched.push_back({round, result.server, result.kind, car.driver});
        }
    }
}

// A decision on a driver the session's results do not hold is said, never dropped in silence.
void FindUnapplied(const LeagueFile& file, const Round& round, const SessionResult& result, Season& season) {
    for (const Decision& decision : file.decisions) {
        if (decision.round != round.number || decision.server != result.server ||
            decision.session != result.kind) {
            continue;
        }
        bool applied = false;
        for (const SessionCar& car : result.cars) {
            for (const Decision* one : car.decisions) {
                // Compares addresses, not contents, so two decisions with the same text stay
                // apart. This holds only while the cars point into the league file's own list;
                // applying decisions from a copy would make every one of them look unapplied.
                applied = applied || one == &decision;
            }
        }
        if (!applied) {
            season.unapplied.push_back("round " + std::to_string(round.number) + " '" + round.name +
                                       "': " + result.kind + " of '" + result.server + "' has no car of '" +
                                       decision.driver + "'; the decision '" + decision.reason + "' (line " +
                                       std::to_string(decision.at.line) + ") is not applied");
        }
    }
}

} // namespace

std::string SessionStem(int round, const RoundSession& session) {
    char number[16];
    // Two digits keep names in round order when sorted as text, up to round 99; a larger number is
    // written in full.
    std::snprintf(number, sizeof number, "%02d", round);
    return "round-" + std::string(number) + "-" + session.server + "-" + session.kind;
}

// An empty string means success. The season is filled by appending, so the caller should pass a
// fresh one and must not use what it holds after a message comes back, as earlier rounds may
// already be in it.
std::string AssembleSeason(const LeagueFile& file, const std::vector<ArchivedResults>& archived,
                           Season& season) {
    for (const Round& round : file.rounds) {
        RoundStatus status;
        status.round = &round;
        std::vector<const ArchivedResults*> found;
        for (const RoundSession& wanted : round.sessions) {
            std::vector<const ArchivedResults*> matches;
            bool unfinished = false;
            for (const ArchivedResults& one : archived) {
                if (!Matches(wanted, one)) {
                    continue;
                }
                if (one.unfinished) {
                    // An unfinished session never counts as a match, and so cannot make a finished
                    // one ambiguous. It is remembered only to choose the wording of the note.
                    unfinished = true;
                } else {
                    matches.push_back(&one);
                }
            }
            // Two matches stop the whole assembly rather than letting archive order pick which
            // result is scored. A start given only as a day, for instance, matches both of two
            // such sessions held on that day.
            if (matches.size() > 1) {
                return Describe(round, wanted) + " matches " + std::to_string(matches.size()) +
                       " archived sessions (" + matches[0]->start + ", " + matches[1]->start +
                       "); give more of the start in the league file";
            }
            if (matches.empty()) {
                season.notes.push_back(
                    Describe(round, wanted) +
                    (unfinished ? " is in the archive only unfinished" : " is not in the archive") +
                    "; the round is not scored yet");
            }
            // One entry goes in per wanted session, null when missing, so that the index stays in
            // step with the round's sessions in the loop below.
            found.push_back(matches.empty() ? nullptr : matches.front());
            status.starts.push_back(matches.empty() ? "" : matches.front()->start);
        }
        // One missing session holds back the whole round, including the sessions that were found.
        // The status is still recorded, with the starts known so far.
        status.held = std::find(found.begin(), found.end(), nullptr) == found.end();
        season.rounds.push_back(status);
        if (!status.held) {
            continue;
        }
        HeldRound held;
        held.round = round.number;
        for (std::size_t i = 0; i < round.sessions.size(); ++i) {
            // A document the archive gives without the fields the season reads refuses the publish.
            try {
                SessionResult result =
                    SessionFromDocument(found[i]->results, found[i]->server, found[i]->kind, found[i]->start);
                // Must come before the two checks and the published document: FindUnapplied looks
                // at the decisions attached to the cars here.
                ApplyDecisions(result, round.number, file.decisions, file);
                FindUnmatched(file, round.number, result, season);
                FindUnapplied(file, round, result, season);
                season.documents.push_back({SessionStem(round.number, round.sessions[i]),
                                            PublishedDocument(found[i]->results, result, round, file)});
                // Moved last, because the lines above still read the result.
                held.sessions.push_back(std::move(result));
            } catch (const nlohmann::json::exception& error) {
                return Describe(round, round.sessions[i]) + ": its results document does not read (" +
                       error.what() + ")";
            }
        }
        // Reached only when every session of the round has been read, so the standings never see
        // half a round.
        season.held.push_back(std::move(held));
    }
    season.standings = ComputeStandings(file, season.held);
    return "";
}

} // namespace league
