// A document is published whole: written completely to a temporary file beside it, then put in its
// place in one step. A reader opening the data file at any moment gets the previous whole document
// or the new one, never an empty, cut or spliced one; a document whose writing failed is never used.
#pragma once

#include "environment/run_state.h"
#include "publish/document_file.h"
#include "publish/failure_streaks.h"

enum class Publication { kSucceeded, kTemporaryNotOpened, kNotWritten, kNotReplaced };

// The temporary file beside a data file: its ".xml" becomes ".tmp~" ("CurrentStream.tmp~").
void TemporaryPathOf(const char* dataPath, char (&temporaryPath)[kPathCapacity]);

// Puts temporaryPath in place of dataPath. A reader that holds the data file makes the replacement
// fail; one retry after about a millisecond lets most of them go, and the host's thread waits no more.
bool ReplaceDocument(const char* temporaryPath, const char* dataPath);

// Writes the temporary file with writeLines(DocumentFile&); kSucceeded here means written whole.
// An exception from writeLines leaves it with the file closed.
template <typename WriteLines>
Publication WriteTemporaryFile(const char* temporaryPath, WriteLines writeLines) {
    DocumentFile file;
    if (!file.Open(temporaryPath, "w")) {
        return Publication::kTemporaryNotOpened;
    }
    writeLines(file);
    return file.Close() ? Publication::kSucceeded : Publication::kNotWritten;
}

// Both steps: the temporary file, then the replacement.
template <typename WriteLines>
Publication PublishDocument(const char* temporaryPath, const char* dataPath, WriteLines writeLines) {
    Publication written = WriteTemporaryFile(temporaryPath, writeLines);
    if (written != Publication::kSucceeded) {
        return written;
    }
    return ReplaceDocument(temporaryPath, dataPath) ? Publication::kSucceeded : Publication::kNotReplaced;
}

// Notes the outcome for the file's streak of failures; true when it was published.
bool NotePublication(OutputFile file, Publication outcome);
