// Temporary working folders for tests.
#include "tests/native/support/work_dir.h"

#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

WorkDir::WorkDir() {
    previous_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvarin-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // The test command keeps what each test wrote, to check every document against the schemas.
    if (const char* keep = getenv("ZOLVARIN_KEEP_DOCUMENTS")) {
        std::filesystem::path target = std::filesystem::path(keep) / std::filesystem::path(path_).filename();
        std::filesystem::copy(path_, target, std::filesystem::copy_options::recursive, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(path_, ignored);
}
