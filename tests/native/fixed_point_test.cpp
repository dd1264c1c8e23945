// Fixed-point text of doubles: a table of cases whose texts are written out, the buffer contract of
// AppendFixedPoint, and the differential comparison with glibc's printf over every sample family.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cstring>
#include <limits>
#include <string>

#include "publish/fixed_point.h"
#include "tools/number_check/printf_comparison.h"

namespace {

// Tests the fixed-point text of doubles in three ways. One table of values with written-out texts
// runs through both FixedPoint and AppendFixedPoint, the second inside a filled buffer that shows
// stray writes. The longest text is then written into a buffer of exactly the declared length.
// Last, a parameterised test compares each sample family with printf and reports the first pair
// that differs.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct NumberCase {
    double value;
    int decimals;
    const char* expected;
};

// An exact half goes to the even neighbour: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2. A value
// that only looks like a half in decimal is decided by the double's exact value, so 0.995 falls
// and 0.0005 rises. A negative value that rounds to zero keeps its sign, but a NaN loses it.
const NumberCase kNumberCases[] = {
    {kNaN, 3, "NaN"},
    {-kNaN, 1, "NaN"},
    {kInfinity, 2, "INF"},
    {-kInfinity, 0, "-INF"},
    {0.0, 3, "0.000"},
    {-0.0, 3, "-0.000"},
    {-0.0001, 3, "-0.000"},
    {-0.4, 0, "-0"},
    {DBL_TRUE_MIN, 3, "0.000"},
    {-DBL_TRUE_MIN, 0, "-0"},
    {0.5, 0, "0"},
    {1.5, 0, "2"},
    {-2.5, 0, "-2"},
    {0.995, 2, "0.99"},   // just below the half: 0.99499999999999999555910790149937
    {0.0005, 3, "0.001"}, // just above: 0.00050000000000000001040834085586084
    {1.0005, 3, "1.000"},
    {999.9996, 3, "1000.000"},
    {84.231, 3, "84.231"},
    {3714.0, 1, "3714.0"},
    {9007199254740994.0, 3, "9007199254740994.000"},
    {18446744073709549568.0, 0, "18446744073709549568"}, // the widest double whole in 64 bits
    {18446744073709551616.0, 1, "18446744073709551616.0"},
    {1e23, 0, "99999999999999991611392"},
    {-DBL_MAX, 3,
     "-17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817"
     "154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850"
     "8455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858"
     "368"
     ".000"},
    {1.23456, 7, "1.235"}, // more decimals than three give three
    {-1.5, -1, "-2"},      // fewer than none give none
};

TEST(FixedPointTest, CasesGiveTheirTexts) {
    for (const NumberCase& c : kNumberCases) {
        EXPECT_EQ(std::string(FixedPoint(c.value, c.decimals).text), c.expected)
            << "value " << c.value << ", " << c.decimals << " decimals";
    }
}

TEST(FixedPointTest, AppendFixedPointReturnsTheEndAndWritesNothingBehindIt) {
    for (const NumberCase& c : kNumberCases) {
        // Eight spare bytes leave filler to check even behind the longest text.
        char buffer[kLongestFixedPoint + 8];
        // No expected text contains '#', so a byte written too far is visible, a terminator
        // included.
        std::memset(buffer, '#', sizeof buffer);
        char* end = AppendFixedPoint(buffer, c.value, c.decimals);
        size_t length = std::strlen(c.expected);
        // This must stop the test on failure, because the last check builds a string from the
        // returned pointer.
        ASSERT_EQ(end - buffer, static_cast<std::ptrdiff_t>(length)) << c.expected;
        EXPECT_EQ(std::string(buffer, length), c.expected);
        EXPECT_EQ(std::string(end, buffer + sizeof buffer), std::string(sizeof buffer - length, '#'));
    }
}

TEST(FixedPointTest, TheLongestTextFillsTheDeclaredLength) {
    // The longest text is a sign, the 309 digits of DBL_MAX, a point and three decimals: 1 + 309 +
    // 1 + 3 = 314 characters, with no room for a terminator.
    char buffer[kLongestFixedPoint];
    EXPECT_EQ(AppendFixedPoint(buffer, -DBL_MAX, 3) - buffer, kLongestFixedPoint);
}

// A few million pairs in all; tools/number_check runs the same comparison at any size.
constexpr uint64_t kPairsPerFamily = 200000;

class FixedPointFamilyTest : public testing::TestWithParam<SampleFamily> {};

TEST_P(FixedPointFamilyTest, MatchesPrintf) {
    SampleFamily family = GetParam();
    // Adding the family's number gives each family its own value, the same on every run, so a
    // difference can be reproduced.
    SweepResult result = SweepFamily(family, 20261222 + static_cast<uint64_t>(family), kPairsPerFamily);
    // A sweep that compared nothing would also report no differences.
    EXPECT_EQ(result.compared, kPairsPerFamily);
    EXPECT_EQ(result.differing, 0u) << "first " << result.first.value << " at " << result.first.decimals
                                    << " decimals, ours \"" << result.first.ours << "\", printf \""
                                    << result.first.reference << "\"";
}

// GoogleTest does not accept blanks or punctuation in parameter names, so only letters and digits
// are kept.
std::string FamilyTestName(const testing::TestParamInfo<SampleFamily>& info) {
    std::string name; // "near midpoint" becomes NearMidpoint
    bool wordStart = true;
    for (const char* c = SampleFamilyName(info.param); *c != '\0'; ++c) {
        // isalnum and toupper are undefined for a negative char.
        unsigned char letter = static_cast<unsigned char>(*c);
        if (std::isalnum(letter)) {
            name += static_cast<char>(wordStart ? std::toupper(letter) : letter);
        }
        wordStart = *c == ' ';
    }
    return name;
}

// A family that is not listed here is not swept. The twelve listed make 12 * 200,000 = 2,400,000
// pairs.
INSTANTIATE_TEST_SUITE_P(EverySampleFamily, FixedPointFamilyTest,
                         testing::Values(SampleFamily::kRandomBits, SampleFamily::kEverydayRange,
                                         SampleFamily::kNearMidpoint, SampleFamily::kNearPrintedValue,
                                         SampleFamily::kExactHalf, SampleFamily::kWholeTo2Pow64,
                                         SampleFamily::kWholeBeyond2Pow64, SampleFamily::kNearPowerOfTen,
                                         SampleFamily::kSubnormal, SampleFamily::kLargestFinite,
                                         SampleFamily::kRoundsToZero, SampleFamily::kSpecial),
                         FamilyTestName);

} // namespace
