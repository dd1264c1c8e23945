// The settings file: the in-game start number of each session type, which every scoring update
// carries as the file holds it then (an edit shows at the next update), the codes that stand in when
// there is none, and the layout switch read at Startup.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "environment/run_state.h"
#include "environment/settings.h"
#include "environment/text_format.h"
#include "plugin/lifecycle_handlers.h"
#include "plugin/module_state.h"
#include "publish/scoring_update.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"

namespace {

// The line of a document that holds the given element, without its line end.
std::string LineWith(const std::string& document, const std::string& element) {
    size_t at = document.find(element);
    if (at == std::string::npos) {
        // Without this exit an absent element would yield the text after the last line end, often
        // an empty string; the marker makes the failed comparison name what was missing.
        return "<no " + element + ">";
    }
    // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the document. On a
    // last line without a line end the second find gives npos, and substr cuts the huge count down
    // to what is left. Indentation stays in the result, hence the leading space in the expected
    // lines.
    size_t begin = document.rfind('\n', at) + 1;
    return document.substr(begin, document.find('\n', at) - begin);
}

// Gives each test a fresh folder and fake platform, with the module state reset and its ini path
// pointing into that folder. Tests change the state through TestRun() and check the outcome in
// run.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        // This has to follow the reset, which puts the path back to the unset text "0".
        FormatText(TestRun().iniPath, "%s\\Zolvarin.ini", dir_.path().c_str());
    }

    void WriteIni(const std::string& text) { WriteBytes(dir_ / "Zolvarin.ini", text); }

    // Performs one lookup for the session type and checks that the number returned is also the one
    // stored in the run state.
    int32_t InGameStartOf(int32_t sessionIndex) {
        TestRun().sessionIndex = sessionIndex;
        // No test expects 12345, so a read that leaves the field untouched cannot pass by showing
        // an earlier result.
        TestRun().inGameStart = 12345;
        int32_t value = ReadInGameStart();
        EXPECT_EQ(run.inGameStart, value) << "session index " << sessionIndex;
        return value;
    }

    WorkDir dir_;
    FakePlatform platform_;
};

// One row per session type: the default is -10 - index, so index 3 gives -13, and withFile is what
// the ini of the test below yields.
struct SessionTypeCase {
    int32_t index;
    const char* key;
    int32_t withoutFile;
    int32_t withFile;
};

TEST_F(SettingsTest, EachSessionTypeHasItsOwnKeyAndDefault) {
    // Race4 is left out of the file, and a decoy section repeats the keys with other numbers.
    WriteIni("[DataOutput]\nTestDay=900\nRace1=900\n"
             "[InGameStart]\nTestDay=100\nPractice1=101\nPractice2=102\nPractice3=103\nPractice4=104\n"
             "Qualifying1=105\nQualifying2=106\nQualifying3=107\nQualifying4=108\nWarmup=109\n"
             "Race1=110\nRace2=111\nRace3=-112\n"
             "[Other]\nRace4=900\n");
    const SessionTypeCase cases[] = {
        {0, "TestDay", -10, 100},     {1, "Practice1", -11, 101},   {2, "Practice2", -12, 102},
        {3, "Practice3", -13, 103},   {4, "Practice4", -14, 104},   {5, "Qualifying1", -15, 105},
        {6, "Qualifying2", -16, 106}, {7, "Qualifying3", -17, 107}, {8, "Qualifying4", -18, 108},
        {9, "Warmup", -19, 109},      {10, "Race1", -20, 110},      {11, "Race2", -21, 111},
        {12, "Race3", -22, -112},     {13, "Race4", -23, -23},
    };
    for (const SessionTypeCase& c : cases) {
        // Race3 shows that a negative number from the file is passed on as it is, and Race4,
        // missing from its section, falls back to -23 despite the 900 under [Other].
        EXPECT_EQ(InGameStartOf(c.index), c.withFile) << c.key;
    }
    // With the file gone each type must return its default, although numbers from the file were
    // read a moment before.
    std::filesystem::remove(dir_ / "Zolvarin.ini");
    for (const SessionTypeCase& c : cases) {
        EXPECT_EQ(InGameStartOf(c.index), c.withoutFile) << c.key;
    }
}

