// The results writer: the same document as the live page's producer, byte for byte, on the real
// DLL's kept files; and the page's reading rules it follows, as tables of literal cases.
#include "tools/league/results_writer.h"

#include "tests/league/support/league_test_support.h"
#include "tools/league/archive.h"
#include "tools/league/js_text.h"
#include "tools/league/results_json_text.h"
#include "tools/league/session_index.h"
#include "tools/league/xml_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace league {
namespace {

using league_test::ReadFile;

// What the page's producer makes of the pair (tests/league/page_results.mjs under Node).
std::string PageResults(const std::filesystem::path& scoring, const std::string& stream, bool unfinished) {
    // The script takes three arguments: the scoring file, the stream file or "-" when there is
    // none, and 1 or 0 for an unfinished session. Its standard output is the document the writer
    // is compared with.
    const std::string command = "node " + std::string(ZOLVARIN_SOURCE_DIR) +
                                "/tests/league/page_results.mjs '" + scoring.string() + "' '" + stream +
                                "' " + (unfinished ? "1" : "0");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[65536];
    size_t count = 0;
    // Reads until the pipe is at its end, taking only the count of bytes that arrived, as chunk is
    // not terminated. A pipe that did not open skips the loop.
    while (pipe != nullptr && (count = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, count);
    }
    // pclose comes after all the output was read, because it waits for the command to end and
    // gives its status. A failed popen counts as -1 and so fails the check as well; EXPECT and not
    // ASSERT, since ASSERT cannot be used in a function that returns a value.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command;
    return out;
}

// Puts together the session the writer takes from one entry of the folder's index and the files it
// names. Start, kind and the unfinished mark come from the index and are not worked out from the
// file name.
KeptSession FromFolder(const std::filesystem::path& folder, const IndexEntry& entry) {
    KeptSession session;
    session.start = entry.start;
    session.kind = entry.kind;
    session.unfinished = entry.unfinished;
    session.scoring_name = entry.scoring_file;
    session.scoring = ReadFile(folder / entry.scoring_file);
    // A session without a stream leaves both stream fields unset, which differs from a stream that
    // is there but empty.
    if (entry.stream_file) {
        session.stream_name = entry.stream_file;
        session.stream = ReadFile(folder / *entry.stream_file);
    }
    return session;
}

TEST(ResultsWriter, EqualsThePagesDocumentOnARaceHostEvent) {
    LEAGUE_REQUIRE_RACE_HOST(sessions);
    const SessionIndex index = ParseSessionIndex(ReadFile(sessions / "SessionIndex.xml"), "index");
    // Asserted so that an index read as empty cannot let the loop below pass without comparing
    // anything.
    ASSERT_EQ(index.sessions.size(), 3u);
    for (const IndexEntry& entry : index.sessions) {
        const KeptSession session = FromFolder(sessions, entry);
        const std::string page =
            PageResults(sessions / entry.scoring_file,
                        entry.stream_file ? (sessions / *entry.stream_file).string() : "-", entry.unfinished);
        // Compared as text and not as parsed JSON, so the order of keys and the form of numbers
        // have to agree too.
        EXPECT_EQ(ResultsText(session), page) << entry.scoring_file;
        // Without its stream, a session's cars have no laps, stops or stints of the stream.
        KeptSession alone = session;
        // Done on a copy, and "-" tells the script the same thing, so both sides work from the
        // scoring file alone.
        alone.stream.reset();
        EXPECT_EQ(ResultsText(alone),
                  PageResults(sessions / entry.scoring_file, "-", true == entry.unfinished))
            << entry.scoring_file;
    }
}

// The race of tests/shared/results/README.md, made by the real DLL under Wine.
std::filesystem::path SeedThreeRace(std::string* why) {
    // The arguments and the name of the expected JSON file further down go together: 4 cars, 3
    // laps, a race only, seed 3. Another value here needs another expected file.
    return league_test::RaceHostRun({"--cars", "4", "--laps", "3", "--sessions", "race", "--seed", "3"}, why);
}

// Its two wall-clock lines pinned, as the README says.
std::string Pinned(std::string text) {
    // Each pair is the opening tag to look for and the whole element to put in its place. These
    // times differ from run to run, and the expected document is a fixed file.
    const std::pair<std::string, std::string> pins[] = {
        {"<ServerStart>", "<ServerStart>2027-01-02-20-00-00</ServerStart>"},
        {"<SessionStart>", "<SessionStart>2027-01-02-20-00-05</SessionStart>"},
    };
    for (const auto& [open, line] : pins) {
        // The search goes on after the inserted text. That text holds the same opening tag, so
        // searching again from the same place would find it for ever.
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + line.size())) {
            // Finds the closing tag after the opening one and then its '>', and adds 1 so that the
            // whole element is replaced, whatever the length of the time in it.
            const size_t end = text.find('>', text.find("</", at)) + 1;
            text.replace(at, end - at, line);
        }
    }
    return text;
}

