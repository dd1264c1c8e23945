// Names in a folder compare as Windows compares them: without regard to the case of ASCII letters.
#pragma once

#include <stddef.h>

// Whether the length bytes at text are the name word, case aside.
bool SameFileName(const char* text, size_t length, const char* word);
