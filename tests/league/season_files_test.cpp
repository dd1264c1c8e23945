// A small season end to end from results documents to the published files: a round with a
// qualifying and two splits, a round on one server, a decision of each kind, a guest no entry
// matches, and the CSV files and document fields written out as expected.
#include "tools/league/season.h"
#include "tools/league/season_files.h"
#include "tools/league/season_results.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace league {
namespace {

// Two inputs meet in most tests: this league text, read by ParseLeagueText, and the documents from
// Archived(). AssembleSeason matches each round session to an archived one by server, session name
// and start, where a start may be a mere prefix: "2027-01-10" takes "2027-01-10-20-40-00", and
// "2027-01-17-20" narrows to the hour. SeasonFiles then turns the season into a map from file name
// to bytes, which the fixture tests compare with literals. Those literals rest on the numbers
// here, so a changed point value, decision or name changes several expectations at once.
const char* const kLeague = R"(name = "Test Cup"
season = "2027"
archive = "cup.sqlite"
[[servers]]
name = "eu"
folder = "eu"
[[servers]]
name = "us"
url = "http://127.0.0.1:8080/Zolvarin"
[[rounds]]
name = "Rivermoor"
sessions = [
  { server = "eu", session = "Qualifying1", start = "2027-01-10" },
  { server = "eu", session = "Race1", start = "2027-01-10" },
  { server = "us", session = "Race1", start = "2027-01-10" },
]
[[rounds]]
name = "Kessel"
sessions = [{ server = "eu", session = "Race1", start = "2027-01-17-20" }]
[[rounds]]
name = "Alder"
sessions = [{ server = "eu", session = "Race1", start = "2027-01-24" }]
[[entries]]
driver = "Ana Costa"
number = 7
team = "T1"
class = "Pro"
code = "ANA"
nationality = "PT"
[[entries]]
driver = "Ben Okafor"
aliases = ["B. Okafor"]
number = 12
team = "T1"
class = "Am"
[[entries]]
driver = "Cleo Martin"
number = 31
team = "T2"
class = "Pro"
[[entries]]
driver = "Dev Rao"
team = "T2"
class = "Am"
[[entries]]
driver = "Eve Lund"
team = "T2"
class = "Am"
[points]
race = [10, 6, 4, 3]
qualifying = [2, 1]
pole = 1
fastest_lap = 1
most_laps_led = 1
minimum_distance_percent = 50
drop_worst = 1
team_cars_scoring = 2
[[decisions]]
round = 1
server = "eu"
session = "Race1"
driver = "Ana Costa"
kind = "time"
seconds = 5
reason = "Track limits"
[[decisions]]
round = 1
server = "us"
session = "Race1"
driver = "Cleo Martin"
kind = "position"
positions = 1
reason = "Collision"
[[decisions]]
round = 2
session = "Race1"
driver = "B. Okafor"
kind = "disqualification"
reason = "Underweight"
[[decisions]]
round = 2
session = "Race1"
driver = "Dev Rao"
kind = "points"
points = 2
reason = "Blocking"
)";

// Describes one car of a session for Document(). Its place in the vector is its finishing
// position, so the cars must be listed in result order.
struct FixtureCar {
    const char* driver;
    const char* vehicle;
    std::vector<double> laps;
    const char* status;
};