TEST(ResultsWriter, GivesTheLiteralExpectedResultsThroughTheArchive) {
    LEAGUE_REQUIRE_RACE_HOST_RUN(sessions, SeedThreeRace);
    const SessionIndex index = ParseSessionIndex(ReadFile(sessions / "SessionIndex.xml"), "index");
    ASSERT_EQ(index.sessions.size(), 1u);
    KeptSession race = FromFolder(sessions, index.sessions[0]);
    race.scoring = Pinned(race.scoring);
    race.stream = Pinned(*race.stream);
    // The start kept beside the documents is set to the same time as the pinned SessionStart, and
    // is read back from the archive below.
    race.start = "2027-01-02-20-00-05";
    league_test::TempDir dir;
    {
        // The inner block closes this archive before another is opened on the same path, so the
        // results read below come from the file and not from the memory of the object that
        // imported them.
        Archive archive(dir / "league.sqlite");
        ASSERT_EQ(archive.Import("eu", race), ImportOutcome::kImported);
    }
    const std::vector<ArchivedResults> all = Archive(dir / "league.sqlite").AllResults();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].server, "eu");
    EXPECT_EQ(all[0].start, "2027-01-02-20-00-05");
    EXPECT_EQ(all[0].kind, "Race1");
    const nlohmann::json expected = nlohmann::json::parse(ReadFile(
        std::filesystem::path(ZOLVARIN_SOURCE_DIR) / "tests/shared/results/race-4-cars-3-laps-seed-3.json"));
    // Key by key first, so that a failure names the part that differs. The comparison of the whole
    // after the loop also catches a key that the archive has and the expected file lacks.
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(all[0].results[key], value) << key;
    }
    EXPECT_EQ(all[0].results, expected);
}

