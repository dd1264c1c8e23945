// The host's lifecycle as the plugin follows it: what each event adds to the log and what every
// output file holds after it, in the flat and in the per-profile layout, on both hosts; and the
// second call of a document writer, which comes only after a failure.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "environment/run_state.h"
#include "plugin/lifecycle_handlers.h"
#include "plugin/module_state.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

using expected::ScoringStatus;
using expected::StreamStatus;

// The stream headers of a session started in this load, times masked.
const std::string kHeader = expected::StreamHeader("<TIME>", "<TIME>");
const std::string kFilteredHeader = expected::FilteredStreamHeader("<TIME>", "<TIME>");

// The document of a record without vehicles, as the scoring updates below send them, times masked.
std::string ScoringDocument(int session, int inGameStart, const std::string& playerFileName) {
    return expected::ScoringDocumentWithoutVehicles(session, inGameStart, playerFileName, "<TIME>", "<TIME>");
}

// Startup's eight lines in a fresh load, "<DIR>" standing for the working directory.
constexpr char kStartupLines[] =
    "<TIME>: Server is starting up with plugin 'Zolvarin v2.1.880 - Build: 20141102.V6' ...\n"
    "<TIME>: New server start time is '<TIME>'.\n"
    "<TIME>: Current directory given is '<DIR>'.\n"
    "<TIME>: Using plugin ini file '<DIR>\\Zolvarin.ini'.\n"
    "<TIME>: Using log file '<DIR>\\Zolvarin\\Zolvarin.log'.\n"
    "<TIME>: Using scoring temp file '<DIR>\\Zolvarin\\CurrentScoring.tmp~'.\n"
    "<TIME>: Using scoring data file '<DIR>\\Zolvarin\\CurrentScoring.xml'.\n"
    "<TIME>: Using result stream file '<DIR>\\Zolvarin\\CurrentStream.xml'.\n";
// Each start logs the event first and then the time it took, so a start repeated without an end in
// between adds both lines again.
constexpr char kStartSessionLines[] = "<TIME>: Server is starting new session ...\n"
                                      "<TIME>: New session start time is '<TIME>'.\n";
constexpr char kEndSessionLine[] = "<TIME>: Server is ending current session ...\n";
// The '0' is literal text: masking turns timestamps into "<TIME>" and leaves it as it is. The
// status documents expected after a shutdown carry the same "0".
constexpr char kShutdownLines[] = "<TIME>: Server is shuting down ...\n"
                                  "<TIME>: New server start time is '0'.\n";
// The result stream texts of the scoring updates; R1 and R3 hold score nodes.
constexpr char kStream1[] = "<Msg>a</Msg>\n<Score et=\"1.0\">x</Score>\n<Msg>b</Msg>\n";
// What the filtered file gets of kStream1, its score node dropped. kStream3 is nothing but a score
// node, so it adds no text at all there, while kStream2 and kStream4 go into both files unchanged.
constexpr char kKept1[] = "<Msg>a</Msg>\n<Msg>b</Msg>\n";
constexpr char kStream2[] = "<Msg>c</Msg>\n";
constexpr char kStream3[] = "<Score et=\"2.0\">y</Score>\n";
constexpr char kStream4[] = "<Msg>d</Msg>\n";

// Runs scripts of host commands and compares the files left behind. The tests describe a session
// as a list of steps; RunTimeline turns them into a script, with Command filling in the record
// files and Masked making the results comparable between runs and folders.
class LifecycleScenarioTest : public ScenarioTest {
protected:
    // One command and the state expected once it has run. logLines holds just what this command
    // appends, whereas files is the complete set, so a file not listed there is expected to be
    // absent.
    struct Step {
        std::string command;
        std::string logLines;
        Files files; // every file after the step, the log and the settings file aside
    };

    // "{R1}" to "{R4}" in commands name the records below.
    void SetUp() override {
        ScenarioTest::SetUp();
        // A skip or a fatal failure in the base class ends the base's SetUp alone, so it has to be
        // asked for here before any record is made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The three arrays are read by the same index: R1 is session 10 without a player file
        // name, R2 session 10 with "Driver1", R3 session 11 and R4 session 10, both with "Other".
        // Session 10 is expected to show as Race1 and 11 as Race2.
        const char* names[] = {"", "Driver1", "Other", "Other"};
        const int32_t sessions[] = {10, 10, 11, 10};
        const char* streams[] = {kStream1, kStream2, kStream3, kStream4};
        for (int i = 0; i < 4; ++i) {
            RecordBuilder record;
            record.Session(session_at::kSessionNumber, sessions[i]).Stream(streams[i]);
            if (names[i][0] != '\0') {
                record.SessionText(session_at::kPlayerFileName, 64, names[i]);
            }
            records_[i] = RecordFile(record);
        }
    }

