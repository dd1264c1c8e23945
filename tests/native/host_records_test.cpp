// Broken host records: no vehicle array, a count no grid has, memory that cannot be read. Each costs
// its update or a part of it and is logged once per run of broken records; the host's process goes
// on. On the real DLL under Wine the records end at pages without access; natively the fake
// platform stands in for such pages.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "environment/run_state.h"
#include "plugin/module_state.h"
#include "publish/broken_records.h"
#include "publish/failure_streaks.h"
#include "publish/record_checks.h"
#include "publish/scoring_update.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

// A whole record of one car at the track "First", with a line of stream text.
RecordBuilder FirstRecord() {
    RecordBuilder record;
    record.SessionText(session_at::kTrackName, 64, "First").AddVehicle().Stream("<a/>\n");
    return record;
}

// The lines the test host printed, each cut at its first blank after "scoring".
std::vector<std::string> Lines(const std::string& printed) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < printed.size();) {
        size_t end = printed.find('\n', at);
        // On a last line without a line feed, end is npos and the length far exceeds what is left;
        // substr then stops at the end of the text.
        std::string line = printed.substr(at, end - at);
        lines.push_back(line.compare(0, 8, "scoring ") == 0 ? "scoring" : line);
        // npos + 1 would wrap to 0 and start the loop over for good, hence the step to the size
        // instead.
        at = end == std::string::npos ? printed.size() : end + 1;
    }
    return lines;
}

// Counts line feeds, so a last line without one is not counted.
int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

// Compared as a whole, so the one-car document that the record before it left in the data file
// cannot pass for it.
const std::string kNoVehicleDocument = expected::ScoringDocumentWithoutVehicles(0, -10, "", "0", "0");

// What is left of a broken record's update.
enum class Left {
    kNoVehicles,   // a document of the record, read as one without vehicles
    kLastDocument, // the data file keeps the last whole record's document
};

// One way to break a record and what its update must leave in each output. The scoring document
// and the stream text have separate expectations because either can be lost without the other.
struct BrokenRecordCase {
    const char* what;
    std::function<void(RecordBuilder&)> breakRecord;
    Left document;
    bool streamTextGoesOut;
    const char* logLine;
};

// What is lost depends on the part that fails: a refused or unreadable vehicle array costs the
// scoring document, an unreadable stream text only itself, and an unreadable session record both,
// since the other parts are found through it. 1025 is the first count above the limit of 1024.
// Cutting the session record 4 bytes into the array pointer leaves just half of that pointer
// readable. The stream text's row adds no car, so its document is the one without vehicles.
const BrokenRecordCase kBrokenRecords[] = {
    {"a null vehicle array with a count of 3", [](RecordBuilder& r) { r.VehicleCount(3).NullVehicleArray(); },
     Left::kNoVehicles, true,
     "A scoring record names 3 vehicles but no vehicle array; it is read as one without vehicles."},
    {"a count of 2147483647", [](RecordBuilder& r) { r.AddVehicle().VehicleCount(2147483647); },
     Left::kLastDocument, true,
     "A scoring record names 2147483647 vehicles, more than 1024; its scoring document is not written."},
    {"a count one above the most", [](RecordBuilder& r) { r.AddVehicle().VehicleCount(1025); },
     Left::kLastDocument, true,
     "A scoring record names 1025 vehicles, more than 1024; its scoring document is not written."},
    {"a vehicle array that ends at a page without access after 2 of 3 entries",
     [](RecordBuilder& r) { r.AddVehicle().AddVehicle().VehicleCount(3).EndAtNoAccess(); },
     Left::kLastDocument, true,
     "The vehicle array of a scoring record cannot be read for its 3 vehicles; its scoring document is not "
     "written."},
    {"a session record that lies in a page without access",
     [](RecordBuilder& r) { r.SessionCutAt(0).EndAtNoAccess(); }, Left::kLastDocument, false,
     "A scoring record cannot be read; its update is skipped."},
    {"a session record that ends inside its vehicle array pointer",
     [](RecordBuilder& r) { r.SessionCutAt(session_at::kVehicleArray + 4).EndAtNoAccess(); },
     Left::kLastDocument, false, "A scoring record cannot be read; its update is skipped."},
    {"a result stream text that runs into a page without access",
     [](RecordBuilder& r) { r.EndAtNoAccess(/*unterminatedStream=*/true); }, Left::kNoVehicles, false,
     "The result stream text of a scoring record cannot be read; it is left out."},
};