// A small pair with what the race host never writes: penalty lines, race control speaking of a
// penalty, a name with parentheses, a lap not counted, a lap line read twice, CRLF line ends, a
// reference in a name, a stop still open, a last line without its end.
TEST(ResultsWriter, EqualsThePagesDocumentOnTheLinesTheRaceHostNeverWrites) {
    // The slots stand out of order, with Ana's first place in the middle, and Bo and Cy share
    // place 2. NaN, INF, a finish status of 7 and a slot with only three fields test values that
    // have to be read the same way on both sides.
    const std::string scoring =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rFactorScoring>\r\n\r\n<SessionInfo>\r\n"
        " <SessionID>11</SessionID>\r\n <SessionStart>2027-01-03-21-05-54</SessionStart>\r\n"
        " <ServerStart>0</ServerStart>\r\n <TrackName>Hill &amp; Dale</TrackName>\r\n"
        " <TrackLength>3714.25</TrackLength>\r\n <SessionTime>NaN</SessionTime>\r\n"
        " <MaxLaps>2147483647</MaxLaps>\r\n</SessionInfo>\r\n<Slots>\r\n"
        "<Slot>\r\n <SlotID>3</SlotID>\r\n <Place>2</Place>\r\n <DriverName>Bo (Jr)</DriverName>\r\n"
        " <VehicleClass>GT3</VehicleClass>\r\n <Laps>3</Laps>\r\n <BestLap>90.500</BestLap>\r\n"
        " <BestS1>30.100</BestS1>\r\n <BestS2>-1.000</BestS2>\r\n <GapTime>INF</GapTime>\r\n"
        " <FinishStatus>3</FinishStatus>\r\n <Pitstops>1</Pitstops>\r\n</Slot>\r\n"
        "<Slot>\r\n <SlotID>0</SlotID>\r\n <Place>1</Place>\r\n <DriverName>Ana</DriverName>\r\n"
        " <VehicleClass>GT3</VehicleClass>\r\n <Laps>2</Laps>\r\n <BestLap>91.000</BestLap>\r\n"
        " <FinishStatus>7</FinishStatus>\r\n</Slot>\r\n"
        "<Slot>\r\n <SlotID>5</SlotID>\r\n <Place>2</Place>\r\n <DriverName>Cy</DriverName>\r\n"
        "</Slot>\r\n</Slots>\r\n</rFactorScoring>\r\n";
    // Lap 1 of Bo has its line twice, with 91.234 and then 99.999. Of the chat lines, the one from
    // Race Control about a Stop/Go is a penalty, while one about a retirement and one where a
    // driver says the word are not.
    const std::string stream =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rFactorStream>\r\n\r\n<SessionInfo>\r\n"
        " <SessionStart>2027-01-03-21-05-54</SessionStart>\r\n</SessionInfo>\r\n<Stream>\r\n"
        "<Score et=\"30.1\">Bo (Jr)(3) lap=1 point=1 t=30.100 et=30.1</Score>\r\n"
        "<Score et=\"91.2\">Bo (Jr)(3) lap=1 point=0 t=91.234 et=91.234</Score>\r\n"
        "<Score et=\"91.2\">Bo (Jr)(3) lap=1 point=0 t=99.999 et=91.234</Score>\r\n"
        "<Score et=\"92.0\">Ana(0) lap=1 point=0 t=92.000 et=92.0</Score>\r\n"
        "<Score et=\"120.5\">Bo (Jr)(3) lap=2 point=2 t=61.5 et=150.0</Score>\r\n"
        "<Score et=\"181.7\">Bo (Jr)(3) lap=2 point=0 t=90.4994 et=181.7335</Score>\r\n"
        "<Score et=\"183.0\">Ana(0) lap=2 point=0 t=91.000 et=183.0</Score>\r\n"
        "<Pit et=\"185.2\">Bo (Jr)(3) entered the pit lane</Pit>\r\n"
        "<Pit et=\"200.0\">Bo (Jr)(3) stopped in the pit box</Pit>\r\n"
        "<Pit et=\"210.5\">Bo (Jr)(3) exited the pit lane</Pit>\r\n"
        "<Score et=\"290.0\">Bo (Jr)(3) lap=3 point=0 t=108.267 et=290.0</Score>\r\n"
        "<Pit et=\"291.0\">Ana(0) entered the pit lane</Pit>\r\n"
        "<Penalty et=\"150.5\">Bo (Jr) &lt;drive-through&gt; for speeding</Penalty>\r\n"
        "<Penalty>Ana: 5 s</Penalty>\r\n"
        "<Chat et=\"160.0\">Race Control:   Ana gets a Stop/Go</Chat>\r\n"
        "<Chat et=\"161.0\">Race Control: Ana retired</Chat>\r\n"
        "<Chat et=\"162.0\">Ana: PENALTY please</Chat>\r\n"
        "<Chat et=\"163.0\">race control: disqualified</Chat>\r\n"
        "<Flag et=\"164.0\">Full course yellow</Flag>\r\n"
        "<Score et=\"300.0\">Cy(5) lap=1 point=0 t=95.000 et=300.0</Score>";
    league_test::TempDir dir;
    // The script reads files and the writer takes strings, so the same two texts are handed over
    // in both ways.
    league_test::WriteFile(dir / "s.xml", scoring);
    league_test::WriteFile(dir / "t.xml", stream);
    KeptSession session;
    session.scoring_name = "2027-01-03-21-05-54-Race2-Scoring.xml";
    session.scoring = scoring;
    session.stream = stream;
    session.unfinished = true;
    const std::string text = ResultsText(session);
    EXPECT_EQ(text, PageResults(dir / "s.xml", (dir / "t.xml").string(), true));
    // What the case is for, read back from the document.
    const nlohmann::json document = nlohmann::json::parse(text);
    // The two Penalty lines and the Race Control chat make three. The text of the last has lost
    // its sender and the spaces after it.
    EXPECT_EQ(document["penalties"].size(), 3u);
    EXPECT_EQ(document["penalties"][2]["text"], "Ana gets a Stop/Go");
    EXPECT_EQ(document["cars"][1]["driver"], "Bo (Jr)");
    // The first of the two lines for lap 1 stands. Lap 2, at 90.4994 just under the BestLap of
    // 90.500 and without a line for point 1, is listed but not counted.
    EXPECT_EQ(document["cars"][1]["lapList"][0]["time"], 91.234);
    EXPECT_EQ(document["cars"][1]["lapList"][1]["counted"], false);
}

