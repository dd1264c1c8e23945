// At the end of a session the session's last full scoring document is kept beside
// CurrentScoring.xml as LastSessionScoring.xml, so that its final classification stays readable once
// the status document has taken CurrentScoring.xml's place. An addition of this plugin's own: the
// specified files are written exactly as without it.
#pragma once

// The kept document's name, beside the scoring data file.
constexpr char kLastSessionDocumentName[] = "LastSessionScoring.xml";

// Gives CurrentScoring.xml, when it is a full scoring document of the plugin's own, the second name
// LastSessionScoring.tmp~ and puts that in place of LastSessionScoring.xml in one step (a session
// without any scoring update leaves an earlier kept document as it was). Where the file system has
// no hard links, the same happens with a byte-for-byte copy. Does nothing while output is not ready.
// A failure leaves the earlier kept document and is logged once a streak of failures; the first
// success after it says so.
void KeepLastSessionDocument();

// At shut-down: a streak of failures still open is summed up in one line.
void EndKeepingStreak();

// Forgets the streak and what was logged once, as a fresh load has it.
void ResetLastSessionDocument();
