// Host texts as element content of a UTF-8 XML document. The host gives 8-bit texts of unknown
// encoding that may hold markup; readers parse our files with strict XML parsers.
#pragma once

#include <stddef.h>

// The longest host text we publish: the pit group, bounded by the end of its vehicle entry.
constexpr size_t kLongestHostText = 104;

// Each host byte becomes at most five bytes ("&amp;", "&#10;").
constexpr size_t kLongestXmlText = kLongestHostText * 5;

struct XmlText {
    char text[kLongestXmlText + 1];
};

// Reads the field no further than capacity (a missing terminator is tolerated) and returns it as
// well-formed UTF-8 element content: "&", "<", ">" escaped, carriage return and line feed written as
// the references "&#13;" and "&#10;"; valid UTF-8 passed unchanged; any other
// byte taken as Windows-1252; characters XML 1.0 forbids replaced by U+FFFD.
XmlText XmlFromHostText(const char* field, size_t capacity);

// The same, written at out without a terminator; returns the end. out needs kLongestXmlText bytes.
char* AppendXmlFromHostText(char* out, const char* field, size_t capacity);
