// The CSV fields as the live page writes them: quoted, a formula led by an apostrophe, a text that
// could turn its neighbours' direction isolated, numbers left as they are.
#include "tools/league/csv_text.h"

#include <gtest/gtest.h>

namespace league {
namespace {

struct FieldCase {
    const char* name;
    const char* field;
    const char* line; // the row of that one field, after the byte order mark
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

const FieldCase kFields[] = {
    {"Plain", "Ana Costa", "\"Ana Costa\"\r\n"},
    {"Empty", "", "\"\"\r\n"},
    {"QuotesDoubled", "Ana \"The Rocket\" Costa", "\"Ana \"\"The Rocket\"\" Costa\"\r\n"},
    {"Formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"\r\n"},
    {"FormulaAfterSpacesAndQuotes", " '+1", "\"' '+1\"\r\n"},
    {"AtSign", "@SUM(A1)", "\"'@SUM(A1)\"\r\n"},
    {"LeadingTab", "\tx", "\"'\tx\"\r\n"},
    {"FullWidthEquals",
     "\xEF\xBC\x9D"
     "1",
     "\"'\xEF\xBC\x9D"
     "1\"\r\n"},
    {"NegativeNumberStays", "-0.061", "\"-0.061\"\r\n"},
    {"DashInsideStays", "Jean-Luc", "\"Jean-Luc\"\r\n"},
    {"RightToLeftIsolated", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
     "\"\xE2\x81\xA8\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE2\x81\xA9\"\r\n"},
    {"OverrideIsolated",
     "a\xE2\x80\xAE"
     "b",
     "\"\xE2\x81\xA8"
     "a\xE2\x80\xAE"
     "b\xE2\x81\xA9\"\r\n"},
    {"FormulaThenIsolated", "-\xD8\xA7", "\"\xE2\x81\xA8'-\xD8\xA7\xE2\x81\xA9\"\r\n"},
    {"AccentsStay", "Jos\xC3\xA9 M\xC3\xBCller", "\"Jos\xC3\xA9 M\xC3\xBCller\"\r\n"},
};

class CsvFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, WritesTheField) {
    CsvText csv;
    csv.Row({GetParam().field});
    EXPECT_EQ(csv.Text(), std::string("\xEF\xBB\xBF") + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvFieldTest, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CsvTextTest, SecondsWithThreeDecimalsAndAPoint) {
    EXPECT_EQ(SecondsField(266.282, true), "266.282");
    EXPECT_EQ(SecondsField(0.0005, true), "0.001");
    EXPECT_EQ(SecondsField(-0.061, true), "-0.061");
    EXPECT_EQ(SecondsField(5, true), "5.000");
    EXPECT_EQ(SecondsField(5, false), "");
}

} // namespace
} // namespace league
