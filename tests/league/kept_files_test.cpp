// Reading SessionIndex.xml and a kept pair: what is taken, and each way a file is refused (cut,
// half-written, a DOCTYPE, a name outside the pattern, the wrong session, a status form).
#include "tools/league/kept_session_reader.h"
#include "tools/league/session_index.h"
#include "tools/league/xml_reading.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// Exactly 216 bytes, a number that the expected messages below contain. An edit here also moves
// the cut at 120 bytes and the error position of that case. The escaped ampersand is there to show
// that the track name is decoded while the document is kept as it came.
const std::string kScoring = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<rFactorScoring>\n"
                             "\n"
                             "<SessionInfo>\n"
                             " <SessionStart>2027-01-03-21-05-54</SessionStart>\n"
                             " <TrackName>Rivermoor &amp; Hill</TrackName>\n"
                             "</SessionInfo>\n"
                             "<Slots>\n"
                             "</Slots>\n"
                             "</rFactorScoring>\n";

// Has no closing tags for Stream and rFactorStream and still counts as whole: AWholePairIsRead
// takes it as it stands. What it must have is a finished header and a newline at the end.
const std::string kStream = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<rFactorStream>\n"
                            "\n"
                            "<SessionInfo>\n"
                            " <SessionStart>2027-01-03-21-05-54</SessionStart>\n"
                            "</SessionInfo>\n"
                            "<Stream>\n"
                            "<Plugin et=\"0.0\">New session started</Plugin>\n"
                            "<Score et=\"38.5\">Ana Costa(0) lap=1 point=0 t=38.512 et=38.5</Score>\n";

// The start, the kind and both names agree with the two documents above, so a test that passes the
// true sizes gets a pair that is accepted. The sizes are left to the caller because they are
// checked against the bytes.
IndexEntry Entry(size_t scoring_bytes, size_t stream_bytes) {
    IndexEntry entry;
    entry.start = "2027-01-03-21-05-54";
    entry.kind = "Race1";
    entry.scoring_file = "2027-01-03-21-05-54-Race1-Scoring.xml";
    entry.scoring_bytes = scoring_bytes;
    entry.stream_file = "2027-01-03-21-05-54-Race1-Stream.xml";
    entry.stream_bytes = stream_bytes;
    return entry;
}

// The sizes are taken from the bytes themselves, so damaged content passes the size check and
// reaches the checks on what it holds. An absent stream is still listed by name, with size 0. If
// nothing is refused the result is "read", which matches no expected message, so a pair wrongly
// accepted fails its case.
std::string Refusal(const std::string& scoring, const std::optional<std::string>& stream) {
    try {
        ReadKeptSession(Entry(scoring.size(), stream ? stream->size() : 0), scoring, stream, "folder 'S'");
    } catch (const RefusedFile& error) {
        return error.what();
    }
    return "read";
}

// Takes finished Session elements, each ending in a newline, and adds the declaration and the root
// around them.
std::string Index(const std::string& sessions) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SessionIndex>\n" + sessions + "</SessionIndex>\n";
}

// A complete entry that the reader accepts. The tests on bad entries put it after the bad one, to
// see whether reading goes on.
const std::string kIndexedRace = "<Session>\n"
                                 " <Kind>Race1</Kind>\n"
                                 " <Unfinished>0</Unfinished>\n"
                                 " <TrackName>Rivermoor</TrackName>\n"
                                 " <SessionStart>2027-01-03-21-05-54</SessionStart>\n"
                                 " <SessionTime>1834.2</SessionTime>\n"
                                 " <NumVehicles>20</NumVehicles>\n"
                                 " <First>Ana Costa</First>\n"
                                 " <ScoringFile>2027-01-03-21-05-54-Race1-Scoring.xml</ScoringFile>\n"
                                 " <ScoringBytes>48211</ScoringBytes>\n"
                                 " <StreamFile>2027-01-03-21-05-54-Race1-Stream.xml</StreamFile>\n"
                                 " <StreamBytes>1934870</StreamBytes>\n"
                                 "</Session>\n";

