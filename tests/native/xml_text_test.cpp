// Host texts as element content: markup escaped, UTF-8 kept, any other byte read as Windows-1252,
// forbidden control characters replaced, and never a byte read past the field's capacity.
#include <gtest/gtest.h>

#include <string>

#include "publish/xml_text.h"
#include "tests/native/support/xml_check.h"

namespace {

// Feeds raw host bytes to XmlFromHostText and compares the result with exact expected bytes. The
// table and the byte-pair test also wrap the result with AsDocument and have libxml2 parse it,
// which catches an expectation that is itself not valid XML. The remaining tests deal with plain
// ASCII, the capacity limit and the longest field.
std::string Converted(const std::string& field, size_t capacity) {
    return XmlFromHostText(field.data(), capacity).text;
}

// The extra byte is the terminator std::string keeps after its data, so "abc" is passed with
// capacity 4 and the conversion ends at the terminator, not at the capacity.
std::string Converted(const std::string& field) {
    return Converted(field, field.size() + 1);
}

std::string Repeated(const std::string& piece, size_t count) {
    std::string result;
    for (size_t i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

// The declaration makes the parser hold the content to UTF-8, and the element supplies the single
// root a document must have.
std::string AsDocument(const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>" + content + "</a>\n";
}

struct TextCase {
    const char* what;
    std::string field;
    std::string expected;
};

// Bytes that form no valid UTF-8 sequence are expected one by one as Windows-1252. The cut
// sequence E2 82 thus gives U+00E2 (C3 A2) and U+201A (E2 80 9A). Characters XML forbids become
// U+FFFD, which is EF BF BD. Some literals are split because a hex escape takes every hex digit
// after it: "\x7F" followed directly by "b" would be read as one escape.
const TextCase kTextCases[] = {
    {"markup is escaped", "</DriverName><Place>1", "&lt;/DriverName&gt;&lt;Place&gt;1"},
    {"an ampersand, also before an entity name", "A & B &amp;", "A &amp; B &amp;amp;"},
    {"quotes need no escape in content", "\"Bud\" O'Neil", "\"Bud\" O'Neil"},
    {"percent signs are text", "100% %s%n%d%%", "100% %s%n%d%%"},
    {"a tab stays; line feed and carriage return become references, keeping each element on its line",
     "a\tb\nc\rd", "a\tb&#10;c&#13;d"},
    {"other C0 controls are not", std::string("a\x01", 2) + "\x08\x0B\x0C\x0E\x1F" + "b",
     "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
     "b"},
    {"DEL is allowed",
     "a\x7F"
     "b",
     "a\x7F"
     "b"},
    {"two-byte UTF-8 at both ends", "\xC2\x80 \xDF\xBF", "\xC2\x80 \xDF\xBF"},
    {"three-byte UTF-8 around the surrogates", "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD",
     "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD"},
    {"four-byte UTF-8 at both ends", "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
     "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
    {"the noncharacters U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Windows-1252 letters", "M\xFCller \xC9lise", "M\xC3\xBCller \xC3\x89lise"},
    {"Windows-1252 punctuation", "\x93Quick\x94 \x80 5\x96",
     "\xE2\x80\x9CQuick\xE2\x80\x9D \xE2\x82\xAC 5\xE2\x80\x93"},
    {"the five unassigned Windows-1252 bytes", "\x81\x8D\x8F\x90\x9D",
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
    {"a lone continuation byte",
     "a\xBF"
     "b",
     "a\xC2\xBF"
     "b"},
    {"a lead byte without its continuation",
     "\xC3"
     "A",
     "\xC3\x83"
     "A"},
    {"a sequence cut by the end of the text", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
    {"overlong forms", "\xC0\x80\xE0\x80\x80", "\xC3\x80\xE2\x82\xAC\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC"},
    {"an encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC\xC3\xB5"},
};

TEST(XmlTextTest, ConvertsEachKindOfHostText) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.what);
        std::string converted = Converted(c.field);
        EXPECT_EQ(converted, c.expected);
        EXPECT_EQ(XmlWellFormednessError(AsDocument(converted)), "");
    }
}

TEST(XmlTextTest, PlainAsciiPassesByteForByte) {
    std::string ascii;
    for (int c = 0x20; c < 0x7F; ++c) {
        // These three are the ones expected to be escaped; the other 92 printable characters must
        // come through unchanged.
        if (c != '&' && c != '<' && c != '>') {
            ascii += static_cast<char>(c);
        }
    }
    EXPECT_EQ(Converted(ascii), ascii);
}

TEST(XmlTextTest, ReadsNoFurtherThanTheCapacity) {
    // No terminator lies within the first six bytes, so the capacity alone ends the text.
    EXPECT_EQ(Converted("Driver Name", 6), "Driver");
    // The capacity ends inside a UTF-8 sequence: the lead byte alone is not UTF-8.
    EXPECT_EQ(Converted("ab\xC3\xBC", 3), "ab\xC3\x83");
    EXPECT_EQ(Converted("abc", 0), "");
    // Stops at the terminator although the capacity goes on.
    EXPECT_EQ(Converted(std::string("ab\0cd", 5), 5), "ab");
}

TEST(XmlTextTest, TheLongestFieldOfTheWorstBytesFits) {
    // Each byte grows to five here and to three in the next check. The capacity equals the field's
    // length, so no terminator is within reach, and a result cut short would fail the comparison.
    EXPECT_EQ(Converted(std::string(kLongestHostText, '&'), kLongestHostText),
              Repeated("&amp;", kLongestHostText));
    EXPECT_EQ(Converted(std::string(kLongestHostText, '\x80'), kLongestHostText),
              Repeated("\xE2\x82\xAC", kLongestHostText));
}

// Whatever two bytes the host sends, the content stays well-formed UTF-8; valid UTF-8 is kept.
TEST(XmlTextTest, EveryPairOfBytesGivesWellFormedContent) {
    // Both loops start at 1 because a zero byte would end the text and leave no pair to test.
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            std::string field = {static_cast<char>(first), static_cast<char>(second)};
            std::string converted = Converted(field);
            std::string error = XmlWellFormednessError(AsDocument(converted));
            ASSERT_EQ(error, "") << "bytes " << first << " " << second;
            // Lead bytes C2 to DF with a continuation byte are the two-byte UTF-8 sequences; C0
            // and C1 could only begin overlong forms. Pairs of ASCII are left out, as markup and
            // control characters among them may change.
            bool utf8Pair = first >= 0xC2 && first <= 0xDF && second >= 0x80 && second <= 0xBF;
            if (utf8Pair) {
                ASSERT_EQ(converted, field) << "bytes " << first << " " << second;
            }
        }
    }
}

} // namespace
