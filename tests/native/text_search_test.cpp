// The stream text's searches: every length and every place of the match, at every alignment of the
// text, so that the sixteen-byte blocks meet the text's start, its match and its end in every way.
#include <gtest/gtest.h>

#include <string.h>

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

} // namespace