TEST_F(SettingsTest, LookupsNameTheSectionTheKeyAndTheFileOfIniPath) {
    TestRun().sessionIndex = 9;
    ReadInGameStart();
    ReadSubfolderSetting();
    ResetModuleState(); // before any Startup the path is the unset text "0"
    TestRun().sessionIndex = 13;
    ReadInGameStart();
    ReadSubfolderSetting();
    std::string ini = dir_.path() + "\\Zolvarin.ini";
    const std::vector<ProfileLookup>& lookups = platform_.lookups();
    // This must stop the test on a mismatch, because the loop below runs to lookups.size() and
    // would index past the four expected entries.
    ASSERT_EQ(lookups.size(), 4u);
    // The default travels with each request, so the platform's reader is what supplies it: -19 for
    // index 9, -23 for index 13, and 0 for the layout switch.
    const ProfileLookup expected[] = {
        {"InGameStart", "Warmup", -19, ini},
        {"DataOutput", "UseSubfolders", 0, ini},
        {"InGameStart", "Race4", -23, "0"},
        {"DataOutput", "UseSubfolders", 0, "0"},
    };
    for (size_t i = 0; i < lookups.size(); ++i) {
        EXPECT_EQ(lookups[i].section, expected[i].section) << i;
        EXPECT_EQ(lookups[i].key, expected[i].key) << i;
        EXPECT_EQ(lookups[i].defaultValue, expected[i].defaultValue) << i;
        EXPECT_EQ(lookups[i].path, expected[i].path) << i;
    }
}

TEST_F(SettingsTest, AnIndexWithoutSessionTypeGivesMinus24WithoutReadingTheFile) {
    WriteIni("[InGameStart]\nTestDay=1\nRace4=2\n");
    // 14 is the first index past Race4 and -1 the last before TestDay. For 14 the code happens to
    // equal -10 - index, so the other values prove that -24 is fixed: the formula would give -9
    // for -1 and -110 for 100, and would not fit in 32 bits for INT32_MAX.
    for (int32_t index : {14, -1, 100, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(InGameStartOf(index), -24) << index;
    }
    EXPECT_TRUE(platform_.lookups().empty());
}

TEST_F(SettingsTest, AFailingLookupGivesMinus25) {
    WriteIni("[InGameStart]\nRace1=3\n");
    platform_.services.profileInt = [](const char*, const char*, int, const char*) -> int {
        throw InjectedFault();
    };
    // Race1 has 3 in the file and -20 as its default, so -25 can be mistaken for neither.
    EXPECT_EQ(InGameStartOf(10), -25);
    EXPECT_EQ(InGameStartOf(14), -24) << "the file is not read, so nothing can fail";
}

TEST_F(SettingsTest, TheScoringDocumentCarriesTheCodeOfAFailedLookup) {
    // ReadInGameStart contains every failure of its own, so the -26 of an exception leaving it does
    // not occur: the document shows -25.
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    platform_.services.profileInt = [](const char*, const char*, int, const char*) -> int {
        throw InjectedFault();
    };
    RecordBuilder record;
    record.Session(session_at::kSessionNumber, int32_t{10});
    RunScoringUpdate(record.Record());
    // The update takes the session index from the record before it looks up the number, so the
    // lookup is made for Race1.
    EXPECT_EQ(run.sessionIndex, 10);
    EXPECT_EQ(run.inGameStart, -25);
    EXPECT_EQ(LineWith(ReadBytes("Zolvarin/CurrentScoring.xml"), "<InGameStart>"),
              " <InGameStart>-25</InGameStart>");
}

TEST_F(SettingsTest, AnEditOfTheFileShowsInTheNextDocument) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    RecordBuilder race1;
    race1.Session(session_at::kSessionNumber, int32_t{10});
    // All four texts have the same length, so size cannot reveal an edit; they are picked up
    // because the file is freshly written each time. The third drops Race1 and must give the
    // default rather than the earlier 7, and the fourth shows that 0 is a value like any other,
    // not a sign of a missing key.
    const char* edits[][2] = {
        {"[InGameStart]\nRace1=5\n", " <InGameStart>5</InGameStart>"},
        {"[InGameStart]\nRace1=7\n", " <InGameStart>7</InGameStart>"},
        {"[InGameStart]\nRace2=7\n", " <InGameStart>-20</InGameStart>"},
        {"[InGameStart]\nRace1=0\n", " <InGameStart>0</InGameStart>"},
    };
    for (const auto& edit : edits) {
        WriteIni(edit[0]);
        RunScoringUpdate(race1.Record());
        EXPECT_EQ(LineWith(ReadBytes("Zolvarin/CurrentScoring.xml"), "<InGameStart>"), edit[1]) << edit[0];
    }
}

