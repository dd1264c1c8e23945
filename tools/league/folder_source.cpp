// Reading a server's "Sessions" folder: only the names asked for, only regular files (nothing read
// through a link), never more than the cap.
#include "tools/league/session_source.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace league {

namespace {

class Folder : public SessionSource {
public:
    explicit Folder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::string Where() const override { return "folder '" + folder_.string() + "'"; }

    std::string Fetch(const std::string& name, std::uint64_t cap) override {
        const std::filesystem::path path = folder_ / name;
        const std::string what = "'" + name + "' of " + Where();
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (error || !std::filesystem::exists(status)) {
            throw FetchFailed(what + " is not there");
        }
        if (!std::filesystem::is_regular_file(status)) {
            throw FetchFailed(what + " is not a plain file (a link or a folder); it is not read");
        }
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size > cap) {
            throw FetchFailed(what + " is larger than the " + std::to_string(cap) + " bytes it may be");
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes;
        if (in) {
            // One byte past its size tells a file that grew since the size was taken: a file
            // still being written, refused below as the index's size will not match.
            bytes.resize(static_cast<size_t>(size) + 1);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<size_t>(in.gcount()));
        }
        if (!in && !in.eof()) {
            throw FetchFailed(what + " does not read");
        }
        if (bytes.size() > size) {
            throw FetchFailed(what + " grew while it was read: it is being written");
        }
        return bytes;
    }

private:
    std::filesystem::path folder_;
};

} // namespace

std::unique_ptr<SessionSource> FolderSource(const std::string& folder) {
    return std::make_unique<Folder>(folder);
}

} // namespace league
