// The race model's own record of a session, which readers of the stream are checked against: its
// lines written out for a small field, and its laps and stops agreeing with the stream of a whole race.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/race_model/event_run.h"
#include "tools/race_model/lap_record.h"

namespace {

std::string Written(void (*write)(FILE*, const Field&), const Field& field) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    write(out, field);
    // Closing first makes text and size final; free comes only after the copy.
    fclose(out);
    std::string written(text, size);
    free(text);
    return written;
}

// Three cars: Ada Marsh (id 4) and Ben Quinn (id 9) ran two laps, Cleo Rossi (id 2) one and retired.
class LapRecordTest : public testing::Test {
protected:
    // Each car's times run three to a lap: entries 0, 3 and 6 are at the line, so Ada's laps take
    // 100.0004 - 10.0 and 190.5 - 100.0004 seconds.
    void SetUp() override {
        Name(0, 4, "Ada Marsh", "GT3", "Alder #4 GT3");
        Name(1, 9, "Ben Quinn", "GT3", "Brook #9 GT3");
        Name(2, 2, "Cleo Rossi", "GT4", "Cinder #2 GT4");
        // Ben crosses the line first on lap 1, Ada on lap 2: the order of the cars is not the order.
        Pass(0, {10.0, 40.0, 70.0, 100.0004, 130.0, 160.0, 190.5});
        Pass(1, {10.5, 40.5, 70.5, 99.9996, 130.5, 160.5, 191.25});
        Pass(2, {11.0, 45.0, 80.0, 112.3456});
        Finish(0, 1, 2, kFinished, 0.0, 0, 88.5004, 2);
        Finish(1, 2, 2, kFinished, 0.75, 0, 89.5, 1);
        Finish(2, 3, 1, kFinishDnf, 81.0, 1, kNoTime, 0);
        field_.session.kind = kRace;
        field_.cars = cars_;
        field_.carCount = 3;
    }
    // Pit visits noted by a test are released here. The passing times are not, because they lie in
    // the fixture's own passes_.
    void TearDown() override {
        for (Car& car : cars_) {
            ReleasePitVisits(car.state);
        }
    }

    void Name(int i, int id, const char* driver, const char* vehicleClass, const char* vehicle) {
        cars_[i].entry.id = id;
        snprintf(cars_[i].entry.driver, sizeof cars_[i].entry.driver, "%s", driver);
        snprintf(cars_[i].entry.vehicleClass, sizeof cars_[i].entry.vehicleClass, "%s", vehicleClass);
        snprintf(cars_[i].entry.vehicle, sizeof cars_[i].entry.vehicle, "%s", vehicle);
    }
    // Takes at most 8 times, the width of a row of passes_. The car only borrows that row, and its
    // capacity equals its count, so the state shows no room for another time.
    void Pass(int i, std::initializer_list<double> times) {
        CarState& state = cars_[i].state;
        state.passCount = 0;
        for (double t : times) {
            passes_[i][state.passCount++] = t;
        }
        state.passTimes = passes_[i];
        state.passCapacity = state.passCount;
    }
    // Sets the result by hand, apart from the passing times, so the two need not agree: Ada's best
    // of 88.5004 is quicker than both laps her times give. A best that is not above zero makes the
    // lap number 0, whatever bestOn says.
    void Finish(int i, int place, int laps, int8_t finish, double gap, int gapLaps, double best, int bestOn) {
        CarState& state = cars_[i].state;
        state.place = place;
        state.laps = laps;
        state.finish = finish;
        state.gapTime = gap;
        state.gapLaps = gapLaps;
        state.bestLap = best;
        state.bestLapNumber = best > 0.0 ? bestOn : 0;
    }

    Car cars_[3] = {};
    double passes_[3][8] = {};
    Field field_{};
};

// Ben's 99.9996 beats Ada's 100.0004 on lap 1 though both print as 100.000, so places have to come
// from the unrounded times. Cleo's four times make one lap, hence no row for her on lap 2.
TEST_F(LapRecordTest, LapsArePlacedByTheirCrossingTimes) {
    EXPECT_EQ(Written(WriteLapRecord, field_), "lap\tplace\tid\tdriver\ttime\tlaptime\n"
                                               "1\t1\t9\tBen Quinn\t100.000\t89.500\n"
                                               "1\t2\t4\tAda Marsh\t100.000\t90.000\n"
                                               "1\t3\t2\tCleo Rossi\t112.346\t101.346\n"
                                               "2\t1\t4\tAda Marsh\t190.500\t90.500\n"
                                               "2\t2\t9\tBen Quinn\t191.250\t91.250\n");
}