    // Puts the record files in place of their names. One occurrence of each name is replaced, so a
    // command that named the same record twice would keep the second name as plain text.
    std::string Command(std::string command) const {
        for (int i = 0; i < 4; ++i) {
            std::string name = "{R" + std::to_string(i + 1) + "}";
            if (command.find(name) != std::string::npos) {
                command.replace(command.find(name), name.size(), records_[i]);
            }
        }
        return command;
    }

    // The folder as the plugin names it in its log.
    std::string Seen(const std::string& folder) const {
        if (folder.empty()) {
            return Directory();
        }
        std::string relative = folder;
        // Under Wine the slashes within the folder are turned as well: "fresh/step2" is looked for
        // as "\fresh\step2" behind the directory. Without this the path in the log would not be
        // found and would stay unmasked.
        if (GetParam() == HostKind::kWine) {
            for (char& c : relative) {
                c = c == '/' ? '\\' : c;
            }
            return Directory() + "\\" + relative;
        }
        return Directory() + "/" + relative;
    }

    // A file below folder ("" for the working directory itself), timestamps and folder masked.
    std::string Masked(const std::string& folder, const std::string& file) {
        // The file is read by its path with slashes, but the text to mask is the plugin's own
        // spelling of the folder, which Seen gives.
        std::string text = MaskTimestamps(Output(folder.empty() ? file : folder + "/" + file));
        std::string seen = Seen(folder);
        // The search starts from the front after each replacement. It comes to an end because
        // "<DIR>" does not itself contain the folder's path.
        for (size_t at = text.find(seen); at != std::string::npos; at = text.find(seen)) {
            text.replace(at, seen.size(), "<DIR>");
        }
        return text;
    }

    // Runs every prefix of the steps in a fresh load of its own, each in its own folder, and compares
    // the log and every file after each step. earlier holds what the folder had before the first load.
    void RunTimeline(const std::string& name, const char* ini, const Files& earlier,
                     const std::vector<Step>& steps) {
        // The files can be looked at once Run has returned, which shows a load's final state and
        // not the states between its commands. So step k gets a load that runs commands 1 to k:
        // the flat session's 13 steps make 13 loads and 1 + 2 + ... + 13 = 91 commands, all in one
        // script.
        std::string script;
        for (size_t k = 1; k <= steps.size(); ++k) {
            std::string folder = name + "/step" + std::to_string(k);
            std::filesystem::create_directories(dir() / folder);
            // A null ini means no settings file at all, which is a case of its own beside a file
            // that lacks some of the keys.
            if (ini != nullptr) {
                WriteBytes(dir() / folder + "/Zolvarin.ini", ini);
            }
            for (const auto& [file, bytes] : earlier) {
                std::filesystem::create_directories(
                    std::filesystem::path(dir() / folder + "/" + file).parent_path());
                // Earlier files get the line ends of the host, CRLF under Wine; the expected texts
                // are written with '\n' on both hosts.
                WriteBytes(dir() / folder + "/" + file,
                           GetParam() == HostKind::kWine ? WithCrlf(bytes) : bytes);
            }
            script += "chdir " + (dir() / folder) + "\nload\ncreate 0\n";
            for (size_t i = 0; i < k; ++i) {
                script += Command(steps[i].command) + "\n";
            }
            // The comparison below sees the folder after destroy and unload, so these two must
            // neither log a line nor change a file, or every step would fail.
            script += "destroy 0\nunload\n";
        }
        Run(script);

        // An earlier load's log is expected to be continued, not replaced, so its text is the
        // start of what is expected.
        auto earlierLog = earlier.find("Zolvarin/Zolvarin.log");
        std::string log = earlierLog != earlier.end() ? earlierLog->second : "";
        for (size_t k = 1; k <= steps.size(); ++k) {
            std::string folder = name + "/step" + std::to_string(k);
            const Step& step = steps[k - 1];
            // The log grows over the steps while the other files are compared with a fresh
            // snapshot each time. After step 3 it must hold the earlier text and the lines of
            // steps 1, 2 and 3.
            log += step.logLines;
            EXPECT_EQ(Masked(folder, "Zolvarin/Zolvarin.log"), log) << folder << " after " << step.command;
            // Names with a timestamp (the kept sessions') are expected with it masked; the kept
            // sessions' index has tests of its own (kept_sessions_test.cpp).
            std::string expectedNames, names;
            // Maps the masked name to the real one, which is needed to read the file. Two files
            // whose names differ in nothing but the timestamp would fall together here, so a
            // timeline must not expect two such files.
            std::map<std::string, std::string> found;
            for (const auto& entry : TreeContents(dir() / folder)) {
                // "SessionIndex.xml" has 16 characters. The length is tested first because size()
                // - 16 would wrap around for a shorter name.
                bool index = entry.first.size() > 16 &&
                             entry.first.compare(entry.first.size() - 16, 16, "SessionIndex.xml") == 0;
                if (entry.first != "Zolvarin.ini" && entry.first != "Zolvarin/Zolvarin.log" && !index) {
                    found[MaskTimestamps(entry.first)] = entry.first;
                }
            }
            for (const auto& entry : found) { // in the order of the masked names, as expected ones are
                names += entry.first + "\n";
            }
            for (const auto& entry : step.files) {
                expectedNames += entry.first + "\n";
                // If the file is not there, the masked name is read instead of dereferencing
                // end(); the list of names below then reports what is missing.
                auto at = found.find(entry.first);
                EXPECT_EQ(Masked(folder, at != found.end() ? at->second : entry.first), entry.second)
                    << folder << " after " << step.command << ": " << entry.first;
            }
            // Compares the names as a whole, which also catches a file nobody expected; the loop
            // above looks at the expected ones alone.
            EXPECT_EQ(names, expectedNames) << folder << " after " << step.command;
        }
    }