TEST_F(SettingsTest, ASettledFileIsReadOncePerSessionTypeUntilItChanges) {
    const std::string ini = dir_ / "Zolvarin.ini";
    WriteIni("[InGameStart]\nRace1=5\nRace2=6\n");
    // An hour-old write time makes the file count as settled; just written, it would be read again
    // at every call.
    std::filesystem::last_write_time(ini, std::filesystem::last_write_time(ini) - std::chrono::hours(1));
    for (int update = 0; update < 3; ++update) {
        EXPECT_EQ(InGameStartOf(10), 5);
        EXPECT_EQ(InGameStartOf(11), 6);
    }
    // Six calls cost two lookups, one per session type. Alternating between the types shows that
    // reading one does not discard the value kept for the other.
    EXPECT_EQ(platform_.lookups().size(), 2u);

    // An edit of the same size, just written: read at once, and again at every update while it is fresh.
    WriteIni("[InGameStart]\nRace1=7\nRace2=6\n");
    EXPECT_EQ(InGameStartOf(10), 7);
    EXPECT_EQ(InGameStartOf(10), 7);
    // Both calls on the fresh file went to the platform, which raises the count from 2 to 4.
    EXPECT_EQ(platform_.lookups().size(), 4u);

    std::filesystem::remove(ini);
    // Losing the file drops the kept 7: this call makes the fifth lookup and gets the default, and
    // the next one is answered from what was kept.
    EXPECT_EQ(InGameStartOf(10), -20);
    EXPECT_EQ(InGameStartOf(10), -20);
    EXPECT_EQ(platform_.lookups().size(), 5u) << "the defaults of a missing file are kept as well";
    WriteIni("[InGameStart]\nRace1=8\n");
    EXPECT_EQ(InGameStartOf(10), 8) << "a file that appears is read";
}

// The file's stamp as the fake tells it: written secondsAgo before now, never changing otherwise.
unsigned long long stampAge = 0;
int AgedStamp(const char*, FileStamp* stamp) {
    *stamp = {40, 1234567, stampAge};
    return 1;
}

// Values are kept from a file whose last write is at least three seconds old, not one second less.
TEST_F(SettingsTest, ValuesAreKeptFromAFileWrittenThreeSecondsAgoOrMore) {
    WriteIni("[InGameStart]\nRace1=5\n");
    platform_.services.fileStamp = AgedStamp;
    // Three lookups mean that every update read the file; one means that the first read served the
    // other two.
    const struct {
        unsigned long long secondsAgo;
        size_t lookupsOfThreeUpdates;
    } cases[] = {{2, 3}, {3, 1}, {4, 1}};
    for (const auto& c : cases) {
        // Values kept by the 3 second case would otherwise answer the 4 second case, which would
        // then count no lookup instead of one.
        ResetSettingsSnapshot();
        // Clears the recorded lookups, so that the count below belongs to this case alone.
        platform_.ForgetRequests();
        stampAge = c.secondsAgo;
        for (int update = 0; update < 3; ++update) {
            EXPECT_EQ(InGameStartOf(10), 5);
        }
        EXPECT_EQ(platform_.lookups().size(), c.lookupsOfThreeUpdates) << c.secondsAgo << " s ago";
    }
}

TEST_F(SettingsTest, TheSubfolderSettingIsTheIntegerOfDataOutput) {
    // The integer is stored unchanged, so 2 and -1 are not turned into 1 or 0. A missing file, a
    // missing key and the key in another section all give 0.
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 0},
        {"[DataOutput]\nUseSubfolders=1\n", 1},
        {"[DataOutput]\nUseSubfolders=0\n", 0},
        {"[DataOutput]\nUseSubfolders=2\n", 2},
        {"[DataOutput]\nUseSubfolders=-1\n", -1},
        {"[InGameStart]\nUseSubfolders=1\n", 0},
        {"[DataOutput]\nRace1=1\n", 0},
    };
    for (const auto& [text, expected] : cases) {
        // Removing a file that does not exist is no error, so the first case passes here as well.
        std::filesystem::remove(dir_ / "Zolvarin.ini");
        if (text != nullptr) {
            WriteIni(text);
        }
        // A value no case expects, which proves that the default 0 is really written and not just
        // left over.
        TestRun().useSubfolders = 77;
        ReadSubfolderSetting();
        EXPECT_EQ(run.useSubfolders, expected) << (text != nullptr ? text : "no file");
    }
}

