// Searches of the host's stream text sixteen bytes at a time. Some C runtimes (Wine's ucrtbase among
// them) look at one byte at a time in strlen, memchr and strcspn, and a megabyte of stream text then
// costs more than the rest of the update.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The length of a terminated text.
size_t TextLength(const char* text);

// The first c in [at, end), or end.
const char* FindByte(const char* at, const char* end, char c);

// The first a or b in [at, end), or end.
const char* FindEitherByte(const char* at, const char* end, char a, char b);

// One pass over a text for its lines: each mark is the offset of a line's end from the text's start
// (its "\n", or the text's end for a last line without one), with kLineHoldsNode set when the line
// holds node (at least two bytes, no "\n"). A pass stops only at a "\n" and at a place where node's
// first two bytes lie, so a line costs one look at each of its sixteen bytes however many markup
// characters it holds.
constexpr uint32_t kLineHoldsNode = 0x80000000u;
// The longest text whose lines can be marked: every offset fits below kLineHoldsNode.
constexpr size_t kLongestMarkedText = kLineHoldsNode - 1;

// Marks the first lines of [text, end) (end - text at most kLongestMarkedText), at most capacity of
// them, into marks; *count gets how many. Returns where the first line left unmarked begins: end
// once every line is marked.
const char* MarkLines(const char* text, const char* end, const char* node, size_t nodeLength, uint32_t* marks,
                      size_t capacity, size_t* count);
