// File helpers for tests.
#include "tests/native/support/files.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

// A file that cannot be opened gives an empty string, the same as an empty file; callers that must
// tell them apart ask Exists first.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Folders get no entry of their own, so an empty folder does not show in the result.
std::map<std::string, std::string> TreeContents(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
        }
    }
    return files;
}

std::string ReadTestData(const std::string& name) {
    std::string path = std::string(ZOLVARIN_SOURCE_DIR) + "/tests/native/data/" + name;
    if (!Exists(path)) {
        throw std::runtime_error("no test data file " + path);
    }
    return ReadBytes(path);
}

// A "\r" already there is kept, as text mode does: "a\nb" becomes "a\r\nb", and "a\r\nb" becomes
// "a\r\r\nb".
std::string WithCrlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Only the digit pattern counts, not whether it is a real date. The regex is static so that it is
// compiled once.
std::string MaskTimestamps(const std::string& text) {
    static const std::regex timestamp("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}");
    return std::regex_replace(text, timestamp, "<TIME>");
}
