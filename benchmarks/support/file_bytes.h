// Whole files read, written and compared byte for byte, through the C runtime in binary mode.
#pragma once

#include <stddef.h>

// The file's bytes in a malloc'd buffer with a zero after them (free it); null when it cannot be read.
char* ReadFileBytes(const char* path, size_t* length);

bool WriteFileBytes(const char* path, const char* bytes, size_t length);

// True when both files hold the same bytes; otherwise message says where they first differ.
bool SameFileBytes(const char* expected, const char* actual, char* message, size_t capacity);
