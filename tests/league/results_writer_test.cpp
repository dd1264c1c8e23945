// The results writer: the same document as the live page's producer, byte for byte, on the real
// DLL's kept files; and the page's reading rules it follows, as tables of literal cases.
#include "tools/league/results_writer.h"

#include "tests/league/support/league_test_support.h"
#include "tools/league/js_text.h"
#include "tools/league/results_json_text.h"
#include "tools/league/session_index.h"
#include "tools/league/xml_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace league {
namespace {

using league_test::ReadFile;

// What the page's producer makes of the pair (tests/league/page_results.mjs under Node).
std::string PageResults(const std::filesystem::path& scoring, const std::string& stream, bool unfinished) {
    const std::string command = "node " + std::string(ZOLVARIN_SOURCE_DIR) +
                                "/tests/league/page_results.mjs '" + scoring.string() + "' '" + stream +
                                "' " + (unfinished ? "1" : "0");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[65536];
    size_t count = 0;
    while (pipe != nullptr && (count = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, count);
    }
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command;
    return out;
}

KeptSession FromFolder(const std::filesystem::path& folder, const IndexEntry& entry) {
    KeptSession session;
    session.start = entry.start;
    session.kind = entry.kind;
    session.unfinished = entry.unfinished;
    session.scoring_name = entry.scoring_file;
    session.scoring = ReadFile(folder / entry.scoring_file);
    if (entry.stream_file) {
        session.stream_name = entry.stream_file;
        session.stream = ReadFile(folder / *entry.stream_file);
    }
    return session;
}

TEST(ResultsWriter, EqualsThePagesDocumentOnARaceHostEvent) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const SessionIndex index = ParseSessionIndex(ReadFile(sessions / "SessionIndex.xml"), "index");
    ASSERT_EQ(index.sessions.size(), 3u);
    for (const IndexEntry& entry : index.sessions) {
        const KeptSession session = FromFolder(sessions, entry);
        const std::string page =
            PageResults(sessions / entry.scoring_file,
                        entry.stream_file ? (sessions / *entry.stream_file).string() : "-", entry.unfinished);
        EXPECT_EQ(ResultsText(session), page) << entry.scoring_file;
        // Without its stream, a session's cars have no laps, stops or stints of the stream.
        KeptSession alone = session;
        alone.stream.reset();
        EXPECT_EQ(ResultsText(alone),
                  PageResults(sessions / entry.scoring_file, "-", true == entry.unfinished))
            << entry.scoring_file;
    }
}

TEST(ResultsWriter, NumbersAreWrittenAsJavaScriptWritesThem) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {93.03, "93.03"},
        {31.06, "31.06"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2147483647.0, "2147483647"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {NAN, "null"},
        {INFINITY, "null"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(JsNumberText(value), text) << value;
    }
}

TEST(ResultsWriter, TextIsDecodedAsABrowserDecodesIt) {
    const std::pair<std::string, std::string> utf8[] = {
        {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"\xEF\xBB\xBFx", "x"}, // the byte-order mark goes
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                    // a byte no UTF-8 has
        {"\xC3", "\xEF\xBF\xBD"}, // cut at the end
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                    // a broken sequence is one U+FFFD
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate: three
        {"\xF0\x9F\x8F\x81", "\xF0\x9F\x8F\x81"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // an overlong form
    };
    for (const auto& [bytes, text] : utf8) {
        EXPECT_EQ(DecodeUtf8(bytes), text);
    }
    const std::pair<std::string, std::string> references[] = {
        {"Ana &amp; Bo", "Ana & Bo"},   {"&lt;&gt;&quot;&apos;", "<>\"'"}, {"&#10;&#x41;", "\nA"},
        {"&#0;", "\xEF\xBF\xBD"},       {"&#xD800;", "\xEF\xBF\xBD"},      {"&#1114112;", "\xEF\xBF\xBD"},
        {"&nbsp; &amp", "&nbsp; &amp"}, {"&#12&#13;", "&#12\r"},           {"&#x;", "&#x;"},
    };
    for (const auto& [text, decoded] : references) {
        EXPECT_EQ(DecodeXml(text), decoded) << text;
    }
    const std::pair<std::string, double> numbers[] = {
        {"93.030", 93.03}, {"-1.000", -1.0}, {" 7", 7.0}, {"12abc", 12.0}, {"1e3", 1000.0}, {"1e", 1.0},
    };
    for (const auto& [text, value] : numbers) {
        EXPECT_EQ(DocumentNumber(text), value) << text;
    }
    for (const char* text : {"NaN", "INF", "-INF", "", "abc", "-", "."}) {
        EXPECT_TRUE(std::isnan(DocumentNumber(text))) << text;
    }
}

} // namespace
} // namespace league