// The laps a qualifying's host counted, as the page's one rule says: a run out of the box (a
// departure at the lap's very start included, one at its very end belonging to the next lap), a
// lap with a sector line missing, one below BestLap, and those that count.
TEST(ResultsWriter, CountsTheLapsOfATimedSessionAsThePageDoes) {
    const std::string scoring =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rFactorScoring>\n\n<SessionInfo>\n"
        " <SessionID>5</SessionID>\n <SessionStart>2027-01-03-21-05-54</SessionStart>\n"
        "</SessionInfo>\n<Slots>\n<Slot>\n <SlotID>0</SlotID>\n <Place>1</Place>\n"
        " <DriverName>Ana</DriverName>\n <Laps>5</Laps>\n <BestLap>90.000</BestLap>\n</Slot>\n"
        "</Slots>\n</rFactorScoring>\n";
    std::string stream =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rFactorStream>\n\n<SessionInfo>\n"
        " <SessionStart>2027-01-03-21-05-54</SessionStart>\n</SessionInfo>\n<Stream>\n"
        "<Pit et=\"5.0\">Ana(0) left the pit box</Pit>\n<Pit et=\"15.0\">Ana(0) exited the pit lane</Pit>\n";
    // Adds the lines of one lap, leaving out the second sector when split2 is null. The times form
    // a chain, as et less the lap time gives the end of the lap before: 190 - 90 = 100 for lap 2
    // and 281 - 91 = 190 for lap 3. Change one and the later ones must follow.
    const auto lap = [&stream](int n, const char* split2, const char* time, const char* et) {
        const std::string head = "<Score et=\"1.0\">Ana(0) lap=" + std::to_string(n);
        stream += head + " point=1 t=30.000 et=" + et + "</Score>\n";
        if (split2 != nullptr) {
            stream += head + " point=2 t=" + split2 + " et=" + et + "</Score>\n";
        }
        stream += head + " point=0 t=" + time + " et=" + et + "</Score>\n";
    };
    lap(1, "60.000", "91.500", "100.000"); // out of the box at 5.0
    lap(2, "60.000", "90.000", "190.000");
    stream += "<Pit et=\"190.000\">Ana(0) left the pit box</Pit>\n"; // at lap 2's end: lap 3's start
    lap(3, "60.000", "91.000", "281.000");
    // No line for the second sector, which alone keeps this lap from counting.
    lap(4, nullptr, "92.000", "373.000");
    // One thousandth under the BestLap of 90.000, so not counted, while lap 2 at exactly 90.000
    // is.
    lap(5, "60.000", "89.999", "462.999");
    KeptSession session;
    session.scoring_name = "2027-01-03-21-05-54-Qualifying1-Scoring.xml";
    session.scoring = scoring;
    session.stream = stream;
    league_test::TempDir dir;
    league_test::WriteFile(dir / "s.xml", scoring);
    league_test::WriteFile(dir / "t.xml", stream);
    const std::string text = ResultsText(session);
    EXPECT_EQ(text, PageResults(dir / "s.xml", (dir / "t.xml").string(), false));
    const nlohmann::json laps = nlohmann::json::parse(text)["cars"][0]["lapList"];
    ASSERT_EQ(laps.size(), 5u);
    std::vector<bool> counted;
    for (const auto& one : laps) {
        counted.push_back(one["counted"].get<bool>());
    }
    EXPECT_EQ(counted, (std::vector<bool>{false, true, false, false, false}));
    // Lap 5 has the lower time, but the fastest lap is chosen among those counted, which leaves
    // lap 2.
    EXPECT_EQ(nlohmann::json::parse(text)["fastestLap"]["lap"], 2);
}

