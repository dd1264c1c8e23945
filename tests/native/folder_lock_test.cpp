// One writer per output folder: a copy of the plugin that finds another holding its folder's lock
// says so once and publishes nothing there, neither documents nor log lines. Natively the other
// copy is the host holding the folder's lock file; under Wine it is a second copy of the DLL in the
// same host, which meets the first one's named mutex as another server's process would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"

namespace {

class FolderLockTest : public ScenarioTest {
protected:
    // A session of a copy of the plugin, while the host holds the lock of lockedFolder as another
    // copy would, with the same lock.
    std::string Session(const std::string& lockedFolder) {
        std::filesystem::create_directories(dir() / lockedFolder);
        RecordBuilder record;
        record.AddVehicle().Stream("<Line>one</Line>\n");
        std::string file = RecordFile(record);
        return "lock " + lockedFolder +
               "/Zolvarin.lock\nload\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + file + "\nscoring 0 " +
               file + "\nslot 0 6\nslot 0 2\ndestroy 0\nunload\nunlock\n";
    }
};

TEST_P(FolderLockTest, AFolderAnotherServerPublishesInGetsNothingFromThisOne) {
    Run(Session("Zolvarin"));
    EXPECT_EQ(Output("Zolvarin/CurrentScoring.xml"), "<missing>");
    EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"), "<missing>");
    EXPECT_EQ(Output("Zolvarin/CurrentStreamFiltered.xml"), "<missing>");
    std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
    std::string refusal = "<TIME>: Another copy of the plugin publishes in '" + Directory() +
                          "\\Zolvarin'; this one publishes nothing there.\n";
    ASSERT_GE(log.size(), refusal.size()) << log;
    EXPECT_EQ(log.substr(log.size() - refusal.size()), refusal)
        << "the last line, and the only one of its kind:\n"
        << log;
    EXPECT_EQ(log.find(refusal), log.size() - refusal.size());

    // Once the other copy has gone, the next load publishes, and leaves no lock file behind.
    std::filesystem::remove(dir() / "Zolvarin/Zolvarin.lock");
    RecordBuilder record;
    record.AddVehicle().Stream("<Line>one</Line>\n");
    Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + RecordFile(record) +
        "\nslot 0 6\ndestroy 0\nunload\n");
    EXPECT_NE(Output("Zolvarin/CurrentScoring.xml"), "<missing>");
    EXPECT_NE(Output("Zolvarin/CurrentStreamFiltered.xml").find("<Line>one</Line>\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir() / "Zolvarin/Zolvarin.lock"));
}

TEST_P(FolderLockTest, AnotherProfilesFolderIsNoneOfItsBusiness) {
    std::filesystem::create_directories(dir() / "Zolvarin/Driver2");
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    RecordBuilder named;
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1").Stream("<Line>one</Line>\n");
    Run("lock Zolvarin/Driver2/Zolvarin.lock\nload\ncreate 0\nslot 0 1 1880\nscoring 0 " + RecordFile(named) +
        "\ndestroy 0\nunload\nunlock\n");
    EXPECT_NE(Output("Zolvarin/Driver1/CurrentScoring.xml"), "<missing>");
    EXPECT_EQ(Output("Zolvarin/Zolvarin.log").find("Another copy"), std::string::npos);
}

// Under Wine the lock is a named mutex, which only another copy of the DLL takes: see TwoCopiesTest.
INSTANTIATE_TEST_SUITE_P(Hosts, FolderLockTest, testing::Values(HostKind::kNative), HostKindName);

// Two copies of the DLL in one host (the README allows renaming a second one): the first to
// publish holds the folder, and the stream text and the log carry every line once.
class TwoCopiesTest : public ScenarioTest {};

TEST_P(TwoCopiesTest, TheSecondCopyInOneHostPublishesNothing) {
    std::string copy = dir() / "copy/Zolvarin.dll";
    std::filesystem::create_directories(dir() / "copy");
    std::filesystem::copy_file(std::string(ZOLVARIN_WIN64_DIR) + "/InternalsPlugin.dll", copy);
    RecordBuilder record;
    record.AddVehicle().Stream("<Line>one</Line>\n");
    std::string file = RecordFile(record);
    Run("load\ncreate 0\nload " + copy +
        "\ncreate 1\nslot 0 1 1880\nslot 1 1 1880\nslot 0 5\nslot 1 5\nscoring 0 " + file + "\nscoring 1 " +
        file + "\nslot 0 6\nslot 1 6\ndestroy 0\ndestroy 1\n");
    std::string stream = Output("Zolvarin/CurrentStream.xml");
    EXPECT_EQ(stream.find("<Line>one</Line>\n"), stream.rfind("<Line>one</Line>\n")) << stream;
    std::string log = Output("Zolvarin/Zolvarin.log");
    size_t refusal = log.find("Another copy of the plugin publishes in");
    EXPECT_NE(refusal, std::string::npos) << log;
    EXPECT_EQ(log.find("Server is starting new session ..."), log.rfind("Server is starting new session ..."))
        << "the second copy is silent after its one line:\n"
        << log;
}

TEST_P(TwoCopiesTest, CopiesInTwoProfilesFoldersBothPublish) {
    std::string copy = dir() / "copy/Zolvarin.dll";
    std::filesystem::create_directories(dir() / "copy");
    std::filesystem::copy_file(std::string(ZOLVARIN_WIN64_DIR) + "/InternalsPlugin.dll", copy);
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    RecordBuilder first, second;
    first.SessionText(session_at::kPlayerFileName, 64, "Driver1").Stream("<Line>one</Line>\n");
    second.SessionText(session_at::kPlayerFileName, 64, "Driver2").Stream("<Line>two</Line>\n");
    Run("load\ncreate 0\nload " + copy + "\ncreate 1\nslot 0 1 1880\nslot 1 1 1880\nscoring 0 " +
        RecordFile(first) + "\nscoring 1 " + RecordFile(second) + "\ndestroy 0\ndestroy 1\n");
    EXPECT_NE(Output("Zolvarin/Driver1/CurrentStreamFiltered.xml").find("<Line>one</Line>\n"),
              std::string::npos);
    EXPECT_NE(Output("Zolvarin/Driver2/CurrentStreamFiltered.xml").find("<Line>two</Line>\n"),
              std::string::npos);
    EXPECT_EQ(Output("Zolvarin/Zolvarin.log").find("Another copy"), std::string::npos);
}

// Natively one process holds one copy of the core.
INSTANTIATE_TEST_SUITE_P(Hosts, TwoCopiesTest, testing::Values(HostKind::kWine), HostKindName);

} // namespace