class HostRecordsTest : public ScenarioTest {
protected:
    // A skip or fatal failure in the base's SetUp returns only from that function, so both are
    // asked about before going on. The folder is made here because a log line is lost when its
    // folder is missing.
    void SetUp() override {
        ScenarioTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            ASSERT_EQ(mkdir((dir() / "Zolvarin").c_str(), 0777), 0);
        }
    }

    // Lets each row of a loop start without the outputs of the row before. The stream file and the
    // log grow by appending, so leftovers would break the exact comparisons. A file that does not
    // exist makes remove fail, which is of no interest here.
    void Clear() {
        for (const char* file : {"CurrentScoring.xml", "CurrentScoring.tmp~", "CurrentStream.xml",
                                 "CurrentStreamFiltered.xml", "Zolvarin.log"}) {
            std::remove((dir() / (std::string("Zolvarin/") + file)).c_str());
        }
    }
};

TEST_P(HostRecordsTest, ABrokenRecordCostsItsUpdateOrAPartAndIsLoggedOncePerRun) {
    for (const BrokenRecordCase& c : kBrokenRecords) {
        SCOPED_TRACE(c.what);
        RecordBuilder broken;
        // Every row starts with no car and a stream text of its own, "<b/>", which can be told
        // from the whole record's "<a/>".
        broken.Stream("<b/>\n");
        c.breakRecord(broken);
        if (broken.NeedsNoAccessPages() && GetParam() == HostKind::kNative) {
            continue; // only a Windows host places pages without access; the fake's cases are below
        }
        Clear();
        std::string brokenFile = RecordFile(broken);
        // The whole record comes first so that there is a last document to keep. The same broken
        // record then comes three times, to show that the log names it once.
        std::string printed =
            Run("load\ncreate 0\nscoring 0 " + RecordFile(FirstRecord()) + "\nscoring 0 " + brokenFile +
                "\nscoring 0 " + brokenFile + "\nscoring 0 " + brokenFile + "\ndestroy 0\n");
        // The host's process lived through all three updates and went on.
        std::vector<std::string> lines = Lines(printed);
        // Only the end of the output is compared, so the host may print other lines before it. A
        // crash in an update would cut this end off. The size is checked first because a shorter
        // list would put the start of the comparison before its first element.
        const std::vector<std::string> kEnd = {"loaded",  "created 0", "scoring",    "scoring",
                                               "scoring", "scoring",   "destroyed 0"};
        EXPECT_TRUE(lines.size() >= kEnd.size() &&
                    std::equal(kEnd.begin(), kEnd.end(), lines.end() - static_cast<long>(kEnd.size())))
            << printed;

        std::string document = Output("Zolvarin/CurrentScoring.xml");
        if (c.document == Left::kNoVehicles) {
            EXPECT_EQ(document, kNoVehicleDocument);
        } else {
            EXPECT_NE(document.find(" <TrackName>First</TrackName>\n"), std::string::npos) << document;
            // A document has 38 lines for the session and 37 for each car, so the whole record's
            // single car gives 75; a document cut short would have fewer.
            EXPECT_EQ(LineCount(document), 38 + 37);
        }
        // The stream text is appended on each update, also when the scoring document is held back,
        // so three broken records add "<b/>" three times.
        EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"),
                  c.streamTextGoesOut ? "<a/>\n<b/>\n<b/>\n<b/>\n" : "<a/>\n");
        // The script sends no "slot 0 6", after which the next test finds a summary line, so one
        // line is the whole log.
        EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
                  std::string("<TIME>: ") + c.logLine + "\n");
    }
}