TEST_F(LapRecordTest, PitVisitsKeepWhatTheCarDidAndDashesForTheRest) {
    CarState& ada = cars_[0].state;
    ada.laps = 0;
    NoteBoxDeparture(ada, 5.04); // a run from the garage: no entry, no stop
    NotePitExit(ada, 20.0);
    ada.laps = 1;
    NotePitEntry(ada, 95.25);
    NoteBoxArrival(ada, 110.0);
    NoteBoxDeparture(ada, 132.36);
    NotePitExit(ada, 150.0);
    CarState& cleo = cars_[2].state;
    cleo.laps = 1;
    NotePitEntry(cleo, 180.0); // took the flag in the lane
    EXPECT_EQ(Written(WritePitRecord, field_), "id\tdriver\tstop\tlap\tentered\tstopped\tleft\texited\n"
                                               "4\tAda Marsh\t1\t1\t-\t-\t5.0\t20.0\n"
                                               "4\tAda Marsh\t2\t2\t95.2\t110.0\t132.4\t150.0\n"
                                               "2\tCleo Rossi\t1\t2\t180.0\t-\t-\t-\n");
}

// Ada's time runs from her first passing to her last, 190.5 - 10.0 = 180.5 seconds, or 3:00.500.
// Cleo has a gap of 81.0 and one lap set, yet her status takes the place of both.
TEST_F(LapRecordTest, TheWinnerHasItsRaceTimeTheOthersTheirGapAndTheRetiredTheirStatus) {
    EXPECT_EQ(Written(WriteClassification, field_),
              "pos\tslot\tdriver\tvehicle\tclass\tlaps\ttime\tbest\tbestlap\tstops\tstatus\n"
              "1\t4\tAda Marsh\tAlder #4 GT3\tGT3\t2\t3:00.500\t1:28.500\t2\t0\tFinished\n"
              "2\t9\tBen Quinn\tBrook #9 GT3\tGT3\t2\t0.750\t1:29.500\t1\t0\tFinished\n"
              "3\t2\tCleo Rossi\tCinder #2 GT4\tGT4\t1\tDNF\t\t\t0\tDNF\n");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// What a car's score line at the line says: "Name(id) lap=N point=0 t=LAP et=TIME".
std::string RecordLineOf(const std::string& score) {
    std::string text = score.substr(score.find('>') + 1);
    // The search runs backwards from " lap=", so a bracket inside a driver's name would stay in
    // the name.
    size_t id = text.rfind('(', text.find(" lap="));
    std::string driver = text.substr(0, id);
    std::string number = text.substr(id + 1, text.find(')', id) - id - 1);
    // The space in each key matters: "t=" alone would match inside "point=". A value ends at a
    // space, or at the "<" of the closing tag for the last one.
    auto value = [&](const char* key) {
        size_t at = text.find(key) + strlen(key);
        return text.substr(at, text.find_first_of(" <", at) - at);
    };
    return value(" lap=") + "\t" + number + "\t" + driver + "\t" + value(" et=") + "\t" + value(" t=");
}

TEST(LapRecordRaceTest, EveryLapAndStopOfTheStreamIsInTheRecord) {
    EventSettings settings;
    // Only the race is left, so it is sessions[0].
    settings.sessions[kPractice] = settings.sessions[kQualifying] = false;
    std::string laps, pits;
    // The records are written while the session is open, because RunEvent drops passing times and
    // pit visits from what it returns. Each update overwrites the one before.
    std::vector<SessionRecord> sessions = RunEvent(settings, [&](const Field& field, const char*) {
        laps = Written(WriteLapRecord, field); // the last update's is the session's
        pits = Written(WritePitRecord, field);
    });
    std::vector<std::string> stream = sessions[0].stream;
    // Multisets compare the lines whatever their order, and still notice one that appears twice on
    // one side only.
    std::multiset<std::string> fromStream, fromRecord;
    int stops = 0;
    for (const std::string& line : stream) {
        if (line.find(" point=0 ") != std::string::npos) {
            fromStream.insert(RecordLineOf(line));
        }
        stops += line.find(" stopped in the pit box<") != std::string::npos ? 1 : 0;
    }
    std::vector<std::string> record = Lines(laps);
    // Row 0 is the heading. The place is dropped from the others because the stream's line has
    // none, which leaves lap, id, driver, time and lap time in the order RecordLineOf gives.
    for (size_t i = 1; i < record.size(); ++i) {
        std::istringstream fields(record[i]);
        std::string lap, place, rest;
        std::getline(fields, lap, '\t');
        std::getline(fields, place, '\t');
        std::getline(fields, rest);
        fromRecord.insert(lap + "\t" + rest);
    }
    // Two empty sets would be equal too, so this makes sure there were laps to compare; the check
    // on stops below does the same.
    EXPECT_GT(fromStream.size(), 12u) << "six cars ran laps";
    EXPECT_EQ(fromRecord, fromStream);
    EXPECT_GT(stops, 0);
    int stopped = 0;
    for (const std::string& line : Lines(pits)) {
        // A run from the garage has dashes for its entry and stop, so it is not counted. The
        // heading has no dashes and is ruled out by its first column.
        stopped += line.find("\t-\t") == std::string::npos && line.rfind("id\t", 0) != 0 ? 1 : 0;
    }
    EXPECT_EQ(stopped, stops) << "every stop entered, stopped, left and exited";
}

} // namespace
