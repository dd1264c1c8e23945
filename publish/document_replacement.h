// A document is published whole: written completely to a temporary file beside it, then put in its
// place in one step through the handle that wrote it. A reader opening the data file at any moment
// gets the previous whole document or the new one, never an empty, cut or spliced one; a document
// whose writing failed is never used.
#pragma once

#include "environment/run_state.h"
#include "publish/document_file.h"
#include "publish/failure_streaks.h"

// What became of one publication: Failure::kNone when the document is in place, or what stopped it.
struct Publication {
    Failure failure;
    bool Published() const { return failure == Failure::kNone; }
};

// A reader that holds the data file makes its replacement fail. Each retry waits about a millisecond
// (pauseBriefly), which lets most readers go. A replacement refused every time costs the host's
// thread about 4 ms under Wine (measured: the pauses, four attempts, and the temporary file of the
// last update removed first), 2 % of the 200 ms between updates at 5 a second, and more retries
// would buy little against readers in a tight loop; the next update tries again.
constexpr int kReplacementRetries = 3;

// The temporary file beside a data file: its ".xml" becomes ".tmp~" ("CurrentStream.tmp~").
void TemporaryPathOf(const char* dataPath, char (&temporaryPath)[kPathCapacity]);

// Writes the temporary file with writeLines(DocumentFile&), which stays open for PutInPlace when it
// was written whole. An exception from writeLines leaves it closed.
template <typename WriteLines>
Publication WriteTemporaryFile(DocumentFile& file, const char* temporaryPath, WriteLines writeLines) {
    FileOutcome created = file.CreateTemporary(temporaryPath);
    if (created != FileOutcome::kDone) {
        return {created == FileOutcome::kRefused ? Failure::kTemporaryRefused : Failure::kTemporaryNotOpened};
    }
    writeLines(file);
    if (!file.Finish()) {
        file.Discard();
        return {Failure::kNotWritten};
    }
    return {Failure::kNone};
}

// Puts the written temporary file in place of dataPath, retrying within the budget above, and closes
// it. A temporary file that could not be put in place stays beside the data file until the next one.
Publication PutInPlace(DocumentFile& file, const char* dataPath);

// Both steps: the temporary file, then the replacement.
template <typename WriteLines>
Publication PublishDocument(const char* temporaryPath, const char* dataPath, WriteLines writeLines) {
    DocumentFile file;
    Publication written = WriteTemporaryFile(file, temporaryPath, writeLines);
    return written.Published() ? PutInPlace(file, dataPath) : written;
}

// Notes the outcome for the streak of failures of file at path; true when it was published.
bool NotePublication(OutputFile file, const char* path, Publication outcome);