TEST_P(HostRecordsTest, AWholeRecordAfterBrokenOnesIsPublishedAndARunStillOpenEndsWithTheSession) {
    RecordBuilder broken;
    broken.VehicleCount(3).NullVehicleArray();
    std::string brokenFile = RecordFile(broken), wholeFile = RecordFile(FirstRecord());
    // A whole record is published at once after a broken one; only the summary in the log waits.
    Run("load\ncreate 0\nscoring 0 " + brokenFile + "\nscoring 0 " + wholeFile + "\ndestroy 0\n");
    std::string document = Output("Zolvarin/CurrentScoring.xml");
    EXPECT_NE(document.find(" <TrackName>First</TrackName>\n"), std::string::npos) << document;

    // The last record decides the wording: a whole one gives "whole again", a broken one "still
    // broken". The counts 1 and 2 also cover the singular and the plural.
    const struct {
        std::vector<std::string> records;
        const char* summary;
    } cases[] = {
        {{brokenFile, wholeFile},
         "Scoring records are whole again; 1 broken record was read in part or skipped before."},
        {{brokenFile, brokenFile},
         "Scoring records are still broken; 2 broken records were read in part or skipped so far."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        Clear();
        std::string script = "load\ncreate 0\n";
        for (const std::string& record : c.records) {
            script += "scoring 0 " + record + "\n";
        }
        // The session's end closes the run without waiting for the quiet time, so the summary
        // follows the line about the ending session.
        Run(script + "slot 0 6\ndestroy 0\n");
        EXPECT_EQ(
            MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
            std::string("<TIME>: A scoring record names 3 vehicles but no vehicle array; it is read as one "
                        "without vehicles.\n"
                        "<TIME>: Server is ending current session ...\n"
                        "<TIME>: ") +
                c.summary + "\n");
    }
}

TEST_P(HostRecordsTest, TheMostVehiclesARecordMayNameAreReadWhole) {
    RecordBuilder record;
    for (int i = 0; i < kMostVehicles; ++i) {
        record.AddVehicle();
    }
    // A slot number of its own marks the last entry, so finding it in the document shows that the
    // reading got that far.
    record.Vehicle<int32_t>(kMostVehicles - 1, vehicle_at::kSlotId, 4242);
    if (GetParam() == HostKind::kWine) {
        record.EndAtNoAccess(); // the last entry's last byte is the last that can be read
    }
    Run("load\ncreate 0\nscoring 0 " + RecordFile(record) + "\ndestroy 0\n");
    std::string document = Output("Zolvarin/CurrentScoring.xml");
    // With the limit of 1024 cars this is 38 + 37 * 1024 = 37926 lines.
    EXPECT_EQ(LineCount(document), 38 + 37 * kMostVehicles);
    EXPECT_NE(document.find(" <SlotSID>4242</SlotSID>\n"), std::string::npos);
    // The folder exists, so a missing log means that nothing was logged at all: the limit itself
    // is still a whole record.
    EXPECT_EQ(Output("Zolvarin/Zolvarin.log"), "<missing>");
}

INSTANTIATE_ON_BOTH_HOSTS(HostRecordsTest);

// The checks alone around an empty grid: a count of 0 is a record without vehicles, whatever its
// array pointer says; from 1 on, the array is asked for.
TEST(RecordChecksTest, OnlyACountAboveZeroAsksForTheVehicleArray) {
    // A count of -1 passes as whole and is handed on as -1, so whoever uses vehiclesToRead must
    // cope with a value below zero. A count of 1 with a null array becomes 0 vehicles to read.
    const struct {
        const char* what;
        int32_t count;
        bool nullArray;
        RecordFault fault;
        int32_t vehiclesToRead;
    } cases[] = {
        {"0 vehicles and a null array", 0, true, kRecordWhole, 0},
        {"1 vehicle and a null array", 1, true, kNoVehicleArray, 0},
        {"-1 vehicles and a null array", -1, true, kRecordWhole, -1},
        {"0 vehicles and an array", 0, false, kRecordWhole, 0},
        {"1 vehicle and its array", 1, false, kRecordWhole, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder record;
        // AddVehicle gives the record a real array before the count is overwritten, so the row
        // with 0 vehicles and an array has an entry that the count does not name.
        record.AddVehicle().VehicleCount(c.count);
        if (c.nullArray) {
            record.NullVehicleArray();
        }
        CheckedRecord checked = CheckRecord(record.Record());
        EXPECT_TRUE(checked.readable);
        EXPECT_EQ(checked.namedVehicles, c.count);
        EXPECT_EQ(checked.vehicleFault, c.fault);
        EXPECT_EQ(checked.vehiclesToRead, c.vehiclesToRead);
        // False for the missing array too: such a record is read as one without vehicles, and its
        // document is still written.
        EXPECT_FALSE(checked.vehiclesRefused);
    }
}

// The core alone, with the fake platform standing in for memory that cannot be read.
class HostRecordsCoreTest : public testing::Test {
protected:
    // The fixture holds no fake platform; each test makes its own, so a clock or an unreadable
    // range does not outlive the test that set it.
    void SetUp() override {
        ResetModuleState();
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    }

    std::string Log() { return MaskTimestamps(Output("Zolvarin/Zolvarin.log")); }
    std::string Output(const std::string& path) { return Exists(path) ? ReadBytes(path) : "<missing>"; }

    WorkDir dir_;
};

// Where a record's pointer fields point, read from its bytes as the host laid them out.
const char* PointerAt(const HostScoringRecord& record, size_t offset) {
    const char* pointer = nullptr;
    // The offset is in bytes and the field is known only by its position, so its bytes are copied
    // out; this asks nothing of alignment or of the type declared there.
    memcpy(&pointer, reinterpret_cast<const char*>(&record) + offset, sizeof pointer);
    return pointer;
}

TEST_F(HostRecordsCoreTest, EachUnreadablePartOfARecordCostsWhatDependsOnIt) {
    RecordBuilder builder;
    builder.AddVehicle().AddVehicle().SessionText(session_at::kTrackName, 64, "Broken").Stream("<b/>\n");
    const HostScoringRecord& record = builder.Record();
    const char* base = reinterpret_cast<const char*>(&record);
    // Each row spoils a single byte at the edge of a part, to show that the whole part is checked.
    // An entry has 584 bytes, so 2 * 584 - 1 = 1167 is the offset of the second entry's last byte.
    // Adding 7 reaches the last byte of an 8-byte pointer. The stream text's first byte stays
    // readable, yet none of the text may go out.
    const struct {
        const char* what;
        const void* unreadable;
        size_t size;
        bool documentWritten;
        const char* streamWritten;
        const char* logLine;
    } cases[] = {
        {"the second vehicle entry's last byte", PointerAt(record, session_at::kVehicleArray) + 2 * 584 - 1,
         1, false, "<b/>\n<b/>\n",
         "The vehicle array of a scoring record cannot be read for its 2 vehicles; its scoring document is "
         "not "
         "written."},
        {"the session record's vehicle array pointer", base + session_at::kVehicleArray + 7, 1, false,
         "<missing>", "A scoring record cannot be read; its update is skipped."},
        {"the stream text's second byte", PointerAt(record, session_at::kResultStream) + 1, 1, true,
         "<missing>", "The result stream text of a scoring record cannot be read; it is left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The count of broken records and the memory of what was logged are module state; without
        // the reset the second row would find 4 records in the run instead of 2.
        ResetModuleState();
        for (const char* file :
             {"CurrentScoring.xml", "CurrentScoring.tmp~", "CurrentStream.xml", "Zolvarin.log"}) {
            std::remove((std::string("Zolvarin/") + file).c_str());
        }
        // Made anew for each row, so only this row's range is unreadable.
        FakePlatform platform;
        platform.MakeUnreadable(c.unreadable, c.size);
        RunScoringUpdate(record);
        RunScoringUpdate(record);
        std::string document = Output("Zolvarin/CurrentScoring.xml");
        // Checks both directions: the track's name must be there when the document is expected and
        // absent when it is not.
        EXPECT_EQ(document.find("<TrackName>Broken</TrackName>") != std::string::npos, c.documentWritten)
            << document;
        EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"), c.streamWritten);
        EXPECT_EQ(Log(), std::string("<TIME>: ") + c.logLine + "\n");
        EXPECT_EQ(BrokenRecordsInStreak(), 2u);
    }
}

TEST_F(HostRecordsCoreTest, ARunOfBrokenRecordsEndsAfterAQuietWhileOfWholeOnes) {
    FakePlatform platform;
    RecordBuilder broken, whole;
    broken.VehicleCount(2).NullVehicleArray();
    whole.AddVehicle();
    RunScoringUpdate(broken.Record());
    RecordBuilder tooMany;
    tooMany.AddVehicle().VehicleCount(5000);
    RunScoringUpdate(tooMany.Record()); // another kind within the same run: its own first line
    RunScoringUpdate(broken.Record());
    // One millisecond short of the quiet time, so the whole record that follows must not end the
    // run yet.
    platform.PassTime(kQuietMilliseconds - 1);
    RunScoringUpdate(whole.Record());
    EXPECT_EQ(Log(),
              "<TIME>: A scoring record names 2 vehicles but no vehicle array; it is read as one without "
              "vehicles.\n"
              "<TIME>: A scoring record names 5000 vehicles, more than 1024; its scoring document is not "
              "written.\n")
        << "the run is not over before the quiet time has passed";
    // Completes the quiet time to the millisecond. The whole record in between did not start it
    // anew, and the next one ends the run with a count of 3: two records without an array and one
    // with too many vehicles.
    platform.PassTime(1);
    RunScoringUpdate(whole.Record());
    // Opens a new run, so the same fault is logged again, although the run before had already
    // named it.
    RunScoringUpdate(broken.Record());
    EXPECT_EQ(Log(),
              "<TIME>: A scoring record names 2 vehicles but no vehicle array; it is read as one without "
              "vehicles.\n"
              "<TIME>: A scoring record names 5000 vehicles, more than 1024; its scoring document is not "
              "written.\n"
              "<TIME>: Scoring records have been whole for 30 s again; 3 broken records were read in part or "
              "skipped before.\n"
              "<TIME>: A scoring record names 2 vehicles but no vehicle array; it is read as one without "
              "vehicles.\n");
    EndFailureStreaks();
    // Ends the run directly, without a session's end. The summary says 1 because counting began
    // again with the new run.
    EndBrokenRecordStreak();
    EXPECT_NE(Log().find("Scoring records are still broken; 1 broken record was read in part or skipped so "
                         "far.\n"),
              std::string::npos);
}

} // namespace
