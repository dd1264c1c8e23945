// The live scoring document "CurrentScoring.xml" on both hosts: one complete document of a two-car
// session, a table of single-field records set against the document of an all-zero record, vehicle
// counts, hostile host texts, and the failures of writing and copying.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "environment/run_state.h"
#include "plugin/module_state.h"
#include "publish/document_replacement.h"
#include "publish/scoring_document.h"
#include "publish/scoring_update.h"
#include "tests/native/support/expected_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"
#include "tests/native/support/xml_check.h"

namespace {

using session_at::kAmbientTemp;
using session_at::kDarkCloud;
using session_at::kInRealtime;
using session_at::kMaxLaps;
using session_at::kOffPathWetness;
using session_at::kOnPathWetness;
using session_at::kPlayerFileName;
using session_at::kPlayerName;
using session_at::kRaining;
using session_at::kRedLights;
using session_at::kSector1Flag;
using session_at::kSector2Flag;
using session_at::kSector3Flag;
using session_at::kSessionEnd;
using session_at::kSessionNumber;
using session_at::kSessionState;
using session_at::kSessionTime;
using session_at::kStartLight;
using session_at::kTrackLength;
using session_at::kTrackName;
using session_at::kTrackTemp;
using session_at::kWind;
using session_at::kYellowFlag;
using namespace vehicle_at;

// Negating this constant flips its sign bit and leaves it a NaN, which is how the non-finite cases
// get a NaN with the sign set.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A session of two cars before any Startup: times "0", the default host version, and the
// in-game start default of session 10 (no settings file).
RecordBuilder TwoCarSession() {
    // Builds the record for the complete-document test. The values have to match
    // two_car_session.xml, so a change here needs the same change in that data file.
    RecordBuilder b;
    // The setters chain because they return the builder. An explicit type argument fixes how many
    // bytes are stored at the offset: a bare 5 would be an int and spill over the bytes behind a
    // one-byte field. Plain double literals need no argument. The three wind components are
    // doubles, so they lie 8 bytes apart.
    b.SessionText(kTrackName, 64, "Mid-Ohio Sports Car Course")
        .Session<int32_t>(kSessionNumber, 10)
        .Session(kSessionTime, 1805.4375)
        .Session(kSessionEnd, 3600.0)
        .Session<int32_t>(kMaxLaps, 25)
        .Session(kTrackLength, 3634.93)
        .Session<uint8_t>(kSessionState, 5)
        .Session<int8_t>(kYellowFlag, 1)
        .Session<int8_t>(kSector1Flag, 21)
        .Session<int8_t>(kSector2Flag, 22)
        .Session<int8_t>(kSector3Flag, 23)
        .Session<uint8_t>(kStartLight, 3)
        .Session<uint8_t>(kRedLights, 5)
        .Session<uint8_t>(kInRealtime, 1)
        .SessionText(kPlayerName, 32, "Jane Doe")
        .SessionText(kPlayerFileName, 64, "JaneDoe")
        .Session(kDarkCloud, 0.3)
        .Session(kRaining, 0.05)
        .Session(kAmbientTemp, 21.8)
        .Session(kTrackTemp, 30.2)
        .Session(kWind, 1.5)
        .Session(kWind + 8, -2.4)
        .Session(kWind + 16, 0.7)
        .Session(kOnPathWetness, 0.25)
        .Session(kOffPathWetness, 0.1);
    // Neighbouring fields get different values, so a mix-up changes the document: the slot id 17
    // differs from the array index 0, and the first-sector times are 31.25 for the best, 31.5 for
    // the last and 31.125 for the current lap. The third velocity component is negative, -55.5,
    // which exercises the absolute value taken for the speed.
    b.AddVehicle()
        .Vehicle<int32_t>(0, kSlotId, 17)
        .VehicleText(0, kDriverName, 32, "Jane Doe")
        .VehicleText(0, kVehicleName, 64, "Formula Renault #7")
        .Vehicle<int16_t>(0, kLaps, 12)
        .Vehicle<int8_t>(0, kSector, 2)
        .Vehicle<int8_t>(0, kFinishStatus, 1)
        .Vehicle(0, kLapDist, 1523.46)
        .Vehicle(0, kBestS1, 31.25)
        .Vehicle(0, kBestS2, 62.5)
        .Vehicle(0, kBestLap, 92.875)
        .Vehicle(0, kLastS1, 31.5)
        .Vehicle(0, kLastS2, 63.0)
        .Vehicle(0, kLastLap, 93.25)
        .Vehicle(0, kCurS1, 31.125)
        .Vehicle(0, kCurS2, 62.75)
        .Vehicle<int16_t>(0, kPitstops, 1)
        .Vehicle<int16_t>(0, kPenalties, 2)
        .Vehicle<int8_t>(0, kControl, 0)
        .Vehicle<uint8_t>(0, kInPits, 0)
        .Vehicle<uint8_t>(0, kPlace, 1)
        .VehicleText(0, kVehicleClass, 32, "F-Renault")
        .Vehicle(0, kIntTime, 0.5)
        .Vehicle<int32_t>(0, kIntLaps, 3)
        .Vehicle(0, kGapTime, 0.75)
        .Vehicle<int32_t>(0, kGapLaps, 4)
        .Vehicle(0, kLapStart, 1712.5)
        .Vehicle(0, kPos, 100.5)
        .Vehicle(0, kPos + 8, 2.25)
        .Vehicle(0, kPos + 16, -350.75)
        .Vehicle(0, kVelocity, 1.0)
        .Vehicle(0, kVelocity + 8, 2.0)
        .Vehicle(0, kVelocity + 16, -55.5)
        .Vehicle<uint8_t>(0, kPitState, 1)
        .VehicleText(0, kPitGroup, 104, "Group 1");
    // The second entry takes the other side of several fields: it is in the pits, has a current
    // second-sector time of 0.0, a negative first position component and a positive third velocity
    // component. Its slot id 3 is lower than that of the first car, so sorting by id would swap
    // the two blocks.
    b.AddVehicle()
        .Vehicle<int32_t>(1, kSlotId, 3)
        .VehicleText(1, kDriverName, 32, "John Smith")
        .VehicleText(1, kVehicleName, 64, "Formula Renault #12")
        .Vehicle<int16_t>(1, kLaps, 11)
        .Vehicle<int8_t>(1, kSector, 0)
        .Vehicle<int8_t>(1, kFinishStatus, 3)
        .Vehicle(1, kLapDist, 3400.04)
        .Vehicle(1, kBestS1, 31.75)
        .Vehicle(1, kBestS2, 63.125)
        .Vehicle(1, kBestLap, 94.5)
        .Vehicle(1, kLastS1, 32.0)
        .Vehicle(1, kLastS2, 64.25)
        .Vehicle(1, kLastLap, 95.375)
        .Vehicle(1, kCurS1, 32.5)
        .Vehicle(1, kCurS2, 0.0)
        .Vehicle<int16_t>(1, kPitstops, 0)
        .Vehicle<int16_t>(1, kPenalties, 1)
        .Vehicle<int8_t>(1, kControl, 1)
        .Vehicle<uint8_t>(1, kInPits, 1)
        .Vehicle<uint8_t>(1, kPlace, 2)
        .VehicleText(1, kVehicleClass, 32, "F-Renault 2.0")
        .Vehicle(1, kIntTime, 1.5)
        .Vehicle<int32_t>(1, kIntLaps, 0)
        .Vehicle(1, kGapTime, 2.25)
        .Vehicle<int32_t>(1, kGapLaps, 1)
        .Vehicle(1, kLapStart, 1710.25)
        .Vehicle(1, kPos, -20.125)
        .Vehicle(1, kPos + 8, 3.5)
        .Vehicle(1, kPos + 16, 12.0)
        .Vehicle(1, kVelocity, -3.0)
        .Vehicle(1, kVelocity + 8, 0.5)
        .Vehicle(1, kVelocity + 16, 48.25)
        .Vehicle<uint8_t>(1, kPitState, 2)
        .VehicleText(1, kPitGroup, 104, "Group 2");
    return b;
}

// The document of TwoCarSession, kept in tests/native/data.
const std::string& TwoCarDocument() {
    // A function-local static is filled on the first call and lives until the program ends, so the
    // file is read once and the returned reference stays valid.
    static const std::string document = ReadTestData("two_car_session.xml");
    return document;
}

// The document of an all-zero record with one vehicle entry, before any Startup. Session 0 is a
// test day, whose in-game start default is -10.
const std::string& ZeroDocument() {
    // This is the baseline most comparisons in this program are made against. A record whose
    // fields are still zero and that holds one vehicle must reproduce it exactly; a test then
    // names just the lines it expects to differ.
    static const std::string document = ReadTestData("zero_record_one_vehicle.xml");
    return document;
}

// The same with no vehicle entry: the head runs straight into the tail.
const std::string kNoVehicleDocument = expected::ScoringDocumentWithoutVehicles(0, -10, "", "0", "0");

// Splits a document at its line feeds and drops them. A last piece without a line feed is kept but
// marked, so a document that lost its final line break does not compare equal: "a\nb" gives "a"
// and "<unterminated> b". An empty document gives no lines.
std::vector<std::string> Lines(const std::string& document) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = document.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(document.substr(start, end - start));
    }
    // After the loop, start is one past the last line feed. It equals the size exactly when the
    // document ends with a line feed or is empty.
    if (start != document.size()) {
        lines.push_back("<unterminated> " + document.substr(start));
    }
    return lines;
}

