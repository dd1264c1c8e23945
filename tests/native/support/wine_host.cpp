// The script host that drives the real InternalsPlugin.dll under Wine through the Windows-side
// test host. Absolute POSIX paths in a script become Wine paths on drive Z:.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/native/support/files.h"
#include "tests/native/support/script_host.h"

namespace {

const std::string kWin64Dir = ZOLVARIN_WIN64_DIR;
const std::string kDllPath = kWin64Dir + "/InternalsPlugin.dll";
const std::string kTestHostPath = kWin64Dir + "/tests/wine/test_host.exe";
const std::string kRunUnderWine = std::string(ZOLVARIN_SOURCE_DIR) + "/tests/wine/run_under_wine.sh";

std::string ToWinePath(const std::string& posixPath) {
    std::string path = "Z:" + posixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string TranslateLine(const std::string& line) {
    std::istringstream words(line);
    std::string word, result;
    bool first = true;
    while (words >> word) {
        result += (first ? "" : " ") + (word[0] == '/' ? ToWinePath(word) : word);
        first = false;
    }
    return line.rfind("load", 0) == 0 && result == "load" ? "load " + ToWinePath(kDllPath) : result;
}

std::string WithoutCarriageReturns(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c != '\r') {
            result += c;
        }
    }
    return result;
}

int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot start Wine");
    }
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, count);
    }
    return pclose(pipe);
}

class WineHost : public ScriptHost {
public:
    WineHost() : scratch_(std::filesystem::temp_directory_path() / "zolvarin-wine-scripts") {
        std::filesystem::create_directories(scratch_);
    }

    std::string Run(const std::string& script) override {
        std::istringstream lines(script);
        std::string line, translated;
        while (std::getline(lines, line)) {
            translated += TranslateLine(line) + "\n";
        }
        // Two hosts may run at once, as two servers' processes do: each run has a script of its own.
        static std::atomic<int> runs{0};
        std::string name = "script-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
        std::string stem = (scratch_ / name).string();
        WriteBytes(stem + ".txt", translated);
        std::string command = "'" + kRunUnderWine + "' '" + kTestHostPath + "' '" +
                              ToWinePath(stem + ".txt") + "' 2>'" + stem + ".err'";
        std::string output;
        int status = RunCommand(command, output);
        if (status != 0 && output.empty()) {
            // Wine itself did not come up (the program printed nothing, not even its first answer),
            // which happens now and then while its server starts or stops; once more is fair.
            status = RunCommand(command, output);
        }
        if (status != 0) {
            // Whatever the script checks next would be read from files this run did not write.
            ADD_FAILURE() << "the Wine test host ended with status " << status << " after printing:\n"
                          << output << "and on its error stream:\n"
                          << ReadBytes(stem + ".err");
            output += "exit status " + std::to_string(status) + "\n";
        }
        std::error_code ignored; // a run of its own leaves no script behind
        std::filesystem::remove(stem + ".txt", ignored);
        std::filesystem::remove(stem + ".err", ignored);
        return WithoutCarriageReturns(output);
    }

    bool WritesCrlf() const override { return true; }

    std::string DirectoryAsPluginSeesIt(const std::string& posixPath) const override {
        return ToWinePath(posixPath);
    }

private:
    std::filesystem::path scratch_;
};

} // namespace

std::unique_ptr<ScriptHost> MakeWineHost() {
    return std::make_unique<WineHost>();
}

std::string WineHostUnavailableReason() {
    if (!Exists(kDllPath) || !Exists(kTestHostPath)) {
        return "no win64 build at " + kWin64Dir + " (cmake --workflow or cmake --build --preset win64)";
    }
    return "";
}