// The practice entry has its descriptive elements empty and no stream. Its start must then come
// from the file name, where 2027-01-03-20-00-05 stands in front of the kind. Its size is 2^64 - 1,
// the largest a 64-bit count can hold, and must be read without loss.
TEST(KeptFiles, TheIndexGivesEachSessionsFilesAndSizes) {
    const std::string practice =
        "<Session>\n"
        " <Kind>Practice1</Kind>\n"
        " <Unfinished>1</Unfinished>\n"
        " <TrackName></TrackName>\n"
        " <SessionStart></SessionStart>\n"
        " <SessionTime></SessionTime>\n"
        " <NumVehicles></NumVehicles>\n"
        " <First></First>\n"
        " <ScoringFile>2027-01-03-20-00-05-Practice1-Unfinished-2-Scoring.xml</ScoringFile>\n"
        " <ScoringBytes>18446744073709551615</ScoringBytes>\n"
        "</Session>\n";
    const SessionIndex index = ParseSessionIndex(Index(practice + kIndexedRace), "'SessionIndex.xml'");
    // Fatal, since the checks below index both sessions.
    ASSERT_EQ(index.sessions.size(), 2u);
    EXPECT_TRUE(index.refused.empty());
    const IndexEntry& p = index.sessions[0];
    EXPECT_EQ(p.start, "2027-01-03-20-00-05");
    EXPECT_EQ(p.kind, "Practice1");
    EXPECT_TRUE(p.unfinished);
    EXPECT_EQ(p.scoring_file, "2027-01-03-20-00-05-Practice1-Unfinished-2-Scoring.xml");
    EXPECT_EQ(p.scoring_bytes, 18446744073709551615ull);
    // An entry without a StreamFile is valid: the stream is simply absent, and the entry is not
    // put among the refused.
    EXPECT_FALSE(p.stream_file.has_value());
    const IndexEntry& r = index.sessions[1];
    EXPECT_EQ(r.kind, "Race1");
    EXPECT_FALSE(r.unfinished);
    EXPECT_EQ(r.scoring_bytes, 48211u);
    EXPECT_EQ(*r.stream_file, "2027-01-03-21-05-54-Race1-Stream.xml");
    EXPECT_EQ(r.stream_bytes, 1934870u);
}

// One bad entry costs only itself: it goes to the refused list with its reason, and the good race
// after it is still read. The names are held to the pattern, so one with a path in it is turned
// away, and so is a stream's name given as the scoring document.
TEST(KeptFiles, AnIndexEntryOutsideThePatternIsLeftOutWithItsReason) {
    struct Case {
        std::string files;
        std::string refused;
    };
    // The size 18446744073709551616 is one more than the largest accepted in the test before, so
    // it has to be reported as no size instead of wrapping round to 0. A size of -1 must not wrap
    // to a huge one either.
    const Case cases[] = {
        {" <ScoringFile>../../etc/passwd</ScoringFile>\n <ScoringBytes>10</ScoringBytes>\n",
         "'SessionIndex.xml' lists '../../etc/passwd', which is not a kept scoring document's name; it is "
         "left out"},
        {" <ScoringFile>2027-01-03-21-05-54-Race1-Stream.xml</ScoringFile>\n "
         "<ScoringBytes>10</ScoringBytes>\n",
         "'SessionIndex.xml' lists '2027-01-03-21-05-54-Race1-Stream.xml', which is not a kept scoring "
         "document's "
         "name; it is left out"},
        {" <ScoringFile>2027-01-03-21-05-54-Race1-Scoring.xml</ScoringFile>\n "
         "<ScoringBytes>10</ScoringBytes>\n"
         " <StreamFile>../2027-01-03-21-05-54-Race1-Stream.xml</StreamFile>\n <StreamBytes>1</StreamBytes>\n",
         "'SessionIndex.xml' lists '2027-01-03-21-05-54-Race1-Scoring.xml', whose stream "
         "'../2027-01-03-21-05-54-Race1-Stream.xml' is not its own; it is left out"},
        {" <ScoringFile>2027-01-03-21-05-54-Race1-Scoring.xml</ScoringFile>\n "
         "<ScoringBytes>-1</ScoringBytes>\n",
         "'SessionIndex.xml' lists '2027-01-03-21-05-54-Race1-Scoring.xml', whose ScoringBytes is not a "
         "size; it "
         "is left out"},
        {" <ScoringFile>2027-01-03-21-05-54-Race1-Scoring.xml</ScoringFile>\n"
         " <ScoringBytes>18446744073709551616</ScoringBytes>\n",
         "'SessionIndex.xml' lists '2027-01-03-21-05-54-Race1-Scoring.xml', whose ScoringBytes is not a "
         "size; it "
         "is left out"},
        {" <Kind>Race1</Kind>\n",
         "'SessionIndex.xml' lists a session without a scoring document; it is left out"},
    };
    for (const Case& c : cases) {
        const SessionIndex index = ParseSessionIndex(
            Index("<Session>\n" + c.files + "</Session>\n" + kIndexedRace), "'SessionIndex.xml'");
        ASSERT_EQ(index.refused.size(), 1u) << c.files;
        EXPECT_EQ(index.refused[0], c.refused);
        ASSERT_EQ(index.sessions.size(), 1u) << c.files; // the good one is still read
        EXPECT_EQ(index.sessions[0].kind, "Race1");
    }
}

