// The tests' temporary folders, the race host run once under Wine, and the fault server, started as
// a child process on this machine (the tests run natively on Linux).
#include "tests/league/support/league_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

// Gives the tests their temporary folders, whole-file reads and writes, and child processes
// started with posix_spawn, which get this program's environment through environ. RaceHostRun
// remembers each option list with its outcome in static state, so the slow run under Wine happens
// once per list. Started separates starting a program from waiting for it, and RunProgram joins
// the two. FaultServer's constructor returns once the server has printed its port, so its URL can
// be used at once, and its destructor ends the process.
extern char** environ;

namespace league_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvarin-league-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X's, so pattern must be a writable string and
    // afterwards holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file throws, so it cannot be mistaken for an empty one.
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

// Waits for the program and returns its exit status, or -1 when it could not be started or was
// ended by a signal. The first argument must be a path, because posix_spawn does not search PATH.
int Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // The list must end in a null pointer. The other pointers borrow from arguments, which has to
    // outlive the spawn.
    argv.push_back(nullptr);
    // The race host's report of the race is not the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The error comes back as the return value; errno is not used.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::filesystem::path RaceHostRun(const std::vector<std::string>& options, std::string* why) {
    struct Made {
        std::filesystem::path sessions;
        std::string reason;
    };
    static std::mutex lock;
    static std::map<std::vector<std::string>, Made> made;
    static TempDir workdirs; // kept for the whole test program
    // Held during the whole run, so a second caller with the same options waits and then finds the
    // finished result.
    const std::lock_guard<std::mutex> held(lock);
    const auto found = made.find(options);
    // Failures are remembered too: later tests get the same reason without another attempt. The
    // key is the list as written, so the same options in another order make a new run.
    if (found != made.end()) {
        *why = found->second.reason;
        return found->second.sessions;
    }
    Made run;
    const std::filesystem::path win64 = ZOLVARIN_WIN64_DIR;
    const std::filesystem::path exe = win64 / "tools" / "race_host" / "race_host.exe";
    if (!std::filesystem::exists(exe)) {
        run.reason = "no race host at " + exe.string() + " (build the win64 preset)";
    } else {
        // Every run adds one entry to made, failed or not, so its size is a number not used
        // before: host-0, then host-1.
        const std::filesystem::path host = workdirs / ("host-" + std::to_string(made.size()));
        std::vector<std::string> arguments = {
            "/bin/bash", std::string(ZOLVARIN_SOURCE_DIR) + "/tests/wine/run_under_wine.sh", exe.string(),
            "--speed", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const std::string& more : {std::string("--workdir"), host.string(), std::string("--dll"),
                                        (win64 / "InternalsPlugin.dll").string()}) {
            arguments.push_back(more);
        }
        const int status = Run(arguments);
        const std::filesystem::path folder = host / "Zolvarin" / "Sessions";
        // A zero status is not enough; the index must have been written as well.
        if (status != 0 || !std::filesystem::exists(folder / "SessionIndex.xml")) {
            run.reason = "the race host did not run under Wine (status " + std::to_string(status) + ")";
        } else {
            // Set only on success, so an empty path tells the caller to look at why.
            run.sessions = folder;
        }
    }
    made[options] = run;
    *why = run.reason;
    return run.sessions;
}

std::filesystem::path RaceHostSessions(std::string* why) {
    return RaceHostRun({"--cars", "10", "--laps", "20", "--minutes", "3", "--seed", "7"}, why);
}

Started::Started(const std::vector<std::string>& arguments, const std::filesystem::path& scratch) {
    // Counted over the whole test program, so runs that share a scratch folder do not overwrite
    // each other's output.
    static int runs = 0;
    ++runs;
    out_ = scratch / ("run-" + std::to_string(runs) + ".out");
    err_ = scratch / ("run-" + std::to_string(runs) + ".err");
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With files instead of pipes the program cannot block on a full pipe while the test does
    // other work before Finish.
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // If the start fails, pid_ stays -1 and Finish reports status -1 with empty output.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Ran Started::Finish() {
    Ran ran;
    if (pid_ <= 0) {
        return ran;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // The process has been reaped and its id may be reused, so a second Finish must not wait for
    // it; it returns an empty Ran.
    pid_ = -1;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after the wait, when the program has written its last byte.
    ran.out = ReadFile(out_);
    ran.err = ReadFile(err_);
    return ran;
}

Ran RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& scratch) {
    return Started(arguments, scratch).Finish();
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
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the pipe if the server died without printing a line.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("the fault server did not start");
    }
    pid_ = pid;
    std::string port;
    char c = 0;
    // The server's first line is its port; the loop ends at the newline or when the pipe closes.
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        port += c;
    }
    close(out[0]);
    if (port.empty()) {
        throw std::runtime_error("the fault server did not say its port");
    }
    // The scheme in the URL has to match how the server was told to listen.
    bool tls = false;
    for (const std::string& option : options) {
        tls = tls || option == "--tls";
    }
    url_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + port;
}

FaultServer::~FaultServer() {
    // kill with -1 would signal every process this user may signal, so a server that was never
    // started must be skipped.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Reaps the child, so none is left as a zombie while later tests run.
        waitpid(pid_, &status, 0);
    }
}

} // namespace league_test