    std::string records_[4];
};

// race1 and race2 are the in-game starts expected in the scoring document for sessions 10 and 11.
// They follow from ini: a key it does not set gives -20 for Race1 and -21 for Race2.
struct FlatVariant {
    const char* name;
    const char* ini;
    int race1;
    int race2;
    Files earlier;
};

TEST_P(LifecycleScenarioTest, AFlatSessionFromStartupToShutdown) {
    // UseSubfolders values of 2 and -1 are expected to give the flat layout, just as a missing
    // setting does. Race1=0 must come out as 0 and not as the default -20, and setting Race1 alone
    // leaves Race2 at -21.
    const FlatVariant variants[] = {
        {"noSettings", nullptr, -20, -21, {}},
        {"useSubfolders2", "[DataOutput]\nUseSubfolders=2\n[InGameStart]\nRace1=7\n", 7, -21, {}},
        {"useSubfolders-1", "[DataOutput]\nUseSubfolders=-1\n[InGameStart]\nRace1=0\nRace2=12\n", 0, 12, {}},
        {"folderExists",
         "[InGameStart]\n",
         -20,
         -21,
         {{"Zolvarin/Zolvarin.log", "an earlier load's line\n"}}},
    };
    for (const FlatVariant& v : variants) {
        Files f = v.earlier;
        // The log is compared through the steps' logLines and is left out of the list of files
        // found, so it must not stand in the expected files either.
        f.erase("Zolvarin/Zolvarin.log");
        std::vector<Step> steps;
        // Takes a copy of f at the moment of the call. Changes to f therefore have to come before
        // the step that causes them, and a step without changes states that the command touches no
        // file but the log.
        auto step = [&](const char* command, std::string lines) { steps.push_back({command, lines, f}); };
        f["Zolvarin/CurrentScoring.xml"] = ScoringStatus("<TIME>", 1);
        f["Zolvarin/CurrentStream.xml"] = StreamStatus("<TIME>", 1);
        step("slot 0 1 1880", kStartupLines);
        step("slot 0 7", "<TIME>: Server is entering realtime ...\n");
        // A session start renews the two stream files but leaves CurrentScoring.xml with the
        // startup status until the first update. The filtered file comes into being here; startup
        // does not write it.
        f["Zolvarin/CurrentStream.xml"] = kHeader;
        f["Zolvarin/CurrentStreamFiltered.xml"] = kFilteredHeader;
        step("slot 0 5", kStartSessionLines);
        f["Zolvarin/CurrentScoring.xml"] = ScoringDocument(10, v.race1, "");
        // An update replaces the scoring document but appends to the stream files, hence += here.
        f["Zolvarin/CurrentStream.xml"] += kStream1;
        f["Zolvarin/CurrentStreamFiltered.xml"] += kKept1;
        step("scoring 0 {R1}", "");
        step("slot 0 12", "<TIME>: Server updates telemetry ...\n");
        step("slot 0 14", "<TIME>: Server updates graphics ...\n");
        // The first player file name: adopted, and both stream files start afresh.
        f["Zolvarin/CurrentScoring.xml"] = ScoringDocument(10, v.race1, "Driver1");
        f["Zolvarin/CurrentStream.xml"] = kHeader + kStream2;
        f["Zolvarin/CurrentStreamFiltered.xml"] = kFilteredHeader + kStream2;
        step("scoring 0 {R2}", "<TIME>: Using PlrFileName 'Driver1'.\n");
        // A second, different name shows up in the scoring document but is not adopted: no log
        // line, and the stream goes on behind the same header. The filtered file stays as it was,
        // since R3 brings nothing but a score node.
        f["Zolvarin/CurrentScoring.xml"] = ScoringDocument(11, v.race2, "Other");
        f["Zolvarin/CurrentStream.xml"] += kStream3;
        step("scoring 0 {R3}", "");
        // A session started without the end of the one before: that one is kept, marked unfinished.
        f["Zolvarin/Sessions/<TIME>-Race2-Unfinished-Scoring.xml"] = f["Zolvarin/CurrentScoring.xml"];
        // The kept copies must be taken from f before the next lines reset the stream. "Race2"
        // comes from R3, the last record before the start. No LastSession file is expected here;
        // those appear when a session is properly ended.
        f["Zolvarin/Sessions/<TIME>-Race2-Unfinished-Stream.xml"] = f["Zolvarin/CurrentStream.xml"];
        f["Zolvarin/CurrentStream.xml"] = kHeader;
        f["Zolvarin/CurrentStreamFiltered.xml"] = kFilteredHeader;
        step("slot 0 5", kStartSessionLines);
        f["Zolvarin/CurrentScoring.xml"] = ScoringDocument(10, v.race1, "Other");
        f["Zolvarin/CurrentStream.xml"] += kStream4;
        f["Zolvarin/CurrentStreamFiltered.xml"] += kStream4;
        step("scoring 0 {R4}", "");
        step("slot 0 8", "<TIME>: Server is exiting realtime ...\n");
        // The session's stream text goes; the filtered file keeps its lines, still open; the last full
        // scoring document and the session's stream are kept, and stay through the shut-down.
        f["Zolvarin/LastSessionScoring.xml"] = f["Zolvarin/CurrentScoring.xml"];
        // Copied from f before the status documents below replace the current ones. The kept names
        // say "Race1" because R4, the last record, is of session 10, and lack "Unfinished" because
        // the end was reported.
        f["Zolvarin/LastSessionStream.xml"] = f["Zolvarin/CurrentStream.xml"];
        f["Zolvarin/Sessions/<TIME>-Race1-Scoring.xml"] = f["Zolvarin/CurrentScoring.xml"];
        f["Zolvarin/Sessions/<TIME>-Race1-Stream.xml"] = f["Zolvarin/CurrentStream.xml"];
        f["Zolvarin/CurrentScoring.xml"] = ScoringStatus("<TIME>", 3);
        f["Zolvarin/CurrentStream.xml"] = StreamStatus("<TIME>", 3);
        step("slot 0 6", kEndSessionLine);
        // Shutdown sets the server start time to "0" before the documents are written, so they
        // carry "0" and not the time of the startup.
        f["Zolvarin/CurrentScoring.xml"] = ScoringStatus("0", 0);
        f["Zolvarin/CurrentStream.xml"] = StreamStatus("0", 0);
        step("slot 0 2", kShutdownLines);
        RunTimeline(v.name, v.ini, v.earlier, steps);
    }
}

