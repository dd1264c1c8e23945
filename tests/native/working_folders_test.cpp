// Any working folder a Windows user can have gets whole documents: names outside every 8-bit code
// page, and paths long enough to need Windows' long form. Run on both hosts; under Wine the real
// DLL takes the folder from GetCurrentDirectoryW and hands every path back in wide characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/native/support/expected_documents.h"
#include "tests/native/support/files.h"
#include "tests/native/support/scenario.h"

namespace {

class WorkingFoldersTest : public ScenarioTest {
protected:
    // A folder name that makes the working directory, as the plugin sees it, length characters long.
    std::string NameForLength(size_t length) {
        size_t base = Directory().size() + 1; // and the separator
        return std::string(length - base, 'w');
    }
};

struct FolderCase {
    std::string name;          // of the working folder, below the test's folder; UTF-8
    std::string profile;       // the player file name as the host gives it; empty for the flat layout
    std::string profileFolder; // its folder's name, in UTF-8
    bool longForm;             // Windows gets some of the paths in the long form
};

TEST_P(WorkingFoldersTest, EveryFolderNameAndLengthGetsWholeDocuments) {
    const FolderCase cases[] = {
        {"Сервер", "", "", false},
        {"レース", "", "", false},
        {"\xF0\x9F\x8F\x81 flag", "", "", false}, // U+1F3C1, a chequered flag: two wide characters
        {"Сервер", "Пилот", "Пилот", false},
        // A host in Western Europe gives its player's name in Windows-1252: "J\xFCrgen" is "Jürgen".
        {"Сервер", "J\xFCrgen", "J\xC3\xBCrgen", false},
        {NameForLength(240), "", "", true},
        {NameForLength(190), std::string(63, 'p'), std::string(63, 'p'), true},
    };
    RecordBuilder unnamed;
    unnamed.AddVehicle().Stream("<Line>one</Line>\n");
    std::string unnamedRecord = RecordFile(unnamed);
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name.size() > 40 ? std::to_string(c.name.size()) + " bytes of name" : c.name);
        std::string folder = dir() / c.name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string record = unnamedRecord;
        std::string output = c.name + "/Zolvarin/";
        if (!c.profile.empty()) {
            WriteBytes(folder + "/Zolvarin.ini", "[DataOutput]\nUseSubfolders=1\n");
            RecordBuilder named;
            named.AddVehicle()
                .SessionText(session_at::kPlayerFileName, 64, c.profile)
                .Stream("<Line>one</Line>\n");
            record = RecordFile(named);
            output += c.profileFolder + "/";
        }
        Run("chdir " + folder + "\nload\ncreate 0\nslot 0 1 1880\nslot 0 5\nscoring 0 " + record +
            "\nscoring 0 " + record + "\ndestroy 0\nunload\n");
        std::string scoring = Output(output + "CurrentScoring.xml");
        EXPECT_NE(scoring.find("<NumVehicles>1</NumVehicles>"), std::string::npos) << scoring;
        const std::string end = "</rFactorScoring>\n";
        EXPECT_TRUE(scoring.size() > end.size() &&
                    scoring.compare(scoring.size() - end.size(), end.size(), end) == 0)
            << "whole";
        // The document reads the host's text by its own rule, whatever its folder is named.
        EXPECT_NE(scoring.find("<PlrFileName>" + c.profileFolder + "</PlrFileName>"), std::string::npos)
            << scoring;
        EXPECT_EQ(MaskTimestamps(Output(output + "CurrentStream.xml")),
                  expected::StreamHeader("<TIME>", "<TIME>") + "<Line>one</Line>\n<Line>one</Line>\n");
        std::string filtered = Output(output + "CurrentStreamFiltered.xml");
        EXPECT_NE(filtered.find("<Line>one</Line>\n<Line>one</Line>\n"), std::string::npos) << filtered;
        std::string log = Output(c.name + "/Zolvarin/Zolvarin.log");
        EXPECT_NE(log.find("Current directory given is '" + Directory() +
                           (GetParam() == HostKind::kWine ? "\\" : "/") + c.name + "'."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
        bool saysLongForm = log.find(" characters, such as '") != std::string::npos &&
                            log.find("', go to the system in the long form.\n") != std::string::npos;
        EXPECT_EQ(saysLongForm, c.longForm && GetParam() == HostKind::kWine) << log;
        for (const auto& entry : TreeContents(folder)) {
            EXPECT_EQ(entry.first.find(".tmp~"), std::string::npos) << entry.first << " left behind";
        }
    }
}

INSTANTIATE_ON_BOTH_HOSTS(WorkingFoldersTest);

} // namespace