// The lines of document that differ from the line at the same place in baseline, in order.
std::vector<std::string> ChangedLines(const std::string& baseline, const std::string& document) {
    // Compares by position and returns the lines of document, not those of baseline. An empty
    // result therefore means that both have the same lines.
    std::vector<std::string> expected = Lines(baseline), actual = Lines(document);
    // One line added or lost would shift what follows and make nearly all of it look changed. The
    // result is then a single message instead, such as "76 lines in place of 75", which matches no
    // list of expected lines and so fails the test with a readable reason.
    if (expected.size() != actual.size()) {
        return {std::to_string(actual.size()) + " lines in place of " + std::to_string(expected.size())};
    }
    std::vector<std::string> changed;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            changed.push_back(actual[i]);
        }
    }
    return changed;
}

// The lines of document that begin with prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& document, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(document)) {
        // A line shorter than prefix compares unequal, so no length check is needed. Callers
        // include the closing bracket of the tag in the prefix, which keeps an element apart from
        // another whose name merely starts the same way.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Returns the bytes from first to last, both included, so 0x80 to 0xBF gives 64 of them.
std::string Bytes(int first, int last) {
    std::string bytes;
    // The counter is an int because a one-byte counter could not pass 0xFF, and the loop would not
    // end when last is 0xFF.
    for (int c = first; c <= last; ++c) {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

// Runs the module inside a host program that follows a small script, then reads the files it left
// in the test's folder. As a parameterised suite it runs once per host.
class ScoringDocumentTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        // A skip or a fatal failure in the base class only returns from the base SetUp, not from
        // this one, so both have to be asked about before going on.
        if (!IsSkipped() && !HasFatalFailure()) {
            // The folder has to exist before the host starts, since the log, the temporary file
            // and the data file are all placed in it.
            ASSERT_EQ(mkdir((dir() / "Zolvarin").c_str(), 0777), 0);
        }
    }

    // One scoring update of a fresh load, before any Startup; the data file afterwards.
    std::string DocumentOf(const RecordBuilder& record) {
        // The script holds one command per line. The output of the host is kept just to explain a
        // failure, and the files are read after the host has finished.
        std::string printed = Run("load\ncreate 0\nscoring 0 " + RecordFile(record) + "\ndestroy 0\n");
        std::string log = Output("Zolvarin/Zolvarin.log");
        // These are expectations and not assertions, so the document is still returned and
        // compared when the log reports trouble. The log and the output of the host are then both
        // part of the message.
        EXPECT_EQ(log.find("exception"), std::string::npos) << log << "the host printed:\n" << printed;
        EXPECT_EQ(log.find("Error"), std::string::npos) << log << "the host printed:\n" << printed;
        return Output("Zolvarin/CurrentScoring.xml");
    }
};

// Compares the entire text, so the order of elements, the number formats and the line breaks are
// all pinned, not just the values. The checks after it cover what equality leaves out: the
// temporary file is gone, and the expected text itself is well-formed XML.
TEST_P(ScoringDocumentTest, WritesTheCompleteDocumentOfATwoCarSession) {
    std::string document = DocumentOf(TwoCarSession());
    EXPECT_EQ(document, TwoCarDocument());
    EXPECT_FALSE(std::filesystem::exists(dir() / "Zolvarin/CurrentScoring.tmp~"))
        << "the temporary file became the data file";
    EXPECT_EQ(XmlWellFormednessError(document), "");
}

// One row of the field table. The lines in changedLines must stand in document order, whatever the
// order in which fill sets the fields, because ChangedLines walks the document from top to bottom.
struct FieldCase {
    const char* what;
    void (*fill)(RecordBuilder& record); // on a record of one zeroed vehicle entry
    std::vector<std::string> changedLines;
};