// A results document as the archive gives it, its cars in the given order: total time, gaps and
// best laps follow from the lap times as the kept files would give them.
nlohmann::json Document(const char* kind, int id, const char* start, const std::vector<FixtureCar>& cars) {
    // A prefix test, so "Race1" counts as a race while "Qualifying1" does not. It decides the
    // type, whether there is a total time, and what the gap is measured on.
    const bool race = std::string(kind).rfind("Race", 0) == 0;
    // nlohmann::json reads a braced list as an object when each element is a pair starting with a
    // string, and otherwise as an array. The empty lists are therefore made with json::array(),
    // since empty braces would give null.
    nlohmann::json document = {{"schemaVersion", 1},
                               {"track", {{"name", "Rivermoor"}, {"length", 3200.5}}},
                               {"session",
                                {{"id", id},
                                 {"kind", kind},
                                 {"type", race ? "race" : "qualifying"},
                                 {"start", start},
                                 {"utcOffset", nullptr},
                                 {"serverStart", start},
                                 {"sessionTime", 400.0},
                                 {"scheduledEnd", 1800.0},
                                 {"maxLaps", 3},
                                 {"sessionState", 8},
                                 {"unfinished", false}}},
                               {"fastestLap", nullptr},
                               {"penalties", nlohmann::json::array()}};
    nlohmann::json list = nlohmann::json::array();
    // The first car's figures are kept as the reference for the gaps and laps behind of those
    // after it.
    double firstTotal = 0;
    double firstBest = 0;
    int firstLaps = 0;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const FixtureCar& car = cars[i];
        nlohmann::json laps = nlohmann::json::array();
        double total = 0;
        double best = 0;
        int bestNumber = 0;
        for (std::size_t lap = 0; lap < car.laps.size(); ++lap) {
            total += car.laps[lap];
            // Zero means no best lap yet, and the strict comparison keeps the earliest of equal
            // laps: 60.0, 60.0, 60.0 gives best lap number 1. A car without laps would keep 0 for
            // both values.
            if (best == 0 || car.laps[lap] < best) {
                best = car.laps[lap];
                bestNumber = static_cast<int>(lap) + 1;
            }
            // The session time is the running sum of the laps, as if every car crossed the line
            // together at zero. SessionFromDocument takes the race time from this field, so a test
            // that needs a staggered start overwrites it afterwards.
            laps.push_back({{"lap", lap + 1},
                            {"time", car.laps[lap]},
                            {"sectors", {nullptr, nullptr, nullptr}},
                            {"sessionTime", total},
                            {"position", 1},
                            {"counted", true}});
        }
        if (i == 0) {
            firstTotal = total;
            firstBest = best;
            firstLaps = static_cast<int>(car.laps.size());
        }
        // A race gap compares total times and a qualifying gap compares best laps: Ana's 59.5
        // against Ben's 59.0 gives 0.5. Both arms of the totalTime choice are wrapped in json
        // because a conditional expression needs one common type, and a double and nullptr have
        // none.
        list.push_back({{"position", i + 1},
                        {"classPosition", i + 1},
                        {"class", "GT3"},
                        {"slotId", i},
                        {"driver", car.driver},
                        {"vehicle", car.vehicle},
                        {"pitGroup", "Group1"},
                        {"laps", car.laps.size()},
                        {"totalTime", race ? nlohmann::json(total) : nlohmann::json(nullptr)},
                        {"gapToWinner", race ? total - firstTotal : best - firstBest},
                        {"lapsBehind", firstLaps - static_cast<int>(car.laps.size())},
                        {"bestLap", best},
                        {"bestLapNumber", bestNumber},
                        {"bestSectors", {nullptr, nullptr, nullptr}},
                        {"stops", 0},
                        {"penalties", 0},
                        {"status", car.status},
                        {"lapList", laps},
                        {"stopList", nlohmann::json::array()},
                        {"stints", nlohmann::json::array()}});
    }
    document["cars"] = list;
    return document;
}