// What a stream can hold past the page's bounds: the last 500 penalty lines are kept, as the page
// keeps them; a lap number past 100,000 is no lap (the page would grow its arrays to it).
TEST(ResultsWriter, ThePenaltyLinesAndLapNumbersAreBounded) {
    const std::string scoring =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rFactorScoring>\n\n<SessionInfo>\n"
        " <SessionID>10</SessionID>\n</SessionInfo>\n<Slots>\n<Slot>\n <SlotID>0</SlotID>\n"
        " <Place>1</Place>\n <DriverName>Ana</DriverName>\n</Slot>\n</Slots>\n"
        "</rFactorScoring>\n";
    // Opens the Stream element and nothing closes it; the lines added after it are read all the
    // same.
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rFactorStream>\n\n<SessionInfo>\n"
        "</SessionInfo>\n<Stream>\n";
    for (const int lines : {500, 501}) {
        std::string stream = header;
        for (int i = 1; i <= lines; ++i) {
            // The text carries its own number, so the entries that remain show which was dropped:
            // at 501 lines P1 goes, the list starts with P2 and ends with P501.
            stream += "<Penalty et=\"" + std::to_string(i) + ".0\">P" + std::to_string(i) + "</Penalty>\n";
        }
        KeptSession session;
        session.scoring = scoring;
        session.stream = stream;
        const nlohmann::json document = ResultsDocument(session);
        ASSERT_EQ(document["penalties"].size(), 500u) << lines;
        EXPECT_EQ(document["penalties"][0]["text"], lines == 500 ? "P1" : "P2");
        EXPECT_EQ(document["penalties"][499]["text"], lines == 500 ? "P500" : "P501");
    }
    // The last lap number taken and the first refused. The accepted one gives a list of one lap,
    // not of 100,000 places, and the refused one leaves the list empty while the car stays.
    for (const long lap : {100000L, 100001L}) {
        KeptSession session;
        session.scoring = scoring;
        session.stream = header + "<Score et=\"9.0\">Ana(0) lap=" + std::to_string(lap) +
                         " point=0 t=90.000 et=9.0</Score>\n";
        const nlohmann::json laps = ResultsDocument(session)["cars"][0]["lapList"];
        if (lap == 100000L) {
            ASSERT_EQ(laps.size(), 1u);
            EXPECT_EQ(laps[0]["lap"], 100000);
        } else {
            EXPECT_EQ(laps.size(), 0u);
        }
    }
}

TEST(ResultsWriter, NumbersAreWrittenAsJavaScriptWritesThem) {
    // JavaScript writes the fewest digits that read back as the same number, turns to an exponent
    // from 1e21 up and below 0.000001, and does not pad it: 1e-7, not 1e-07. Minus zero loses its
    // sign, and NaN and infinity become null, as in JSON.stringify.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {93.03, "93.03"},
        {31.06, "31.06"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2147483647.0, "2147483647"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {NAN, "null"},
        {INFINITY, "null"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(JsNumberText(value), text) << value;
    }
}

TEST(ResultsWriter, TextIsDecodedAsABrowserDecodesIt) {
    // Some literals are split in two because a hex escape runs on as long as hex digits follow:
    // written together, \xFF and b would be one escape. The number of U+FFFD depends on where a
    // sequence goes wrong: E2 82 is a valid beginning and gives one, while A0 can never follow ED,
    // so all three bytes give one each.
    const std::pair<std::string, std::string> utf8[] = {
        {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"\xEF\xBB\xBFx", "x"}, // the byte-order mark goes
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                    // a byte no UTF-8 has
        {"\xC3", "\xEF\xBF\xBD"}, // cut at the end
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                    // a broken sequence is one U+FFFD
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate: three
        {"\xF0\x9F\x8F\x81", "\xF0\x9F\x8F\x81"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // an overlong form
    };
    for (const auto& [bytes, text] : utf8) {
        EXPECT_EQ(DecodeUtf8(bytes), text);
    }
    // A numeric reference to 0, to a surrogate or past the last code point, 1114112 being
    // 0x110000, becomes U+FFFD. A name XML does not define, a missing semicolon or missing digits
    // leave the text as it stands.
    const std::pair<std::string, std::string> references[] = {
        {"Ana &amp; Bo", "Ana & Bo"},   {"&lt;&gt;&quot;&apos;", "<>\"'"}, {"&#10;&#x41;", "\nA"},
        {"&#0;", "\xEF\xBF\xBD"},       {"&#xD800;", "\xEF\xBF\xBD"},      {"&#1114112;", "\xEF\xBF\xBD"},
        {"&nbsp; &amp", "&nbsp; &amp"}, {"&#12&#13;", "&#12\r"},           {"&#x;", "&#x;"},
    };
    for (const auto& [text, decoded] : references) {
        EXPECT_EQ(DecodeXml(text), decoded) << text;
    }
    // As with parseFloat, the longest beginning that forms a number counts and the rest is
    // ignored, so 1e is 1 and 12abc is 12.
    const std::pair<std::string, double> numbers[] = {
        {"93.030", 93.03}, {"-1.000", -1.0}, {" 7", 7.0}, {"12abc", 12.0}, {"1e3", 1000.0}, {"1e", 1.0},
    };
    for (const auto& [text, value] : numbers) {
        EXPECT_EQ(DocumentNumber(text), value) << text;
    }
    for (const char* text : {"NaN", "INF", "-INF", "", "abc", "-", "."}) {
        // NaN stands for no number, INF included, which is not read as infinity. It is tested with
        // isnan because NaN is not equal to itself.
        EXPECT_TRUE(std::isnan(DocumentNumber(text))) << text;
    }
}

} // namespace
} // namespace league
