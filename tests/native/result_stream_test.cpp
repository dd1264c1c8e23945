// The result stream of every scoring update: the whole text appended to the stream file, the lines
// without score nodes to the filtered file; line splitting, long texts, files that do not open,
// caught failures, no heap allocation, and the real DLL under Wine.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "environment/run_state.h"
#include "environment/text_format.h"
#include "plugin/module_state.h"
#include "publish/document_replacement.h"
#include "publish/failure_streaks.h"
#include "publish/result_stream.h"
#include "publish/scoring_update.h"
#include "publish/status_documents.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/test_run.h"
#include "tests/native/support/work_dir.h"
#include "tools/host_side/allocation_counter.h"

namespace {

// Lines with "<Score" in the middle, runs of "\n", no final "\n".
constexpr char kExampleText[] = "<Plugin et=\"1.5\">first line</Plugin>\n"
                                "<Result><Score et=\"2.0\" driver=\"Ann\"/></Result>\n"
                                "\n"
                                "<Plugin et=\"3.5\">third line</Plugin>\n"
                                "<Plugin et=\"4.0\">last line</Plugin>";
// What the filtered file holds after kExampleText: of its five lines the score node and the empty
// one are gone, and the last line, which has no line end in the text, has gained one.
constexpr char kExampleKept[] = "<Plugin et=\"1.5\">first line</Plugin>\n"
                                "<Plugin et=\"3.5\">third line</Plugin>\n"
                                "<Plugin et=\"4.0\">last line</Plugin>\n";

// The host's text in read-only pages, its terminating zero the last byte before an inaccessible
// page: a write into the text, or a read past its end, stops the test program.
class GuardedText {
public:
    // The mapping is whole readable pages followed by one guard page, with the text pushed to the
    // right end of the readable part. With pages of 4096 bytes, a text of 5 characters needs 6
    // bytes: readable_ is 4096, size_ is 8192, and the text starts at offset 4090 so that its zero
    // lies at 4095, right before the guard page.
    explicit GuardedText(const std::string& text) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the text and its zero up to whole pages, since protection applies to pages only:
        // 4095 characters still fit one page of 4096 bytes, 4096 characters take two.
        readable_ = (text.size() + 1 + page - 1) / page * page;
        size_ = readable_ + page;
        void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            // ADD_FAILURE only records the failure, so the constructor has to leave by itself.
            // base_ and text_ are still null then: text() gives null and the destructor unmaps
            // nothing.
            ADD_FAILURE() << "no memory for the host's text";
            return;
        }
        base_ = static_cast<char*>(memory);
        text_ = base_ + readable_ - (text.size() + 1);
        // The text has to be copied in while the pages are still writable; after the first
        // mprotect this copy would itself stop the program.
        memcpy(text_, text.c_str(), text.size() + 1);
        mprotect(base_, readable_, PROT_READ);
        mprotect(base_ + readable_, page, PROT_NONE);
    }
    ~GuardedText() {
        if (base_ != nullptr) {
            munmap(base_, size_);
        }
    }
    // A copy would hold the same base_ and unmap the pages a second time, or leave the other
    // object with a text that is gone.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    const char* text() const { return text_; }

private:
    char* base_ = nullptr;
    char* text_ = nullptr;
    size_t readable_ = 0;
    size_t size_ = 0;
};

// A scoring record whose result stream lies in guarded memory; the rest comes from a builder.
class GuardedRecord {
public:
    // Copies the builder's record and then overwrites only the stream pointer in the copy, so the
    // builder stays as it was and can serve further records. The pointer leads into text_, so the
    // record may be used only while this object lives.
    GuardedRecord(RecordBuilder& builder, const std::string& text) : text_(text) {
        memcpy(bytes_, &builder.Record(), session_at::kSize);
        const char* stream = text_.text();
        memcpy(bytes_ + session_at::kResultStream, &stream, sizeof stream);
    }
    const HostScoringRecord& Record() const { return *reinterpret_cast<const HostScoringRecord*>(bytes_); }

private:
    GuardedText text_;
    // Aligned because Record() reads these bytes through a HostScoringRecord reference, and a
    // plain byte array has no alignment of its own to rely on.
    alignas(8) unsigned char bytes_[session_at::kSize];
};

// Builds a long text line by line, with the filtered file's content alongside.
struct LongText {
    // The expected content of the stream file; kept is that of the filtered file. Lines go in
    // through the methods below so that the two stay in step; a test that adds to text directly
    // has to add to kept itself when the line is not a score node.
    std::string text;
    std::string kept;

