/*
 * Runs one blocking GET over libcurl and sorts its outcome into the ends of Response. Agent::get
 * builds a fresh handle and a Transfer, which the C callbacks receive as their user pointer and
 * through which they report back. Headers come first and record where a partial body starts. The
 * first body piece then has its status checked before the request's own callback sees a byte,
 * while the progress callback polls for a stop. When libcurl returns, finish reads the flags left
 * in the Transfer together with libcurl's code, because a callback's refusal reaches libcurl only
 * as a generic error.
 */
#include "app/speech/net_agent.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

namespace ml::http {

// The switch has no default, so the last return is reached only by a value outside the enum. Only
// Status uses the number, and only Network and File use the text.
std::string DownloadError::display() const {
    switch (kind) {
        case Kind::NotHttps:
            return "an update file is not offered over HTTPS";
        case Kind::SizeMismatch:
            return "the download's size does not match the signed size";
        case Kind::ChecksumMismatch:
            return "the download's checksum does not match the signed checksum";
        case Kind::Status:
            return fmt::format("the server answered {}", status);
        case Kind::Network:
            return fmt::format("network: {}", text);
        case Kind::File:
            return fmt::format("file: {}", text);
        case Kind::Cancelled:
            return "cancelled";
    }
    return "cancelled";
}

namespace {

// A long, because curl_easy_setopt is variadic and reads this option as a long; an int could be
// misread. The same holds for the 1L literals and the casts in get().
constexpr long PIECE_BYTES = 65'536;

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Agents may be built on several threads; call_once lets one of them run the global set-up while
// the others wait for it.
void init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer's callbacks share.
struct Transfer {
    // A reference, so the request must outlive the transfer; get() blocks until the transfer ends,
    // which ensures it.
    const Request& request;
    CURL* handle;
    long expected_status;
    std::optional<std::uint64_t> range_start{};  // from Content-Range
    bool checked = false;
    bool wrong_status = false;
    bool stopped = false;
};

// "Content-Range: bytes 100-199/200" gives 100.
std::optional<std::uint64_t> content_range_start(std::string_view line) {
    constexpr std::string_view NAME = "content-range:";
    if (line.size() < NAME.size()) {
        return std::nullopt;
    }
    // Header names are compared without regard to case, since HTTP/2 servers send them in lower
    // case.
    for (std::size_t at = 0; at < NAME.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(line[at])) != NAME[at]) {
            return std::nullopt;
        }
    }
    line.remove_prefix(NAME.size());
    const auto bytes = line.find("bytes ");
    if (bytes == std::string_view::npos) {
        return std::nullopt;
    }
    line.remove_prefix(bytes + 6);
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), start);
    // The end is tested before it is read, because the view has no terminator. A number too large
    // for 64 bits, or one not followed by a dash, counts as no range at all.
    if (error != std::errc{} || end == line.data() + line.size() || *end != '-') {
        return std::nullopt;
    }
    return start;
}

// Called once for each header line, redirects included. Returning any count other than the one
// received would make libcurl abort.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer.range_start.reset();  // a new response (after a redirect)
    } else if (auto start = content_range_start(line)) {
        transfer.range_start = start;
    }
    return size * count;
}

bool status_is_expected(Transfer& transfer) {
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != transfer.expected_status) {
        return false;
    }
    // The status alone is not enough for a resumed download: bytes from another position would be
    // joined at the wrong place. With offset 100, a start of 100 passes; a start of 0 or a missing
    // Content-Range, which leaves the optional empty, does not.
    return transfer.request.offset == 0 || transfer.range_start == transfer.request.offset;
}

// libcurl does not hand over the bodies of redirects it follows, so the first piece belongs to the
// final response and one check is enough. An error page is thus never passed to on_piece as file
// content. Returning 0 for a non-empty piece makes libcurl end with a write error, and the flag
// set beforehand keeps the real cause.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.checked) {
        transfer.checked = true;
        if (!status_is_expected(transfer)) {
            transfer.wrong_status = true;
            return 0;
        }
    }
    const auto piece = std::as_bytes(std::span(data, size * count));
    if (transfer.request.on_piece(piece) == Flow::Stop) {
        transfer.stopped = true;
        return 0;
    }
    return size * count;
}

// libcurl calls this about once a second even when nothing arrives, so a stop also works on a
// stalled connection. A non-zero result aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.request.keep_going() == Flow::Stop) {
        transfer.stopped = true;
        return 1;
    }
    return 0;
}

// The flags are read before the code, since a stopped or refused transfer also carries a libcurl
// error. The status is checked again after success because an empty body may never reach on_body:
// an empty 404 would otherwise count as Complete. An idle time-out has its own code and ends as
// Failed, not Cut.
Response finish(Transfer& transfer, CURLcode code, const char* error_text) {
    Response response;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &response.status);
    if (transfer.stopped) {
        response.end = Response::End::Stopped;
    } else if (transfer.wrong_status || (code == CURLE_OK && !status_is_expected(transfer))) {
        response.end = Response::End::WrongStatus;
    } else if (code == CURLE_OK) {
        response.end = Response::End::Complete;
    } else {
        response.end = (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR)
                           ? Response::End::Cut
                           : Response::End::Failed;
        response.error = *error_text != '\0' ? error_text : curl_easy_strerror(code);
    }
    return response;
}

}  // namespace

Agent::Agent(std::string user_agent, LoopbackHttp loopback)
    : user_agent_(std::move(user_agent)), loopback_(loopback) {
    init_once();
}

Response Agent::get(const Request& request) const {
    const std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    if (!handle) {
        return {Response::End::Failed, 0, "the HTTP client could not start"};
    }
    CURL* easy = handle.get();
    Transfer transfer{request, easy, request.offset == 0 ? 200L : 206L};
    // Starts empty, so finish can tell whether libcurl wrote a detailed message and otherwise
    // falls back to the code's general text.
    char error_text[CURL_ERROR_SIZE] = {};
    const bool loopback = loopback_ == LoopbackHttp::Allowed;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // Redirects have their own list: even when plain HTTP is allowed for the first address, a
    // redirect must lead to HTTPS.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect_timeout_.count()));
    // These two form the idle time-out: under 1 byte a second for 60 seconds by default. No total
    // limit is set, so a slow but moving transfer may take as long as it needs.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idle_timeout_.count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, PIECE_BYTES);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    // Model files are stored compressed already; a decoded stream would not
    // match the listed size.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    if (!user_agent_.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent_.c_str());
    }
    if (request.offset > 0) {
        curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(request.offset));
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without this line on_progress and keep_going would never
    // run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(easy);
    return finish(transfer, code, error_text);
}

// The scheme's 8 characters alone are no address, so at least one more must follow. The comparison
// is case-sensitive.
bool address_allowed(std::string_view url, LoopbackHttp loopback) {
    if (url.starts_with("https://") && url.size() > 8) {
        return true;
    }
    if (loopback != LoopbackHttp::Allowed) {
        return false;
    }
    return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/") ||
           url.starts_with("http://localhost:");
}

}  // namespace ml::http
