// The floor's result stream texts: what the plugin appends to the two stream files, produced into
// one buffer each so that each file gets a single write.
#pragma once

#include <stddef.h>

// The most bytes either function writes for a text of textBytes bytes.
size_t StreamTextCapacity(size_t textBytes);

// The whole text with every "\n" written as lineEnd (what a text-mode stream does); returns the length.
size_t CopyStreamText(char* out, const char* text, const char* lineEnd);

// The non-empty lines that hold no "<Score", each followed by lineEnd; returns the length.
size_t FilterStreamText(char* out, const char* text, const char* lineEnd);