TEST_P(LifecycleScenarioTest, APerProfileSessionMovesIntoTheSubfolderOfTheFirstName) {
    // A profile folder left by an earlier load. Its stale files must stay untouched while the
    // plugin waits for a name and be replaced once Driver1 is adopted.
    const Files leftOver = {{"Zolvarin/Driver1/CurrentScoring.xml", "stale"},
                            {"Zolvarin/Driver1/CurrentStreamFiltered.xml", "stale"}};
    for (bool subfolderExists : {false, true}) {
        Files f = subfolderExists ? leftOver : Files{};
        std::vector<Step> steps;
        auto step = [&](const char* command, std::string lines) { steps.push_back({command, lines, f}); };
        // Waiting for a profile: the handlers log but write no document.
        step("slot 0 1 1880", kStartupLines);
        step("slot 0 5", kStartSessionLines);
        // An update without a player file name still writes through the flat paths.
        f["Zolvarin/CurrentScoring.xml"] = ScoringDocument(10, -20, "");
        // No header stands before the text: the session start wrote no document while the plugin
        // was waiting, so this update creates the file.
        f["Zolvarin/CurrentStream.xml"] = kStream1;
        f["Zolvarin/CurrentStreamFiltered.xml"] = kKept1;
        step("scoring 0 {R1}", "");
        // With the name adopted the flat files are expected to be gone, and what is in the profile
        // folder is written anew. The text of R1 is not carried over: the new stream begins with
        // its header and kStream2.
        f.clear();
        f["Zolvarin/Driver1/CurrentScoring.xml"] = ScoringDocument(10, -20, "Driver1");
        f["Zolvarin/Driver1/CurrentStream.xml"] = kHeader + kStream2;
        f["Zolvarin/Driver1/CurrentStreamFiltered.xml"] = kFilteredHeader + kStream2;
        step("scoring 0 {R2}",
             std::string("<TIME>: Using PlrFileName 'Driver1'.\n") +
                 (subfolderExists ? "" : "<TIME>: Creating scoring subfolder '..\\Zolvarin\\Driver1'.\n") +
                 expected::kDriver1PathLines);
        // The folder is settled by the first name; "Other" changes the document's content and not
        // the place it is written to.
        f["Zolvarin/Driver1/CurrentScoring.xml"] = ScoringDocument(11, -21, "Other");
        f["Zolvarin/Driver1/CurrentStream.xml"] += kStream3;
        step("scoring 0 {R3}", "");
        f["Zolvarin/Driver1/LastSessionScoring.xml"] = f["Zolvarin/Driver1/CurrentScoring.xml"];
        f["Zolvarin/Driver1/LastSessionStream.xml"] = f["Zolvarin/Driver1/CurrentStream.xml"];
        f["Zolvarin/Driver1/Sessions/<TIME>-Race2-Scoring.xml"] = f["Zolvarin/Driver1/CurrentScoring.xml"];
        f["Zolvarin/Driver1/Sessions/<TIME>-Race2-Stream.xml"] = f["Zolvarin/Driver1/CurrentStream.xml"];
        f["Zolvarin/Driver1/CurrentScoring.xml"] = ScoringStatus("<TIME>", 3);
        f["Zolvarin/Driver1/CurrentStream.xml"] = StreamStatus("<TIME>", 3);
        // Once a profile is known, each handler that writes documents logs its paths again after
        // its own lines. This holds for the end of the session, the shutdown, the startup and the
        // session start below.
        step("slot 0 6", std::string(kEndSessionLine) + expected::kDriver1PathLines);
        f["Zolvarin/Driver1/CurrentScoring.xml"] = ScoringStatus("0", 0);
        f["Zolvarin/Driver1/CurrentStream.xml"] = StreamStatus("0", 0);
        step("slot 0 2", std::string(kShutdownLines) + expected::kDriver1PathLines);
        // A second start in the same load keeps the profile and goes straight to its folder.
        f["Zolvarin/Driver1/CurrentScoring.xml"] = ScoringStatus("<TIME>", 1);
        f["Zolvarin/Driver1/CurrentStream.xml"] = StreamStatus("<TIME>", 1);
        step("slot 0 1 1880", std::string(kStartupLines) + expected::kDriver1PathLines);
        // The second start of a session has no unfinished one to keep, as the first was ended, so
        // the Sessions folder gains nothing here. The filtered file, still holding the first
        // session's lines until now, starts again with a new header.
        f["Zolvarin/Driver1/CurrentStream.xml"] = kHeader;
        f["Zolvarin/Driver1/CurrentStreamFiltered.xml"] = kFilteredHeader;
        step("slot 0 5", std::string(kStartSessionLines) + expected::kDriver1PathLines);
        RunTimeline(subfolderExists ? "leftOver" : "fresh", "[DataOutput]\nUseSubfolders=1\n",
                    subfolderExists ? leftOver : Files{}, steps);
    }
}

