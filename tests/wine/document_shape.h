// Judges the bytes a reader got from one of the plugin's files: a whole scoring or status document,
// a stream document open behind its header, or something a reader must never see (empty, cut,
// spliced). C runtime only, for the readers that run under Wine; the Linux side judges the same
// reads with a real XML parser and cross-checks this one on saved samples.
#pragma once

#include <stddef.h>

enum PublishedFile { kScoringFile, kStreamFile };

enum Verdict {
    kVerdictFull = 'F',        // a scoring document whose slots match its NumVehicles
    kVerdictStatus = 'S',      // a status document: SessionInfo alone
    kVerdictOpen = 'O',        // a stream document open behind its header, ending after a whole line
    kVerdictOpenMidLine = 'P', // the same, ending inside a line: an update's text still being written
    kVerdictEmpty = 'E',
    kVerdictCut = 'C',       // anything else: cut, spliced, not well-formed, or the wrong document
    kVerdictNotOpened = 'M', // left to the readers: the file did not open
};

struct DocumentFacts {
    Verdict verdict;
    long sessionId;     // -1 unless the document is a full scoring document
    double sessionTime; // -1 unless the document is a full scoring document
};

DocumentFacts JudgeDocument(PublishedFile file, const char* text, size_t length);
