// The tests' temporary folders, the race host run once under Wine, and the fault server, started as
// a child process on this machine (the tests run natively on Linux).
#include "tests/league/support/league_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

extern char** environ;

namespace league_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvarin-league-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

namespace {

int Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::filesystem::path RaceHostSessions(std::string* why) {
    static std::once_flag once;
    static std::filesystem::path sessions;
    static std::string reason;
    std::call_once(once, [] {
        const std::filesystem::path win64 = ZOLVARIN_WIN64_DIR;
        const std::filesystem::path exe = win64 / "tools" / "race_host" / "race_host.exe";
        if (!std::filesystem::exists(exe)) {
            reason = "no race host at " + exe.string() + " (build the win64 preset)";
            return;
        }
        static TempDir workdir; // kept for the whole test program
        const std::string script = std::string(ZOLVARIN_SOURCE_DIR) + "/tests/wine/run_under_wine.sh";
        const int status =
            Run({"/bin/bash", script, exe.string(), "--speed", "0", "--cars", "4", "--laps", "3", "--minutes",
                 "2", "--seed", "7", "--workdir", (workdir / "host").string(), "--dll",
                 (win64 / "InternalsPlugin.dll").string()});
        const std::filesystem::path folder = workdir / "host" / "Zolvarin" / "Sessions";
        if (status != 0 || !std::filesystem::exists(folder / "SessionIndex.xml")) {
            reason = "the race host did not run under Wine (status " + std::to_string(status) + ")";
            return;
        }
        sessions = folder;
    });
    *why = reason;
    return sessions;
}

FaultServer::FaultServer(const std::filesystem::path& root, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {
        ZOLVARIN_PYTHON, std::string(ZOLVARIN_SOURCE_DIR) + "/tests/league/http_fault_server.py",
        root.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("the fault server did not start");
    }
    pid_ = pid;
    std::string port;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        port += c;
    }
    close(out[0]);
    if (port.empty()) {
        throw std::runtime_error("the fault server did not say its port");
    }
    bool tls = false;
    for (const std::string& option : options) {
        tls = tls || option == "--tls";
    }
    url_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + port;
}

FaultServer::~FaultServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

} // namespace league_test
