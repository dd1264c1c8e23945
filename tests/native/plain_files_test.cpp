// The plugin writes to and removes only its folder's own plain files: a symbolic link or a second
// name (a hard link) planted at one of its file names is left alone, and so is the file outside it
// leads to; each refusal is logged once. Run on both hosts: under Wine a symbolic link to a file
// shows in no attribute, only in the name of the file a handle reaches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"
#include "tests/native/support/work_dir.h"

namespace {

constexpr char kOutside[] = "outside file\n";

class PlainFilesTest : public ScenarioTest {
protected:
    // Puts a link of the given kind at the name, to a file outside the working directory; a
    // dangling link leads to a file that does not exist.
    enum class Link { kSymbolic, kHard, kDangling };
    void Plant(const std::string& name, Link kind) {
        std::string target = outside_ / name;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        if (kind != Link::kDangling) {
            WriteBytes(target, kOutside);
        }
        std::string at = dir() / name;
        std::filesystem::create_directories(std::filesystem::path(at).parent_path());
        ASSERT_EQ(
            kind == Link::kHard ? link(target.c_str(), at.c_str()) : symlink(target.c_str(), at.c_str()), 0)
            << at;
    }

    // The outside file behind the link at name is as it was, or still missing, and the link is there.
    void ExpectLeftAlone(const std::string& name, Link kind) {
        std::string target = outside_ / name;
        if (kind == Link::kDangling) {
            EXPECT_FALSE(std::filesystem::exists(target)) << name << ": nothing made through the link";
        } else {
            EXPECT_EQ(ReadBytes(target), kOutside) << name;
        }
        std::filesystem::file_status status = std::filesystem::symlink_status(dir() / name);
        EXPECT_EQ(status.type(), kind == Link::kHard ? std::filesystem::file_type::regular
                                                     : std::filesystem::file_type::symlink)
            << name;
    }

    WorkDir outside_;
};

struct LinkCase {
    const char* name; // below the working directory
    bool symbolic;    // otherwise a hard link
    const char* logged;
};

// Updates without a Startup: the paths stay relative, the stream files are appended to as they are.
TEST_P(PlainFilesTest, AFileToAppendToOrTheTemporaryIsNeverWrittenThroughALink) {
    constexpr char kStreamRefused[] =
        "<TIME>: The stream data file 'Zolvarin\\CurrentStream.xml' is a link or has a second name and "
        "is left alone; its text is kept until it works.\n";
    constexpr char kTemporaryRefused[] =
        "<TIME>: The temp file of scoring data file 'Zolvarin\\CurrentScoring.xml' is a link or has a "
        "second name and is left alone; the file keeps its last document.\n";
    const LinkCase cases[] = {
        {"Zolvarin/CurrentStream.xml", true, kStreamRefused},
        {"Zolvarin/CurrentStream.xml", false, kStreamRefused},
        {"Zolvarin/CurrentStreamFiltered.xml", true,
         "<TIME>: The filtered stream data file 'Zolvarin\\CurrentStreamFiltered.xml' is a link or has a "
         "second name and is left alone; its text is kept until it works.\n"},
        {"Zolvarin/CurrentScoring.tmp~", true, kTemporaryRefused},
        {"Zolvarin/CurrentScoring.tmp~", false, kTemporaryRefused},
        {"Zolvarin/Zolvarin.log", true, "<missing>"}, // the log itself: there is nowhere to say it
        {"Zolvarin/Zolvarin.log", false, "<missing>"},
    };
    RecordBuilder record;
    record.Stream("<Line>one</Line>\n");
    const std::string script = "load\ncreate 0\nscoring 0 " + RecordFile(record) + "\nscoring 0 " +
                               RecordFile(record) + "\ndestroy 0\nunload\n";
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.symbolic ? " as a symbolic link" : " as a hard link"));
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::remove_all(outside_.path() + "/Zolvarin");
        Link link = c.symbolic ? Link::kSymbolic : Link::kHard;
        Plant(c.name, link);
        Run(script);
        ExpectLeftAlone(c.name, link);
        std::string log = std::string(c.name) == "Zolvarin/Zolvarin.log"
                              ? "<missing>"
                              : MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
        EXPECT_EQ(log, c.logged);
    }
}