// The order matters to the tests that edit a copy by index: 1 is the round 1 race on "eu", 2 the
// round 1 race on "us" and 3 the round 2 race. Add further sessions at the end.
std::vector<ArchivedResults> Archived() {
    std::vector<ArchivedResults> all;
    // Ben's 59.0 beats Ana's 59.5, so he takes 2 points plus 1 for pole, and Ana takes 1. These
    // points are added to those of the race in round 1.
    all.push_back({"eu", "2027-01-10-20-10-00", "Qualifying1", false,
                   Document("Qualifying1", 5, "2027-01-10T20:10:00",
                            {{"Ben Okafor", "Car 12", {62.0, 59.0}, "running"},
                             {"Ana Costa", "Car 7", {59.5}, "running"}})});
    // Ana wins on the road with 180.0 against Ben's 183.5. Her 5 second decision makes that 185.0
    // and turns the order round, which is what the re-ranking test looks for.
    all.push_back({"eu", "2027-01-10-20-40-00", "Race1", false,
                   Document("Race1", 10, "2027-01-10T20:40:00",
                            {{"Ana Costa", "Car 7", {60.0, 60.0, 60.0}, "finished"},
                             {"Ben Okafor", "Car 12", {61.0, 61.0, 61.5}, "finished"},
                             {"Zed", "Car 99", {62.0, 62.0}, "dnf"}})});
    // Cleo's one-place decision puts her behind Dev, although she keeps the fastest lap. The two
    // splits are ranked apart, so round 1 has a winner on each server.
    all.push_back({"us", "2027-01-10-20-41-00", "Race1", false,
                   Document("Race1", 10, "2027-01-10T20:41:00",
                            {{"Cleo Martin", "Car 31", {59.0, 59.0, 59.0}, "finished"},
                             {"Dev Rao", "Car 4", {60.0, 60.0, 60.0}, "finished"},
                             {"Eve Lund", "Car 5", {61.0, 61.0, 61.0}, "finished"}})});
    // Ben races here under his alias, and the decision against him uses it too, so both have to be
    // resolved to the entry "Ben Okafor". Eve's single lap out of 3 is below the 50 percent
    // minimum distance and scores nothing.
    all.push_back({"eu", "2027-01-17-20-40-00", "Race1", false,
                   Document("Race1", 10, "2027-01-17T20:40:00",
                            {{"B. Okafor", "Car 12", {58.0, 58.0, 58.0}, "finished"},
                             {"Ana Costa", "Car 7", {59.0, 59.0, 59.0}, "finished"},
                             {"Cleo Martin", "Car 31", {60.0, 60.0, 60.0}, "finished"},
                             {"Dev Rao", "Car 4", {61.0, 61.0, 61.0}, "finished"},
                             {"Eve Lund", "Car 5", {70.0}, "dnf"}})});
    // Round 3's race was kept only unfinished (its server closed mid-race): the round is not held.
    all.push_back(
        {"eu", "2027-01-24-20-40-00", "Race1", true,
         Document("Race1", 10, "2027-01-24T20:40:00", {{"Ana Costa", "Car 7", {60.0}, "running"}})});
    return all;
}

class SeasonFilesTest : public testing::Test {
protected:
    // The order is fixed: the text is parsed, the season assembled from it, and the files made
    // from both. AssembleSeason returns an empty string on success and the reason otherwise. A
    // fatal failure here makes GoogleTest skip the test body, so the tests can rely on filled
    // members.
    void SetUp() override {
        LeagueFileRead read = ParseLeagueText(kLeague, "cup.toml");
        ASSERT_TRUE(read.file.has_value()) << read.error;
        file_ = *read.file;
        archived_ = Archived();
        ASSERT_EQ(AssembleSeason(file_, archived_, season_), "");
        files_ = SeasonFiles(file_, season_);
    }

    // The inputs are kept as members beside the result so that a test can assemble the same season
    // a second time.
    LeagueFile file_;
    std::vector<ArchivedResults> archived_;
    Season season_;
    std::map<std::string, std::string> files_;
};

