// The league file: the documented example reads into the values it shows, and each kind of mistake
// is reported with its line and what was expected, limits at their boundary and one past.
#include "tools/league/league_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace league {
namespace {

// Cuts the example out of the documentation page itself, so an edit to the page that the parser
// refuses fails the test below. A page that cannot be opened leaves doc empty; both searches then
// fail and the result is an empty text.
std::string DocumentedExample() {
    std::ifstream in(std::string(ZOLVARIN_SOURCE_DIR) + "/docs/league.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::size_t begin = doc.find("```toml\n");
    // 8 is the length of the opening fence: three backticks, the word toml and the newline.
    // Searching from there finds the fence that closes this block and not one of an earlier block.
    // If begin is npos the sum wraps around to 7, which does no harm, as both positions are
    // checked before they are used.
    const std::size_t end = doc.find("```\n", begin + 8);
    if (begin == std::string::npos || end == std::string::npos) {
        return "";
    }
    // Both fences stay out of the result, and the example's last line keeps its newline.
    return doc.substr(begin + 8, end - begin - 8);
}

// The values expected here are those of the page's example, so whoever changes the example there
// has to change them here too. The second argument is the name that the parser's messages begin
// with, as the table of mistakes further down shows.
TEST(LeagueFileTest, TheDocumentedExampleReads) {
    const LeagueFileRead read = ParseLeagueText(DocumentedExample(), "cup.toml");
    // Stops the test when the example does not read, since the next line takes a reference into
    // the optional; the parser's own message is printed with the failure.
    ASSERT_TRUE(read.file.has_value()) << read.error;
    const LeagueFile& file = *read.file;
    EXPECT_EQ(file.name, "Rivermoor Cup");
    EXPECT_EQ(file.season, "2027");
    EXPECT_EQ(file.archive, "rivermoor-cup.sqlite");
    // The sizes of servers, rounds, entries and decisions are asserted before their elements are
    // read: indexing a vector past its end is not checked, and with ASSERT a shorter list ends the
    // test instead.
    ASSERT_EQ(file.servers.size(), 2u);
    EXPECT_EQ(file.servers[0].folder, "servers/eu/Zolvarin/Sessions");
    EXPECT_EQ(file.servers[1].url, "https://us.rivermoor.example/Zolvarin");
    ASSERT_EQ(file.rounds.size(), 3u);
    EXPECT_EQ(file.rounds[0].sessions.size(), 4u);
    // A start is compared as text, here in its longest form down to the second; the shorter forms
    // that the parser takes are named in the message of RoundSessionStartShape.
    EXPECT_EQ(file.rounds[1].sessions[1].start, "2027-01-17-20-40-00");
    // Rounds are numbered from 1 in the order of the file, so index 2 holds round 3. The changes
    // of an entry and the decisions refer to rounds by this number, not by the index.
    EXPECT_EQ(file.rounds[2].number, 3);
    ASSERT_EQ(file.entries.size(), 3u);
    EXPECT_EQ(file.entries[0].aliases, std::vector<std::string>{"A. Costa"});
    EXPECT_EQ(file.entries[1].number, 12);
    // Rounds 2 and 3 lie on either side of this entry's change of team: TeamAt gives the old team
    // for the round before the change and the new one from the round of the change on.
    EXPECT_EQ(TeamAt(file.entries[1], 2), "Harbour Works");
    EXPECT_EQ(TeamAt(file.entries[1], 3), "Costa Racing");
    EXPECT_EQ(ClassAt(file.entries[1], 3), "Pro");
    // The table starts with first place, so index 0 is the winner's 25 points and the tenth and
    // last value is 1. The whole list is compared, which also catches a place too many or too few.
    EXPECT_EQ(file.points.byKind.at(SessionKind::Race).table,
              (std::vector<int>{25, 18, 15, 12, 10, 8, 6, 4, 2, 1}));
    EXPECT_EQ(file.points.byKind.at(SessionKind::Qualifying).table, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(file.points.pole, 1);
    EXPECT_EQ(file.points.mostLapsLed, 2);
    EXPECT_EQ(file.points.minimumPercent, 75);
    EXPECT_EQ(file.points.dropWorst, 1);
    EXPECT_EQ(file.points.teamCarsScoring, 2);
    ASSERT_EQ(file.decisions.size(), 4u);
    EXPECT_EQ(file.decisions[0].kind, DecisionKind::TimePenalty);
    // An exact comparison is fine here, because 5 has an exact value as a double.
    EXPECT_EQ(file.decisions[0].seconds, 5.0);
    EXPECT_EQ(file.decisions[1].server, "eu"); // the one server of round 2's race
    EXPECT_EQ(file.decisions[1].positions, 2);
    EXPECT_EQ(file.decisions[2].kind, DecisionKind::Disqualification);
    EXPECT_EQ(file.decisions[3].points, 3);
    EXPECT_EQ(file.decisions[3].reason, "Ignoring blue flags");
}

// A small file that reads; each case below replaces one of its lines (1-based) or adds lines.
const char* const kBase[] = {
    "name = \"Cup\"",
    "season = \"2027\"",
    "archive = \"cup.sqlite\"",
    "[[servers]]",
    "name = \"eu\"",
    "folder = \"eu/Sessions\"",
    "[[rounds]]",
    "name = \"One\"",
    "sessions = [{ server = \"eu\", session = \"Race1\", start = \"2027-01-10\" }]",
    "[[rounds]]",
    "name = \"Two\"",
    "sessions = [{ server = \"eu\", session = \"Race1\", start = \"2027-01-17\" }]",
    "[[entries]]",
    "driver = \"Ana Costa\"",
    "[points]",
    "race = \"f1\"",
};

// One case of the table below: an edit to kBase and the exact outcome expected of it. Compose
// turns the edit into a whole file's text, and the parameterized test parses that text and
// compares the result with the message.
struct MistakeCase {
    // Used as the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores; GoogleTest refuses other names.
    const char* name;
    int line;            // the base's line replaced, 0 to add `text` at the end
    const char* text;    // may hold several lines
    // Compared whole, including the line number in front, so a change to the wording of a message
    // needs the same change here.
    const char* message; // empty: the file reads
    int through = 0;     // with `line`: the last of the lines replaced
};

// Builds the file for one case by walking kBase and copying its lines, except those from line to
// through, which give way to the case's text. The line numbers in the expected messages count in
// the text made here, not in kBase.
std::string Compose(const MistakeCase& c) {
    std::string text;
    int number = 0;
    for (const char* line : kBase) {
        // Counted up before it is used, so the first line of kBase is 1, as in the parser's
        // messages.
        ++number;
        // Without through, the range is the one line itself. When line is 0, last is 0 as well: no
        // number equals it and all are greater, so the whole base is copied.
        const int last = c.through == 0 ? c.line : c.through;
        if (number == c.line) {
            text += c.text;
            text += "\n";
        } else if (number < c.line || number > last) {
            // Lines before and after the range are kept. Those inside it, past its first, match
            // neither branch and are dropped.
            text += line;
            text += "\n";
        }
    }
    if (c.line == 0) {
        text += c.text;
        text += "\n";
    }
    return text;
}

// A wrong value is reported at the line it stands on, and a required key left out at its table's
// header: the decision without a reason gives 17, where its [[decisions]] stands, and a league
// file without a name gives 1. Many limits come in pairs, the last value that reads and the first
// that does not, as 999 and 1000 for a car number. The ranges 2 to 2 for from_round and 1 to 2 for
// a decision's round follow from the two rounds of kBase, so a third round there would change
// these messages.
const MistakeCase kMistakes[] = {
    {"BaseReads", 0, "", ""},
    {"TomlSyntax", 5, "name = eu",
     "cup.toml:5: Error while parsing value: could not determine value type; expected TOML (see "
     "docs/league.md)"},
    {"UnknownTopKey", 1, "name = \"Cup\"\nserverz = 1",
     "cup.toml:2: the key 'serverz' in the league file; expected one of archive, decisions, entries, name, "
     "points, rounds, season, servers"},
    {"NameMissing", 1, "", "cup.toml:1: the league file without 'name'; expected 'name' = \"...\""},
    {"ArchiveNotText", 3, "archive = 3",
     "cup.toml:3: the number 3 for 'archive' of the league file; expected a text in quotes"},
    {"ServerNameAtItsLimit", 0, "[[servers]]\nname = \"eu_0123456789abcdef0123456789abc\"\nfolder = \"b\"",
     ""},
    {"ServerNameOnePast", 0, "[[servers]]\nname = \"eu_0123456789abcdef0123456789abcd\"\nfolder = \"b\"",
     "cup.toml:18: the server name 'eu_0123456789abcdef0123456789abcd'; expected 1 to 32 letters, digits, "
     "'-' "
     "or '_'"},
    {"ServerNameWithSlash", 5, "name = \"../eu\"",
     "cup.toml:5: the server name '../eu'; expected 1 to 32 letters, digits, '-' or '_'"},
    {"ServerWithBoth", 6, "folder = \"eu\"\nurl = \"http://127.0.0.1\"",
     "cup.toml:4: server 'eu' with both 'folder' and 'url'; expected one of 'folder' or 'url'"},
    {"ServerWithNeither", 6, "",
     "cup.toml:4: server 'eu' with neither 'folder' and 'url'; expected one of 'folder' or 'url'"},
    {"UrlScheme", 6, "url = \"ftp://eu.example\"",
     "cup.toml:6: the url 'ftp://eu.example'; expected an address beginning with http:// or https://"},
    {"SecondServerSameName", 0, "[[servers]]\nname = \"eu\"\nfolder = \"b\"",
     "cup.toml:17: a second server named 'eu'; expected each server's own name"},
    {"RoundWithoutSessions", 9, "",
     "cup.toml:7: round 1 without sessions; expected sessions = [ { server = \"...\", "
     "session = \"Race1\", start = \"YYYY-MM-DD\" } ]"},
    {"RoundSessionUnknownServer", 9,
     "sessions = [{ server = \"us\", session = \"Race1\", start = \"2027-01-10\" }]",
     "cup.toml:9: the server 'us'; expected the name of a [[servers]]"},
    {"RoundSessionKind", 9, "sessions = [{ server = \"eu\", session = \"Race5\", start = \"2027-01-10\" }]",
     "cup.toml:9: the session 'Race5'; expected Practice1-4, Qualifying1-4, Warmup or Race1-4"},
    {"RoundSessionStartShape", 9,
     "sessions = [{ server = \"eu\", session = \"Race1\", start = \"2027-1-10\" }]",
     "cup.toml:9: the start '2027-1-10'; expected YYYY-MM-DD, optionally with -hh, -hh-mm or -hh-mm-ss"},
    {"RoundSessionTwice", 9,
     "sessions = [{ server = \"eu\", session = \"Race1\", start = \"2027-01-10\" },\n"
     "  { server = \"eu\", session = \"Race1\", start = \"2027-01-10-21\" }]",
     "cup.toml:10: a second Race1 of server 'eu' in round 1; expected each session of a server once in a "
     "round"},
    {"NoEntries", 13, "", "cup.toml:1: no [[entries]]; expected at least one [[entries]] with its driver",
     14},
    {"EntryCodeShape", 0, "[[entries]]\ndriver = \"Ben\"\ncode = \"Oka\"",
     "cup.toml:19: the code 'Oka'; expected three capital letters"},
    {"EntryNameTwice", 0, "[[entries]]\ndriver = \"Ben\"\naliases = [\"Ana Costa\"]",
     "cup.toml:17: the name 'Ana Costa' in a second entry; expected each driver name and alias in one entry "
     "only"},
    {"CarNumberAtItsLimit", 14, "driver = \"Ana Costa\"\nnumber = 999", ""},
    {"CarNumberOnePast", 14, "driver = \"Ana Costa\"\nnumber = 1000",
     "cup.toml:15: 'number' = 1000 in the entry of 'Ana Costa'; expected a whole number from 1 to 999"},
    {"CarNumberTwice", 0,
     "[[entries]]\ndriver = \"Ben\"\nnumber = 7\n[[entries]]\ndriver = \"Cleo\"\nnumber = 7",
     "cup.toml:22: car number 7 twice; expected each entry's own car number"},
    {"ChangeAtTheLastRound", 14, "driver = \"Ana Costa\"\nchanges = [{ from_round = 2, team = \"B\" }]", ""},
    {"ChangeOnePastTheLastRound", 14, "driver = \"Ana Costa\"\nchanges = [{ from_round = 3, team = \"B\" }]",
     "cup.toml:15: 'from_round' = 3 in a change of the entry of 'Ana Costa'; expected a whole number from 2 "
     "to 2"},
    {"ChangeOneBeforeTheSecondRound", 14,
     "driver = \"Ana Costa\"\nchanges = [{ from_round = 1, team = \"B\" }]",
     "cup.toml:15: 'from_round' = 1 in a change of the entry of 'Ana Costa'; expected a whole number from 2 "
     "to 2"},
    {"ChangesOutOfOrder", 0,
     "[[entries]]\ndriver = \"Ben\"\nchanges = [{ from_round = 2, team = \"B\" }, { from_round = 2, class = "
     "\"Am\" }]",
     "cup.toml:19: a change from round 2 of the entry of 'Ben'; expected changes in the order of their "
     "rounds, one "
     "per round"},
    {"CodeOfFourLetters", 0, "[[entries]]\ndriver = \"Ben\"\ncode = \"OKAF\"",
     "cup.toml:19: the code 'OKAF'; expected three capital letters"},
    {"ChangeOfNothing", 14, "driver = \"Ana Costa\"\nchanges = [{ from_round = 2 }]",
     "cup.toml:15: a change of the entry of 'Ana Costa' that changes nothing; expected a new 'team' or "
     "'class'"},
    {"NoPoints", 16, "",
     "cup.toml:15: [points] without a table; expected race = \"f1\" or a list, and as many "
     "other kinds as scored"},
    {"UnknownPreset", 16, "race = \"f2\"",
     "cup.toml:16: the preset 'f2' for 'race'; expected one of f1, motogp, indycar, or a list of points"},
    {"PointsAtTheirLimit", 16, "race = [1000, 0]", ""},
    {"PointsOnePast", 16, "race = [1001, 0]",
     "cup.toml:16: 1001 in the points of 'race'; expected whole numbers from 0 to 1000"},
    {"PointsBelowZero", 16, "race = [-1]",
     "cup.toml:16: -1 in the points of 'race'; expected whole numbers from 0 to 1000"},
    {"EmptyTable", 16, "race = []",
     "cup.toml:16: a list of 0 places for 'race'; expected a preset's name or a list of 1 to 128 points, "
     "first "
     "place first"},
    {"TableAtItsLongest", 16,
     "race = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]",
     ""},
    {"TableOnePastItsLongest", 16,
     "race = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
     "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]",
     "cup.toml:16: a list of 129 places for 'race'; expected a preset's name or a list of 1 to 128 points, "
     "first place first"},
    {"TeamCarsAtTheirLimit", 0, "team_cars_scoring = 64", ""},
    {"TeamCarsOnePast", 0, "team_cars_scoring = 65",
     "cup.toml:17: 'team_cars_scoring' = 65 in [points]; expected a whole number from 0 to 64"},
    {"BonusAtItsLimit", 0, "fastest_lap = 1000", ""},
    {"BonusOnePast", 0, "most_laps_led = 1001",
     "cup.toml:17: 'most_laps_led' = 1001 in [points]; expected a whole number from 0 to 1000"},
    {"DropAtItsLimit", 0, "drop_worst = 1", ""},
    {"DropOnePast", 0, "drop_worst = 2",
     "cup.toml:17: 'drop_worst' = 2 in [points]; expected a whole number from 0 to 1"},
    {"MinimumAtItsLimit", 0, "minimum_distance_percent = 100", ""},
    {"MinimumOnePast", 0, "minimum_distance_percent = 101",
     "cup.toml:17: 'minimum_distance_percent' = 101 in [points]; expected a whole number from 0 to 100"},
    {"BonusAsDecimal", 0, "pole = 0.5",
     "cup.toml:17: a number with decimals for 'pole' of [points]; expected a whole number from 0 to 1000"},
    {"DecisionUnknownDriver", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Nobody\"\nkind = "
     "\"disqualification\"\nreason = \"x\"",
     "cup.toml:20: the driver 'Nobody'; expected the name or alias of an entry"},
    {"DecisionRoundOnePast", 0,
     "[[decisions]]\nround = 3\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = "
     "\"disqualification\"\nreason = \"x\"",
     "cup.toml:18: 'round' = 3 in a decision; expected a whole number from 1 to 2"},
    {"DecisionSessionNotInRound", 0,
     "[[decisions]]\nround = 1\nsession = \"Race2\"\ndriver = \"Ana Costa\"\nkind = "
     "\"disqualification\"\nreason = \"x\"",
     "cup.toml:19: the session Race2; expected a session of round 1"},
    {"DecisionUnknownKind", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = "
     "\"drive-through\"\nreason = \"x\"",
     "cup.toml:21: the kind 'drive-through'; expected time, position, disqualification or points"},
    {"DecisionWithoutReason", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"disqualification\"",
     "cup.toml:17: a decision without 'reason'; expected 'reason' = \"...\""},
    {"TimeWithoutSeconds", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nreason = \"x\"",
     "cup.toml:17: a time decision without 'seconds'; expected 'seconds' alone of seconds, positions and "
     "points"},
    {"TimeWithPoints", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nseconds = 5\n"
     "points = 2\nreason = \"x\"",
     "cup.toml:23: a time decision with 'points'; expected 'seconds' alone of seconds, positions and points"},
    {"SecondsAtTheirLimit", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nseconds = "
     "3600\n"
     "reason = \"x\"",
     ""},
    {"SecondsOnePast", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nseconds = "
     "3600.001\n"
     "reason = \"x\"",
     "cup.toml:22: seconds = 3600.001000 in a decision; expected seconds above 0 and at most 3600"},
    {"SecondsZero", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nseconds = 0\n"
     "reason = \"x\"",
     "cup.toml:22: seconds = 0.000000 in a decision; expected seconds above 0 and at most 3600"},
    {"PositionsAtTheirLimit", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"position\"\npositions "
     "= 127\n"
     "reason = \"x\"",
     ""},
    {"PositionsOnePast", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"position\"\npositions "
     "= 128\n"
     "reason = \"x\"",
     "cup.toml:22: 'positions' = 128 in a decision; expected a whole number from 1 to 127"},
    {"DeductionAtItsLimit", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"points\"\npoints = "
     "1000\n"
     "reason = \"x\"",
     ""},
    {"DeductionOnePast", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"points\"\npoints = "
     "1001\n"
     "reason = \"x\"",
     "cup.toml:22: 'points' = 1001 in a decision; expected a whole number from 1 to 1000"},
    {"TimeOnAQualifying", 9,
     "sessions = [{ server = \"eu\", session = \"Qualifying1\", start = \"2027-01-10\" }]\n"
     "[[decisions]]\nround = 1\nsession = \"Qualifying1\"\ndriver = \"Ana Costa\"\nkind = \"time\"\nseconds "
     "= 5\n"
     "reason = \"x\"",
     "cup.toml:14: a time decision on Qualifying1; expected a race session: other sessions are ordered by "
     "their "
     "best laps"},
    {"SessionOnTwoServersNeedsItsServer", 0,
     "[[servers]]\nname = \"us\"\nfolder = \"us\"\n[[rounds]]\nname = \"Three\"\nsessions = ["
     "{ server = \"eu\", session = \"Race1\", start = \"2027-01-24\" }, "
     "{ server = \"us\", session = \"Race1\", start = \"2027-01-24\" }]\n"
     "[[decisions]]\nround = 3\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"disqualification\"\n"
     "reason = \"x\"",
     "cup.toml:25: the session Race1 on 2 servers of round 3 and no 'server'; expected server = \"...\" "
     "naming the "
     "split"},
    {"DisqualificationWithPoints", 0,
     "[[decisions]]\nround = 1\nsession = \"Race1\"\ndriver = \"Ana Costa\"\nkind = \"disqualification\"\n"
     "points = 1\nreason = \"x\"",
     "cup.toml:22: a disqualification decision with 'points'; expected no seconds, positions or points"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of MistakeCase. Without it the struct would be shown as raw bytes, most of them
// pointer values that say nothing about the case.
void PrintTo(const MistakeCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state of its own; it is there to give the test GetParam. The cases are independent,
// each parsing a text composed for it alone, so they can run in any order or singly.
class LeagueFileMistakeTest : public testing::TestWithParam<MistakeCase> {};

// One body for both kinds of case: those expected to read, which prove a limit from the inside,
// and those expected to fail.
TEST_P(LeagueFileMistakeTest, SaysTheLineAndWhatWasExpected) {
    const MistakeCase& c = GetParam();
    const LeagueFileRead read = ParseLeagueText(Compose(c), "cup.toml");
    // Made a std::string so that the content is examined; comparing the two const char pointers
    // would compare addresses.
    if (std::string(c.message).empty()) {
        EXPECT_TRUE(read.file.has_value()) << read.error;
        // A file that reads must leave no message behind, so a caller may go by either the file or
        // the error.
        EXPECT_EQ(read.error, "");
    } else {
        // The other half of the same rule: with a message there is no file, not even the part that
        // was read before the mistake.
        EXPECT_FALSE(read.file.has_value());
        EXPECT_EQ(read.error, c.message);
    }
}

// ValuesIn copies the cases out of the array. The copies still point at the same string literals,
// which live as long as the program, so nothing needs to be kept alive for them.
INSTANTIATE_TEST_SUITE_P(Cases, LeagueFileMistakeTest, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<MistakeCase>& info) {
                             // Gives names that can be filtered by, such as
                             // Cases/LeagueFileMistakeTest.SaysTheLineAndWhatWasExpected/TomlSyntax,
                             // where GoogleTest would otherwise number the cases and a new row in
                             // the middle would shift the numbers after it.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace league
