#pragma once
// The HTTPS client of downloads over libcurl: certificate verification,
// https-only redirects, a connect time-out and an idle time-out (a transfer
// that moves less than one byte a second for the idle time fails), and
// callbacks that see each piece of the body and may stop the transfer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace ml::http {

// The failures of a model download, with the English texts shown inside
// others. The same texts as the update checks' download errors; those live in
// a later layer (app/updates), and a streaming transfer of files of gigabytes
// with an idle time-out, not a total one, is this client's own.
struct DownloadError {
    enum class Kind : std::uint8_t {
        NotHttps,
        SizeMismatch,
        ChecksumMismatch,
        Status,
        Network,
        File,
        Cancelled,
    };
    Kind kind = Kind::Network;
    std::string text{};        // Network and File
    std::uint16_t status = 0;  // Status

    std::string display() const;
};

// Whether plain "http://" to the loopback address is allowed (tests only).
enum class LoopbackHttp : std::uint8_t { Refused, Allowed };

enum class Flow : std::uint8_t { Go, Stop };

struct Request {
    std::string url{};
    // Ask for the body from this byte on (a Range request, answered by 206
    // with a Content-Range that starts here); 0 asks for the whole (200).
    std::uint64_t offset = 0;
    std::function<Flow(std::span<const std::byte>)> on_piece{};
    // Asked while the transfer runs, also while no byte arrives.
    std::function<Flow()> keep_going{};
};

struct Response {
    enum class End : std::uint8_t {
        Complete,
        Stopped,      // a callback said Stop
        WrongStatus,  // not the status the request asks for
        Cut,          // the connection broke inside the body
        Failed,       // any other failure of the request
    };
    End end = End::Failed;
    long status = 0;
    std::string error{};  // the client's text for Cut and Failed
};

class Agent {
public:
    Agent(std::string user_agent, LoopbackHttp loopback);

    LoopbackHttp loopback() const { return loopback_; }
    void set_idle_timeout(std::chrono::seconds idle) { idle_timeout_ = idle; }

    // Blocking GET; pieces of at most 65,536 bytes.
    Response get(const Request& request) const;

private:
    std::string user_agent_;
    LoopbackHttp loopback_;
    std::chrono::seconds connect_timeout_{30};
    std::chrono::seconds idle_timeout_{60};
};

// True for "https://…", or, when loopback is allowed, "http://127.0.0.1:",
// "http://127.0.0.1/" or "http://localhost:".
bool address_allowed(std::string_view url, LoopbackHttp loopback);

}  // namespace ml::http
