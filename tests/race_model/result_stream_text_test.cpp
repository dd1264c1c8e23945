// The stream lines the race host hands to the plugin, byte for byte: the plugin's stream files and
// every reader of them see exactly these.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "tools/race_model/result_stream_text.h"

namespace {

// Sets just the id, the driver and the laps; the rest keeps its initial value. snprintf cuts a
// name that is too long for the field and still terminates it.
Car MakeCar(int id, const char* driver, int laps) {
    Car car{};
    car.entry.id = id;
    snprintf(car.entry.driver, sizeof car.entry.driver, "%s", driver);
    car.state.laps = laps;
    return car;
}

class StreamTextTest : public testing::Test {
protected:
    // Each test starts from a cleared stream, and TearDown releases it even when an ASSERT has
    // ended the test early.
    void SetUp() override { ClearStream(stream_); }
    void TearDown() override { ReleaseStream(stream_); }
    // Built from the stored length, not the terminating zero, so a wrong length shows up in the
    // comparison.
    std::string Text() const { return std::string(stream_.text, stream_.length); }

    StreamText stream_{};
};

TEST_F(StreamTextTest, EachKindOfLineHasItsFormat) {
    Car alex = MakeCar(4, "Alex Brandt", 2);
    Car nina = MakeCar(11, "Nina Quinn", 3);
    // The car has completed 2 laps, so point 1 belongs to lap 3, now under way, while point 0
    // below closes lap 2 itself.
    AddScoreLine(stream_, 301.26, alex, 1, 30.1234);
    AddScoreLine(stream_, 355.0, alex, 0, 84.0185);
    AddIncidentLine(stream_, 12.34, alex, &nina, 0.456);
    // A null second car means that the wall was hit.
    AddIncidentLine(stream_, 12.36, nina, nullptr, 0.9);
    AddSectorLine(stream_, 13.0, 2, true);
    AddSectorLine(stream_, 40.0, 2, false);
    // The et attribute has one decimal, so 99.95 comes out as 100.0.
    AddPitLine(stream_, 99.95, nina, "entered the pit lane");
    AddChatLine(stream_, 100.0, "Race Control", "Nina Quinn(11) retired from the race");
    AddFlagLine(stream_, 0.0, "Green flag, pit exit open");
    EXPECT_EQ(Text(), "<Score et=\"301.3\">Alex Brandt(4) lap=3 point=1 t=30.123 et=301.260</Score>\n"
                      "<Score et=\"355.0\">Alex Brandt(4) lap=2 point=0 t=84.019 et=355.000</Score>\n"
                      "<Incident et=\"12.3\">Alex Brandt(4) reported contact (0.46) with another vehicle "
                      "Nina Quinn(11)</Incident>\n"
                      "<Incident et=\"12.4\">Nina Quinn(11) reported contact (0.90) with Wall</Incident>\n"
                      "<Sector et=\"13.0\">Sector 2 yellow flag</Sector>\n"
                      "<Sector et=\"40.0\">Sector 2 clear</Sector>\n"
                      "<Pit et=\"100.0\">Nina Quinn(11) entered the pit lane</Pit>\n"
                      "<Chat et=\"100.0\">Race Control: Nina Quinn(11) retired from the race</Chat>\n"
                      "<Flag et=\"0.0\">Green flag, pit exit open</Flag>\n");
}

TEST_F(StreamTextTest, TheBufferGrowsWithoutLosingALineAndClearsToEmpty) {
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        AddFlagLine(stream_, i, "Full course yellow");
        expected += "<Flag et=\"" + std::to_string(i) + ".0\">Full course yellow</Flag>\n";
    }
    // The lines have 41 to 44 bytes each and 86,890 together, far beyond the 16,384 asked for
    // here.
    EXPECT_GT(stream_.length, 4096u * 4);
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(strlen(stream_.text), stream_.length) << "terminated right after the last line";
    ClearStream(stream_);
    // After clearing, the text must still be a readable empty string, not a null pointer.
    EXPECT_STREQ(stream_.text, "");
    EXPECT_EQ(stream_.length, 0u);
}

} // namespace
