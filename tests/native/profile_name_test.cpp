// The player file name as a folder name: whatever the host sends, the result is one ordinary folder
// level on Windows, and names that already are one pass byte for byte.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "environment/profile_name.h"

namespace {

// Both members are compared as raw bytes, so a row may hold bytes above 0x7f in any encoding.
struct NameCase {
    std::string field;
    std::string folder;
};

// The host's field is 64 bytes; the profile text has room for it, a leading "_" and the zero.
std::string FolderName(const std::string& field, size_t capacity = 64, size_t destinationCapacity = 128) {
    // The resize below pads a short name with zeros and cuts a long one to exactly capacity bytes,
    // so a name of 64 or more characters reaches the function with no zero inside the field.
    std::string bytes = field;
    bytes.resize(capacity, '\0');
    char destination[128];
    // The filler leaves no zero in the buffer, so the one that ends the returned string has to be
    // written by the function.
    memset(destination, '#', sizeof destination);
    MakeProfileFolderName(bytes.data(), capacity, destination, destinationCapacity);
    return std::string(destination);
}

TEST(ProfileNameTest, HostileNamesBecomeOneFolderLevel) {
    const NameCase cases[] = {
        {"..\\..\\escape", ".._.._escape"},
        {"../../escape", ".._.._escape"},
        {"sub\\dir", "sub_dir"},
        {"/tmp/escape", "_tmp_escape"},
        {"\\\\server\\share", "__server_share"},
        {"C:\\escape", "C__escape"},
        {"C:", "C_"},
        {"C:escape", "C_escape"},
        {".", "_"},
        {"..", "__"},
        {"...", "___"},
        {"trail.", "trail_"},
        {"trail ", "trail_"},
        {"trail. .", "trail___"},
        {" ", "_"},
        {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"tab\there\nline\x1f\x01", "tab_here_line__"},
        {"CON", "_CON"},
        {"con", "_con"},
        {"Prn", "_Prn"},
        {"AUX", "_AUX"},
        {"nul.txt", "_nul.txt"},
        {"NUL .txt", "_NUL .txt"},
        {"COM1", "_COM1"},
        {"com9.log", "_com9.log"},
        {"LPT1", "_LPT1"},
        {"lpt9.x.y", "_lpt9.x.y"},
        {"COM\xb9", "_COM\xb9"},
        {"lpt\xb2.txt", "_lpt\xb2.txt"},
        {"Com\xc2\xb3", "_Com\xc2\xb3"},
        {"COM0", "_COM0"},
        {"lpt0.txt", "_lpt0.txt"},
        {"CONIN$", "_CONIN$"},
        {"conout$.log", "_conout$.log"},
        // The plugin's own files in "Zolvarin": a folder of that name could never be made.
        {"Zolvarin.log", "_Zolvarin.log"},
        {"currentscoring.xml", "_currentscoring.xml"},
        {"CurrentScoring.tmp~", "_CurrentScoring.tmp~"},
        {"CURRENTSTREAM.XML", "_CURRENTSTREAM.XML"},
        {"CurrentStream.tmp~", "_CurrentStream.tmp~"},
        {"CurrentStreamFiltered.xml", "_CurrentStreamFiltered.xml"},
        {"CurrentStreamFiltered.tmp~", "_CurrentStreamFiltered.tmp~"},
        {"zolvarin.LOCK", "_zolvarin.LOCK"},
        {"LastSessionScoring.xml", "_LastSessionScoring.xml"},
        {"LastSessionScoring.tmp~", "_LastSessionScoring.tmp~"},
        {"lastsessionstream.XML", "_lastsessionstream.XML"},
        {"LastSessionStream.1.tmp~", "_LastSessionStream.1.tmp~"},
        // The kept sessions' folder, in any case; a longer name is a profile's own.
        {"Sessions", "_Sessions"},
        {"sessions", "_sessions"},
        {"Sessions2", "Sessions2"},
        // Stand-ins for a held temporary name, and the same shape for a name of no document.
        {"CurrentScoring.1.tmp~", "_CurrentScoring.1.tmp~"},
        {"currentstreamfiltered.3.TMP~", "_currentstreamfiltered.3.TMP~"},
        {"LastSessionScoring.2.tmp~", "_LastSessionScoring.2.tmp~"},
        {"CurrentScoring.12.tmp~", "CurrentScoring.12.tmp~"},
        {"Driver.1.tmp~", "Driver.1.tmp~"},
        {"CON.", "CON_"},
        {"aux:", "aux_"},
        {"a&b<", "a&b_"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(FolderName(c.field), c.folder) << "field '" << c.field << "'";
    }
}

TEST(ProfileNameTest, OrdinaryNamesPassByteForByte) {
    // Near misses of the rules above: COM10 and NULL only begin like device names, and x.CON has
    // one only as its extension.
    const std::string names[] = {
        "Driver1",
        "Max Mustermann",
        "a.b",
        ".hidden",
        " lead",
        "Fahrer\xe9\xfc",
        "\xc3\xa9t\xc3\xa9",
        "CONSOLE",
        "CON_",
        "CONIN",
        "CONOUT$x",
        "Zolvarin",
        "CurrentScoring.xml2",
        "COM\xb4",
        "LPT\xc2\xb9x",
        "COM10",
        "LPT",
        "NULL",
        "AUX1",
        "x.CON",
        "100% %s %n",
        "a&b;'",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(FolderName(name), name);
    }
}

TEST(ProfileNameTest, AFieldWithoutTerminatorIsReadToItsCapacity) {
    std::string full(64, 'p');
    EXPECT_EQ(FolderName(full + "overrun"), full);
    // 3 + 61 dots fill all 64 bytes, and as the whole name is one trailing run, each of them is
    // replaced.
    EXPECT_EQ(FolderName("..." + std::string(61, '.')), std::string(64, '_'));
}

TEST(ProfileNameTest, ASmallDestinationStillLeavesRoomForTheDevicePrefix) {
    // Two bytes of the capacity are set aside, one for the zero and one for a prefix, so 6 leaves
    // 4 for the name even when no prefix is added.
    EXPECT_EQ(FolderName("abcdefgh", 64, 6), "abcd");
    EXPECT_EQ(FolderName("CON", 64, 5), "_CON");
    EXPECT_EQ(FolderName("COM1", 64, 6), "_COM1");
    // UTF-8 is cut between characters, never inside one.
    EXPECT_EQ(FolderName("\xC3\xA9\xC3\xA9\xC3\xA9", 64, 6), "\xC3\xA9\xC3\xA9");
    // Only 3 bytes are left for the name; the second character would need a fourth, so it is
    // dropped whole.
    EXPECT_EQ(FolderName("\xC3\xA9\xC3\xA9\xC3\xA9", 64, 5), "\xC3\xA9");
    EXPECT_EQ(FolderName("a\xF0\x9F\x8F\x81", 64, 5), "a");
}

} // namespace