// Each row starts from the zeroed record, so a row lists a line only where its text differs from
// that baseline. A row with an empty list states that its input must not show in the document at
// all.
const FieldCase kFieldCases[] = {
    // 0xFF in signed fields
    {"control", [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kControl, 0xFF); }, {" <Control>-1</Control>"}},
    {"sector", [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kSector, 0xFF); }, {" <Sector>-1</Sector>"}},
    {"finish status",
     [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kFinishStatus, 0xFF); },
     {" <FinishStatus>-1</FinishStatus>"}},
    {"yellow flag",
     [](RecordBuilder& b) { b.Session<uint8_t>(kYellowFlag, 0xFF); },
     {" <YellowFlagState>-1</YellowFlagState>"}},
    {"sector flags, signed and third first",
     [](RecordBuilder& b) {
         // As signed bytes, 0xFF, 0xFE and 0xFD are -1, -2 and -3. The element gives the third
         // sector first, then the first and the second, hence -3::-1::-2. Read as unsigned they
         // would come out as 253::255::254.
         b.Session<uint8_t>(kSector1Flag, 0xFF)
             .Session<uint8_t>(kSector2Flag, 0xFE)
             .Session<uint8_t>(kSector3Flag, 0xFD);
     },
     {" <SectorFlags>-3::-1::-2</SectorFlags>"}},
    // 0xFF in unsigned fields
    {"place", [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kPlace, 0xFF); }, {" <Place>255</Place>"}},
    {"in pits", [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kInPits, 0xFF); }, {" <InPits>255</InPits>"}},
    {"pit state",
     [](RecordBuilder& b) { b.Vehicle<uint8_t>(0, kPitState, 0xFF); },
     {" <PitState>255</PitState>"}},
    {"session state",
     [](RecordBuilder& b) { b.Session<uint8_t>(kSessionState, 0xFF); },
     {" <SessionState>255</SessionState>"}},
    {"start light",
     [](RecordBuilder& b) { b.Session<uint8_t>(kStartLight, 0xFF); },
     {" <StartLight>255</StartLight>"}},
    {"red lights",
     [](RecordBuilder& b) { b.Session<uint8_t>(kRedLights, 0xFF); },
     {" <NumRedLights>255</NumRedLights>"}},
    {"in realtime",
     [](RecordBuilder& b) { b.Session<uint8_t>(kInRealtime, 0xFF); },
     {" <InRealtime>255</InRealtime>"}},
    // widths: a field read too wide would take in its neighbour
    {"16-bit laps beside the sector",
     [](RecordBuilder& b) { b.Vehicle<int16_t>(0, kLaps, -300).Vehicle<int8_t>(0, kSector, 5); },
     {" <Laps>-300</Laps>", " <Sector>5</Sector>"}},
    {"16-bit pit stops beside the penalties",
     [](RecordBuilder& b) { b.Vehicle<int16_t>(0, kPitstops, -2).Vehicle<int16_t>(0, kPenalties, 7); },
     {" <Pitstops>-2</Pitstops>", " <Penalties>7</Penalties>"}},
    {"32-bit signed integers",
     [](RecordBuilder& b) {
         // The extremes tell both width and sign: 2147483647 cut to 16 bits would print as -1, and
         // -5 taken as unsigned would print as 4294967291. The lines follow the document, in which
         // the gap comes before the interval.
         b.Session<int32_t>(kMaxLaps, 2147483647)
             .Vehicle<int32_t>(0, kSlotId, -5)
             .Vehicle<int32_t>(0, kGapLaps, -2)
             .Vehicle<int32_t>(0, kIntLaps, -3);
     },
     {" <MaxLaps>2147483647</MaxLaps>", " <SlotSID>-5</SlotSID>", " <GapLaps>-2</GapLaps>",
      " <IntLaps>-3</IntLaps>"}},
    {"a negative session number, outside the session types",
     [](RecordBuilder& b) { b.Session<int32_t>(kSessionNumber, -1); },
     {" <SessionID>-1</SessionID>", " <InGameStart>-24</InGameStart>"}},
    // order of the components
    {"sector flags 1, 2, 3",
     [](RecordBuilder& b) {
         // The same order with small positive values, so this row depends on the order alone and
         // not on how signs are read.
         b.Session<int8_t>(kSector1Flag, 1).Session<int8_t>(kSector2Flag, 2).Session<int8_t>(kSector3Flag, 3);
     },
     {" <SectorFlags>3::1::2</SectorFlags>"}},
    {"wind 11, 12, 13",
     [](RecordBuilder& b) { b.Session(kWind, 11.0).Session(kWind + 8, 12.0).Session(kWind + 16, 13.0); },
     {" <Wind>11.0::12.0::13.0</Wind>"}},
    {"position 10, 20, 30: the second is not written",
     [](RecordBuilder& b) {
         // The components lie 8 bytes apart. The first goes to PosX and the third to PosY, so 30
         // appears under PosY and the 20 of the second component must not appear anywhere.
         b.Vehicle(0, kPos, 10.0).Vehicle(0, kPos + 8, 20.0).Vehicle(0, kPos + 16, 30.0);
     },
     {" <PosX>10.000</PosX>", " <PosY>30.000</PosY>"}},
    {"speed is the absolute value of the third velocity component",
     [](RecordBuilder& b) {
         // The first two components are set to show that they play no part. The length of the
         // whole vector would be about 14.74, while the absolute value of the third component
         // alone is 12.5.
         b.Vehicle(0, kVelocity, 5.0).Vehicle(0, kVelocity + 8, 6.0).Vehicle(0, kVelocity + 16, -12.5);
     },
     {" <VehicleSpeed>12.500</VehicleSpeed>"}},
    {"a speed of negative zero has no sign",
     [](RecordBuilder& b) {
         // A negative zero formatted as it stands would print as -0.000. The speed must equal the
         // 0.000 of the baseline, so no line changes, although the other two components are again
         // set.
         b.Vehicle(0, kVelocity, 5.0).Vehicle(0, kVelocity + 8, 6.0).Vehicle(0, kVelocity + 16, -0.0);
     },
     {}},
    {"last and best lap time fill two elements each",
     [](RecordBuilder& b) { b.Vehicle(0, kLastLap, 93.25).Vehicle(0, kBestLap, 92.875); },
     {" <LastS3>93.250</LastS3>", " <LastLap>93.250</LastLap>", " <BestS3>92.875</BestS3>",
      " <BestLap>92.875</BestLap>"}},
    // numbers alike on every platform
    {"exact halves round to even",
     [](RecordBuilder& b) {
         // These doubles, apart from the last, are exact ties at the printed precision, and the
         // even last digit wins: 0.125 gives 0.12 but 0.375 gives 0.38, and 1712.1875 gives
         // 1712.188. The value -9.9995 has no exact double; the nearest one lies slightly closer
         // to zero, so it rounds to -9.999 and not to -10.000.
         b.Session(kDarkCloud, 0.125)
             .Session(kRaining, 0.375)
             .Session(kAmbientTemp, 0.25)
             .Session(kTrackTemp, -0.25)
             .Vehicle(0, kLapStart, 0.0625)
             .Vehicle(0, kGapTime, 1712.1875)
             .Vehicle(0, kIntTime, -9.9995);
     },
     {" <DarkCloud>0.12</DarkCloud>", " <Raining>0.38</Raining>", " <AmbientTemp>0.2</AmbientTemp>",
      " <TrackTemp>-0.2</TrackTemp>", " <LapStart>0.062</LapStart>", " <GapTime>1712.188</GapTime>",
      " <IntTime>-9.999</IntTime>"}},
    {"a negative value rounded to zero keeps its sign",
     [](RecordBuilder& b) { b.Session(kSessionTime, -0.04); },
     {" <SessionTime>-0.0</SessionTime>"}},
    {"large values in all their digits",
     [](RecordBuilder& b) {
         // The largest double has 309 digits before the point, and all of them must be written
         // without an exponent. Near 1.2e17 neighbouring doubles are 16 apart, so
         // 123456789012345678 is stored as 123456789012345680, and that is the number expected.
         b.Session(kSessionEnd, std::numeric_limits<double>::max())
             .Session(kTrackLength, 1e22)
             .Vehicle(0, kLapDist, 123456789012345678.0);
     },
     {" <SessionEnd>"
      "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817"
      "154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850"
      "8455133"
      "942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.0"
      "</SessionEnd>",
      " <TrackLength>10000000000000000000000.0</TrackLength>", " <LapDist>123456789012345680.0</LapDist>"}},
    {"non-finite session values",
     [](RecordBuilder& b) {
         // The expected spellings NaN, INF and -INF are those XML Schema defines for doubles. The
         // printf family writes nan and inf instead, and its spelling of a NaN varies between
         // platforms.
         b.Session(kSessionTime, kNaN).Session(kSessionEnd, kInfinity).Session(kTrackLength, -kInfinity);
     },
     {" <SessionTime>NaN</SessionTime>", " <SessionEnd>INF</SessionEnd>",
      " <TrackLength>-INF</TrackLength>"}},
    {"non-finite vehicle values, a NaN with its sign bit set among them",
     [](RecordBuilder& b) {
         // The sign of a NaN must not reach the text, so -kNaN is written as plain NaN. The speed
         // of minus infinity becomes INF because its absolute value is taken, whereas the position
         // keeps its sign and becomes -INF.
         b.Session(kDarkCloud, kInfinity)
             .Vehicle(0, kLapStart, kNaN)
             .Vehicle(0, kVelocity + 16, -kInfinity)
             .Vehicle(0, kPos, -kNaN)
             .Vehicle(0, kPos + 16, -kInfinity);
     },
     {" <DarkCloud>INF</DarkCloud>", " <LapStart>NaN</LapStart>", " <VehicleSpeed>INF</VehicleSpeed>",
      " <PosX>NaN</PosX>", " <PosY>-INF</PosY>"}},
    // texts
    {"texts filling their capacity",
     [](RecordBuilder& b) {
         // Every text is one character shorter than its field, the longest that still leaves room
         // for the terminator: 63 of 64, 31 of 32, 103 of 104. None of them may lose its last
         // character.
         b.SessionText(kTrackName, 64, std::string(63, 'T'))
             .SessionText(kPlayerName, 32, std::string(31, 'P'))
             .SessionText(kPlayerFileName, 64, std::string(63, 'F'))
             .VehicleText(0, kDriverName, 32, std::string(31, 'D'))
             .VehicleText(0, kVehicleName, 64, std::string(63, 'V'))
             .VehicleText(0, kVehicleClass, 32, std::string(31, 'C'))
             .VehicleText(0, kPitGroup, 104, std::string(103, 'G'));
     },
     {" <TrackName>" + std::string(63, 'T') + "</TrackName>",
      " <PlayerName>" + std::string(31, 'P') + "</PlayerName>",
      " <PlrFileName>" + std::string(63, 'F') + "</PlrFileName>",
      " <DriverName>" + std::string(31, 'D') + "</DriverName>",
      " <VehicleClass>" + std::string(31, 'C') + "</VehicleClass>",
      " <VehicleName>" + std::string(63, 'V') + "</VehicleName>",
      " <PitGroup>" + std::string(103, 'G') + "</PitGroup>"}},
    {"texts without a terminator end with their field",
     [](RecordBuilder& b) {
         // Each neighbour starts with a printable byte that would show if it leaked in.
         b.SessionText(kTrackName, 64, std::string(64, 'T'))
             .Session<int32_t>(kSessionNumber, '*')
             .SessionText(kPlayerName, 32, std::string(32, 'P'))
             .SessionText(kPlayerFileName, 64, std::string(64, 'F'))
             .Session<uint8_t>(kDarkCloud, 'd')
             .VehicleText(0, kDriverName, 32, std::string(32, 'D'))
             .VehicleText(0, kVehicleName, 64, std::string(64, 'V'))
             .Vehicle<int16_t>(0, kLaps, 'l')
             .VehicleText(0, kVehicleClass, 32, std::string(32, 'C'))
             .Vehicle<uint8_t>(0, kIntTime, 'i')
             .VehicleFill(0, kPitGroup, 'G');
         // The pit group runs to the end of its entry; the next entry lies behind it but is not counted.
         b.AddVehicle().VehicleText(1, kSlotId, 4, "next").VehicleCount(1);
     },
     {" <SessionID>42</SessionID>", " <TrackName>" + std::string(64, 'T') + "</TrackName>",
      " <InGameStart>-24</InGameStart>", " <PlayerName>" + std::string(32, 'P') + "</PlayerName>",
      " <PlrFileName>" + std::string(64, 'F') + "</PlrFileName>",
      " <DriverName>" + std::string(32, 'D') + "</DriverName>",
      " <VehicleClass>" + std::string(32, 'C') + "</VehicleClass>",
      " <VehicleName>" + std::string(64, 'V') + "</VehicleName>", " <Laps>108</Laps>",
      " <PitGroup>" + std::string(104, 'G') + "</PitGroup>"}},
    {"markup is escaped and adds no element",
     [](RecordBuilder& b) {
         // The driver name tries to close its own element and open another. With the ampersand and
         // the angle brackets escaped it stays plain text on a single line. Quotes pass unchanged,
         // since in element content XML does not require them to be escaped.
         b.SessionText(kTrackName, 64, "A & B <Ring>")
             .VehicleText(0, kDriverName, 32, "</DriverName><Place>1")
             .VehicleText(0, kVehicleClass, 32, "GT3 \"Pro\" & 'Am'");
     },
     {" <TrackName>A &amp; B &lt;Ring&gt;</TrackName>",
      " <DriverName>&lt;/DriverName&gt;&lt;Place&gt;1</DriverName>",
      " <VehicleClass>GT3 \"Pro\" &amp; 'Am'</VehicleClass>"}},
    {"percent signs are never a format",
     [](RecordBuilder& b) {
         // If one of these texts were used as a format string, %s and %n would use arguments that
         // were not passed, and the double percent sign would shrink to one. The texts must arrive
         // character for character.
         b.SessionText(kPlayerName, 32, "100% %s%n%d")
             .VehicleText(0, kVehicleName, 64, "%s%s%s%s%s%s%n%n")
             .VehicleText(0, kPitGroup, 104, "%999999999d %p %%");
     },
     {" <PlayerName>100% %s%n%d</PlayerName>", " <VehicleName>%s%s%s%s%s%s%n%n</VehicleName>",
      " <PitGroup>%999999999d %p %%</PitGroup>"}},
    {"UTF-8 passes unchanged",
     [](RecordBuilder& b) {
         // The name mixes sequences of two, three and four bytes with plain letters. Converted
         // byte by byte as Windows-1252, each of those bytes would grow into a character of its
         // own, so this row and the next together pin when conversion happens.
         b.VehicleText(0, kDriverName, 32, "Ren\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81");
     },
     {" <DriverName>Ren\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8F\x81</DriverName>"}},
    {"every byte from 0x80 to 0xFF as Windows-1252",
     [](RecordBuilder& b) {
         // Neither run of bytes is valid UTF-8, so both are converted. The first fills the 64-byte
         // vehicle name completely, without a terminator, and its output is longer than the field:
         // 0x80 alone becomes the three bytes of the euro sign. Bytes without a Windows-1252
         // character, such as 0x81, become the code point of the same number.
         b.VehicleText(0, kVehicleName, 64, Bytes(0x80, 0xBF))
             .VehicleText(0, kPitGroup, 104, Bytes(0xC0, 0xFF));
     },
     {" <VehicleName>"
      "\xE2\x82\xAC\xC2\x81\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xE2\x80\xA0\xE2\x80\xA1"
      "\xCB\x86\xE2\x80\xB0\xC5\xA0\xE2\x80\xB9\xC5\x92\xC2\x8D\xC5\xBD\xC2\x8F"
      "\xC2\x90\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94"
      "\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2\x80\xBA\xC5\x93\xC2\x9D\xC5\xBE\xC5\xB8"
      "\xC2\xA0\xC2\xA1\xC2\xA2\xC2\xA3\xC2\xA4\xC2\xA5\xC2\xA6\xC2\xA7\xC2\xA8\xC2\xA9\xC2\xAA\xC2\xAB"
      "\xC2\xAC\xC2\xAD\xC2\xAE\xC2\xAF\xC2\xB0\xC2\xB1\xC2\xB2\xC2\xB3\xC2\xB4\xC2\xB5\xC2\xB6\xC2\xB7"
      "\xC2\xB8\xC2\xB9\xC2\xBA\xC2\xBB\xC2\xBC\xC2\xBD\xC2\xBE\xC2\xBF"
      "</VehicleName>",
      " <PitGroup>"
      "\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84\xC3\x85\xC3\x86\xC3\x87\xC3\x88\xC3\x89\xC3\x8A\xC3\x8B"
      "\xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F\xC3\x90\xC3\x91\xC3\x92\xC3\x93\xC3\x94\xC3\x95\xC3\x96\xC3\x97"
      "\xC3\x98\xC3\x99\xC3\x9A\xC3\x9B\xC3\x9C\xC3\x9D\xC3\x9E\xC3\x9F\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3"
      "\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xA9\xC3\xAA\xC3\xAB\xC3\xAC\xC3\xAD\xC3\xAE\xC3\xAF"
      "\xC3\xB0\xC3\xB1\xC3\xB2\xC3\xB3\xC3\xB4\xC3\xB5\xC3\xB6\xC3\xB7\xC3\xB8\xC3\xB9\xC3\xBA\xC3\xBB"
      "\xC3\xBC\xC3\xBD\xC3\xBE\xC3\xBF"
      "</PitGroup>"}},
    {"control characters XML forbids",
     [](RecordBuilder& b) {
         // The literal is split because a hex escape takes in every hex digit that follows:
         // "\x01B" would be the single byte 0x1B. The bytes 0x01 and 0x1F are not allowed in XML
         // 1.0 and become the replacement character U+FFFD, while the tab is allowed and stays.
         b.VehicleText(0, kDriverName, 32,
                       "A\x01"
                       "B\x1F"
                       "C\tD");
     },
     {" <DriverName>A\xEF\xBF\xBD"
      "B\xEF\xBF\xBD"
      "C\tD</DriverName>"}},
};

