// The floor's result stream: what the plugin appends to the two stream files, both texts produced in
// one pass over the host's text through the two halves of a room the size of the plugin's one
// buffer, each half written out when full.
#pragma once

#include <stddef.h>

#include "benchmarks/support/floor_files.h"

// The room the stream texts are made in: the size of the plugin's one file buffer.
constexpr size_t kStreamRoom = 512 * 1024;

// Appends the whole text to files.streamPath (every "\n" written as lineEnd) and its non-empty lines
// that hold no "<Score", each with lineEnd, to files.filteredPath; both files are opened, as the
// plugin's are, for any text that is not empty. room holds kStreamRoom bytes: the buffer the document
// was just written in, as the plugin's stream texts reuse the buffer of its document. False when a
// file could not be opened or written.
bool AppendStreamTexts(const FloorFiles& files, const char* text, const char* lineEnd, char* room);
