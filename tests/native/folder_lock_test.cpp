// One writer per output folder: a copy of the plugin that finds another holding its folder's lock
// says so once and publishes nothing there, neither documents nor log lines. Natively the other
// copy is the host holding the folder's lock file; under Wine it is a second copy of the DLL in the
// same host, which meets the first one's named mutex as another server's process would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/xml_check.h"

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

// Two servers' processes in one working folder and the flat layout, at the same time: the first
// publishes, the second finds the first one's mutex and publishes nothing until the first has let
// it go. The two host processes take turns by files in turns/ (make-file, wait-for), so each step
// of one happens before or after a step of the other, never by chance of timing.
struct LettingGo {
    const char* name;
    // What the first host does after its last call; empty when its process simply ends.
    const char* afterLastCall;
};

// clang-format off
const LettingGo kLettingGo[] = {
    // FreeLibrary lets the mutex go while the first process lives on.
    {"TheFirstUnloads", "unload\nmake-file TURNS/first-gone\nwait-for TURNS/second-done\n"},
    // The system closes the first process's handles, the mutex's too; the test says so once it has.
    {"TheFirstProcessEnds", ""},
};
// clang-format on

class TwoServersTest : public ScenarioTest {
protected:
    // The script with TURNS standing for the folder of the turn files.
    std::string Turns(std::string script) {
        const std::string turns = dir() / "turns";
        for (size_t at = 0; (at = script.find("TURNS", at)) != std::string::npos; at += turns.size()) {
            script.replace(at, 5, turns);
        }
        return script;
    }

    // A server's record: its own track, driver and stream line, so every byte tells whose it is.
    std::string ServerRecord(const std::string& server) {
        RecordBuilder record;
        record.SessionText(session_at::kTrackName, 64, server + " Raceway")
            .AddVehicle()
            .VehicleText(0, vehicle_at::kDriverName, 32, server + " Driver")
            .Stream("<Line>" + server + "</Line>\n");
        return RecordFile(record);
    }
};

TEST_P(TwoServersTest, TheSecondPublishesNothingUntilTheFirstHasLetGo) {
    for (const LettingGo& row : kLettingGo) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::remove_all(dir() / "turns");
        std::filesystem::create_directories(dir() / "turns");
        std::string first = ServerRecord("First"), second = ServerRecord("Second");
        std::string firstScript = Turns("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + first +
                                        "\nmake-file TURNS/first-holds\nrepeat 50 scoring 0 " + first +
                                        "\nmake-file TURNS/first-paused\nwait-for TURNS/second-stood-aside\n"
                                        "slot 0 6\nslot 0 2\ndestroy 0\n" +
                                        row.afterLastCall);
        // Its first load overlaps the first's updates, its last scoring comes after the first's last.
        std::string secondScript = Turns(
            "wait-for TURNS/first-holds\nload\ncreate 0\nslot 0 1 1880\nslot 0 5\nrepeat 50 scoring 0 " +
            second + "\nwait-for TURNS/first-paused\nscoring 0 " + second + "\ncopy " +
            (dir() / "Zolvarin/CurrentScoring.xml") + " TURNS/scoring-while-first-holds\ncopy " +
            (dir() / "Zolvarin/CurrentStream.xml") + " TURNS/stream-while-first-holds\nslot 0 6\ncopy " +
            (dir() / "Zolvarin/LastSessionScoring.xml") +
            " TURNS/kept-by-second\nslot 0 2\ndestroy 0\nunload\nmake-file TURNS/second-stood-aside\n"
            "wait-for TURNS/first-gone\nwait-for TURNS/first-read\nmake-file TURNS/second-reloads\n"
            "load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " +
            second + "\ndestroy 0\nunload\nmake-file TURNS/second-done\n");

        // A reader all along: every document it reads before the second's later load is whole and the
        // first's. The flag is looked at after the read, so a read it lets pass came before that load.
        std::atomic<bool> stop{false};
        int reads = 0;
        std::string badRead;
        std::thread reader([&] {
            std::string path = dir() / "Zolvarin/CurrentScoring.xml";
            while (!stop && badRead.empty()) {
                std::string bytes = Exists(path) ? ReadBytes(path) : "";
                if (Exists(dir() / "turns/second-reloads")) {
                    break;
                }
                if (!bytes.empty() && ++reads == 1) {
                    WriteBytes(dir() / "turns/first-read", ""); // the second's later load waits for it
                }
                if (!bytes.empty()) {
                    std::string torn = XmlWellFormednessError(bytes);
                    badRead = !torn.empty()                               ? "torn: " + torn
                              : bytes.find("Second") != std::string::npos ? "the second's"
                                                                          : "";
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        std::unique_ptr<ScriptHost> secondHost = MakeWineHost();
        std::future<std::string> secondRun =
            std::async(std::launch::async, [&] { return secondHost->Run(secondScript); });
        std::string firstOutput = Run(firstScript);
        if (row.afterLastCall[0] == '\0') {
            WriteBytes(dir() / "turns/first-gone", "");
        }
        std::string secondOutput = secondRun.get();
        stop = true;
        reader.join();

        EXPECT_EQ(firstOutput.find("failed"), std::string::npos) << firstOutput;
        // Its session's end keeps no document in the first's folder either.
        std::string kept = "copy failed " + Directory() + "\\Zolvarin\\LastSessionScoring.xml";
        EXPECT_NE(secondOutput.find(kept), std::string::npos) << secondOutput;
        EXPECT_EQ(secondOutput.find("wait failed"), std::string::npos) << secondOutput;
        EXPECT_EQ(badRead, "") << "a read of CurrentScoring.xml";
        std::string scoring = Output("turns/scoring-while-first-holds");
        EXPECT_EQ(XmlElementTexts(scoring, "TrackName"), std::vector<std::string>{"First Raceway"})
            << scoring;
        EXPECT_EQ(XmlElementTexts(scoring, "DriverName"), std::vector<std::string>{"First Driver"})
            << scoring;
        std::string stream = Output("turns/stream-while-first-holds");
        EXPECT_NE(stream.find("<Line>First</Line>\n"), std::string::npos) << stream;
        EXPECT_EQ(stream.find("Second"), std::string::npos) << stream;

        std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
        std::string refusal = "<TIME>: Another copy of the plugin publishes in '" + Directory() +
                              "\\Zolvarin'; this one publishes nothing there.\n";
        size_t refused = log.find(refusal);
        EXPECT_NE(refused, std::string::npos) << log;
        EXPECT_EQ(refused, log.rfind(refusal)) << "once:\n" << log;
        std::string sessionStart = "Server is starting new session ...";
        size_t firstStart = log.find(sessionStart), secondStart = log.find(sessionStart, firstStart + 1);
        EXPECT_LT(firstStart, refused) << log;
        EXPECT_GT(secondStart, refused) << "the second's later load logs, its first one no session:\n" << log;
        EXPECT_EQ(secondStart, log.rfind(sessionStart)) << log;

        // Its later load, once the first has let go, publishes.
        std::string later = Output("Zolvarin/CurrentScoring.xml");
        EXPECT_EQ(XmlElementTexts(later, "TrackName"), std::vector<std::string>{"Second Raceway"}) << later;
        EXPECT_NE(Output("Zolvarin/CurrentStream.xml").find("<Line>Second</Line>\n"), std::string::npos);
    }
}

// A second process is a second Windows host; natively the lock file's test above stands for it.
INSTANTIATE_TEST_SUITE_P(Hosts, TwoServersTest, testing::Values(HostKind::kWine), HostKindName);

} // namespace