TEST_F(SeasonFilesTest, PublishesEachHeldSessionAndTheStandings) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) {
        names.push_back(name);
    }
    // A std::map iterates in key order, so the expected names are sorted by byte:
    // "standings-classes.csv" comes before "standings.json" because '-' sorts before '.'. Round 3
    // has no files at all, not even empty ones.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "results/round-01-eu-Qualifying1.csv", "results/round-01-eu-Qualifying1.json",
                  "results/round-01-eu-Race1.csv", "results/round-01-eu-Race1.json",
                  "results/round-01-us-Race1.csv", "results/round-01-us-Race1.json",
                  "results/round-02-eu-Race1.csv", "results/round-02-eu-Race1.json", "standings-classes.csv",
                  "standings-drivers.csv", "standings-teams.csv", "standings.json"}));
    // A round that is kept only unfinished is reported as a note and does not stop the rest of the
    // season from being published.
    EXPECT_EQ(season_.notes,
              (std::vector<std::string>{"round 3 'Alder': Race1 of 'eu' starting 2027-01-24 is in the "
                                        "archive only unfinished; the round is not scored yet"}));
    EXPECT_TRUE(season_.unapplied.empty());
    // A guest is listed as unmatched but stays in the session's published result; he is only
    // absent from the standings.
    ASSERT_EQ(season_.unmatched.size(), 1u);
    EXPECT_EQ(season_.unmatched[0].driver, "Zed");
    EXPECT_EQ(season_.unmatched[0].round, 1);
}

TEST_F(SeasonFilesTest, TheRaceIsReRankedWithItsOriginalResultKept) {
    // The bytes are compared whole, including the UTF-8 byte order mark, the quotes around every
    // field and the CRLF line ends. Ana's 180.0 plus 5 gives 185.000, so her gap to Ben's 183.500
    // is 1.500. The class column holds the "GT3" of the results document, not the league's Pro or
    // Am, and Zed's number and team are empty because no entry supplies them.
    EXPECT_EQ(
        files_.at("results/round-01-eu-Race1.csv"),
        "\xEF\xBB\xBF"
        "\"position\",\"class position\",\"class\",\"number\",\"driver\",\"team\",\"vehicle\",\"laps\","
        "\"total time\",\"gap to winner\",\"laps behind\",\"best lap\",\"best lap number\",\"stops\","
        "\"status\",\"original position\",\"decisions\"\r\n"
        "\"1\",\"1\",\"GT3\",\"12\",\"Ben Okafor\",\"T1\",\"Car 12\",\"3\",\"183.500\",\"0.000\",\"0\","
        "\"61.000\",\"1\",\"0\",\"finished\",\"2\",\"\"\r\n"
        "\"2\",\"2\",\"GT3\",\"7\",\"Ana Costa\",\"T1\",\"Car 7\",\"3\",\"185.000\",\"1.500\",\"0\","
        "\"60.000\",\"1\",\"0\",\"finished\",\"1\",\"time: Track limits\"\r\n"
        "\"3\",\"3\",\"GT3\",\"\",\"Zed\",\"\",\"Car 99\",\"2\",\"124.000\",\"\",\"1\",\"62.000\",\"1\","
        "\"0\",\"dnf\",\"3\",\"\"\r\n");
    const nlohmann::json published = nlohmann::json::parse(files_.at("results/round-01-eu-Race1.json"));
    const nlohmann::json& ana = published.at("cars").at(1);
    // The dump can be compared as text because nlohmann::json keeps object keys sorted by default.
    // The original block holds the values from before the decision: first place, 180.0 and no gap.
    EXPECT_EQ(ana.at("original").dump(),
              "{\"classPosition\":1,\"gapToWinner\":0.0,\"lapsBehind\":0,\"position\":1,"
              "\"status\":\"finished\",\"totalTime\":180.0}");
    EXPECT_EQ(ana.at("decisions").dump(),
              "[{\"kind\":\"time\",\"reason\":\"Track limits\",\"seconds\":5.0}]");
    EXPECT_EQ(published.at("league").dump(), "{\"name\":\"Test Cup\",\"round\":1,\"roundName\":\"Rivermoor\","
                                             "\"season\":\"2027\",\"server\":\"eu\"}");
}

TEST_F(SeasonFilesTest, ADisqualifiedCarGoesLast) {
    const nlohmann::json published = nlohmann::json::parse(files_.at("results/round-02-eu-Race1.json"));
    const nlohmann::json& last = published.at("cars").at(4);
    EXPECT_EQ(last.at("driver"), "B. Okafor");
    EXPECT_EQ(last.at("position"), 5);
    EXPECT_EQ(last.at("status"), "dq");
    EXPECT_EQ(last.at("gapToWinner"), nullptr);
    EXPECT_EQ(last.at("original").at("position"), 1);
    EXPECT_EQ(published.at("cars").at(0).at("driver"), "Ana Costa");
    EXPECT_EQ(published.at("cars").at(0).at("gapToWinner"), 0.0);
    EXPECT_EQ(published.at("cars").at(1).at("gapToWinner"), 3.0);
}