TEST_P(LifecycleScenarioTest, TheHostVersionIsDividedInSinglePrecision) {
    // Floats between 2^21 and 2^22 lie 0.25 apart. 2147483647 becomes 2147483648 as a float, and a
    // thousandth of it, 2147483.648, is nearest to 2147483.75; in double precision the text would
    // end in .647 or .648.
    const std::pair<const char*, const char*> cases[] = {
        {"1880", "rFactor2 v1.880"},
        {"0", "rFactor2 v0.000"},
        {"-5", "rFactor2 v-0.005"},
        {"1", "rFactor2 v0.001"},
        {"2147483647", "rFactor2 v2147483.750"},
        {"-2147483648", "rFactor2 v-2147483.750"},
        // 524288.0625 exactly: a tie between two texts of three decimals goes to the even digit.
        {"524288062", "rFactor2 v524288.062"},
        {"-524288062", "rFactor2 v-524288.062"},
    };
    std::string script;
    for (const auto& [number, text] : cases) {
        // Each number has a folder named after it and a load of its own, so that the document of
        // one case cannot be overwritten by the next.
        std::filesystem::create_directories(dir() / number);
        script +=
            "chdir " + (dir() / number) + "\nload\ncreate 0\nslot 0 1 " + number + "\ndestroy 0\nunload\n";
    }
    Run(script);
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(MaskTimestamps(Output(std::string(number) + "/Zolvarin/CurrentScoring.xml")),
                  ScoringStatus("<TIME>", 1, text))
            << number;
    }
}

