// Quotes and guards each field; numbers are formatted here without the C locale's say.
#include "tools/league/csv_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace league {
namespace {

// A spreadsheet runs a field as a formula from its first sign past spaces and quotes, the full-width
// signs (U+FF1D, U+FF0B, U+FF0D, U+FF20) too.
bool RunsAsFormula(const std::string& field) {
    if (!field.empty() && (field[0] == '\t' || field[0] == '\r')) {
        return true;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ' || c == '"' || c == '\'' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=' || c == '+' || c == '-' || c == '@') {
            return true;
        }
        const std::string wide = field.substr(i, 3);
        return wide == "\xEF\xBC\x9D" || wide == "\xEF\xBC\x8B" || wide == "\xEF\xBC\x8D" ||
               wide == "\xEF\xBC\xA0";
    }
    return false;
}

// A letter written right to left or a control that changes direction (the live page's own list):
// a name holding one could turn the fields round it in a viewer that shows the file.
bool TurnsDirection(const std::string& field) {
    for (std::size_t i = 0; i < field.size();) {
        const unsigned char lead = static_cast<unsigned char>(field[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        for (std::size_t k = 1; k < length && i + k < field.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(field[i + k]) & 0x3Fu);
        }
        i += length;
        const bool directional = (code >= 0x0590 && code <= 0x08FF) || (code >= 0xFB1D && code <= 0xFDFF) ||
                                 (code >= 0xFE70 && code <= 0xFEFC) || code == 0x061C || code == 0x200E ||
                                 code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                                 (code >= 0x2066 && code <= 0x2069) || (code >= 0x10800 && code <= 0x10FFF) ||
                                 (code >= 0x1E800 && code <= 0x1EFFF);
        if (directional) {
            return true;
        }
    }
    return false;
}

bool IsNumber(const std::string& field) {
    if (field.empty()) {
        return false;
    }
    std::size_t i = field[0] == '-' ? 1 : 0;
    bool digits = false;
    for (; i < field.size(); ++i) {
        if (field[i] >= '0' && field[i] <= '9') {
            digits = true;
        } else if (field[i] != '.') {
            return false;
        }
    }
    return digits;
}

} // namespace

CsvText::CsvText() : text_("\xEF\xBB\xBF") {}

void CsvText::Row(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string field = fields[i];
        if (RunsAsFormula(field) && !IsNumber(field)) {
            field = "'" + field;
        }
        if (TurnsDirection(field)) {
            field = "\xE2\x81\xA8" + field + "\xE2\x81\xA9"; // U+2068 ... U+2069
        }
        text_ += i == 0 ? "\"" : ",\"";
        for (const char c : field) {
            text_ += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        text_ += "\"";
    }
    text_ += "\r\n";
}

std::string SecondsField(double seconds, bool known) {
    if (!known || !std::isfinite(seconds)) {
        return "";
    }
    const long long thousandths = std::llround(seconds * 1000.0);
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(thousandths));
    std::string text = std::to_string(magnitude / 1000) + ".";
    const std::string rest = std::to_string(magnitude % 1000);
    text += std::string(3 - rest.size(), '0') + rest;
    return thousandths < 0 ? "-" + text : text;
}

} // namespace league
