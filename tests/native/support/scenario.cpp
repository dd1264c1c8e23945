// Runs scripts on either host and reads back what the plugin wrote.
#include "tests/native/support/scenario.h"

#include <stdlib.h>

#include <filesystem>

#include "tests/native/support/files.h"

// Ties each parameterised test to one host and lets all tests compare files in one form. SetUp
// must have created host_ before Run, Output or Directory is called, since each of them goes
// through it. A script's record comes from RecordFile, Run plays the script, and Output then reads
// what was written below dir_.
std::string HostKindName(const testing::TestParamInfo<HostKind>& info) {
    return info.param == HostKind::kNative ? "Native" : "Wine";
}

void ScenarioTest::SetUp() {
    // scratch_ was made after dir_ and is the working directory now; the host works in dir_.
    std::filesystem::current_path(dir_.path());
    if (GetParam() == HostKind::kNative) {
        host_ = MakeNativeHost();
        return;
    }
    std::string reason = WineHostUnavailableReason();
    if (!reason.empty()) {
        // Only the variable's presence counts, so even an empty value turns the skip into a
        // failure.
        if (getenv("ZOLVARIN_REQUIRE_WINE") != nullptr) {
            FAIL() << reason;
        }
        GTEST_SKIP() << reason;
    }
    host_ = MakeWineHost();
}

std::string ScenarioTest::Output(const std::string& relativePath) {
    std::string path = dir_ / relativePath;
    if (!Exists(path)) {
        return "<missing>";
    }
    std::string bytes = ReadBytes(path);
    if (!host_->WritesCrlf()) {
        return bytes;
    }
    std::string folded;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Drops a carriage return only when a line feed follows: "a\r\nb" becomes "a\nb", while a
        // lone "\r" stays and shows up in the comparison.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            continue;
        }
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            ADD_FAILURE() << relativePath << ": a line end without carriage return at byte " << i;
        }
        folded += bytes[i];
    }
    return folded;
}

std::string ScenarioTest::RecordFile(const RecordBuilder& record) {
    std::string path = scratch_ / ("record-" + std::to_string(++records_) + ".bin");
    record.WriteFile(path);
    return path;
}
