// The host's 8-bit texts as the native backend makes them UTF-8 for the plugin's paths: valid UTF-8
// as it is, anything else as Windows-1252, and never a character cut in half.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "environment/platform.h"

namespace {

struct HostTextCase {
    std::string field; // the host's bytes
    size_t capacity;   // of the host's field
    size_t bufferCapacity;
    std::string utf8;
};

std::string Converted(const HostTextCase& c) {
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    BackendServices().hostTextToUtf8(c.field.data(), c.capacity, buffer, c.bufferCapacity);
    return std::string(buffer);
}

TEST(HostTextTest, ValidUtf8PassesAndOtherTextIsReadAsWindows1252) {
    const HostTextCase cases[] = {
        {"Driver1", 8, 64, "Driver1"},
        {"J\xFCrgen", 7, 64, "J\xC3\xBCrgen"},
        {"\x80uro \x81\x9F\xA0\xFF", 10, 64, "\xE2\x82\xACuro \xC2\x81\xC5\xB8\xC2\xA0\xC3\xBF"},
        {"\xD0\x9F\xD0\xB8\xD0\xBB\xD0\xBE\xD1\x82", 11, 64, "\xD0\x9F\xD0\xB8\xD0\xBB\xD0\xBE\xD1\x82"},
        {"\xF0\x9F\x8F\x81", 5, 64, "\xF0\x9F\x8F\x81"},
        // One byte that is not UTF-8 makes the whole text Windows-1252, as the host wrote it.
        {"\xC3\xA9t\xE9", 5, 64, "\xC3\x83\xC2\xA9t\xC3\xA9"},
        {"\xED\xA0\x80", 4, 64, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // a surrogate is no UTF-8
        {"", 1, 64, ""},
    };
    for (const HostTextCase& c : cases) {
        EXPECT_EQ(Converted(c), c.utf8) << c.field;
    }
}

TEST(HostTextTest, AFieldIsReadToItsCapacityAndCutBetweenCharacters) {
    const HostTextCase cases[] = {
        {"abcdef", 4, 64, "abcd"}, // no terminator within the field
        {"\xFC\xFC\xFC", 3, 6, "\xC3\xBC\xC3\xBC"},
        {"\xC3\xA9\xC3\xA9", 5, 4, "\xC3\xA9"},
        {"\xE2\x82\xAC", 4, 3, ""},
        {"\x80", 1, 3, ""},
        {"ab", 3, 1, ""},
    };
    for (const HostTextCase& c : cases) {
        EXPECT_EQ(Converted(c), c.utf8) << c.field << " into " << c.bufferCapacity;
    }
}

} // namespace