// Runs the module afresh for each row and compares the whole document with the baseline. A row
// therefore checks two things: the expected lines are there, and no other line has moved or
// changed, as would happen if a field were read from a wrong offset or with a wrong width.
TEST_P(ScoringDocumentTest, EachFieldChangesOnlyItsOwnLines) {
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.what);
        RecordBuilder record;
        // The entry must exist before fill runs, since many rows write to vehicle 0. It also gives
        // the document the same number of lines as the baseline, which ChangedLines needs.
        record.AddVehicle();
        c.fill(record);
        std::string document = DocumentOf(record);
        EXPECT_EQ(ChangedLines(ZeroDocument(), document), c.changedLines);
        EXPECT_EQ(XmlWellFormednessError(document), "");
    }
}

// The count is written as it stands, but anything below 1 must yield no block. A loop that took -1
// as unsigned would run for 4294967295 entries.
TEST_P(ScoringDocumentTest, CountsOfZeroAndBelowWriteNoBlockAndLeaveTheArrayUnread) {
    const struct {
        int32_t count;
        std::vector<std::string> changedLines;
    } cases[] = {
        {0, {}},
        {-1, {" <NumVehicles>-1</NumVehicles>"}},
        {std::numeric_limits<int32_t>::min(), {" <NumVehicles>-2147483648</NumVehicles>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        RecordBuilder record;
        // The array is made invalid so that reading even one entry would not go unnoticed. The
        // baseline here is the document without vehicles, whose count of 0 explains the empty list
        // of the first case.
        record.VehicleCount(c.count).InvalidVehicleArray();
        std::string document = DocumentOf(record);
        EXPECT_EQ(ChangedLines(kNoVehicleDocument, document), c.changedLines);
        EXPECT_EQ(XmlWellFormednessError(document), "");
    }
}

// The ids 7, 5, 9 and the places 2, 3, 1 are both out of order, so sorting by either would show.
// SlotID is the index in the array, 0 to 2, while SlotSID is the id from the record.
TEST_P(ScoringDocumentTest, ThreeVehiclesGiveThreeBlocksInArrayOrder) {
    RecordBuilder record;
    const struct {
        int32_t slot;
        uint8_t place;
        const char* driver;
    } cars[] = {{7, 2, "Carol"}, {5, 3, "Alice"}, {9, 1, "Bob"}};
    for (size_t i = 0; i < 3; ++i) {
        // The types of the struct's members decide how many bytes are stored here, so slot must
        // stay 32 bits wide and place 8.
        record.AddVehicle()
            .Vehicle(i, kSlotId, cars[i].slot)
            .Vehicle(i, kPlace, cars[i].place)
            .VehicleText(i, kDriverName, 32, cars[i].driver);
    }
    std::string document = DocumentOf(record);
    // The head and the tail take 38 lines together and each vehicle block 37, so three vehicles
    // make 149 lines.
    EXPECT_EQ(Lines(document).size(), 38u + 37u * 3);
    EXPECT_EQ(
        LinesStartingWith(document, " <SlotID>"),
        (std::vector<std::string>{" <SlotID>0</SlotID>", " <SlotID>1</SlotID>", " <SlotID>2</SlotID>"}));
    EXPECT_EQ(LinesStartingWith(document, " <SlotSID>"),
              (std::vector<std::string>{" <SlotSID>7</SlotSID>", " <SlotSID>5</SlotSID>",
                                        " <SlotSID>9</SlotSID>"}));
    EXPECT_EQ(LinesStartingWith(document, " <Place>"),
              (std::vector<std::string>{" <Place>2</Place>", " <Place>3</Place>", " <Place>1</Place>"}));
    EXPECT_EQ(LinesStartingWith(document, " <DriverName>"),
              (std::vector<std::string>{" <DriverName>Carol</DriverName>", " <DriverName>Alice</DriverName>",
                                        " <DriverName>Bob</DriverName>"}));
    EXPECT_EQ(LinesStartingWith(document, " <InBox>").size(), 3u);
    // The tail is 35 characters long with its line breaks: 8 for the slot, 9 for the list and 18
    // for the root element.
    EXPECT_EQ(document.substr(document.size() - 35), "</Slot>\n</Slots>\n</rFactorScoring>\n");
    EXPECT_EQ(XmlWellFormednessError(document), "");
}

// A raw line break in a name would split its element over two lines and upset readers that work
// line by line. Written as character references, the breaks leave the count at 38 + 37 * 2 = 112
// lines. References also preserve the carriage return, which an XML parser would otherwise turn
// into a line feed.
TEST_P(ScoringDocumentTest, LineBreaksInAHostTextKeepEveryElementOnItsLineAndDecodeBack) {
    RecordBuilder record;
    record.AddVehicle().AddVehicle().VehicleText(1, kDriverName, 32, "Ann\r\nMarie\n");
    record.SessionText(kTrackName, 64, "\rNorth\nLoop");
    std::string document = DocumentOf(record);
    EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 38 + 37 * 2);
    EXPECT_NE(document.find(" <DriverName>Ann&#13;&#10;Marie&#10;</DriverName>\n"), std::string::npos);
    // The first vehicle has no name, so its empty text comes first in the list. The decoded texts
    // must equal what was put into the record, breaks included.
    EXPECT_EQ(XmlElementTexts(document, "DriverName"), (std::vector<std::string>{"", "Ann\r\nMarie\n"}));
    EXPECT_EQ(XmlElementTexts(document, "TrackName"), std::vector<std::string>{"\rNorth\nLoop"});
}

// Sends events before the scoring update, so the values they leave in the run state show up in the
// document. The 1234 of the first slot call appears as version v1.234. Session 0 is a test day, so
// the TestDay setting of 7 replaces the default of -10.
TEST_P(ScoringDocumentTest, CarriesTheTimesAndVersionOfTheEventsAndTheSettingsOfItsSession) {
    WriteBytes(dir() / "Zolvarin.ini", "[InGameStart]\nTestDay=7\n");
    RecordBuilder record;
    record.AddVehicle();
    Run("load\ncreate 0\nslot 0 1 1234\nslot 0 5\nscoring 0 " + RecordFile(record) + "\n");
    // The two start times depend on the clock, so they are masked before the comparison. They
    // still count as changed, because the baseline holds "0" there.
    EXPECT_EQ(ChangedLines(ZeroDocument(), MaskTimestamps(Output("Zolvarin/CurrentScoring.xml"))),
              (std::vector<std::string>{
                  " <rFactorVersion>rFactor2 v1.234</rFactorVersion>", " <ServerStart><TIME></ServerStart>",
                  " <SessionStart><TIME></SessionStart>", " <InGameStart>7</InGameStart>"}));
}

// Follows a data file that cannot be replaced through three runs of the host: while it is held,
// after its release, and when the session ends during a streak of failures. Each of the three
// names in the track field tells which update a file holds.
TEST_P(ScoringDocumentTest, AHeldDataFileKeepsItsDocumentAndTheFailureIsLoggedOnce) {
    RecordBuilder first, second, third;
    first.AddVehicle().SessionText(kTrackName, 64, "First");
    second.AddVehicle().SessionText(kTrackName, 64, "Second");
    third.AddVehicle().SessionText(kTrackName, 64, "Third");
    std::string printed = Run("load\ncreate 0\nscoring 0 " + RecordFile(first) +
                              "\nhold Zolvarin/CurrentScoring.xml\nscoring 0 " + RecordFile(second) +
                              "\nscoring 0 " + RecordFile(second) + "\nrelease\ndestroy 0\n");
    // Without these two checks the test could pass or fail for the wrong reason, since a hold that
    // did not take effect would let the second document through.
    EXPECT_NE(printed.find("held Zolvarin/CurrentScoring.xml\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("released\n"), std::string::npos) << printed;
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
              "<TIME>: Error copying scoring temp file to scoring data file.\n");
    // The data file still has the document from before the hold, complete and unmixed. The newer
    // one waits in the temporary file, which stays behind when the replacement fails.
    EXPECT_EQ(ChangedLines(ZeroDocument(), Output("Zolvarin/CurrentScoring.xml")),
              std::vector<std::string>{" <TrackName>First</TrackName>"});
    EXPECT_EQ(ChangedLines(ZeroDocument(), Output("Zolvarin/CurrentScoring.tmp~")),
              std::vector<std::string>{" <TrackName>Second</TrackName>"});

    // This run uses the same folder, and the log is appended to, so the line from the first run is
    // still there. One more update follows the release.
    Run("load\ncreate 0\nscoring 0 " + RecordFile(first) + "\nhold Zolvarin/CurrentScoring.xml\nscoring 0 " +
        RecordFile(second) + "\nscoring 0 " + RecordFile(second) + "\nrelease\nscoring 0 " +
        RecordFile(third) + "\ndestroy 0\n");
    // The second load logs its own first failure; the end of the streak waits for a quiet while.
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
              "<TIME>: Error copying scoring temp file to scoring data file.\n"
              "<TIME>: Error copying scoring temp file to scoring data file.\n");
    // After the release the third document gets through, and the temporary file is gone again
    // because it became the data file.
    EXPECT_EQ(ChangedLines(ZeroDocument(), Output("Zolvarin/CurrentScoring.xml")),
              std::vector<std::string>{" <TrackName>Third</TrackName>"});
    EXPECT_FALSE(std::filesystem::exists(dir() / "Zolvarin/CurrentScoring.tmp~"));

    // A streak not yet quiet for long enough ends with the session, which sums it up.
    std::filesystem::remove(dir() / "Zolvarin/Zolvarin.log");
    // One update fails during the hold, and the session ends before another is sent. The summary
    // therefore speaks of 1 attempt, counting the failed update as a whole.
    Run("load\ncreate 0\nscoring 0 " + RecordFile(first) + "\nhold Zolvarin/CurrentScoring.xml\nscoring 0 " +
        RecordFile(second) + "\nrelease\nslot 0 6\ndestroy 0\n");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
              "<TIME>: Error copying scoring temp file to scoring data file.\n"
              "<TIME>: Server is ending current session ...\n"
              "<TIME>: Publishing scoring data file 'Zolvarin\\CurrentScoring.xml' works again; 1 attempt "
              "failed before.\n");
}

