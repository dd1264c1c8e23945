// The two encodings the host's 8-bit texts come in, as the plugin reads them: UTF-8, and
// Windows-1252 for anything that is not. The documents' texts and the profile folder's name rest on
// the same reading, and a text cut to fit is cut between characters, never inside one.
#pragma once

#include <stddef.h>

// The length of the valid UTF-8 sequence of two to four bytes at text (within available bytes), or
// 0 if there is none: no overlong forms, no surrogates, nothing above U+10FFFF. code gets its value.
size_t Utf8SequenceLength(const unsigned char* text, size_t available, unsigned* code);

// Whether the length bytes at text are valid UTF-8 throughout.
bool IsUtf8(const char* text, size_t length);

// The character a byte of 0x80 or more stands for in Windows-1252; the five unassigned bytes keep
// their C1 code points, as Windows' own conversion does.
unsigned Windows1252CodePoint(unsigned char byte);

// Writes a character of the Basic Multilingual Plane as UTF-8 at out; returns its one to three bytes.
size_t EncodeUtf8(unsigned code, char* out);

// How many of the length bytes of UTF-8 at text fit into room without cutting a character.
size_t WholeCharacters(const char* text, size_t length, size_t room);

// Copies the length bytes of UTF-8 at text into buffer, as many whole characters as fit with the
// terminating zero. bufferCapacity is at least 1.
void CopyWholeCharacters(const char* text, size_t length, char* buffer, size_t bufferCapacity);

// The same for a text that is valid UTF-8; false, and buffer untouched, for one that is not.
bool CopiedIfUtf8(const char* text, size_t length, char* buffer, size_t bufferCapacity);
