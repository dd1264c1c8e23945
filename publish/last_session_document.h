// At the end of a session the session's last full scoring document is kept beside
// CurrentScoring.xml as LastSessionScoring.xml, so that its final classification stays readable once
// the status document has taken CurrentScoring.xml's place. An addition of this plugin's own: the
// specified files are written exactly as without it.
#pragma once

// The kept document's name, beside the scoring data file.
constexpr char kLastSessionDocumentName[] = "LastSessionScoring.xml";

// Copies CurrentScoring.xml byte for byte to LastSessionScoring.tmp~ and puts that in place of
// LastSessionScoring.xml in one step, when CurrentScoring.xml is a full scoring document of the
// plugin's own (a session without any scoring update leaves an earlier kept document as it was).
// Does nothing while output is not ready. A failure is logged (once per session end) and leaves
// the earlier kept document.
void KeepLastSessionDocument();
