// The host's result stream: every scoring update's text appended unchanged to "CurrentStream.xml",
// and its lines without score nodes (lines holding "<Score") to "CurrentStreamFiltered.xml".
#pragma once

#include <stddef.h>

#include "publish/record_checks.h"

// The last stage of the scoring update, on the record's text as the checks found it (a text that
// cannot be read is noted here and left out). Neither file is opened for an empty text.
void CaptureResultStream(const CheckedRecord& checked);

// Appends what CurrentStream.xml still owes (its form, its kept text) where it can now, as an update
// without text would; the filtered file is left as it is.
void DeliverKeptStreamText();

// Appends the kept lines of text, each followed by "\n", to the file at run.filteredStreamPath.
// Lines are split at "\n" only; empty lines are never written. The text is read, never changed.
// False only after a caught failure, which it logs itself.
bool FilterResultStream(const char* text);
// The same for a text whose length is known.
bool FilterResultStream(const char* text, size_t length);