    void Kept(const std::string& line) {
        text += line + "\n";
        kept += line + "\n";
    }
    void Score(const std::string& line) { text += line + "\n"; }
    // A kept line that brings the text to exactly length characters, line end included.
    void PadTo(size_t length) { Kept(std::string(length - text.size() - 1, 'p')); }
    // Numbered lines, every third a score node, until the text is near length.
    void FillNear(size_t length) {
        // Stops up to 200 characters short of length, and a numbered line is much shorter than
        // that, so the text never reaches length. PadTo depends on this gap: it subtracts the
        // text's size from its target, and a text already at the target would make that unsigned
        // difference wrap round.
        for (int n = 0; text.size() + 200 < length; ++n) {
            std::string number = std::to_string(n);
            if (n % 3 == 2) {
                Score("<Score et=\"" + number + ".0\" driver=\"Driver " + number + "\" lap=\"7\"/>");
            } else {
                Kept("<Plugin et=\"" + number + ".5\">message " + number + "</Plugin>");
            }
        }
    }
};

// Compares long byte strings without printing them whole.
void ExpectSameBytes(const std::string& actual, const std::string& expected, const char* file) {
    if (actual == expected) {
        return;
    }
    size_t at = 0;
    // If one string is the beginning of the other, the loop ends at the shorter one's size. substr
    // accepts that position and gives an empty string, so the message below works for a mere
    // difference in length too.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    ADD_FAILURE() << file << ": " << actual.size() << " bytes, expected " << expected.size()
                  << "; first difference at byte " << at << ": \"" << actual.substr(at, 40) << "\" for \""
                  << expected.substr(at, 40) << "\"";
}

// Runs the stream stage alone, inside the test program, on the real files of a working directory.
// dir_ is a member and so exists before SetUp makes the relative folder "Zolvarin" in it. Tests
// that need a clock, or a failing service, put a FakePlatform in place for as long as it lives.
class ResultStreamTest : public testing::Test {
protected:
    void SetUp() override {
        ResetModuleState(); // outputReady is 0: the stage appends whatever it holds
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    }

    // The guarded text is unmapped when this returns, so text the stage keeps for a later update
    // has to be its own copy: a pointer into the host's text left over from here would stop the
    // program at the next use.
    void Update(const std::string& text) {
        GuardedRecord record(builder_, text);
        CaptureResultStream(CheckRecord(record.Record()));
    }

    // A missing file reads as "<missing>", so it cannot be taken for one that was created and
    // stayed empty.
    std::string Read(const std::string& relativePath) const {
        std::string path = dir_ / relativePath;
        return Exists(path) ? ReadBytes(path) : "<missing>";
    }
    std::string Stream() const { return Read("Zolvarin/CurrentStream.xml"); }
    std::string Filtered() const { return Read("Zolvarin/CurrentStreamFiltered.xml"); }
    std::string LogLines() const { return MaskTimestamps(Read("Zolvarin/Zolvarin.log")); }

    WorkDir dir_;
    RecordBuilder builder_;
};

TEST_F(ResultStreamTest, TheExampleTextGoesWholeToTheStreamAndWithoutScoreLinesToTheFilteredFile) {
    Update(kExampleText);
    EXPECT_EQ(Stream(), "<Plugin et=\"1.5\">first line</Plugin>\n"
                        "<Result><Score et=\"2.0\" driver=\"Ann\"/></Result>\n"
                        "\n"
                        "<Plugin et=\"3.5\">third line</Plugin>\n"
                        "<Plugin et=\"4.0\">last line</Plugin>");
    EXPECT_EQ(Filtered(), "<Plugin et=\"1.5\">first line</Plugin>\n"
                          "<Plugin et=\"3.5\">third line</Plugin>\n"
                          "<Plugin et=\"4.0\">last line</Plugin>\n");
    EXPECT_EQ(LogLines(), "<missing>");
}

