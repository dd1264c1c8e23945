// ResultsJsonText: the page's layout of the results document (results_document.js, jsonOf), so that
// the two producers' files are the same bytes.
#include "tools/league/results_json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace league {

namespace {

using Json = nlohmann::ordered_json;

// Turns a JSON document into text by walking it recursively: AppendValue appends to one output
// string and asks Flat whether an object or list goes on one line or gets a line for each part.
// Scalars end the recursion in AppendScalar, which sends numbers to JsNumberText and strings to
// AppendString. Keys come out in the order the ordered_json holds them, so whoever builds the
// document decides it.
bool Scalar(const Json& value) {
    return !value.is_object() && !value.is_array();
}

// True for {"a": 1, "b": [2, 3]}, whose parts are scalars or lists of scalars. An object as a part
// makes it false, even an empty one, and so does a list one level deeper, as in [[1, [2]]].
bool Flat(const Json& value) {
    if (Scalar(value)) {
        return true;
    }
    for (const Json& part : value) {
        if (Scalar(part)) {
            continue;
        }
        if (!part.is_array()) {
            return false;
        }
        for (const Json& inner : part) {
            if (!Scalar(inner)) {
                return false;
            }
        }
    }
    return true;
}

// JSON.stringify of a string: the two-character escapes, other controls as \u00xx, the rest as is.
void AppendString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
            // there, so below 0x20, and be escaped instead of copied.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendScalar(std::string& out, const Json& value) {
    if (value.is_null()) {
        out += "null";
    } else if (value.is_boolean()) {
        out += value.get<bool>() ? "true" : "false";
    } else if (value.is_number_integer()) {
        // Going through double gives an integer beyond 2^53 the rounding a JavaScript number has.
        out += JsNumberText(static_cast<double>(value.get<long long>()));
    } else if (value.is_number()) {
        out += JsNumberText(value.get<double>());
    } else {
        AppendString(out, value.get<std::string>());
    }
}

// The opening bracket goes where the caller's text stands; indent serves only the lines after it,
// the closing bracket's included. So {"a": [{"b": 1}]} puts {"b": 1} on a line of its own, four
// spaces in.
void AppendValue(std::string& out, const Json& value, const std::string& indent) {
    if (Scalar(value)) {
        AppendScalar(out, value);
        return;
    }
    const bool array = value.is_array();
    const char open = array ? '[' : '{';
    const char close = array ? ']' : '}';
    const std::string inner = indent + "  ";
    const auto item = [&](Json::const_iterator it) {
        if (!array) {
            AppendString(out, it.key());
            out += ": ";
        }
        AppendValue(out, *it, inner);
    };
    out += open;
    if (value.empty() || Flat(value)) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) {
                out += ", ";
            }
            item(it);
        }
        out += close;
        return;
    }
    out += '\n';
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) {
            out += ",\n";
        }
        out += inner;
        item(it);
    }
    out += '\n';
    out += indent;
    out += close;
}

} // namespace

std::string JsNumberText(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    if (value == 0) {
        return "0"; // -0 as well
    }
    std::string sign = value < 0 ? "-" : "";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // "d.ddde+XX": the shortest digits that read back as the value, and the exponent.
    const size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1) {
        digits.erase(1, 1);
    }
    const int n = std::stoi(scientific.substr(e + 1)) + 1; // the value is 0.digits x 10^n
    const int k = static_cast<int>(digits.size());
    // 1500 gives digits 15 and n 4, so two zeros are added. 12.5 gives 125 and n 2, so it falls to
    // the next case, with the point after 12.
    if (k <= n && n <= 21) {
        return sign + digits + std::string(static_cast<size_t>(n - k), '0');
    }
    if (0 < n && n <= 21) {
        return sign + digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    }
    // 0.05 gives digits 5 and n -1: one zero after the point. 0.000001, with n -5, is still
    // written this way.
    if (-6 < n && n <= 0) {
        return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    }
    // 1e21 has n 22 and becomes 1e+21; 1.5e-7 has n -6 and comes here too. to_string leaves out
    // the leading zero that to_chars writes in e-07.
    const int exponent = n - 1;
    const std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string ResultsJsonText(const nlohmann::ordered_json& document) {
    std::string out;
    AppendValue(out, document, "");
    out += '\n';
    return out;
}

} // namespace league
