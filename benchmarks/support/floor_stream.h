// The floor's result stream texts: what the plugin appends to the two stream files, both produced in
// one pass over the host's text, each into one buffer so that each file gets a single write.
#pragma once

#include <stddef.h>

// The most bytes either text takes for a host text of textBytes bytes.
size_t StreamTextCapacity(size_t textBytes);

struct StreamTexts {
    size_t streamLength;   // the whole text, every "\n" written as the line end
    size_t filteredLength; // the non-empty lines that hold no "<Score", each with the line end
};

StreamTexts MakeStreamTexts(const char* text, const char* lineEnd, char* stream, char* filtered);
