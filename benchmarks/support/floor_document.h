// The floor's own writer of the scoring document: the plugin's exact bytes, formatted into one
// buffer with no stream and no format strings, so that the benchmark has the cheapest way to the
// same published result to compare the plugin's update with.
#pragma once

#include <stddef.h>

#include "host/host_records.h"

// The document's texts that stay the same through a session: the versions and times set by Startup
// and StartSession, read from the plugin's first document, and the in-game start number that the
// benchmark's own settings file gives.
struct DocumentConstants {
    char hostVersion[64];
    char pluginVersion[64];
    char serverStart[32];
    char sessionStart[32];
    char inGameStart[16];
};

// Finds the versions and times in a full scoring document; false when one is missing.
bool ReadDocumentConstants(const char* document, DocumentConstants& constants);

// The most bytes FormatScoringDocument writes for a field of cars, whatever the values.
size_t ScoringDocumentCapacity(int cars);

// Writes the whole document into out with lineEnd after every line ("\n", or "\r\n" as text mode on
// Windows gives); returns its length.
size_t FormatScoringDocument(char* out, const HostScoringRecord& record, const DocumentConstants& constants,
                             const char* lineEnd);