// Ana's 9 in round 1 is 1 from qualifying, 6 for second, and one each for fastest lap and most
// laps led. With one round dropped she keeps the better 11. Ben's disqualified round may not be
// dropped, so his 13 goes and his 0 stays, which leaves him last; his win from the dropped round
// still counts. Dev's 2 in round 2 is 4 for third less the 2 points taken.
TEST_F(SeasonFilesTest, DriverStandings) {
    EXPECT_EQ(
        files_.at("standings-drivers.csv"),
        "\xEF\xBB\xBF"
        "\"position\",\"driver\",\"number\",\"code\",\"nationality\",\"team\",\"class\",\"points\",\"wins\","
        "\"round 1 points\",\"round 1 position\",\"round 1 dropped\",\"round 1 disqualified\","
        "\"round 1 penalties\",\"round 2 points\",\"round 2 position\",\"round 2 dropped\","
        "\"round 2 disqualified\",\"round 2 penalties\"\r\n"
        "\"1\",\"Ana Costa\",\"7\",\"ANA\",\"PT\",\"T1\",\"Pro\",\"11\",\"1\",\"9\",\"2\",\"1\",\"0\","
        "\"time: Track limits\",\"11\",\"1\",\"0\",\"0\",\"\"\r\n"
        "\"2\",\"Dev Rao\",\"\",\"\",\"\",\"T2\",\"Am\",\"10\",\"1\",\"10\",\"1\",\"0\",\"0\",\"\",\"2\","
        "\"3\",\"1\",\"0\",\"points: Blocking\"\r\n"
        "\"3\",\"Cleo Martin\",\"31\",\"\",\"\",\"T2\",\"Pro\",\"8\",\"0\",\"8\",\"2\",\"0\",\"0\","
        "\"position: Collision\",\"6\",\"2\",\"1\",\"0\",\"\"\r\n"
        "\"4\",\"Eve Lund\",\"\",\"\",\"\",\"T2\",\"Am\",\"4\",\"0\",\"4\",\"3\",\"0\",\"0\",\"\",\"0\","
        "\"\",\"1\",\"0\",\"\"\r\n"
        "\"5\",\"Ben Okafor\",\"12\",\"\",\"\",\"T1\",\"Am\",\"0\",\"1\",\"13\",\"1\",\"1\",\"0\",\"\","
        "\"0\",\"\",\"0\",\"1\",\"disqualification: Underweight\"\r\n");
}

// Only a team's two best cars score in a round: T2 gets 10 + 8 = 18 in round 1, without Eve's 4.
// The drop follows the drivers' rule, so T1 loses its 22 (9 + 13) and keeps the 11 from the round
// in which Ben was disqualified.
TEST_F(SeasonFilesTest, TeamStandings) {
    EXPECT_EQ(files_.at("standings-teams.csv"),
              "\xEF\xBB\xBF"
              "\"position\",\"team\",\"points\",\"drivers\",\"round 1 points\",\"round 1 dropped\","
              "\"round 2 points\",\"round 2 dropped\"\r\n"
              "\"1\",\"T2\",\"18\",\"Cleo Martin; Dev Rao; Eve Lund\",\"18\",\"0\",\"8\",\"1\"\r\n"
              "\"2\",\"T1\",\"11\",\"Ana Costa; Ben Okafor\",\"22\",\"1\",\"11\",\"0\"\r\n");
}

