// Every session kept: at a session's end its kept scoring document and kept stream also go into the
// folder "Sessions" beside them, named after the session's start and kind, so that an evening's
// sessions all stay readable after the next one has ended. Only ever at a session's end (or shut-down),
// never in the scoring update; the specified files and the kept pair are written exactly as without it.
#pragma once

// The folder's name, beside the scoring data file.
constexpr char kSessionsFolderName[] = "Sessions";

// After the status documents of a session end: gives the kept files that this end put in place a
// further name each in "Sessions" ("2027-01-03-21-05-54-Race1-Scoring.xml", "...-Stream.xml"), a hard
// link where the file system keeps them and the kept file is no longer a name of a live one, a copy
// otherwise, put in place in one step through a temporary name. A name already taken gets a suffix
// ("-2" to "-99") and nothing kept is overwritten. Nothing while output is not ready, in the
// per-profile layout before a profile is adopted, or with [Sessions] Keep=0. A failure is logged once
// a streak; the first success after it says so.
void KeepSessionInFolder();

// At shut-down before the status documents, and at a session start before the stream headers: a full
// scoring form that no session end kept (a server closed mid-race, a session restarted without its
// end) is kept as the session's, marked unfinished in its names ("...-Race1-Unfinished-Scoring.xml")
// and in the index, with the stream data file when it holds that session's stream. The live files
// get the further names; their status form or header then takes the live names, as ever.
void KeepUnfinishedSession();

// At shut-down: a streak of failures still open is summed up in one line.
void EndSessionsStreak();

// Forgets the streak and what was logged once, as a fresh load has it.
void ResetKeptSessions();