TEST_F(ResultStreamTest, LinesAreSplitAtLineFeedsOnlyAndScoreNodesMatchedCaseSensitivelyAnywhere) {
    struct Case {
        const char* name;
        const char* text;
        const char* filtered;
    };
    // The rows about "<Score" at, or cut off by, the end of the text also check the search's
    // bounds: the guard page begins right behind the zero, so looking further for the rest of an
    // opening stops the program.
    const Case cases[] = {
        {"line feeds only: the filtered file is created and stays empty", "\n\n\n", ""},
        {"leading and repeated line feeds give no empty lines", "\nA\n\n\nB\n\n", "A\nB\n"},
        {"carriage returns belong to their line", "A\r\n\r\nB\rC\r\n", "A\r\n\r\nB\rC\r\n"},
        {"percent signs are text, not format", "100% of 5%% %d\n", "100% of 5%% %d\n"},
        {"other cases are no score nodes", "<score/>\n<SCORE/>\n<ScorE/>\n",
         "<score/>\n<SCORE/>\n<ScorE/>\n"},
        {"score node at the start, in the middle, at the end, as a prefix",
         "<Score a/>\nx<a/><Score b/>\nends <Score\n<Scores/>\nkept\n", "kept\n"},
        {"a node cut by a line feed or by the end of the text", "ab<Sco\nre/>\nlast <Scor",
         "ab<Sco\nre/>\nlast <Scor\n"},
        {"a text that ends with exactly a score node's opening", "kept\nlast <Score", "kept\n"},
        {"a text that is exactly a score node's opening", "<Score", ""},
        {"a text that ends one byte past a score node's opening", "kept\nlast <Score>", "kept\n"},
        {"one character", "x", "x\n"},
        {"score lines only", "<Score/>\n<Score/>", ""},
        {"tabs and blanks are line content", " \n\t\n", " \n\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory of its own for the row. The stage appends, so in the fixture's directory a
        // row would find the text of the rows before it in both files.
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        GuardedRecord record(builder_, c.text);
        CaptureResultStream(CheckRecord(record.Record()));
        EXPECT_EQ(ReadBytes(dir / "Zolvarin/CurrentStream.xml"), c.text);
        // Checked apart from the content, because rows that expect an empty filtered file also
        // expect it to have been created.
        EXPECT_TRUE(Exists(dir / "Zolvarin/CurrentStreamFiltered.xml"));
        EXPECT_EQ(ReadBytes(dir / "Zolvarin/CurrentStreamFiltered.xml"), c.filtered);
    }
}

TEST_F(ResultStreamTest, ATextWithoutFinalLineEndRunsOnIntoTheNextUpdateInTheStreamOnly) {
    Update("<A/>\n<B");
    Update(" c=\"1\"/>\n<Score/>\n<D/>\n");
    // The stream file gets the bytes as they come, so the two halves of the cut line meet again.
    // The filtered file ends each line it takes with a line feed of its own, so there "<B" and "
    // c=\"1\"/>" stay two lines.
    EXPECT_EQ(Stream(), "<A/>\n<B c=\"1\"/>\n<Score/>\n<D/>\n");
    EXPECT_EQ(Filtered(), "<A/>\n<B\n c=\"1\"/>\n<D/>\n");
}

TEST_F(ResultStreamTest, AnEmptyTextOpensNeitherFile) {
    Update("");
    // An empty tree means that no log was written either: having nothing to publish is not a
    // failure.
    EXPECT_TRUE(TreeContents(dir_.path()).empty());
}

TEST_F(ResultStreamTest, ANullTextOpensNeitherFile) {
    // Goes round Update, whose guarded record would always put a valid pointer in place of the
    // null one.
    CaptureResultStream(CheckRecord(builder_.NullStream().Record()));
    EXPECT_TRUE(TreeContents(dir_.path()).empty());
}

TEST_F(ResultStreamTest, TextIsAppendedAfterWhatTheFilesHold) {
    WriteBytes(dir_ / "Zolvarin/CurrentStream.xml", "<Stream>\n");
    WriteBytes(dir_ / "Zolvarin/CurrentStreamFiltered.xml", "<Stream>\n");
    Update("<Score/>\n<A/>\n");
    EXPECT_EQ(Stream(), "<Stream>\n<Score/>\n<A/>\n");
    EXPECT_EQ(Filtered(), "<Stream>\n<A/>\n");
}

TEST_F(ResultStreamTest, TextForAFileThatDoesNotOpenIsKeptAndGoesFirstOnceItOpens) {
    FakePlatform platform;
    // A folder in place of the file: fopen fails as for a held file or a missing folder.
    ASSERT_EQ(mkdir("Zolvarin/CurrentStream.xml", 0777), 0);
    Update(kExampleText);
    // A second failed attempt. The log expected below has one error line for both attempts and
    // counts them only in the summary.
    Update("<Plugin et=\"4.5\">held too</Plugin>\n");
    EXPECT_EQ(Filtered(), std::string(kExampleKept) + "<Plugin et=\"4.5\">held too</Plugin>\n")
        << "the other file is still written";
    ASSERT_EQ(rmdir("Zolvarin/CurrentStream.xml"), 0);
    ASSERT_EQ(unlink("Zolvarin/CurrentStreamFiltered.xml"), 0);
    // Swaps the roles: from here the stream file can be opened and the filtered one cannot, which
    // shows that each file keeps its own text and its own count of failures.
    ASSERT_EQ(mkdir("Zolvarin/CurrentStreamFiltered.xml", 0777), 0);
    // The quiet time runs from the last failure, not from the first success: the very next update
    // delivers the kept text and already logs that publishing works again.
    platform.PassTime(kQuietMilliseconds);
    Update("<Plugin et=\"5.0\">next</Plugin>\n");
    EXPECT_EQ(Stream(), std::string(kExampleText) + "<Plugin et=\"4.5\">held too</Plugin>\n" +
                            "<Plugin et=\"5.0\">next</Plugin>\n")
        << "in order, nothing lost";
    ASSERT_EQ(rmdir("Zolvarin/CurrentStreamFiltered.xml"), 0);
    // No time has passed since the filtered file's failure, so this delivers its text but does not
    // yet end the run of failures; the summary with 1 attempt comes from the update after the next
    // PassTime.
    Update("");
    EXPECT_EQ(Filtered(), "<Plugin et=\"5.0\">next</Plugin>\n") << "an empty update delivers what was kept";
    platform.PassTime(kQuietMilliseconds);
    Update("<x/>\n");
    EXPECT_EQ(LogLines(),
              "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
              "reader?); its text is kept until it works.\n"
              "<TIME>: Publishing stream data file 'Zolvarin\\CurrentStream.xml' has worked for 30 s "
              "again; 2 attempts failed before.\n"
              "<TIME>: Error opening filtered stream data file 'Zolvarin\\CurrentStreamFiltered.xml' "
              "(held by a reader?); its text is kept until it works.\n"
              "<TIME>: Publishing filtered stream data file 'Zolvarin\\CurrentStreamFiltered.xml' has "
              "worked for 30 s again; 1 attempt failed before.\n");
}

TEST_F(ResultStreamTest, AFailureThatComesBackWithinTheQuietTimeBelongsToTheSameRun) {
    FakePlatform platform;
    // The file has to exist before the first round, because the round begins by renaming it.
    WriteBytes(dir_ / "Zolvarin/CurrentStream.xml", "");
    for (int round = 0; round < 5; ++round) {
        // Held as a reader would hold it: the file set aside, a folder in its place.
        ASSERT_EQ(rename("Zolvarin/CurrentStream.xml", "Zolvarin/CurrentStream.held"), 0);
        ASSERT_EQ(mkdir("Zolvarin/CurrentStream.xml", 0777), 0);
        Update("<Held/>\n");
        ASSERT_EQ(rmdir("Zolvarin/CurrentStream.xml"), 0);
        ASSERT_EQ(rename("Zolvarin/CurrentStream.held", "Zolvarin/CurrentStream.xml"), 0);
        // One millisecond short of the quiet time: the next update succeeds, but the run stays
        // open, and the failure of the following round joins it instead of logging a new error
        // line.
        platform.PassTime(kQuietMilliseconds - 1);
        Update("<Free/>\n");
    }
    EXPECT_EQ(LogLines(), "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
                          "reader?); its text is kept until it works.\n");
    // Now the last failure is more than the quiet time ago, so the next success closes the run and
    // reports all 5 failed attempts at once.
    platform.PassTime(kQuietMilliseconds);
    Update("<End/>\n");
    EXPECT_EQ(LogLines(),
              "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
              "reader?); its text is kept until it works.\n"
              "<TIME>: Publishing stream data file 'Zolvarin\\CurrentStream.xml' has worked for 30 s "
              "again; 5 attempts failed before.\n");
    std::string expected;
    for (int round = 0; round < 5; ++round) {
        expected += "<Held/>\n<Free/>\n";
    }
    // The failures cost no text: in each round "<Held/>" was kept and written ahead of "<Free/>".
    EXPECT_EQ(Stream(), expected + "<End/>\n");
}

TEST_F(ResultStreamTest, ARunStillOpenIsSummedUpWhenItsEndIsAskedFor) {
    FakePlatform platform;
    ASSERT_EQ(mkdir("Zolvarin/CurrentStream.xml", 0777), 0);
    Update("<A/>\n");
    Update("<B/>\n");
    EndFailureStreaks();
    // The second call finds no run left to sum up and adds no line; the log below has the summary
    // once.
    EndFailureStreaks();
    EXPECT_EQ(LogLines(), "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
                          "reader?); its text is kept until it works.\n"
                          "<TIME>: Publishing stream data file 'Zolvarin\\CurrentStream.xml' still fails; 2 "
                          "attempts failed so far.\n");
}

TEST_F(ResultStreamTest, TextBeyondTheKeepBufferIsDroppedAndTheLogSaysHowMuch) {
    FakePlatform platform;
    ASSERT_EQ(mkdir("Zolvarin/CurrentStream.xml", 0777), 0);
    // The first text leaves 112 KiB of the buffer free, too little for the 200 KiB of the second,
    // which are the 204800 bytes in the log. Neither text ends with a line feed, so the "c"
    // written later follows the first one directly.
    const std::string first(400 * 1024, 'a'), second(200 * 1024, 'b');
    Update(first);
    Update(second);
    ASSERT_EQ(rmdir("Zolvarin/CurrentStream.xml"), 0);
    platform.PassTime(kQuietMilliseconds);
    Update("c");
    // The buffer holds 512 KiB: all of the first text; the second does not fit whole and goes whole.
    ExpectSameBytes(Stream(), first + "c", "CurrentStream.xml");
    EXPECT_EQ(LogLines(),
              "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
              "reader?); its text is kept until it works.\n"
              "<TIME>: The kept text of stream data file 'Zolvarin\\CurrentStream.xml' fills its "
              "buffer; further text is dropped until it works.\n"
              "<TIME>: Publishing stream data file 'Zolvarin\\CurrentStream.xml' has worked for 30 s "
              "again; 2 attempts failed before.\n"
              "<TIME>: 204800 bytes of text for stream data file 'Zolvarin\\CurrentStream.xml' did not "
              "fit into its keep buffer and were dropped.\n");
}

// The stream file on a disk that fills up once bytesUntilFull more bytes have been written to it.
size_t bytesUntilFull = 0;
// The stream file's handle while it is the file opened last, otherwise kNoFile.
PlatformFile fullFile = kNoFile;

FileOutcome OpenOnAFillingDisk(const char* path, int createMissing, PlatformFile* file,
                               unsigned long long* size) {
    FileOutcome outcome = BackendServices().openForAppending(path, createMissing, file, size);
    // Set anew at each opening: a closed file's handle value may come back for another file, and
    // the filtered file must not inherit the limit of the stream file.
    fullFile = strcmp(path, run.streamPath) == 0 ? *file : kNoFile;
    return outcome;
}

size_t WriteOnAFillingDisk(PlatformFile file, const void* bytes, size_t count) {
    if (file != fullFile) {
        return BackendServices().writeFile(file, bytes, count);
    }
    // Writes only what still fits and returns the backend's count, so the caller sees a short
    // write. With 4 bytes left and a line of 30, 4 bytes reach the file, 4 is returned, and the
    // next write takes none.
    size_t taken = count < bytesUntilFull ? count : bytesUntilFull;
    bytesUntilFull -= taken;
    return BackendServices().writeFile(file, bytes, taken);
}

TEST_F(ResultStreamTest, AnAppendCutShortByAFullDiskIsUndoneAndItsTextKept) {
    FakePlatform platform;
    platform.services.openForAppending = OpenOnAFillingDisk;
    platform.services.writeFile = WriteOnAFillingDisk;
    WriteBytes(dir_ / "Zolvarin/CurrentStream.xml", "<Stream>\n");
    // Less than the 30 bytes of the first line, so the append breaks off inside "<Plugin" and the
    // 4 bytes written have to be taken back.
    bytesUntilFull = 4;
    Update("<Plugin et=\"1.0\">one</Plugin>\n");
    EXPECT_EQ(Stream(), "<Stream>\n") << "no part of a line is left behind";
    // Room for both lines, the kept one and the new one. No time passes on the fake clock, so the
    // log has the error but no summary yet.
    bytesUntilFull = 1000;
    Update("<Plugin et=\"2.0\">two</Plugin>\n");
    EXPECT_EQ(Stream(), "<Stream>\n<Plugin et=\"1.0\">one</Plugin>\n<Plugin et=\"2.0\">two</Plugin>\n");
    EXPECT_EQ(LogLines(),
              "<TIME>: Error writing stream data file 'Zolvarin\\CurrentStream.xml' (disk full?); "
              "its text is kept until it works.\n");
}

// Counts down in RefusingReplace; at 0 replacements go through to the backend again.
int replacementsToRefuse = 0;

// Refuses to replace CurrentStream.xml a given number of times, as a reader holding it would.
int RefusingReplace(PlatformFile file, const char* source, const char* destination) {
    // Only the stream file is refused. Replacing any other file goes through and does not use up
    // the count.
    if (strcmp(destination, run.streamPath) == 0 && replacementsToRefuse > 0) {
        --replacementsToRefuse;
        return 0;
    }
    return BackendServices().replaceWithFile(file, source, destination);
}

TEST_F(ResultStreamTest, AStreamFileThatOwesItsHeaderGetsItBeforeAnyTextAndAMissingOneIsStartedAgain) {
    constexpr char kHeader[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rFactorStream>\n\n<SessionInfo>\n"
        " <rFactorID>2</rFactorID>\n <rFactorVersion>rFactor2 v1.880</rFactorVersion>\n"
        " <PluginVersion>Zolvarin v2.1.880 - Build: 20141102.V6</PluginVersion>\n"
        " <ServerStart>0</ServerStart>\n <ServerState>2</ServerState>\n"
        " <SessionStart>0</SessionStart>\n</SessionInfo>\n<Stream>\n"
        "<Plugin et=\"0.0\">New session started</Plugin>\n"
        "<Plugin et=\"0.1\">Result stream output is enabled for all nodes</Plugin>\n";
    constexpr char kOldStatusForm[] = "<rFactorStream>status form of the last session</rFactorStream>\n";
    TestRun().outputReady = 1;
    WriteBytes(dir_ / "Zolvarin/CurrentStream.xml", kOldStatusForm);
    FakePlatform platform;
    platform.services.replaceWithFile = RefusingReplace;
    // The header's try and retries, then the same at the first update.
    replacementsToRefuse = 2 * (1 + kReplacementRetries);
    // Uses up the first half of the refusals, one try and its retries, and leaves the old form in
    // place with the header still owed.
    WriteStreamHeaders();
    EXPECT_EQ(Stream(), kOldStatusForm);
    // Uses up the second half. Appending "<A/>" now would put it behind the old document, so the
    // text has to wait together with the header.
    Update("<A/>\n");
    EXPECT_EQ(Stream(), kOldStatusForm) << "no text behind the old form";
    platform.PassTime(kQuietMilliseconds);
    // No refusals are left: the header replaces the old form, then the kept "<A/>" and the new
    // "<B/>" follow in order.
    Update("<B/>\n");
    EXPECT_EQ(Stream(), std::string(kHeader) + "<A/>\n<B/>\n");

    // Texts already delivered do not come back with the new file: it holds the header and "<C/>"
    // only.
    ASSERT_EQ(unlink("Zolvarin/CurrentStream.xml"), 0);
    Update("<C/>\n");
    EXPECT_EQ(Stream(), std::string(kHeader) + "<C/>\n")
        << "a file gone missing starts again with its header";
    // A try with all its retries counts as one attempt, so WriteStreamHeaders and the first update
    // make 2. The file that went missing adds no line.
    EXPECT_EQ(LogLines(),
              "<TIME>: Error replacing stream data file 'Zolvarin\\CurrentStream.xml' (held by a "
              "reader?); its text is kept until it works.\n"
              "<TIME>: Publishing stream data file 'Zolvarin\\CurrentStream.xml' has worked for 30 s again; "
              "2 attempts failed before.\n");
}

TEST_F(ResultStreamTest, AFailureIsCaughtAndLoggedByTheStepItHappensIn) {
    {
        FakePlatform platform;
        platform.FailOpening(run.filteredStreamPath);
        Update("<A/>\n");
    }
    // The stream file is written before the filtering starts, so a failure there does not take the
    // text from it.
    EXPECT_EQ(Stream(), "<A/>\n");
    EXPECT_EQ(LogLines(), "<TIME>: General exception FilterResultStream().\n");

    {
        FakePlatform platform;
        platform.FailOpening(run.streamPath);
        Update("<B/>\n");
    }
    // The first block's failure left no filtered file either, so "<missing>" covers both updates.
    // The second failure is caught further out, which is why the log names another step.
    EXPECT_EQ(Filtered(), "<missing>") << "a failure in the stage skips the filtering";
    EXPECT_EQ(LogLines(), "<TIME>: General exception FilterResultStream().\n"
                          "<TIME>: General exception in UpdateScoring().\n");
}

TEST_F(ResultStreamTest, FilteringReportsFalseOnlyForACaughtFailure) {
    const char text[] = "<A/>\n<Score/>\n";
    // Calls the filtering directly, without the stage around it, to see the return value: true
    // when the lines are written and when the file cannot be opened, false only when a failure was
    // raised and caught.
    EXPECT_TRUE(FilterResultStream(text));
    EXPECT_STREQ(text, "<A/>\n<Score/>\n") << "the text is read, never changed";

    ASSERT_EQ(unlink("Zolvarin/CurrentStreamFiltered.xml"), 0);
    ASSERT_EQ(mkdir("Zolvarin/CurrentStreamFiltered.xml", 0777), 0);
    EXPECT_TRUE(FilterResultStream(text)) << "a file that does not open is no failure";

    FakePlatform platform;
    platform.FailOpening(run.filteredStreamPath);
    EXPECT_FALSE(FilterResultStream(text));
}

TEST_F(ResultStreamTest, ATextOfExactly32767CharactersIsPublishedWhole) {
    LongText text;
    text.FillNear(32767);
    std::string last = "<Plugin et=\"99.0\">the last line ends at character 32767";
    // The last line has 55 characters, so the text is padded to 32712 and comes to 32767 with it.
    // The line has no line end in the text but gets one in the filtered file.
    text.PadTo(32767 - last.size());
    text.text += last;
    text.kept += last + "\n";
    ASSERT_EQ(text.text.size(), 32767u);

    Update(text.text);
    ExpectSameBytes(Stream(), text.text, "CurrentStream.xml");
    ExpectSameBytes(Filtered(), text.kept, "CurrentStreamFiltered.xml");
}

TEST_F(ResultStreamTest, ATextOfHundredsOfKilobytesIsPublishedWholeWithItsLinesIntact) {
    LongText text;
    text.FillNear(32760);
    text.PadTo(32760);
    text.Score("xy<Score et=\"1.0\"/>"); // bytes 32762 to 32767: a 32768-byte copy would cut it to "<Scor"
    text.Kept(std::string(70000, 'k'));  // one line longer than 32768 characters
    text.FillNear(600000);
    // Brings the text to exactly 600000 characters with a line end, so the score node added next
    // is a line of its own and must be missing from the filtered file.
    text.PadTo(600000);
    text.text += "<Score et=\"9.0\"/>"; // a score line at the very end, without line end
    ASSERT_GT(text.text.size(), 600000u);

    Update(text.text);
    ExpectSameBytes(Stream(), text.text, "CurrentStream.xml");
    ExpectSameBytes(Filtered(), text.kept, "CurrentStreamFiltered.xml");
    EXPECT_EQ(LogLines(), "<missing>");
}

// The whole scoring update, with a long stream text and vehicles, takes no memory from the heap.
TEST(ScoringUpdateAllocationTest, AnUpdateAllocatesNothingOnTheHeap) {
    WorkDir dir;
    ResetModuleState();
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    WriteBytes(dir / "Zolvarin.ini", "[InGameStart]\nRace1=4\n");
    FormatText(TestRun().iniPath, "%s", "Zolvarin.ini");
    LongText text;
    text.FillNear(400000);
    text.PadTo(400000);
    RecordBuilder builder;
    builder.Session(session_at::kSessionNumber, int32_t{10})
        .SessionText(session_at::kTrackName, 64, "Track & <Test>")
        .SessionText(session_at::kPlayerFileName, 64, "Player One");
    for (size_t i = 0; i < 20; ++i) {
        builder.AddVehicle().VehicleText(i, vehicle_at::kDriverName, 32, "Driver " + std::to_string(i));
    }
    // Built, like the texts and the builder, before any counter starts, so that the test's own
    // strings are not counted as the update's.
    GuardedRecord record(builder, text.text);
    {
        // This update adopts the profile and logs it; the log's first local time may make the C
        // runtime load its time zone, kept for the process, so only operator new is looked at here.
        ScopedAllocationCounter counter;
        RunScoringUpdate(record.Record());
        EXPECT_EQ(counter.Counts().operatorNewCalls, 0);
    }
    // Made from the same builder, so it has the same session and 20 vehicles and differs from the
    // long record in the stream text only. A difference between the two counts below can then come
    // only from the text's length.
    GuardedRecord shortRecord(builder, "<A/>\n");

    AllocationCounts small, large;
    {
        ScopedAllocationCounter counter;
        RunScoringUpdate(shortRecord.Record());
        small = counter.Counts();
    }
    {
        ScopedAllocationCounter counter;
        RunScoringUpdate(record.Record());
        large = counter.Counts();
    }
    EXPECT_EQ(large.operatorNewCalls, 0);
    EXPECT_EQ(small.operatorNewCalls, 0);
    // Where malloc cannot be counted, only the checks of operator new above apply.
    if (MallocIsCounted()) {
        // Only the C runtime's own stream buffers: as many as for a short text, all given back.
        EXPECT_EQ(large.mallocCalls, small.mallocCalls);
        EXPECT_EQ(large.mallocOutstanding, 0);
        // The stream text has 400000 bytes, so a copy of it on the heap would go far beyond this
        // limit.
        EXPECT_LT(large.largestMalloc, 64u * 1024) << "nothing the size of the stream text";
        RecordProperty("mallocCallsPerUpdate", std::to_string(large.mallocCalls));
        RecordProperty("largestMalloc", std::to_string(large.largestMalloc));
    }
    std::string stream = ReadBytes(dir / "Zolvarin/CurrentStream.xml");
    ASSERT_GT(stream.size(), 400005u);
    // Compares only the end of the file, since the first update wrote to it before: "<A/>\n" has 5
    // bytes and the long text exactly 400000, which makes the last 400005.
    ExpectSameBytes(stream.substr(stream.size() - 400005), "<A/>\n" + text.text, "CurrentStream.xml");
}

// The same stream checks through a host that loads the plugin and plays a script, instead of
// direct calls to the stage.
class ResultStreamScenarioTest : public ScenarioTest {};

TEST_P(ResultStreamScenarioTest, AnUpdatesTextReachesBothFilesWithWindowsLineEnds) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    std::string first = RecordFile(RecordBuilder().Stream(kExampleText));
    std::string second = RecordFile(RecordBuilder().Stream("<Score et=\"5\"/> 100%\n<Plugin>%s</Plugin>\n"));
    Run("load\ncreate 0\nscoring 0 " + first + "\nscoring 0 " + second + "\n");
    // The first text ends without a line feed, so in the stream file the second one's score node
    // shares a line with "last line". The filtering looks at each text by itself: it keeps "last
    // line" and still drops the score node. "%s" and "100%" must come out as they went in.
    EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"), "<Plugin et=\"1.5\">first line</Plugin>\n"
                                                    "<Result><Score et=\"2.0\" driver=\"Ann\"/></Result>\n"
                                                    "\n"
                                                    "<Plugin et=\"3.5\">third line</Plugin>\n"
                                                    "<Plugin et=\"4.0\">last line</Plugin>"
                                                    "<Score et=\"5\"/> 100%\n"
                                                    "<Plugin>%s</Plugin>\n");
    EXPECT_EQ(Output("Zolvarin/CurrentStreamFiltered.xml"), "<Plugin et=\"1.5\">first line</Plugin>\n"
                                                            "<Plugin et=\"3.5\">third line</Plugin>\n"
                                                            "<Plugin et=\"4.0\">last line</Plugin>\n"
                                                            "<Plugin>%s</Plugin>\n");
}