// Points are worked out afresh from the places within each class, not copied from the overall
// table. Ana is the first Pro in round 1, so she gets 3 from qualifying, 10 for the race and both
// bonuses, 15 in all, against 9 overall. Positions start again at 1 in each class, with Am before
// Pro.
TEST_F(SeasonFilesTest, ClassStandings) {
    EXPECT_EQ(
        files_.at("standings-classes.csv"),
        "\xEF\xBB\xBF"
        "\"position\",\"driver\",\"number\",\"code\",\"nationality\",\"team\",\"class\",\"points\",\"wins\","
        "\"round 1 points\",\"round 1 position\",\"round 1 dropped\",\"round 1 disqualified\","
        "\"round 1 penalties\",\"round 2 points\",\"round 2 position\",\"round 2 dropped\","
        "\"round 2 disqualified\",\"round 2 penalties\"\r\n"
        "\"1\",\"Dev Rao\",\"\",\"\",\"\",\"T2\",\"Am\",\"12\",\"2\",\"12\",\"1\",\"0\",\"0\",\"\",\"9\","
        "\"1\",\"1\",\"0\",\"points: Blocking\"\r\n"
        "\"2\",\"Eve Lund\",\"\",\"\",\"\",\"T2\",\"Am\",\"6\",\"0\",\"6\",\"2\",\"0\",\"0\",\"\",\"0\","
        "\"\",\"1\",\"0\",\"\"\r\n"
        "\"3\",\"Ben Okafor\",\"12\",\"\",\"\",\"T1\",\"Am\",\"0\",\"1\",\"15\",\"1\",\"1\",\"0\",\"\","
        "\"0\",\"\",\"0\",\"1\",\"disqualification: Underweight\"\r\n"
        "\"1\",\"Ana Costa\",\"7\",\"ANA\",\"PT\",\"T1\",\"Pro\",\"15\",\"2\",\"15\",\"1\",\"0\",\"0\","
        "\"time: Track limits\",\"12\",\"1\",\"1\",\"0\",\"\"\r\n"
        "\"2\",\"Cleo Martin\",\"31\",\"\",\"\",\"T2\",\"Pro\",\"12\",\"1\",\"12\",\"1\",\"0\",\"0\","
        "\"position: Collision\",\"6\",\"2\",\"1\",\"0\",\"\"\r\n");
}

// Guards against anything in the output that varies between runs, such as a clock time or an
// unstable order. The whole maps are compared, so names and contents both have to agree.
TEST_F(SeasonFilesTest, TheSameInputGivesTheSameBytes) {
    Season again;
    ASSERT_EQ(AssembleSeason(file_, archived_, again), "");
    EXPECT_EQ(SeasonFiles(file_, again), files_);
}

TEST_F(SeasonFilesTest, EveryDocumentValidatesAgainstItsSchema) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "zolvarin-season-files-test";
    // Leftovers of an interrupted run are removed first, or the script could find files this run
    // did not write. The "results" folder has to exist beforehand because std::ofstream creates no
    // directories.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out / "results");
    for (const auto& [name, bytes] : files_) {
        // Binary mode keeps the CRLF line ends as they are on Windows. The stream is a temporary,
        // so it is flushed and closed at the end of the statement, before the script reads the
        // file.
        std::ofstream(out / name, std::ios::binary) << bytes;
    }
    const std::string command = std::string(ZOLVARIN_PYTHON) + " " + ZOLVARIN_SOURCE_DIR +
                                "/tests/league/validate_published.py " + ZOLVARIN_SOURCE_DIR + " " +
                                out.string();
    // EXPECT rather than ASSERT, so the folder is still removed after a failure; the command is
    // printed so that it can be run by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(out);
}

// The copy starts at 22:00 on the same day, so the league file's "2027-01-10" fits both races. The
// season is refused rather than one of them being picked, and the message names both starts. This
// is a plain TEST because the fixture's SetUp requires assembly to succeed.
TEST(SeasonTest, TwoArchivedSessionsForOneRoundSessionRefuseThePublish) {
    LeagueFileRead read = ParseLeagueText(kLeague, "cup.toml");
    ASSERT_TRUE(read.file.has_value());
    std::vector<ArchivedResults> archived = Archived();
    ArchivedResults second = archived[1];
    second.start = "2027-01-10-22-00-00";
    archived.push_back(second);
    Season season;
    EXPECT_EQ(AssembleSeason(*read.file, archived, season),
              "round 1 'Rivermoor': Race1 of 'eu' starting 2027-01-10 matches 2 archived sessions "
              "(2027-01-10-20-40-00, 2027-01-10-22-00-00); give more of the start in the league file");
}

} // namespace
} // namespace league

