// Quotes and guards each field; numbers are formatted here without the C locale's say.
#include "tools/league/csv_text.h"

#include <cmath>
#include <cstdlib>

namespace league {
namespace {

// A spreadsheet runs a field as a formula from its first sign past spaces and quotes.
bool RunsAsFormula(const std::string& field) {
    // The loop below would answer false for these two, which it neither skips nor counts as signs.
    if (!field.empty() && (field[0] == '\t' || field[0] == '\r')) {
        return true;
    }
    for (const char c : field) {
        if (c == ' ' || c == '"' || c == '\'') {
            continue;
        }
        return c == '=' || c == '+' || c == '-' || c == '@';
    }
    return false;
}

// Spares plain numbers the apostrophe: "-1.250" stays as it is, while "-" has no digit and "-1+2"
// stops at the plus, so both are guarded.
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
        text_ += i == 0 ? "\"" : ",\"";
        for (const char c : field) {
            // A quote inside a quoted field is written twice, so a"b comes out as "a""b".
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
    // Rounding comes before the split so that it carries into the seconds: 59.9996 becomes 60000
    // and then "60.000".
    const long long thousandths = std::llround(seconds * 1000.0);
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(thousandths));
    std::string text = std::to_string(magnitude / 1000) + ".";
    const std::string rest = std::to_string(magnitude % 1000);
    // Restores the zeros that to_string drops: 5.007 gives 5007, whose remainder "7" is padded to
    // "007".
    text += std::string(3 - rest.size(), '0') + rest;
    // The sign comes from the rounded value, so -0.0004 gives "0.000" without a minus.
    return thousandths < 0 ? "-" + text : text;
}

} // namespace league