TEST_P(ResultStreamScenarioTest, ATextOfHundredsOfKilobytesReachesBothFilesWhole) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    LongText text;
    text.FillNear(32760);
    text.PadTo(32760);
    text.Score("xy<Score et=\"1.0\"/>");
    text.Kept(std::string(70000, 'k'));
    text.FillNear(300000);
    text.PadTo(300000);
    Run("load\ncreate 0\nscoring 0 " + RecordFile(RecordBuilder().Stream(text.text)) + "\n");
    ExpectSameBytes(Output("Zolvarin/CurrentStream.xml"), text.text, "CurrentStream.xml");
    ExpectSameBytes(Output("Zolvarin/CurrentStreamFiltered.xml"), text.kept, "CurrentStreamFiltered.xml");
}

// One pass marks the lines of up to 32,768 for both files; the lines of a text with more are found
// past the last mark by each file's pass of its own. Exactly as many lines as marks, and one more,
// with a score line, an empty line and a kept one about the last mark.
TEST_P(ResultStreamScenarioTest, ATextOfMoreLinesThanOnePassMarksReachesBothFilesWhole) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    LongText texts[2];
    for (int lines : {32768, 32769}) {
        LongText& text = texts[lines - 32768];
        for (int n = 0; n + 1 < lines; ++n) {
            std::string number = std::to_string(n);
            if (n == 32766 || n % 3 == 2) {
                text.Score("<Score n=\"" + number + "\"/>");
            } else if (n == 32767 || n % 50 == 0) {
                text.text += "\n";
            } else {
                text.Kept("<P>" + number + "</P>");
            }
        }
        text.text += "<End/>"; // the last line, without line end: the stream runs on into the next text
        // The filtered file closes the line itself, so its two contents can simply be joined
        // below.
        text.kept += "<End/>\n";
    }
    Run("load\ncreate 0\nscoring 0 " + RecordFile(RecordBuilder().Stream(texts[0].text)) + "\nscoring 0 " +
        RecordFile(RecordBuilder().Stream(texts[1].text)) + "\n");
    ExpectSameBytes(Output("Zolvarin/CurrentStream.xml"), texts[0].text + texts[1].text, "CurrentStream.xml");
    ExpectSameBytes(Output("Zolvarin/CurrentStreamFiltered.xml"), texts[0].kept + texts[1].kept,
                    "CurrentStreamFiltered.xml");
}