// The tests declared with TEST_P run only when their suite is instantiated, so this line is what
// makes them run, on either host.
INSTANTIATE_ON_BOTH_HOSTS(ScoringDocumentTest);

// The core alone, with the run state set directly and the platform's services failing on demand.
class ScoringDocumentCoreTest : public testing::Test {
protected:
    // The vehicle entry is left zeroed, so an update of this record reproduces ZeroDocument as
    // long as the run state is untouched. The stream line gives the stream stage something to
    // write in the last test.
    void SetUp() override {
        record_.AddVehicle().Stream("<Line>one</Line>\n");
        Start();
    }

    // A fresh load, and a plugin folder that holds the document of an earlier update.
    void Start() {
        // Resets the state and rebuilds the folder, which also removes the log, so the expected
        // log texts can be complete. Changes a test makes to the run state must come after this
        // call.
        ResetModuleState();
        std::filesystem::remove_all(dir_ / "Zolvarin");
        // The path is relative while its neighbours use dir_, so the current directory must be the
        // work folder here. A failed assertion returns from this method only, not from the test
        // that called it.
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        WriteBytes(dir_ / "Zolvarin/CurrentScoring.xml", "previous document\n");
    }

    WorkDir dir_;
    RecordBuilder record_;
};

// Sets the run state directly instead of through events, and the document must repeat these values
// as they are. The start of 77 shows that the number comes from the run state and is not worked
// out anew from the session, which would give -10.
TEST_F(ScoringDocumentCoreTest, TheHeadCarriesTheRunStateItems) {
    strcpy(TestRun().hostVersionText, "rFactor2 v1.234");
    strcpy(TestRun().pluginVersionText, "Zolvarin test build");
    strcpy(TestRun().serverStartTime, "2024-05-06-07-08-09");
    strcpy(TestRun().sessionStartTime, "2024-05-06-07-18-19");
    TestRun().inGameStart = 77;
    WriteScoringDocument(record_.Record(), CheckRecord(record_.Record()));
    EXPECT_EQ(ChangedLines(ZeroDocument(), ReadBytes(dir_ / "Zolvarin/CurrentScoring.xml")),
              (std::vector<std::string>{" <rFactorVersion>rFactor2 v1.234</rFactorVersion>",
                                        " <PluginVersion>Zolvarin test build</PluginVersion>",
                                        " <ServerStart>2024-05-06-07-08-09</ServerStart>",
                                        " <SessionStart>2024-05-06-07-18-19</SessionStart>",
                                        " <InGameStart>77</InGameStart>"}));
}

