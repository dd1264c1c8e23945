// Checks the POSIX INI reader against the shared table of cases whose answers come from Wine's
// GetPrivateProfileIntA, so the native build reads settings exactly as the Windows build does.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <iterator>
#include <string>

#include "environment/profile_ini_posix.h"
#include "tests/shared/ini_case.h"

namespace {

const IniCase kCases[] = {
#include "tests/shared/ini_cases.inc"
};

std::string CasePath(size_t index) {
    return ::testing::TempDir() + "profile_ini_case_" + std::to_string(index) + ".ini";
}

// Writes the row's file byte for byte, or makes sure there is none.
bool PrepareFile(const IniCase& row, const std::string& path) {
    remove(path.c_str());
    if (row.content == nullptr) {
        return true;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    size_t size = row.contentSize != 0 ? static_cast<size_t>(row.contentSize) : strlen(row.content);
    bool written = fwrite(row.content, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

TEST(ProfileIniPosix, GivesWhatGetPrivateProfileIntAGives) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const IniCase& row = kCases[i];
        std::string path = CasePath(i);
        ASSERT_TRUE(PrepareFile(row, path)) << row.name;
        EXPECT_EQ(row.expected, ReadProfileIntPosix(row.section, row.key, row.defaultValue, path.c_str()))
            << "case: " << row.name;
        remove(path.c_str());
    }
}

// The Windows service has no safe answer for null names; the plugin never passes them, but a slip
// must not crash the native build.
TEST(ProfileIniPosix, NullArgumentsGiveTheDefault) {
    std::string path = CasePath(9999);
    IniCase row = {"null arguments", "[S]\r\nK=5\r\n", "S", "K", -7, 5, 0};
    ASSERT_TRUE(PrepareFile(row, path));
    EXPECT_EQ(5, ReadProfileIntPosix("S", "K", -7, path.c_str()));
    EXPECT_EQ(-7, ReadProfileIntPosix(nullptr, "K", -7, path.c_str()));
    EXPECT_EQ(-7, ReadProfileIntPosix("S", nullptr, -7, path.c_str()));
    EXPECT_EQ(-7, ReadProfileIntPosix("S", "K", -7, nullptr));
    remove(path.c_str());
}

TEST(ProfileIniPosix, FolderInsteadOfFileGivesTheDefault) {
    EXPECT_EQ(-7, ReadProfileIntPosix("S", "K", -7, ::testing::TempDir().c_str()));
}

} // namespace
