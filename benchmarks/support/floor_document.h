// The floor's own writer of the scoring document: the plugin's layout (publish/document_layout.h)
// written by an unchecked writer into one buffer with no stream, no format strings and numbers of
// its own, so that the benchmark has the cheapest way to the same published result to compare the
// plugin's update with.
#pragma once

#include <stddef.h>

#include "environment/run_state.h"
#include "host/host_records.h"

// Finds the versions and times that Startup and StartSession set in a full scoring document and
// puts them into state; false when one is missing.
bool ReadDocumentConstants(const char* document, RunState& state);

// The most bytes FormatScoringDocument writes for a field of cars, whatever the values.
size_t ScoringDocumentCapacity(int cars);

// Writes the whole document into out with lineEnd after every line ("\n", or "\r\n" as text mode on
// Windows gives); returns its length. The run state's texts and in-game start come from state.
size_t FormatScoringDocument(char* out, const HostScoringRecord& record, const RunState& state,
                             const char* lineEnd);
