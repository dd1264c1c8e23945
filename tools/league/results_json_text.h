// The results document's file text, laid out as the page lays it out: JSON with two-space indents,
// an object or list whose parts are plain values (or lists of them) on one line, numbers written as
// JavaScript writes them (shortest round-trip form, no ".0"), a line end at the end.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace league {

std::string ResultsJsonText(const nlohmann::ordered_json& document);

// A number as JavaScript's String(number) writes it; "null" for a value that is not finite, as
// JSON.stringify writes one.
std::string JsNumberText(double value);

} // namespace league
