// The rule for the folder's own plain file, from the facts a backend gathered: every fact that
// makes a file foreign decides alone, and the look at names is asked for only when nothing else
// decides. The Windows backend's checks under Wine cannot show a reparse point; this table does.
#include <gtest/gtest.h>

#include "environment/plain_file_rule.h"

namespace {

struct RuleCase {
    const char* name;
    PlainFileFacts facts;
    PlainFileVerdict verdict;
};

constexpr NameLook kNot = NameLook::kNotLooked;

TEST(PlainFileRuleTest, EachFactDecidesAsItShould) {
    using V = PlainFileVerdict;
    // folder, reparse point, links, kept link, known here, name
    const RuleCase cases[] = {
        {"a new file: look at its names", {false, false, 1, false, false, kNot}, V::kLookAtName},
        {"its names are its own", {false, false, 1, false, false, NameLook::kSame}, V::kPlain},
        {"a link led elsewhere", {false, false, 1, false, false, NameLook::kOther}, V::kNotPlain},
        {"known here: no look", {false, false, 1, false, true, kNot}, V::kPlain},
        {"a folder", {true, false, 1, false, true, NameLook::kSame}, V::kFolder},
        {"a reparse point, even known", {false, true, 1, false, true, NameLook::kSame}, V::kNotPlain},
        {"a reparse point, not looked at", {false, true, 1, false, false, kNot}, V::kNotPlain},
        {"a second name, even known", {false, false, 2, false, true, NameLook::kSame}, V::kNotPlain},
        {"the kept link's two names", {false, false, 2, true, true, kNot}, V::kPlain},
        {"the kept link, not looked at", {false, false, 2, true, false, kNot}, V::kLookAtName},
        {"a third name beside the kept one", {false, false, 3, true, true, NameLook::kSame}, V::kNotPlain},
        {"no name at all", {false, false, 0, false, true, NameLook::kSame}, V::kNotPlain},
    };
    for (const RuleCase& c : cases) {
        EXPECT_EQ(JudgePlainFile(c.facts), c.verdict) << c.name;
    }
}

TEST(PlainFileRuleTest, TheKeptLinkCountsOnlyAtItsTwoPathsAndForItsFile) {
    ForgetKeptLink();
    const FileIdentity kept = {7, 42};
    EXPECT_FALSE(IsKeptLink(kept, 11)) << "nothing noted";
    NoteKeptLink(kept, 11, 12);
    EXPECT_TRUE(IsKeptLink(kept, 11));
    EXPECT_TRUE(IsKeptLink(kept, 12));
    EXPECT_FALSE(IsKeptLink(kept, 13)) << "another path";
    EXPECT_FALSE(IsKeptLink({7, 43}, 11)) << "another file";
    EXPECT_FALSE(IsKeptLink({8, 42}, 11)) << "another volume";
    EXPECT_FALSE(IsKeptLink(kept, 0)) << "no path";
    ForgetKeptLink();
    EXPECT_FALSE(IsKeptLink(kept, 11));
}

// The scoring file's kept link and the stream file's stand side by side; a source's next link
// replaces its own earlier one only.
TEST(PlainFileRuleTest, EachSourcesLastKeptLinkCounts) {
    ForgetKeptLink();
    const FileIdentity scoring = {7, 42}, stream = {7, 43}, nextScoring = {7, 44};
    NoteKeptLink(scoring, 11, 12);
    NoteKeptLink(stream, 21, 22);
    EXPECT_TRUE(IsKeptLink(scoring, 11)) << "the stream's link leaves the scoring file's";
    EXPECT_TRUE(IsKeptLink(stream, 21));
    NoteKeptLink(nextScoring, 11, 12);
    EXPECT_FALSE(IsKeptLink(scoring, 11)) << "replaced by the scoring file's next";
    EXPECT_TRUE(IsKeptLink(nextScoring, 12));
    EXPECT_TRUE(IsKeptLink(stream, 22));
    ForgetKeptLink();
}

} // namespace
