// Text as the live page reads it, so that the results this tool writes equal the page's to the
// byte: UTF-8 decoded as browsers decode it (a bad byte becomes U+FFFD), JavaScript's whitespace,
// its parseFloat, and the page's decoding of character references.
#pragma once

#include <string>
#include <string_view>

namespace league {

// Bytes as a browser's TextDecoder gives them: a leading byte-order mark dropped, each ill-formed
// sequence replaced by U+FFFD as the WHATWG decoder does.
std::string DecodeUtf8(std::string_view bytes);

// String.prototype.trim(), on UTF-8.
std::string_view JsTrim(std::string_view text);
// The length of the JavaScript whitespace or line terminator at text's start, 0 when none.
size_t JsSpaceAt(std::string_view text);
// Whether text holds a character that JavaScript's '.' does not match (\n, \r, U+2028, U+2029).
bool HasLineTerminator(std::string_view text);

// parseFloat(text): NaN when no number begins it.
double JsParseFloat(std::string_view text);

// The page's number(text) of a document's value: NaN unless it begins (after whitespace) with a
// digit or a minus and a digit.
double DocumentNumber(std::string_view text);

// The page's decodeXml: &lt; &gt; &amp; &quot; &apos; and numeric references; a reference to a
// character XML forbids becomes U+FFFD; anything else stays as written.
std::string DecodeXml(std::string_view text);

} // namespace league
