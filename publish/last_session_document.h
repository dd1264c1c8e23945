// At the end of a session the session's last full scoring document is kept beside
// CurrentScoring.xml as LastSessionScoring.xml, and its stream beside CurrentStream.xml as
// LastSessionStream.xml, so that the final classification and the race's history stay readable once
// the status documents have taken their places. An addition of this plugin's own: the specified
// files are written exactly as without it.
#pragma once

#include "environment/platform.h"

// The kept documents' names, beside the scoring data file and the stream data file.
constexpr char kLastSessionDocumentName[] = "LastSessionScoring.xml";
constexpr char kLastSessionStreamName[] = "LastSessionStream.xml";

// Gives CurrentScoring.xml, when it is a full scoring document of the plugin's own, the second name
// LastSessionScoring.tmp~ and puts that in place of LastSessionScoring.xml in one step (a session
// without any scoring update leaves an earlier kept document as it was). Where the file system has
// no hard links, or a reader holds the file without sharing its removal, the same happens with a
// byte-for-byte copy. Does nothing while output is not ready. A failure leaves the earlier kept
// document and is logged once a streak of failures; the first success after it says so. The same
// for CurrentStream.xml, when it holds a session's stream, as LastSessionStream.xml, once the text
// still kept for it has gone out where it could; but only beside a full scoring form of the
// session's own, so that the two kept files are one session's.
void KeepLastSessionDocument();

// After the status documents: where CurrentStream.xml still owes its status form, the kept stream,
// a second name of it, is removed (and that logged), so that text appended later reaches one file.
void DropKeptStreamWhereStillCurrent();

// After the status documents: notes whether the scoring file is still the version found as the
// session ended (its status form did not take its place), so that the next session end tells it
// from a full form of its own.
void NoteFullFormStillCurrent();

// What this session end kept of one kind: whether the kept file was put in place at it (a second
// name or a copy of the session's own file), its path, and whether it is still a second name of the
// file it was kept from (that file's status form did not take its place).
enum class KeptFile { kScoring, kStream };
struct KeptAtEnd {
    bool kept;
    bool stillLive;
    const char* path;
};
KeptAtEnd KeptAtThisEnd(KeptFile file);

// Whether CurrentScoring.xml holds a full scoring form that no session end kept: the host shut down
// or started a new session without ending the one before. Fills stamp with the file's version.
bool ScoringFileHoldsUnkeptFullForm(FileStamp* stamp);

// At shut-down: each streak of failures still open is summed up in one line.
void EndKeepingStreak();

// Forgets the streak and what was logged once, as a fresh load has it.
void ResetLastSessionDocument();
