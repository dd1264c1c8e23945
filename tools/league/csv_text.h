// CSV as the live page writes it: UTF-8 with a byte order mark, every field quoted, CRLF line ends,
// and a text a spreadsheet would run as a formula led by an apostrophe (names are anyone's text).
#pragma once

#include <string>
#include <vector>

namespace league {

class CsvText {
public:
    CsvText();
    void Row(const std::vector<std::string>& fields);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// A number of seconds with three decimals and a point, whatever the locale; empty when not known.
std::string SecondsField(double seconds, bool known);

} // namespace league