TEST_P(LifecycleScenarioTest, RealtimeTelemetryAndGraphicsEachAddOneLineAndNothingElse) {
    // The long run of telemetry events shows that equal lines are neither merged nor dropped. No
    // session is started, so there must be no filtered stream file in the list of names below.
    Run("load\ncreate 0\nslot 0 1 1880\nrepeat 1000 slot 0 12\nslot 0 14\nslot 0 7\nslot 0 8\nslot 0 14\n");
    std::string expected = kStartupLines;
    for (int i = 0; i < 1000; ++i) {
        expected += "<TIME>: Server updates telemetry ...\n";
    }
    expected += "<TIME>: Server updates graphics ...\n<TIME>: Server is entering realtime ...\n"
                "<TIME>: Server is exiting realtime ...\n<TIME>: Server updates graphics ...\n";
    EXPECT_EQ(Masked("", "Zolvarin/Zolvarin.log"), expected);
    std::string names;
    for (const auto& entry : TreeContents(dir().path())) {
        names += entry.first + "\n";
    }
    // The record files made in SetUp are not among these names, so they must not turn up in the
    // test's directory.
    EXPECT_EQ(names, "Zolvarin/CurrentScoring.xml\nZolvarin/CurrentStream.xml\nZolvarin/Zolvarin.log\n");
    EXPECT_EQ(Masked("", "Zolvarin/CurrentScoring.xml"), ScoringStatus("<TIME>", 1));
    EXPECT_EQ(Masked("", "Zolvarin/CurrentStream.xml"), StreamStatus("<TIME>", 1));
}

TEST_P(LifecycleScenarioTest, HandlersBeforeAnyStartupUseTheInitialRunState) {
    ASSERT_EQ(mkdir((dir() / "Zolvarin").c_str(), 0777), 0);
    Run("load\ncreate 0\nslot 0 6\nslot 0 5\n");
    EXPECT_EQ(Masked("", "Zolvarin/Zolvarin.log"), std::string(kEndSessionLine) + kStartSessionLines);
    EXPECT_EQ(Masked("", "Zolvarin/CurrentScoring.xml"), ScoringStatus("0", 3));
    // The session start takes its time from the clock, but the server start time is still the
    // initial "0" because no startup has set it.
    EXPECT_EQ(Masked("", "Zolvarin/CurrentStream.xml"), expected::StreamHeader("0", "<TIME>"));
    EXPECT_EQ(Masked("", "Zolvarin/CurrentStreamFiltered.xml"),
              expected::FilteredStreamHeader("0", "<TIME>"));
}