TEST_F(SettingsTest, AFailingSubfolderReadKeepsTheLayoutOfThePreviousStart) {
    platform_.services.profileInt = [](const char*, const char*, int, const char*) -> int {
        throw InjectedFault();
    };
    // Set to 1 because the default is 0: a failure that fell back to the default would show.
    // Unlike the in-game start, this setting has no code for a failed read.
    TestRun().useSubfolders = 1;
    ReadSubfolderSetting();
    EXPECT_EQ(run.useSubfolders, 1);
}

TEST_F(SettingsTest, TheLayoutSwitchIsReadAtStartupOnly) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteIni("[DataOutput]\nUseSubfolders=1\n");
    HandleStartup(1880);
    EXPECT_EQ(run.useSubfolders, 1);
    WriteIni("[DataOutput]\nUseSubfolders=0\n");
    // None of these three handlers may pick up the 0 now in the file; the switch stays at 1 until
    // the next Startup.
    HandleStartSession();
    HandleEndSession();
    HandleShutdown();
    EXPECT_EQ(run.useSubfolders, 1);
    EXPECT_EQ(run.outputReady, 0) << "still waiting for a profile";
    EXPECT_FALSE(Exists("Zolvarin/CurrentScoring.xml"));
    // The second Startup reads 0. The flat layout needs no profile name, so output is ready at
    // once and the document exists without any scoring update.
    HandleStartup(1880);
    EXPECT_EQ(run.useSubfolders, 0);
    EXPECT_EQ(run.outputReady, 1);
    EXPECT_TRUE(Exists("Zolvarin/CurrentScoring.xml"));
}

// The same through the real DLL: the platform's own INI reader and the whole scoring update.
class SettingsScenarioTest : public ScenarioTest {
protected:
    // Runs one fresh load in its own folder below the working directory, with the ini given.
    std::string RunInFolder(const std::string& folder, const char* ini, const std::string& commands) {
        // An existing folder is accepted, so a test can prepare its files first and pass a null
        // ini to keep them and their write times as they are.
        std::filesystem::create_directories(dir() / folder);
        if (ini != nullptr) {
            WriteBytes(dir() / folder + "/Zolvarin.ini", ini);
        }
        // The chdir comes before the slot command, whose Startup takes the ini from the current
        // folder. The commands must end with a line end, since destroy is appended directly to
        // them.
        return Run("chdir " + (dir() / folder) + "\nload\ncreate 0\nslot 0 1 1880\n" + commands +
                   "destroy 0\nunload\n");
    }
};

TEST_P(SettingsScenarioTest, EachDocumentCarriesTheNumberOfItsSessionType) {
    // Race2 stands in the wrong section, so index 11 must give -21. The Qualifying1 number is the
    // largest 32-bit integer and has to reach the document uncut.
    const char* ini = "[InGameStart]\nRace1=3\nWarmup=0\nTestDay=-7\nQualifying1=2147483647\n"
                      "[DataOutput]\nRace2=99\n";
    const std::pair<int32_t, const char*> cases[] = {
        {10, " <InGameStart>3</InGameStart>"},   {9, " <InGameStart>0</InGameStart>"},
        {0, " <InGameStart>-7</InGameStart>"},   {5, " <InGameStart>2147483647</InGameStart>"},
        {11, " <InGameStart>-21</InGameStart>"}, {13, " <InGameStart>-23</InGameStart>"},
        {14, " <InGameStart>-24</InGameStart>"}, {-1, " <InGameStart>-24</InGameStart>"},
    };
    for (const auto& [session, line] : cases) {
        RecordBuilder record;
        record.Session(session_at::kSessionNumber, session);
        // A folder for each session keeps a document left by one run from being taken for the
        // result of another.
        std::string folder = "session" + std::to_string(session);
        RunInFolder(folder, ini, "scoring 0 " + RecordFile(record) + "\n");
        EXPECT_EQ(LineWith(Output(folder + "/Zolvarin/CurrentScoring.xml"), "<InGameStart>"), line)
            << session;
    }
    RecordBuilder race1;
    race1.Session(session_at::kSessionNumber, int32_t{10});
    RunInFolder("noFile", nullptr, "scoring 0 " + RecordFile(race1) + "\n");
    EXPECT_EQ(LineWith(Output("noFile/Zolvarin/CurrentScoring.xml"), "<InGameStart>"),
              " <InGameStart>-20</InGameStart>");
}