// Unlike a bad entry, a fault in the document as a whole throws, and no session is returned.
TEST(KeptFiles, AnIndexThatIsNotWholeOrCarriesADoctypeIsRefused) {
    const std::string whole = Index(kIndexedRace);
    struct Case {
        std::string bytes;
        std::string message;
    };
    // The first case loses its last three bytes and ends in "</SessionInde". The position 502 is
    // where that tag's name starts: 39 bytes of declaration, 15 of root, 446 of kIndexedRace and 2
    // for "</". A change to either helper text moves it.
    const Case cases[] = {
        {whole.substr(0, whole.size() - 3),
         "'I' is not whole XML (Start-end tags mismatch at byte 502): cut short or "
         "half-written"},
        {"", "'I' is not whole XML (No document element found at byte 0): cut short or half-written"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE SessionIndex [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<SessionIndex>&x;</SessionIndex>\n",
         "'I' has a DOCTYPE, which the plugin never writes"},
        {"<?xml version=\"1.0\"?>\n<rFactorScoring></rFactorScoring>\n",
         "'I' is not the plugin's: its root is <rFactorScoring>, not <SessionIndex>"},
    };
    for (const Case& c : cases) {
        try {
            ParseSessionIndex(c.bytes, "'I'");
            // Without this a document that was wrongly accepted would pass, as the comparison sits
            // in the catch.
            ADD_FAILURE() << "read: " << c.bytes;
        } catch (const RefusedFile& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(KeptFiles, AWholePairIsRead) {
    const KeptSession session =
        ReadKeptSession(Entry(kScoring.size(), kStream.size()), kScoring, kStream, "here");
    EXPECT_EQ(session.start, "2027-01-03-21-05-54");
    EXPECT_EQ(session.kind, "Race1");
    EXPECT_FALSE(session.unfinished);
    // The track is the decoded text, with a plain ampersand, while the scoring bytes below are
    // compared unchanged, with the escape still in them.
    EXPECT_EQ(session.track, "Rivermoor & Hill");
    EXPECT_EQ(session.scoring_name, "2027-01-03-21-05-54-Race1-Scoring.xml");
    EXPECT_EQ(session.scoring, kScoring);
    EXPECT_EQ(*session.stream_name, "2027-01-03-21-05-54-Race1-Stream.xml");
    EXPECT_EQ(*session.stream, kStream);

    // With no stream listed, a missing stream is fine. The same missing stream under an entry that
    // does list one is refused in the next test.
    IndexEntry alone = Entry(kScoring.size(), 0);
    alone.stream_file.reset();
    EXPECT_FALSE(ReadKeptSession(alone, kScoring, std::nullopt, "here").stream.has_value());
}

TEST(KeptFiles, ACutHalfWrittenOrForeignPairIsRefused) {
    struct Case {
        std::string scoring;
        // Empty means that the index lists a stream but its bytes were not obtained.
        std::optional<std::string> stream;
        std::string message;
    };
    std::string other_start = kStream;
    // Changes the SessionStart by one second and keeps the length, so neither the size nor the XML
    // is at fault, just the disagreement with the file name.
    other_start.replace(other_start.find("21-05-54"), 8, "21-05-55");
    // Each case damages one half of the pair and leaves the other whole or absent. Cutting ten
    // bytes off the stream takes its final newline, which is what the message reports. The stream
    // cut before <Stream> keeps 135 bytes, and its error position, 137, lies beyond them; a change
    // to the header in kStream moves that number. The DOCTYPE is refused for being there, whatever
    // its entities would expand to.
    const Case cases[] = {
        {kScoring.substr(0, 120), kStream,
         "'2027-01-03-21-05-54-Race1-Scoring.xml' of folder 'S' is not whole XML (Start-end tags mismatch at "
         "byte 119): cut short or half-written"},
        {kScoring, kStream.substr(0, kStream.size() - 10),
         "'2027-01-03-21-05-54-Race1-Stream.xml' of folder 'S' does not end with a whole line: cut short"},
        // Cut at a line end, so only the closing it lacks shows it: the header was never finished.
        {kScoring, kStream.substr(0, kStream.find("<Stream>")),
         "'2027-01-03-21-05-54-Race1-Stream.xml' of folder 'S' is not whole XML (Start-end tags mismatch at "
         "byte 137): cut short or half-written"},
        {kScoring, other_start,
         "'2027-01-03-21-05-54-Race1-Stream.xml' of folder 'S' holds the session that started "
         "'2027-01-03-21-05-55', not the one its name says (2027-01-03-21-05-54)"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;\">]>\n" +
             kScoring.substr(kScoring.find("<rFactorScoring>")),
         kStream,
         "'2027-01-03-21-05-54-Race1-Scoring.xml' of folder 'S' has a DOCTYPE, which the plugin never "
         "writes"},
        {"<?xml version=\"1.0\"?>\n<rFactorScoring>\n<SessionInfo>\n <SessionStart>0</SessionStart>\n"
         "</SessionInfo>\n</rFactorScoring>\n",
         kStream,
         "'2027-01-03-21-05-54-Race1-Scoring.xml' of folder 'S' is a status form, not a session's "
         "classification"},
        {kScoring, std::nullopt, "'2027-01-03-21-05-54-Race1-Stream.xml' of folder 'S' was not read"},
        // Whole XML, but not the plugin's one element a line.
        {"<?xml "
         "version=\"1.0\"?>\n<rFactorScoring><SessionInfo><SessionStart>2027-01-03-21-05-54</SessionStart>"
         "</SessionInfo><Slots></Slots></rFactorScoring>\n",
         kStream,
         "'2027-01-03-21-05-54-Race1-Scoring.xml' of folder 'S' is not laid out one element a line, as the "
         "plugin "
         "writes it"},
    };
    for (const Case& c : cases) {
        // The full message is compared, so a case refused for another reason than its own fails
        // too.
        EXPECT_EQ(Refusal(c.scoring, c.stream), c.message);
    }
}

// Both documents are whole and only the listed scoring size is off, so the comparison of sizes is
// the one check that can refuse them. The messages name 215 and 217 as the listed sizes.
TEST(KeptFiles, AFileOfAnotherSizeThanTheIndexListsIsRefused) {
    // One byte more or less than listed: a file still being written, or one changed since.
    for (const long delta : {-1L, 1L}) {
        // The size is made signed before the delta is added, so that -1 is plain signed
        // arithmetic, and turned back into a size_t afterwards.
        const IndexEntry entry =
            Entry(static_cast<size_t>(static_cast<long>(kScoring.size()) + delta), kStream.size());
        try {
            ReadKeptSession(entry, kScoring, kStream, "folder 'S'");
            ADD_FAILURE() << "read with delta " << delta;
        } catch (const RefusedFile& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "'2027-01-03-21-05-54-Race1-Scoring.xml' of folder 'S' is 216 bytes where the index lists " +
                    std::to_string(216 + delta) + ": cut short, or changed since the index was made");
        }
    }
    // Ties the 216 written into the messages above to the real document, so an edit to kScoring
    // shows up here as the cause.
    EXPECT_EQ(kScoring.size(), 216u);
}

} // namespace
} // namespace league
