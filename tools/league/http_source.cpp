// A server's served "Sessions" folder over HTTP(S) with libcurl: TLS verified, no redirects, a cap
// on every answer's bytes, a timeout for connecting and for a transfer that stops moving.
#include "tools/league/session_source.h"

#include <curl/curl.h>

#include <memory>

namespace league {

namespace {

// These deleters let unique_ptr release the libcurl handles on every path, including the throws.
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A part that is absent and a call that fails both give an empty string. libcurl allocates the
// text it hands out, so it is copied and then released with curl_free.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::string();
    }
    std::string value = text;
    curl_free(text);
    return value;
}

// The host is compared as exact text and not resolved, so other names or addresses of this machine
// do not count. The IPv6 form is accepted with and without brackets.
bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// The URL of the served Sessions folder, ending in '/', or a FetchFailed naming what is wrong.
std::string SessionsFolderUrl(const std::string& given) {
    // With flags of 0 libcurl guesses no scheme, so an address written without one is refused
    // here.
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK) {
        throw FetchFailed("'" + given + "' is not a URL");
    }
    const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    const std::string host = UrlPart(url.get(), CURLUPART_HOST);
    if (scheme != "https" && !(scheme == "http" && IsLoopback(host))) {
        throw FetchFailed("'" + given +
                          "' is not https: results are only gathered over verified TLS (plain http only "
                          "from this machine, 127.0.0.1)");
    }
    // File names are later appended to this text, so after a query or fragment they would no
    // longer be part of the path.
    if (!UrlPart(url.get(), CURLUPART_QUERY).empty() || !UrlPart(url.get(), CURLUPART_FRAGMENT).empty()) {
        throw FetchFailed("'" + given + "' has a query or fragment; give the server's address");
    }
    std::string base = given;
    // All trailing slashes go first, so that one folder has one spelling: a path of /x// becomes
    // /x/Sessions/, while /Sessions and /Sessions/ both become /Sessions/.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    constexpr std::string_view kSessions = "/Sessions";
    const bool names_folder = base.size() > kSessions.size() &&
                              std::string_view(base).substr(base.size() - kSessions.size()) == kSessions;
    return names_folder ? base + "/" : base + "/Sessions/";
}

void InitCurlOnce() {
    // The static is initialised once, even with several threads. A failure is remembered too, so
    // every later call throws without trying again.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done) {
        throw FetchFailed("libcurl does not start");
    }
}

// Shared between Fetch and Receive for one transfer; over lets Fetch tell a stop at the cap from
// other write errors.
struct Download {
    std::string bytes;
    std::uint64_t cap = 0;
    bool over = false;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const size_t length = size * count;
    // A chunk that would pass the cap is dropped whole, so bytes never exceeds it. With a cap of
    // 10 and 8 bytes held, a chunk of 2 is taken and one of 3 ends the transfer.
    if (download->bytes.size() + length > download->cap) {
        download->over = true;
        return 0; // libcurl ends the transfer
    }
    download->bytes.append(data, length);
    return length;
}

class Http : public SessionSource {
public:
    // The address is checked while folder_ is initialised, so a refused one throws before libcurl
    // is started and no object exists with it.
    Http(const std::string& url, const GatherLimits& limits)
        : folder_(SessionsFolderUrl(url)), limits_(limits) {
        InitCurlOnce();
    }

    std::string Where() const override { return "'" + folder_ + "'"; }

    std::string Fetch(const std::string& name, std::uint64_t cap) override {
        const std::string url = folder_ + name; // name is SessionIndex.xml or matched the kept pattern
        const std::string what = "'" + url + "'";
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) {
            throw FetchFailed(what + ": libcurl does not start");
        }
        Download download;
        download.cap = cap;
        char error[CURL_ERROR_SIZE] = {0};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect therefore arrives as its own status, such as 301, and is refused by the test
        // for 200 below.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // The first option checks the certificate's chain, the second that the certificate names
        // this host; https needs both.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connect_timeout_seconds);
        // Less than one byte a second for stall_seconds ends the transfer. There is no limit on
        // the total time, so a slow answer that keeps moving may finish.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stall_seconds);
        // This can refuse an answer by its announced length before the body comes; Receive counts
        // the bytes that do arrive, whatever was announced.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
        curl_easy_setopt(c, CURLOPT_USERAGENT, "zolvarin-league");
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
        const CURLcode result = curl_easy_perform(c);
        // Tested before the other results, because a stop by Receive reaches here as a plain write
        // error that would hide the reason.
        if (download.over || result == CURLE_FILESIZE_EXCEEDED) {
            throw FetchFailed(what + " is larger than the " + std::to_string(cap) + " bytes it may be");
        }
        if (result == CURLE_OPERATION_TIMEDOUT) {
            throw FetchFailed(what + ": the server stopped answering (" + error + ")");
        }
        if (result == CURLE_PARTIAL_FILE) {
            throw FetchFailed(what + ": the answer was cut short after " +
                              std::to_string(download.bytes.size()) + " bytes");
        }
        if (result != CURLE_OK) {
            // The buffer starts empty and may stay so; libcurl's general text for the code is used
            // then.
            throw FetchFailed(what + ": " +
                              (error[0] != 0 ? std::string(error) : curl_easy_strerror(result)));
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // An HTTP error is still a successful transfer for libcurl, so without this test an error
        // page would be returned as the file.
        if (status != 200) {
            throw FetchFailed(what + ": the server answered " + std::to_string(status));
        }
        // The move is written out because returning a member of a local object would otherwise
        // copy it.
        return std::move(download.bytes);
    }

private:
    std::string folder_;
    GatherLimits limits_;
};

} // namespace

std::unique_ptr<SessionSource> HttpSource(const std::string& url, const GatherLimits& limits) {
    return std::make_unique<Http>(url, limits);
}

} // namespace league