// One way for the document stage to fail, with the files that must be in the folder afterwards.
// The lambdas for inject capture nothing, so what they share has to live at namespace level.
struct FailureCase {
    const char* what;
    void (*inject)(FakePlatform& platform);
    std::map<std::string, std::string> files; // besides the two stream files, which the next stage writes
};

// Counts the temporary files created and closed, and makes every write into one throw.
int opened = 0;
int closed = 0;
// The handle of the latest temporary file. The replaced services compare against it to tell that
// file from the log and the stream files, which go through the same functions.
PlatformFile temporary = kNoFile;

TEST_F(ScoringDocumentCoreTest, AFileWhoseWritingThrowsIsClosedAndNeverReplacesTheDocument) {
    // The counters are shared by the whole program, so they start from zero here and not from what
    // an earlier use left.
    opened = closed = 0;
    {
        FakePlatform platform;
        // The real service does the work and the handle is noted on the way out, so the later
        // services meet a file that is really open.
        platform.services.createTemporary = [](const char* path, PlatformFile* file) -> FileOutcome {
            ++opened;
            FileOutcome outcome = BackendServices().createTemporary(path, file);
            temporary = *file;
            return outcome;
        };
        platform.services.closeFile = [](PlatformFile file) -> int {
            // Closing the log file goes through here as well, so only the temporary file is
            // counted.
            closed += file == temporary ? 1 : 0;
            return BackendServices().closeFile(file);
        };
        platform.services.writeFile = [](PlatformFile file, const void* bytes, size_t count) -> size_t {
            // Writes to other files still go through, so the log line about the exception can be
            // written.
            if (file == temporary) {
                throw InjectedFault();
            }
            return BackendServices().writeFile(file, bytes, count);
        };
        WriteScoringDocument(record_.Record(), CheckRecord(record_.Record()));
    }
    EXPECT_EQ(opened, 1);
    // Exactly one: 0 would mean the handle leaked when the exception passed, and 2 would mean it
    // was closed twice.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ReadBytes(dir_ / "Zolvarin/CurrentScoring.xml"), "previous document\n");
    EXPECT_EQ(MaskTimestamps(ReadBytes(dir_ / "Zolvarin/Zolvarin.log")),
              "<TIME>: General exception while writing scoring data.\n");
}