namespace league {
namespace {

// The JSON library throws on the absent key, and AssembleSeason has to turn that into its returned
// message instead of letting it escape. The expected text includes the library's own wording, so a
// library update may change it.
TEST(SeasonTest, AResultsDocumentWithoutCarsRefusesThePublish) {
    LeagueFileRead read = ParseLeagueText(kLeague, "cup.toml");
    ASSERT_TRUE(read.file.has_value());
    std::vector<ArchivedResults> archived = Archived();
    archived[2].results.erase("cars");
    Season season;
    EXPECT_EQ(AssembleSeason(*read.file, archived, season),
              "round 1 'Rivermoor': Race1 of 'us' starting 2027-01-10: its results document does not read "
              "([json.exception.out_of_range.403] key 'cars' not found)");
}

TEST(SeasonResultsTest, ARaceIsRankedByItsLastLineCrossingNotItsSumOfLaps) {
    // B started from further back: its laps add up to less than A's, yet it crossed the line later.
    nlohmann::json document =
        Document("Race1", 10, "2027-01-10T20:40:00",
                 {{"A", "Car 1", {60.0, 60.0}, "finished"}, {"B", "Car 2", {59.9, 60.0}, "finished"}});
    // B's laps sum to 119.9 against A's 120.0, but its crossings are moved to 61.0 and 121.0.
    // Ranking by the sum would put B first.
    document["cars"][1]["lapList"][0]["sessionTime"] = 61.0;
    document["cars"][1]["lapList"][1]["sessionTime"] = 121.0;
    SessionResult session = SessionFromDocument(document, "eu", "Race1", "2027-01-10-20-40-00");
    EXPECT_EQ(session.cars[0].raceTime, 120.0);
    EXPECT_EQ(session.cars[1].raceTime, 121.0);
    LeagueFile file;
    // Called with no decisions, this still ranks the cars, so the check below covers the order
    // itself and not only the times read.
    ApplyDecisions(session, 1, {}, file);
    EXPECT_EQ(session.cars[0].driver, "A");
    // The document still says 2 laps while the list now holds one, so the last crossing is
    // unknown. The race time is then 0.0 rather than the 61.0 of the lap that is left.
    document["cars"][1]["lapList"].erase(1); // a lap the stream did not give: no race time
    EXPECT_EQ(SessionFromDocument(document, "eu", "Race1", "").cars[1].raceTime, 0.0);
}

TEST(SeasonTest, ADecisionOnADriverNotInTheSessionIsSaid) {
    LeagueFileRead read = ParseLeagueText(kLeague, "cup.toml");
    ASSERT_TRUE(read.file.has_value());
    std::vector<ArchivedResults> archived = Archived();
    nlohmann::json& cars = archived[3].results["cars"];
    // Index 3 is Dev's place in the list that Archived() gives for this race, so a change of order
    // there has to be followed here.
    cars.erase(cars.begin() + 3); // Dev Rao, whose points round 2 takes, left that race early
    Season season;
    // A decision that finds no car does not refuse the season, unlike a missing or doubled
    // document; it is only reported in unapplied. The line number in that message is counted
    // within kLeague, so adding or removing lines above the last decision changes it.
    ASSERT_EQ(AssembleSeason(*read.file, archived, season), "");
    EXPECT_EQ(season.unapplied,
              (std::vector<std::string>{"round 2 'Kessel': Race1 of 'eu' has no car of 'Dev Rao'; the "
                                        "decision 'Blocking' (line 80) is not applied"}));
}

} // namespace
} // namespace league