// A link put at a stream file's name between two updates, once this load has written the file and
// knows it as it left it, is refused as at the first open. The outside file has the size the plugin
// left, so its size alone does not tell the two apart. The host waits for the link.
TEST_P(PlainFilesTest, ALinkPlantedBetweenTwoUpdatesIsRefused) {
    const LinkCase cases[] = {
        {"Zolvarin/CurrentStream.xml", true, nullptr},
        {"Zolvarin/CurrentStream.xml", false, nullptr},
        {"Zolvarin/CurrentStreamFiltered.xml", true, nullptr},
    };
    constexpr char kLeft[] = "<Line>out</Line>\n"; // the size of "<Line>one</Line>\n"
    RecordBuilder record;
    record.Stream("<Line>one</Line>\n");
    const std::string turns = dir() / "turns";
    const std::string script = "load\ncreate 0\nscoring 0 " + RecordFile(record) + "\nmake-file " + turns +
                               "/written\nwait-for " + turns + "/planted\nscoring 0 " + RecordFile(record) +
                               "\ndestroy 0\nunload\n";
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.symbolic ? " as a symbolic link" : " as a hard link"));
        std::filesystem::remove_all(dir() / "Zolvarin");
        std::filesystem::remove_all(outside_.path() + "/Zolvarin");
        std::filesystem::remove_all(turns);
        std::filesystem::create_directories(turns);
        std::thread planter([&] {
            for (int waited = 0; !Exists(turns + "/written") && waited < 60000; waited += 10) {
                usleep(10000);
            }
            std::filesystem::remove(dir() / c.name);
            Plant(c.name, c.symbolic ? Link::kSymbolic : Link::kHard);
            WriteBytes(outside_ / c.name, kLeft);
            WriteBytes(turns + "/planted", "");
        });
        Run(script);
        planter.join();
        EXPECT_EQ(ReadBytes(outside_ / c.name), kLeft) << "the outside file is as it was";
        std::string stream = std::string(c.name) == "Zolvarin/CurrentStream.xml"
                                 ? "stream data file"
                                 : "filtered stream data file";
        EXPECT_EQ(
            MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
            "<TIME>: The " + stream + " '" + std::string(c.name).replace(8, 1, "\\") +
                "' is a link or has a second name and is left alone; its text is kept until it works.\n");
    }
}

TEST_P(PlainFilesTest, ADanglingLinkAtTheTemporarysNameMakesNoFileOutside) {
    std::filesystem::create_directories(dir() / "Zolvarin");
    Plant("Zolvarin/CurrentScoring.tmp~", Link::kDangling);
    RecordBuilder record;
    Run("load\ncreate 0\nscoring 0 " + RecordFile(record) + "\ndestroy 0\nunload\n");
    ExpectLeftAlone("Zolvarin/CurrentScoring.tmp~", Link::kDangling);
    EXPECT_EQ(Output("Zolvarin/CurrentScoring.xml"), "<missing>");
    EXPECT_EQ(MaskTimestamps(Output("Zolvarin/Zolvarin.log")),
              "<TIME>: The temp file of scoring data file 'Zolvarin\\CurrentScoring.xml' is a link or has a "
              "second name and is left alone; the file keeps its last document.\n");
}

TEST_P(PlainFilesTest, TheProfileLayoutLeavesLinksAtTheFlatNamesAndSaysSoOnce) {
    WriteBytes(dir() / "Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
    Plant("Zolvarin/CurrentScoring.xml", Link::kSymbolic);
    Plant("Zolvarin/CurrentStream.xml", Link::kHard);
    WriteBytes(dir() / "Zolvarin/CurrentStreamFiltered.xml", "a flat file of an earlier load\n");
    RecordBuilder named;
    named.SessionText(session_at::kPlayerFileName, 64, "Driver1");
    // Startup waits for the profile; the first named record removes the flat files, StartSession again.
    Run("load\ncreate 0\nslot 0 1 1880\nscoring 0 " + RecordFile(named) + "\nslot 0 5\ndestroy 0\nunload\n");
    ExpectLeftAlone("Zolvarin/CurrentScoring.xml", Link::kSymbolic);
    ExpectLeftAlone("Zolvarin/CurrentStream.xml", Link::kHard);
    EXPECT_EQ(Output("Zolvarin/CurrentStreamFiltered.xml"), "<missing>") << "a plain flat file is removed";
    std::string log = MaskTimestamps(Output("Zolvarin/Zolvarin.log"));
    for (const char* name : {"CurrentScoring.xml", "CurrentStream.xml"}) {
        std::string line = "<TIME>: Leaving 'Zolvarin\\" + std::string(name) +
                           "' alone: it is a link or has a second name.\n";
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << name << " in\n" << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << name << " logged once";
    }
    EXPECT_NE(Output("Zolvarin/Driver1/CurrentScoring.xml"), "<missing>");
}

INSTANTIATE_ON_BOTH_HOSTS(PlainFilesTest);

} // namespace