// Whether the host's last four answers are two scoring updates and the end of the script.
bool BothUpdatesReturned(const std::string& printed) {
    std::vector<std::string> lines;
    // Takes only lines that end with a line feed; an unfinished rest is left out.
    for (size_t start = 0, end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(printed.substr(start, end - start));
    }
    size_t n = lines.size();
    // The count is tested first, because n is unsigned and n - 4 would wrap round for a shorter
    // output. rfind with position 0 asks whether the line begins with "scoring ".
    return n >= 4 && lines[n - 4].rfind("scoring ", 0) == 0 && lines[n - 3].rfind("scoring ", 0) == 0 &&
           lines[n - 2] == "destroyed 0" && lines[n - 1] == "unloaded";
}

// A host may hand over no result stream at all: that update publishes no stream text, and the rest
// of the update and the updates around it go on as usual.
TEST_P(ResultStreamScenarioTest, AnUpdateWithoutResultStreamLeavesBothFilesAsTheyAre) {
    ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
    std::string text = RecordFile(RecordBuilder().Stream("<A/>\n<Score/>\n"));
    std::string none =
        RecordFile(RecordBuilder().NullStream().SessionText(session_at::kTrackName, 64, "No stream"));
    std::string printed =
        Run("load\ncreate 0\nscoring 0 " + text + "\nscoring 0 " + none + "\ndestroy 0\nunload\n");
    // An update that brought the host down would leave these answers out, so they are checked
    // before the files.
    EXPECT_TRUE(BothUpdatesReturned(printed)) << printed;
    EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"), "<A/>\n<Score/>\n");
    EXPECT_EQ(Output("Zolvarin/CurrentStreamFiltered.xml"), "<A/>\n");
    // The track name is set only in the record without a stream, so finding it shows that the rest
    // of that update was published.
    EXPECT_NE(Output("Zolvarin/CurrentScoring.xml").find("\n <TrackName>No stream</TrackName>\n"),
              std::string::npos);

    // First in a load, and followed by an update with text.
    printed = Run("load\ncreate 0\nscoring 0 " + none + "\nscoring 0 " + text + "\ndestroy 0\nunload\n");
    EXPECT_TRUE(BothUpdatesReturned(printed)) << printed;
    // The second load appends to the files the first one left, so the text is there twice; the
    // updates without a stream added nothing, not even an empty line.
    EXPECT_EQ(Output("Zolvarin/CurrentStream.xml"), "<A/>\n<Score/>\n<A/>\n<Score/>\n");
    EXPECT_EQ(Output("Zolvarin/CurrentStreamFiltered.xml"), "<A/>\n<A/>\n");
    EXPECT_EQ(Output("Zolvarin/Zolvarin.log"), "<missing>") << "no failure caught";
}

// Tests written with TEST_P run only once they are instantiated with their parameters, here the
// two hosts.
INSTANTIATE_ON_BOTH_HOSTS(ResultStreamScenarioTest);

} // namespace