TEST_P(LifecycleScenarioTest, WithoutItsFolderTheWholeSessionRunsAndLeavesNoTrace) {
    // A plain file of that name keeps the folder from being created, so neither the log nor a
    // document has a place to go.
    WriteBytes(dir() / "Zolvarin", "a file where the folder would go");
    Files before = TreeContents(dir().path());
    std::string printed = Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + records_[1] +
                              "\nslot 0 6\nslot 0 2\ndestroy 0\nunload\n");
    // An unchanged folder would also be found if the host had stopped halfway. The printed lines
    // show that the last events returned and that the plugin was destroyed and unloaded.
    EXPECT_NE(printed.find("\nslot 6 done\nslot 2 done\ndestroyed 0\nunloaded\n"), std::string::npos)
        << printed;
    EXPECT_EQ(TreeContents(dir().path()), before);
}

INSTANTIATE_ON_BOTH_HOSTS(LifecycleScenarioTest);

// The handlers called directly, with a clock the test sets and file openings it counts or fails.
class LifecycleTest : public testing::Test {
protected:
    void SetUp() override {
        // The handlers work on state shared by the whole process, such as run, so what an earlier
        // test left there has to be cleared.
        ResetModuleState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    }

    // Built before platform_ and destroyed after it. Both exist before SetUp runs, which matters
    // because SetUp and the tests use paths relative to the working directory.
    WorkDir dir_;
    FakePlatform platform_;
};

TEST_F(LifecycleTest, StartTimesAreTakenWhereTheHandlersSayAndTheDocumentsCarryThem) {
    platform_.SetClock({2015, 3, 7, 18, 5, 9});
    HandleStartup(1880);
    // Month, day, hour, minute and second are padded to two digits: {2015, 3, 7, 18, 5, 9} gives
    // "2015-03-07-18-05-09".
    EXPECT_STREQ(run.serverStartTime, "2015-03-07-18-05-09");
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentScoring.xml"), ScoringStatus("2015-03-07-18-05-09", 1));
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStream.xml"), StreamStatus("2015-03-07-18-05-09", 1));

    // Two session starts in a row: both files start afresh each time, with the later time.
    platform_.SetClock({2015, 3, 7, 18, 6, 0});
    HandleStartSession();
    // Puts foreign text in the file, so that a second start that appended to it or left it alone
    // would show.
    WriteBytes("Zolvarin/CurrentStream.xml", "text of the first session start");
    platform_.SetClock({2015, 3, 7, 18, 7, 30});
    HandleStartSession();
    EXPECT_STREQ(run.sessionStartTime, "2015-03-07-18-07-30");
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStream.xml"),
              expected::StreamHeader("2015-03-07-18-05-09", "2015-03-07-18-07-30"));
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStreamFiltered.xml"),
              expected::FilteredStreamHeader("2015-03-07-18-05-09", "2015-03-07-18-07-30"));
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentScoring.xml"), ScoringStatus("2015-03-07-18-05-09", 1));

    // An hour that occurs in no expected document: the end and the shutdown use the clock for
    // their log lines, while the documents keep the server start time or get "0".
    platform_.SetClock({2015, 3, 7, 19, 0, 0});
    HandleEndSession();
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentScoring.xml"), ScoringStatus("2015-03-07-18-05-09", 3));
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStream.xml"), StreamStatus("2015-03-07-18-05-09", 3));
    HandleShutdown();
    EXPECT_STREQ(run.serverStartTime, "0");
    EXPECT_STREQ(run.sessionStartTime, "2015-03-07-18-07-30") << "never returned to 0";
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentScoring.xml"), ScoringStatus("0", 0));
    EXPECT_EQ(ReadBytes("Zolvarin/CurrentStreamFiltered.xml"),
              expected::FilteredStreamHeader("2015-03-07-18-05-09", "2015-03-07-18-07-30"));

    std::string log = ReadBytes("Zolvarin/Zolvarin.log");
    // Drops the startup's lines, which are stamped 18-05-09. If no line had the later time, find
    // would give npos and substr would throw, which fails the test.
    log = log.substr(log.find("2015-03-07-18-06-00"));
    EXPECT_EQ(log, "2015-03-07-18-06-00: Server is starting new session ...\n"
                   "2015-03-07-18-06-00: New session start time is '2015-03-07-18-06-00'.\n"
                   "2015-03-07-18-07-30: Server is starting new session ...\n"
                   "2015-03-07-18-07-30: New session start time is '2015-03-07-18-07-30'.\n"
                   "2015-03-07-19-00-00: Server is ending current session ...\n"
                   "2015-03-07-19-00-00: Server is shuting down ...\n"
                   "2015-03-07-19-00-00: New server start time is '0'.\n");
}