// Counts the replacements tried, and refuses them while readers are said to hold the document.
int replacementsTried = 0;
bool readersHold = false;

TEST_F(ScoringDocumentCoreTest, AReplacementIsRetriedAFewTimesAndAStaleDocumentIsSaidOnceWithItsRecovery) {
    FakePlatform platform;
    platform.services.replaceWithFile = [](PlatformFile file, const char* from, const char* to) -> int {
        ++replacementsTried;
        // A result of 0 stands for a refused replacement. Once readersHold is false, the real
        // service replaces the file.
        return readersHold ? 0 : BackendServices().replaceWithFile(file, from, to);
    };
    // The pause between retries does nothing here, so the test does not wait in real time.
    platform.services.pauseBriefly = [] {};
    replacementsTried = 0;
    readersHold = true;
    WriteScoringDocument(record_.Record(), CheckRecord(record_.Record()));
    // Checked right after the first update, because the counter goes on rising: one first try plus
    // the retries.
    EXPECT_EQ(replacementsTried, 1 + kReplacementRetries);
    // Thirty steps of 200 ms move the clock on by 6000 ms. The notice is due at 5 s, and the
    // updates of the last second must not repeat it.
    for (int update = 0; update < 30; ++update) { // 6 s at 5 updates a second
        platform.PassTime(200);
        WriteScoringDocument(record_.Record(), CheckRecord(record_.Record()));
    }
    readersHold = false;
    platform.PassTime(200);
    // This update succeeds 6200 ms after the first failure, which the log gives as 6 s. The
    // recovery line ends the streak, so the log has three lines for 31 failed updates.
    WriteScoringDocument(record_.Record(), CheckRecord(record_.Record()));
    EXPECT_EQ(MaskTimestamps(ReadBytes(dir_ / "Zolvarin/Zolvarin.log")),
              "<TIME>: Error copying scoring temp file to scoring data file.\n"
              "<TIME>: Scoring data file 'Zolvarin\\CurrentScoring.xml' has not been published for 5 s; "
              "readers see what it held then.\n"
              "<TIME>: Scoring data file 'Zolvarin\\CurrentScoring.xml' is published again after 6 s.\n");
    EXPECT_NE(ReadBytes(dir_ / "Zolvarin/CurrentScoring.xml"), "previous document\n");
}