TEST_P(SettingsScenarioTest, OnlyUseSubfoldersOneGivesTheProfileLayout) {
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false},
        {"[DataOutput]\nUseSubfolders=0\n", false},
        {"[DataOutput]\nUseSubfolders=2\n", false},
        {"[DataOutput]\nUseSubfolders=-1\n", false},
        {"[InGameStart]\nUseSubfolders=1\n", false},
        {"[DataOutput]\nUseSubfolders=1\n", true},
    };
    RecordBuilder named;
    // The record names a player in every case, so the ini alone decides between the two layouts.
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1").Stream("<Line/>\n");
    std::string record = RecordFile(named);
    int number = 0;
    // Here 2 and -1 count as off, although the setting itself keeps them as read: the layout asks
    // for exactly 1.
    for (const auto& [ini, perProfile] : cases) {
        std::string folder = "case" + std::to_string(++number);
        RunInFolder(folder, ini, "scoring 0 " + record + "\n");
        std::string files;
        for (const auto& entry : TreeContents(dir() / folder + "/Zolvarin")) {
            files += entry.first + "\n";
        }
        std::string where = perProfile ? "Driver1/" : "";
        // Comparing the whole list makes a missing, extra or misplaced file fail. The log stays at
        // the top in both layouts, while the three documents move into the player's folder.
        EXPECT_EQ(files, where + "CurrentScoring.xml\n" + where + "CurrentStream.xml\n" + where +
                             "CurrentStreamFiltered.xml\nZolvarin.log\n")
            << (ini != nullptr ? ini : "no file");
    }
}

// The kept values must go with every edit, and the file's stamp is what tells: its write time, since an
// edit that keeps the size changes nothing else, and its path, since a second Startup may read another
// folder's file of the same size and time.
TEST_P(SettingsScenarioTest, AnEditOfTheSameSizeShowsAtTheNextUpdate) {
    std::filesystem::create_directories(dir() / "edited");
    const std::string ini = dir() / "edited/Zolvarin.ini";
    WriteBytes(ini, "[InGameStart]\nRace1=5\n");
    // The first update must find a settled file and keep its 5; with a fresh file the second
    // update would read again anyway and the test would prove nothing.
    std::filesystem::last_write_time(ini, std::filesystem::last_write_time(ini) - std::chrono::hours(1));
    WriteBytes(dir() / "edited/edit.ini", "[InGameStart]\nRace1=7\n");
    RecordBuilder race1;
    race1.Session(session_at::kSessionNumber, int32_t{10});
    std::string record = RecordFile(race1);
    // The null ini leaves the prepared file and its old time alone. The copy between the two
    // updates changes the content and the write time but not the size, and the second update
    // overwrites the document that is checked.
    RunInFolder("edited", nullptr,
                "scoring 0 " + record + "\ncopy edit.ini Zolvarin.ini\nscoring 0 " + record + "\n");
    EXPECT_EQ(LineWith(Output("edited/Zolvarin/CurrentScoring.xml"), "<InGameStart>"),
              " <InGameStart>7</InGameStart>");
}

TEST_P(SettingsScenarioTest, ASecondStartupReadsTheFileOfItsOwnFolder) {
    // Taken once for both files, so their times are identical; with one digit each their sizes are
    // too, which leaves the path as the difference.
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const std::pair<const char*, const char*> folders[] = {{"first", "5"}, {"second", "7"}};
    for (const auto& [folder, value] : folders) {
        std::filesystem::create_directories(dir() / folder);
        const std::string ini = dir() / folder + "/Zolvarin.ini";
        WriteBytes(ini, std::string("[InGameStart]\nRace1=") + value + "\n");
        std::filesystem::last_write_time(ini, settled);
    }
    RecordBuilder race1;
    race1.Session(session_at::kSessionNumber, int32_t{10});
    std::string record = RecordFile(race1);
    // The second slot command starts the module again in the other folder without an unload, so
    // values kept from the first file are still there to be confused with the second.
    RunInFolder("first", nullptr,
                "scoring 0 " + record + "\nchdir " + (dir() / "second") + "\nslot 0 1 1880\nscoring 0 " +
                    record + "\n");
    // The first document must keep its 5, as the later update writes into the second folder.
    EXPECT_EQ(LineWith(Output("first/Zolvarin/CurrentScoring.xml"), "<InGameStart>"),
              " <InGameStart>5</InGameStart>");
    EXPECT_EQ(LineWith(Output("second/Zolvarin/CurrentScoring.xml"), "<InGameStart>"),
              " <InGameStart>7</InGameStart>");
}

// TEST_P bodies run just for the parameters instantiated for them, so the scenario tests above
// depend on this line to run at all.
INSTANTIATE_ON_BOTH_HOSTS(SettingsScenarioTest);

} // namespace
