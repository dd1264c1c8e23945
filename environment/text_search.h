// Searches of the host's stream text sixteen bytes at a time. Some C runtimes (Wine's ucrtbase among
// them) look at one byte at a time in strlen, memchr and strcspn, and a megabyte of stream text then
// costs more than the rest of the update.
#pragma once

#include <stddef.h>

// The length of a terminated text.
size_t TextLength(const char* text);

// The first c in [at, end), or end.
const char* FindByte(const char* at, const char* end, char c);

// The first a or b in [at, end), or end.
const char* FindEitherByte(const char* at, const char* end, char a, char b);
