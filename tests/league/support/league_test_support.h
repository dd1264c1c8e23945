// What zolvarin-league's tests share: temporary folders, files, a race-host event made once under
// Wine, and a local HTTP server with faults (http_fault_server.py).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace league_test {

// A new empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The Sessions folder of one race-host event under Wine (practice and qualifying of three minutes
// and a race of 20 laps with stops, ten cars, seed 7), made once for the test program. Empty, with the reason
// in *why, when the win64 build or Wine is not there.
std::filesystem::path RaceHostSessions(std::string* why);

// The Sessions folder of a race-host run with these options (after --speed 0), made once each.
std::filesystem::path RaceHostRun(const std::vector<std::string>& options, std::string* why);

// Skips the test (fails it under ZOLVARIN_REQUIRE_WINE) when the race host cannot run.
#define LEAGUE_REQUIRE_RACE_HOST(sessions)                                                                   \
    LEAGUE_REQUIRE_RACE_HOST_RUN(sessions, league_test::RaceHostSessions)

// The same for any run: made(&why) gives the Sessions folder.
#define LEAGUE_REQUIRE_RACE_HOST_RUN(sessions, made)                                                         \
    std::string why_##sessions;                                                                              \
    const std::filesystem::path sessions = made(&why_##sessions);                                            \
    if (sessions.empty()) {                                                                                  \
        if (getenv("ZOLVARIN_REQUIRE_WINE") != nullptr) {                                                    \
            FAIL() << why_##sessions;                                                                        \
        }                                                                                                    \
        GTEST_SKIP() << why_##sessions;                                                                      \
    }

// A program run to its end: its exit status (-1 when it did not exit), what it wrote to each stream.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Starts a program with its output to files in `scratch`; Finish waits for it.
class Started {
public:
    Started(const std::vector<std::string>& arguments, const std::filesystem::path& scratch);
    Ran Finish();

private:
    int pid_ = -1;
    std::filesystem::path out_, err_;
};

Ran RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& scratch);

// http_fault_server.py serving root's files under /Sessions/, until destroyed.
class FaultServer {
public:
    explicit FaultServer(const std::filesystem::path& root, const std::vector<std::string>& options = {});
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;
    // "http://127.0.0.1:PORT" (https with --tls).
    std::string Url() const { return url_; }

private:
    int pid_ = -1;
    std::string url_;
};

} // namespace league_test