// Each case breaks the document stage at another point: opening, writing or replacing. In all of
// them the previous document must survive, one line must be logged, and both stream files must
// still be written.
TEST_F(ScoringDocumentCoreTest, AFailureEndsTheDocumentStageAndTheStreamStageStillRuns) {
    const FailureCase cases[] = {
        {"the temporary file's folder is missing",
         [](FakePlatform&) { strcpy(TestRun().scoringTempPath, "Zolvarin\\missing\\CurrentScoring.tmp~"); },
         {{"Zolvarin/CurrentScoring.xml", "previous document\n"},
          {"Zolvarin/Zolvarin.log", "<TIME>: Error opening the temp file of scoring data file "
                                    "'Zolvarin\\CurrentScoring.xml'; the file keeps its last document.\n"}}},
        {"the disk is full",
         [](FakePlatform& platform) {
             // The temporary file is really created, and its handle is kept so that the short
             // write below hits this file alone.
             platform.services.createTemporary = [](const char* path, PlatformFile* file) -> FileOutcome {
                 FileOutcome outcome = BackendServices().createTemporary(path, file);
                 temporary = *file;
                 return outcome;
             };
             platform.services.writeFile = [](PlatformFile file, const void* bytes, size_t count) -> size_t {
                 // Reports half the bytes as written, 50 for a request of 100, which is how a full
                 // disk shows itself to the caller. Nothing is written in this case.
                 return file == temporary ? count / 2 : BackendServices().writeFile(file, bytes, count);
             };
             // If the handle were not forgotten here, the log or a stream file opened next could
             // get the same number. Its writes would then be cut short too, and the expected files
             // would be missing their text.
             platform.services.discardFile = [](PlatformFile file, const char* path) {
                 temporary = kNoFile; // the number is free for the next file
                 BackendServices().discardFile(file, path);
             };
         },
         {{"Zolvarin/CurrentScoring.xml", "previous document\n"},
          {"Zolvarin/Zolvarin.log", "<TIME>: Error writing scoring data file 'Zolvarin\\CurrentScoring.xml' "
                                    "(disk full?); the file keeps its last document.\n"}}},
        {"opening the temporary file throws",
         [](FakePlatform& platform) { platform.FailOpening(run.scoringTempPath); },
         {{"Zolvarin/CurrentScoring.xml", "previous document\n"},
          {"Zolvarin/Zolvarin.log", "<TIME>: General exception while writing scoring data.\n"}}},
        {"the copy throws",
         [](FakePlatform& platform) {
             // The exception comes when the temporary file is already complete. It therefore stays
             // in the folder with the whole document, and this is the one case that lists it.
             platform.services.replaceWithFile = [](PlatformFile, const char*, const char*) -> int {
                 throw InjectedFault();
             };
         },
         {{"Zolvarin/CurrentScoring.xml", "previous document\n"},
          {"Zolvarin/CurrentScoring.tmp~", ZeroDocument()},
          {"Zolvarin/Zolvarin.log", "<TIME>: General exception at transporting temp data to prod data.\n"}}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change the run state and leave files behind, so each needs a fresh start. The
        // missing folder, for example, is set through the path in the run state.
        Start();
        {
            // The fake lives in this inner block, so the files are read and compared after it is
            // gone.
            FakePlatform platform;
            c.inject(platform);
            // Runs the complete update with both stages, whereas the tests above call the document
            // stage alone.
            RunScoringUpdate(record_.Record());
        }
        std::map<std::string, std::string> expected = c.files;
        expected["Zolvarin/CurrentStream.xml"] = "<Line>one</Line>\n";
        expected["Zolvarin/CurrentStreamFiltered.xml"] = "<Line>one</Line>\n";
        // Takes in the whole folder and not just the files named in the case, so a leftover
        // temporary file fails the comparison as surely as a missing file does.
        std::map<std::string, std::string> files = TreeContents(dir_.path());
        for (auto& file : files) {
            file.second = MaskTimestamps(file.second);
        }
        EXPECT_EQ(files, expected);
    }
}

} // namespace
