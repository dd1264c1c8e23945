// The stream text's searches and its lines' marks: every length and every place of the match, at
// every alignment of the text, so that the sixteen-byte blocks meet the text's start, its match and
// its end in every way.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "environment/text_search.h"

namespace {

constexpr size_t kLongest = 48; // three blocks
constexpr size_t kAlignments = 16;

// A text of filler bytes at an offset of 0 to 15 from a 16-byte boundary.
class PlacedText {
public:
    PlacedText(size_t offset, size_t length) : text_(storage_ + offset), length_(length) {
        memset(storage_, 'x', sizeof storage_);
        text_[length] = '\0';
    }
    char* text() { return text_; }
    const char* end() const { return text_ + length_; }

private:
    alignas(16) char storage_[kAlignments + kLongest + 32];
    char* text_;
    size_t length_;
};

TEST(TextSearchTest, TheLengthIsWhereTheTerminatorIs) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t length = 0; length <= kLongest; ++length) {
            PlacedText placed(offset, length);
            EXPECT_EQ(TextLength(placed.text()), length) << "offset " << offset;
        }
    }
}

TEST(TextSearchTest, TheFirstMatchIsFoundWhereverItLies) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t length = 1; length <= kLongest; ++length) {
            for (size_t at = 0; at < length; ++at) {
                PlacedText placed(offset, length);
                placed.text()[at] = '\n';
                if (at + 1 < length) {
                    placed.text()[length - 1] = '<'; // a later match of the other byte
                }
                const char* begin = placed.text();
                EXPECT_EQ(FindByte(begin, placed.end(), '\n') - begin, static_cast<ptrdiff_t>(at));
                EXPECT_EQ(FindEitherByte(begin, placed.end(), '<', '\n') - begin, static_cast<ptrdiff_t>(at));
                EXPECT_EQ(FindByte(begin, placed.end(), '<') - begin,
                          static_cast<ptrdiff_t>(at + 1 < length ? length - 1 : length));
            }
        }
    }
}

TEST(TextSearchTest, NothingAtOrPastTheEndIsFound) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t length = 0; length <= kLongest; ++length) {
            PlacedText placed(offset, length);
            placed.text()[length] = '\n'; // just past the end, in the search's reach if it overran
            placed.text()[length + 1] = '<';
            EXPECT_EQ(FindByte(placed.text(), placed.end(), '\n'), placed.end());
            EXPECT_EQ(FindEitherByte(placed.text(), placed.end(), '<', '\n'), placed.end());
        }
    }
}

// The marks of a text's lines as a string: each line's end offset, with "S" for a line that holds
// the node.
std::string MarksOf(const char* text, size_t length, size_t capacity, size_t* marked) {
    uint32_t marks[64];
    size_t count = 0;
    const char* rest = MarkLines(text, text + length, "<Score", 6, marks, capacity, &count);
    *marked = static_cast<size_t>(rest - text);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += std::to_string(marks[i] & ~kLineHoldsNode) + ((marks[i] & kLineHoldsNode) != 0 ? "S " : " ");
    }
    return out;
}

TEST(TextSearchTest, LinesAreMarkedWithTheirEndsAndScoreNodes) {
    struct Case {
        const char* text;
        const char* marks;
    } cases[] = {
        {"", ""},
        {"\n", "0 "},
        {"a", "1 "},
        {"<A/>\n<Score/>\n\n<B/>", "4 13S 14 19 "},
        {"<Sector/><Incident/>\n", "20 "},                  // "<S" that begins no score node
        {"<A><Score et=\"1\"></Score>\n<A/>\n", "25S 30 "}, // two nodes on one line mark it once
        {"<A/>\n<Score", "4 11S "},                         // the text ends exactly with the node
        {"<A/>\n<Scor", "4 10 "},                           // one byte short of it
        {"<A/>\n<\nScore\n", "4 6 12 "},                    // the node cut by a line end
    };
    for (const Case& c : cases) {
        for (size_t offset = 0; offset < kAlignments; ++offset) {
            alignas(16) char storage[kAlignments + 64] = {};
            char* text = storage + offset;
            size_t length = strlen(c.text);
            memcpy(text, c.text, length);
            size_t marked = 0;
            EXPECT_EQ(MarksOf(text, length, 64, &marked), c.marks) << c.text << " at offset " << offset;
            EXPECT_EQ(marked, length);
        }
    }
}

TEST(TextSearchTest, TheNodeIsFoundWhereverItLiesAndNothingPastTheEnd) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t length = 6; length <= kLongest; ++length) {
            for (size_t at = 0; at + 6 <= length; ++at) {
                PlacedText placed(offset, length);
                memcpy(placed.text() + at, "<Score", 6);
                size_t marked = 0;
                EXPECT_EQ(MarksOf(placed.text(), length, 64, &marked), std::to_string(length) + "S ")
                    << "offset " << offset << ", node at " << at;
            }
            // A node and a line end just past the end, in the pass's reach if it overran.
            PlacedText placed(offset, length + 7);
            memcpy(placed.text() + length, "<Score\n", 7);
            size_t marked = 0;
            EXPECT_EQ(MarksOf(placed.text(), length, 64, &marked), std::to_string(length) + " ")
                << "offset " << offset << ", length " << length;
            memcpy(placed.text() + length - 1, "<Score", 6);
            EXPECT_EQ(MarksOf(placed.text(), length, 64, &marked), std::to_string(length) + " ")
                << "a node cut by the end, offset " << offset << ", length " << length;
        }
    }
}

TEST(TextSearchTest, FullMarksStopAtTheFirstLineLeftUnmarked) {
    const char text[] = "<A/>\n<Score/>\n<B/>\nrest";
    const size_t length = sizeof text - 1;
    struct Case {
        size_t capacity;
        const char* marks;
        size_t marked;
    } cases[] = {
        {0, "", 0},
        {1, "4 ", 5},
        {3, "4 13S 18 ", 19},
        {4, "4 13S 18 23 ", length}, // exactly as many marks as lines
        {5, "4 13S 18 23 ", length},
    };
    for (const Case& c : cases) {
        size_t marked = 0;
        EXPECT_EQ(MarksOf(text, length, c.capacity, &marked), c.marks) << "capacity " << c.capacity;
        EXPECT_EQ(marked, c.marked) << "capacity " << c.capacity;
    }
    size_t marked = 0;
    EXPECT_EQ(MarksOf("a\nb\n", 4, 2, &marked), "1 3 ");
    EXPECT_EQ(marked, 4u) << "a text that ends with its last mark's line end is marked whole";
}

} // namespace
