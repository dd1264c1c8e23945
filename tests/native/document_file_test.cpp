// The document file and its lines: line ends as the platform wants them (written here with Windows'
// "\r\n" as the native backend never does), texts larger than the buffer, and pieces of a line that
// do not fit, which are cut rather than written past the line's end.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string>

#include "publish/document_file.h"
#include "publish/line_writer.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/work_dir.h"

namespace {

class DocumentFileTest : public testing::Test {
protected:
    void SetUp() override { platform_.services.lineEnd = "\r\n"; }

    // What a file written with write() holds afterwards.
    template <typename Write>
    std::string Written(Write write) {
        DocumentFile file;
        EXPECT_EQ(file.CreateTemporary("document.xml"), FileOutcome::kDone);
        write(file);
        EXPECT_TRUE(file.Close());
        return ReadBytes(dir_ / "document.xml");
    }

    WorkDir dir_;
    FakePlatform platform_;
};

TEST_F(DocumentFileTest, EveryLineFeedOfATextBecomesThePlatformsLineEnd) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "a"},
        {"\n", "\r\n"},
        {"a\nb", "a\r\nb"},
        {"a\r\n", "a\r\r\n"}, // as a text-mode stream writes it: the carriage return is the text's own
        {"\n\n x\n", "\r\n\r\n x\r\n"},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(Written([&](DocumentFile& f) { f.Write(text.data(), text.size()); }), bytes) << text;
    }
}

TEST_F(DocumentFileTest, ATextLargerThanTheBufferIsWrittenWhole) {
    std::string text, bytes;
    for (int i = 0; text.size() < kFileBufferCapacity * 2 + 77; ++i) {
        std::string line = "<Line n=\"" + std::to_string(i) + "\"/>";
        text += line + "\n";
        bytes += line + "\r\n";
    }
    std::string written = Written([&](DocumentFile& f) {
        f.Write("<Stream>\n", 9);
        f.Write(text.data(), text.size());
    });
    EXPECT_TRUE(written == "<Stream>\r\n" + bytes) << written.size() << " bytes";
}

TEST_F(DocumentFileTest, ALineIsItsPiecesInOrderWithTheLineEnd) {
    const char field[8] = {'A', '&', 'B', '\n', 'c', 'd', 'e', 'f'}; // no terminator within the field
    std::string written = Written([&](DocumentFile& f) {
        LineWriter w(f);
        w.Lit(" <A>").Int(INT32_MIN).Lit("::").Int(0).Lit("::").Int(255).Lit("</A>").End();
        w.Lit(" <B>").Real(-0.0005, 3).Lit("::").Real(2.25, 1).Lit("::").Real(1e20, 2).Lit("</B>").End();
        w.Lit(" <C>").Host(field).Lit("|").Text("100% %s").Lit("</C>").End();
        w.End();
    });
    EXPECT_EQ(written, " <A>-2147483648::0::255</A>\r\n"
                       " <B>-0.001::2.2::100000000000000000000.00</B>\r\n"
                       " <C>A&amp;B&#10;cdef|100% %s</C>\r\n"
                       "\r\n");
}

TEST_F(DocumentFileTest, APieceThatDoesNotFitIsCutAtTheLinesEnd) {
    const std::string longText(LineWriter::kLineCapacity * 2, 't');
    std::string written = Written([&](DocumentFile& f) {
        LineWriter w(f);
        w.Lit("<A>").Text(longText.c_str()).Lit("</A>").Real(1.5, 1).End();
        w.Lit("<B/>").End();
    });
    EXPECT_EQ(written, "<A>" + std::string(LineWriter::kLineCapacity - 1 - 3, 't') + "\r\n<B/>\r\n");
}

} // namespace
