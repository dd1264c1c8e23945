// What the stream files keep through a disturbance: text kept for a held file goes out in whole
// updates, never one cut (the keep buffer drops whole updates that do not fit), and the flat
// filtered stream file keeps what it published when the working directory moves away and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/native/support/expected_documents.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"

namespace {

// count lines of 100 bytes, each naming its update and its number.
std::string Lines(char update, int count) {
    // Each line adds up to 100 bytes: the opening tag has 14, such as <p n="100000">, the filler
    // 100 - 14 - 5 = 81, and the closing tag with its newline 5. A cut anywhere in an update would
    // therefore show as a broken or missing line.
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string tag(1, update);
        // Counting from 100000 keeps the number at six digits, so every opening tag has the same
        // length.
        std::string line = "<" + tag + " n=\"" + std::to_string(100000 + i) + "\">";
        line += std::string(100 - line.size() - 5, update) + "</" + tag + ">\n";
        text += line;
    }
    return text;
}

class StreamKeepingTest : public ScenarioTest {
protected:
    // Wraps the text as the stream part of one record and returns what the script's scoring
    // command takes as its argument.
    std::string Record(const std::string& stream) {
        RecordBuilder record;
        record.Stream(stream);
        return RecordFile(record);
    }

    // The log's lines from the session's start on.
    std::string SessionLog() {
        // If the session never started, the whole log is returned, so the failed comparison shows
        // what was logged instead of an empty text.
        std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
        size_t at = log.find("<TIME>: Server is starting new session ...\n");
        return at == std::string::npos ? log : log.substr(at);
    }
};

// While the file is held, the first update is kept, the second does not fit and is dropped, and
// the tiny third still fits and is kept. A full buffer thus refuses single updates and does not
// close for good.
TEST_P(StreamKeepingTest, AnUpdateThatDoesNotFitTheKeepBufferIsDroppedWholeAndNeverCut) {
    // The sizes matter: the buffer must take 300,000 bytes plus the 6 of "<r/>" and its newline,
    // but not 600,000. If its size changes, these counts have to follow.
    const std::string first = Lines('p', 3000), second = Lines('q', 3000); // 300,000 bytes each
    // The hold comes after slot 0 5, so the header is already in the file and only the updates are
    // held back. The release comes before the last update.
    Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nhold Zolvarin/CurrentStreamFiltered.xml\nscoring 0 " +
        Record(first) + "\nscoring 0 " + Record(second) + "\nscoring 0 " + Record("<r/>\n") +
        "\nrelease\nscoring 0 " + Record("<s/>\n") + "\nslot 0 6\ndestroy 0\n");
    // The kept text goes out in its original order and before the update that follows the release;
    // only the second update is absent.
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStreamFiltered.xml")),
              expected::FilteredStreamHeader("<TIME>", "<TIME>") + first + "<r/>\n<s/>\n");
    const std::string file = "filtered stream data file 'Zolvarin\\CurrentStreamFiltered.xml'";
    // Three failed attempts give one error line, not three. The 300000 dropped bytes are exactly
    // the second update, so nothing else was lost. The lines about recovery are expected after the
    // one for the session's end.
    EXPECT_EQ(SessionLog(), "<TIME>: Server is starting new session ...\n"
                            "<TIME>: New session start time is '<TIME>'.\n"
                            "<TIME>: Error opening " +
                                file +
                                " (held by a reader?); its text is kept until it works.\n"
                                "<TIME>: The kept text of " +
                                file +
                                " fills its buffer; further text is dropped until it "
                                "works.\n"
                                "<TIME>: Server is ending current session ...\n"
                                "<TIME>: Publishing " +
                                file +
                                " works again; 3 attempts failed before.\n"
                                "<TIME>: 300000 bytes of text for " +
                                file +
                                " did not fit into its keep buffer and were "
                                "dropped.\n");
}

// The keep buffer holds 524,288 bytes: an update of exactly that many is kept whole (and then nothing
// more fits), one of a byte more is dropped whole.
TEST_P(StreamKeepingTest, AnUpdateThatFillsTheKeepBufferExactlyIsKeptAndOneByteMoreIsNot) {
    const struct {
        size_t lastLine; // bytes of the last line, after 5,242 lines of 100 bytes
        bool kept;
    } cases[] = {{88, true}, {89, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(5242 * 100 + c.lastLine) + " bytes");
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::string text = Lines('p', 5242) + "<z>" + std::string(c.lastLine - 8, 'z') + "</z>\n";
        Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nhold Zolvarin/CurrentStreamFiltered.xml\nscoring 0 " +
            Record(text) + "\nscoring 0 " + Record("<r/>\n") + "\nrelease\nscoring 0 " + Record("<s/>\n") +
            "\ndestroy 0\n");
        EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStreamFiltered.xml")),
                  expected::FilteredStreamHeader("<TIME>", "<TIME>") + (c.kept ? text : "<r/>\n") + "<s/>\n");
    }
}

// One update is published at home, one while the working directory is elsewhere and one after the
// return. A relative path resolved anew for each write would lose the middle one or put it in the
// wrong folder.
TEST_P(StreamKeepingTest, TheFlatFilteredStreamKeepsWhatItPublishedWhenTheDirectoryMovesAwayAndBack) {
    // Must exist before the script changes into it, and the emptiness check at the end would throw
    // on a missing path.
    std::filesystem::create_directories(dir() / "elsewhere");
    Run("load\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + Record("<a/>\n") + "\nchdir " +
        (dir() / "elsewhere") + "\nscoring 0 " + Record("<b/>\n") + "\nchdir " + dir().path() +
        "\nscoring 0 " + Record("<c/>\n") + "\ndestroy 0\n");
    // The script goes straight to destroy, without the slot 0 6 of the test above, and all three
    // updates must be in both files even so.
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStreamFiltered.xml")),
              expected::FilteredStreamHeader("<TIME>", "<TIME>") + "<a/>\n<b/>\n<c/>\n");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/CurrentStream.xml")),
              expected::StreamHeader("<TIME>", "<TIME>") + "<a/>\n<b/>\n<c/>\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir() / "elsewhere")) << "no folder made where the host went";
}

// Tests written with TEST_P run only through an instantiation; without this line neither test
// above would be executed.
INSTANTIATE_ON_BOTH_HOSTS(StreamKeepingTest);

} // namespace