// failures is how many openings of failingFile are refused. The three counts are the openings
// expected in total, refused ones included. With CurrentStream.tmp~ failing once at startup, the
// first call opens the scoring file and fails on the stream, and the second opens both again: 2
// and 2.
struct WriterCase {
    const char* handler;
    void (*call)();
    const char* failingFile;
    int failures;
    int scoringOpens;
    int streamOpens;
    int filteredOpens;
};

TEST_F(LifecycleTest, AWriterIsCalledASecondTimeOnlyAfterItReportsFalse) {
    // HandleStartup takes the host version, so a lambda without captures wraps it to fit the plain
    // function pointer in WriterCase.
    void (*startup)() = [] { HandleStartup(1880); };
    // A failure on the first file stops that call before the second file; 1000 failures fail every call.
    // The documents are counted by their temporary files, which is where they are written.
    const WriterCase cases[] = {
        {"Startup", startup, "", 0, 1, 1, 0},
        {"Startup", startup, "CurrentScoring.tmp~", 1, 2, 1, 0},
        {"Startup", startup, "CurrentStream.tmp~", 1, 2, 2, 0},
        {"Startup", startup, "CurrentScoring.tmp~", 1000, 2, 0, 0},
        {"EndSession", HandleEndSession, "", 0, 1, 1, 0},
        {"EndSession", HandleEndSession, "CurrentScoring.tmp~", 1, 2, 1, 0},
        {"Shutdown", HandleShutdown, "CurrentStream.tmp~", 1, 2, 2, 0},
        {"Shutdown", HandleShutdown, "CurrentStream.tmp~", 1000, 2, 2, 0},
        {"StartSession", HandleStartSession, "", 0, 0, 1, 1},
        {"StartSession", HandleStartSession, "CurrentStream.tmp~", 1, 0, 2, 1},
        {"StartSession", HandleStartSession, "CurrentStreamFiltered.tmp~", 1, 0, 2, 2},
        {"StartSession", HandleStartSession, "CurrentStream.tmp~", 1000, 0, 2, 0},
    };
    for (const WriterCase& c : cases) {
        // Each case needs a fresh state and fresh counts. A case with 1000 failures uses up just
        // two of them, so FailOpening must also replace what is left over, even with a count of 0.
        ResetModuleState();
        platform_.ForgetRequests();
        platform_.FailOpening(c.failingFile, c.failures);
        c.call();
        // Only the files the case counts, and none of them with a count of zero.
        std::map<std::string, int> counted;
        const std::pair<const char*, int> opens[] = {{"CurrentScoring.tmp~", c.scoringOpens},
                                                     {"CurrentStream.tmp~", c.streamOpens},
                                                     {"CurrentStreamFiltered.tmp~", c.filteredOpens}};
        for (const auto& [file, count] : opens) {
            if (count > 0) {
                counted[file] = count;
            }
        }
        EXPECT_EQ(platform_.openedForWriting(), counted)
            << c.handler << " failing " << c.failingFile << " " << c.failures;
    }
}

TEST_F(LifecycleTest, WaitingForAProfileTheHandlersOnlyLog) {
    // Has to be written before HandleStartup. With UseSubfolders=1 and no scoring update there is
    // never a player file name, so the plugin waits through all eight handlers.
    WriteBytes("Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    HandleStartup(1880);
    HandleStartSession();
    HandleEnterRealtime();
    HandleUpdateTelemetry();
    HandleUpdateGraphics();
    HandleExitRealtime();
    HandleEndSession();
    HandleShutdown();
    // The log is not among the openings counted here: it is written during the same calls, as the
    // lines counted below show.
    EXPECT_TRUE(platform_.openedForWriting().empty());
    EXPECT_EQ(run.outputReady, 0);
    std::string names;
    for (const auto& entry : TreeContents(dir_.path())) {
        names += entry.first + "\n";
    }
    EXPECT_EQ(names, "Zolvarin.ini\nZolvarin/Zolvarin.log\n");
    std::string log = ReadBytes("Zolvarin/Zolvarin.log");
    // Startup 8, session start 2, one each for the two realtime events, telemetry and graphics,
    // session end 1 and shutdown 2: 17 lines, with no path lines since no profile was adopted.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8 + 2 + 4 + 1 + 2);
}

} // namespace
