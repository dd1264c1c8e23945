// Where a server's kept sessions are read from: its "Sessions" folder, or its served copy of that
// folder over HTTP(S). Both give a file's bytes by its name in the folder, never more than a cap.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace league {

// A file the folder or server did not give (missing, unreadable, over its cap, a connection that
// failed or stalled); what() names the file.
class FetchFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GatherLimits {
    std::uint64_t max_index_bytes = 8ull << 20;    // 1000 sessions' entries are about 0.6 MB
    std::uint64_t max_scoring_bytes = 16ull << 20; // 128 cars' full form is about 0.2 MB
    std::uint64_t max_stream_bytes = 512ull
                                     << 20; // a 128-car 24-hour race's stream fits (docs/benchmarks.md)
    long connect_timeout_seconds = 10;
    long stall_seconds = 30; // a transfer that moves no byte for this long has stopped
};

class SessionSource {
public:
    virtual ~SessionSource() = default;
    // "folder '...'" or "'https://...'", for messages.
    virtual std::string Where() const = 0;
    // The bytes of `name` in the Sessions folder; `name` is "SessionIndex.xml" or a kept name that
    // matched the pattern. Throws FetchFailed.
    virtual std::string Fetch(const std::string& name, std::uint64_t cap) = 0;
};

// The server's "Sessions" folder.
std::unique_ptr<SessionSource> FolderSource(const std::string& folder);

// The served "Sessions" folder: `url` is the address the server's live page is served at (its
// served folder is Zolvarin, or Zolvarin/<profile> in the per-profile layout), whose "Sessions/" is
// read, or that Sessions folder's own address, ending in "/Sessions". Plain http is taken for this
// machine (127.0.0.1, localhost, [::1]) only; TLS is always verified. Throws FetchFailed otherwise.
std::unique_ptr<SessionSource> HttpSource(const std::string& url, const GatherLimits& limits);

} // namespace league
