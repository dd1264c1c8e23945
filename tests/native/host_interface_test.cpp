// The DLL's face as the host sees it: exports, every slot's answer, plugin objects, fresh loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"

namespace {

// Drives the plugin through small scripts of host commands and compares what the host prints and
// which files are left. A script loads the plugin, creates numbered objects, calls their slots and
// destroys them; Run returns the printed answers and Output reads a file afterwards. The whole
// suite runs on both kinds of host.
class HostInterfaceTest : public ScenarioTest {};

// Slots 1 to 45 on an object of a fresh load, before any event.
constexpr char kEverySlotAnswer[] =
    "slot 1 done\nslot 2 done\nslot 3 done\nslot 4 done\nslot 5 done\n"
    "slot 6 done\nslot 7 done\nslot 8 done\nslot 9 true\nslot 10 done\n"
    "slot 11 0\nslot 12 done\nslot 13 false\nslot 14 done\nslot 15 false\n"
    "slot 16 false\nslot 17 done\nslot 18 done\nslot 19 done\nslot 20 false\n"
    "slot 21 false\nslot 22 done\nslot 23 done\nslot 24 false\nslot 25 done\n"
    "slot 26 false\nslot 27 done\nslot 28 done\nslot 29 done\nslot 30 done\n"
    "slot 31 done\nslot 32 done\nslot 33 done\nslot 34 done\nslot 35 done\n"
    "slot 36 false\nslot 37 false\nslot 38 false\nslot 39 done\nslot 40 done\n"
    "slot 41 false\nslot 42 false\nslot 43 done\nslot 44 done\nslot 45 done\n";

TEST_P(HostInterfaceTest, ExportsAnswerBeforeAndAfterObjects) {
    // The exports are asked before an object exists and after the only one is gone, so their
    // answers cannot depend on an object.
    EXPECT_EQ(Run("load\nexports\ncreate 0\ndestroy 0\nexports\n"),
              "loaded\nname Zolvarin for rFactor2\nname pointer stable\ntype 3\nversion 6\n"
              "created 0\ndestroyed 0\n"
              "name Zolvarin for rFactor2\nname pointer stable\ntype 3\nversion 6\n");
}

TEST_P(HostInterfaceTest, EverySlotGivesTheAnswerOfTheSlotTable) {
    // Slot 0 deletes the object, so number 0 is created again before slot 9 is called on it.
    EXPECT_EQ(Run("load\ncreate 0\nslots 0\nslot 0 0\ncreate 0\nslot 0 9\n"),
              std::string("loaded\ncreated 0\n") + kEverySlotAnswer +
                  "slot 0 deleted\ncreated 0\nslot 9 true\n");
}

TEST_P(HostInterfaceTest, TwoObjectsActOnOneRunStateAndOutliveEachOther) {
    // Object 1 is still called after object 0 has been destroyed, and destroying null must be
    // harmless too.
    std::string printed = Run("load\ncreate 0\ncreate 1\nslot 0 7\ndestroy 0\nslot 1 8\nslot 1 9\n"
                              "destroy 1\ndestroy-null\n");
    EXPECT_EQ(printed, "loaded\ncreated 0\ncreated 1\nslot 7 done\ndestroyed 0\nslot 8 done\nslot 9 true\n"
                       "destroyed 1\ndestroyed null\n");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")), "<missing>")
        << "no folder was made, so the lines are lost";
}

TEST_P(HostInterfaceTest, SlotsWithoutAHandlerLeaveEveryFileUntouched) {
    // With the folder in place, a slot that logged something would leave a file; without it the
    // line would be lost unnoticed.
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    std::string script = "load\ncreate 0\n";
    for (int slot : {3, 4, 9, 11, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 36, 41, 45, 18, 19}) {
        script += "slot 0 " + std::to_string(slot) + "\n";
    }
    Run(script);
    EXPECT_TRUE(TreeContents(dir().path()).empty());
}

TEST_P(HostInterfaceTest, AnEventLineGoesThroughTheLogAndAFreshLoadStartsAgain) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    Run("load\ncreate 0\nslot 0 7\nslot 0 1 1880\ndestroy 0\nunload\nload\ncreate 0\nslot 0 8\n");
    std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
    // Only the first line is pinned exactly. The exit line from the second load may stand anywhere
    // later, as other events may log in between.
    EXPECT_EQ(log.substr(0, log.find('\n') + 1), "<TIME>: Server is entering realtime ...\n");
    EXPECT_NE(log.find("<TIME>: Server is exiting realtime ...\n"), std::string::npos);
}

INSTANTIATE_ON_BOTH_HOSTS(HostInterfaceTest);

} // namespace
