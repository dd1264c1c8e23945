// The kept names' pattern: what passes, what a remote index cannot slip through.
#include "tools/league/kept_names.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// The number a name may carry is not among the fields compared: Warmup-2 reads as the kind Warmup,
// and in TestDay-Unfinished-99 the number comes after the unfinished mark.
TEST(KeptNames, NamesOfThePatternAreRead) {
    struct Case {
        const char* name;
        const char* start;
        const char* kind;
        bool unfinished;
        bool stream;
    };
    const Case cases[] = {
        {"2027-01-03-21-05-54-Race1-Scoring.xml", "2027-01-03-21-05-54", "Race1", false, false},
        {"2027-01-03-21-05-54-Race1-Stream.xml", "2027-01-03-21-05-54", "Race1", false, true},
        {"2027-01-03-20-00-05-Practice4-Unfinished-Scoring.xml", "2027-01-03-20-00-05", "Practice4", true,
         false},
        {"2027-01-03-20-00-05-Warmup-2-Stream.xml", "2027-01-03-20-00-05", "Warmup", false, true},
        {"2027-01-03-20-00-05-TestDay-Unfinished-99-Scoring.xml", "2027-01-03-20-00-05", "TestDay", true,
         false},
        {"2027-01-03-20-00-05-Session-Scoring.xml", "2027-01-03-20-00-05", "Session", false, false},
        // The longest name there is: 57 characters.
        {"2027-01-03-20-00-05-Qualifying1-Unfinished-99-Scoring.xml", "2027-01-03-20-00-05", "Qualifying1",
         true, false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseKeptFileName(c.name);
        // ASSERT, because the lines after it read through the optional; a refused name ends the
        // test here with that name printed.
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed->start, c.start) << c.name;
        EXPECT_EQ(parsed->kind, c.kind) << c.name;
        EXPECT_EQ(parsed->unfinished, c.unfinished) << c.name;
        EXPECT_EQ(parsed->stream, c.stream) << c.name;
    }
}

TEST(KeptNames, OtherNamesAreNot) {
    // Many of these are one change away from a name that passes, so that a failure points at one
    // rule: a folder before or after, a fifth race, a one-digit month, a capital extension, a
    // trailing space.
    const char* const refused[] = {
        "../2027-01-03-21-05-54-Race1-Scoring.xml",
        "2027-01-03-21-05-54-Race1-Scoring.xml/../../x",
        "sub/2027-01-03-21-05-54-Race1-Scoring.xml",
        "2027-01-03-21-05-54-Race1-Scoring.xml\\..",
        "2027-01-03-21-05-54-Race5-Scoring.xml",
        "2027-01-03-21-05-54-Race1-1-Scoring.xml",   // suffixes start at 2
        "2027-01-03-21-05-54-Race1-100-Scoring.xml", // and end at 99
        "2027-01-03-21-05-54-Race1-02-Scoring.xml",
        "2027-01-03-21-05-54-Race1-Scoring.tmp~",
        "2027-01-03-21-05-54-Race1-Scoring.XML",
        "2027-1-03-21-05-54-Race1-Scoring.xml",
        "2027-01-03-21-05-54-Race1-Scoring.xml ",
        "SessionIndex.xml",
        "",
    };
    for (const char* name : refused) {
        EXPECT_FALSE(ParseKeptFileName(name).has_value()) << name;
    }
    // The length is given because the literal holds a NUL, which would end a C string after the 37
    // characters of a good name. 41 counts those 37, the NUL, the two characters after it and the
    // literal's own closing NUL.
    EXPECT_FALSE(ParseKeptFileName(std::string("2027-01-03-21-05-54-Race1-Scoring.xml\0.x", 41)).has_value());
}

TEST(KeptNames, TheStreamBesideAScoringDocument) {
    // The numbered suffix is carried over, and only the last word of the name changes.
    EXPECT_EQ(StreamNameOf("2027-01-03-21-05-54-Race1-2-Scoring.xml"),
              "2027-01-03-21-05-54-Race1-2-Stream.xml");
    EXPECT_EQ(StreamNameOf("2027-01-03-21-05-54-Race1-Stream.xml"), "");
}

} // namespace
} // namespace league
