#pragma once
// The HTTPS client of update checks and downloads: certificates verified,
// plain http only for the loopback address where the caller allows it,
// bounded time-outs so that a silent server cannot hold a check forever, and
// bodies read through a limit.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace update::net {

enum class Loopback : std::uint8_t { Refused, Allowed };

// A connection that is not up after this long fails.
inline constexpr long CONNECT_TIMEOUT_SECONDS = 30;
// A whole request that takes longer than this fails.
inline constexpr long TOTAL_TIMEOUT_SECONDS = 120;
inline constexpr long MAX_REDIRECTS = 5;

struct Agent {
    std::string user_agent;
    Loopback loopback = Loopback::Refused;
    // The certificate authorities to trust: the system's when none.
    std::optional<std::filesystem::path> trusted_authorities{};
};

Agent make_agent(std::string user_agent, Loopback loopback);

struct Response {
    std::uint16_t status = 0;
    std::string body;
    // The body ran past the limit: the transfer ended there and `body` holds
    // what came before.
    bool over_limit = false;
};

// GETs `url` with the headers ("Name: value"), reading at most `body_limit`
// bytes of the body. Every transport, TLS or redirect failure fails, with the
// client's text.
std::expected<Response, std::string> get(const Agent& agent, const std::string& url,
                                         std::span<const std::string_view> headers,
                                         std::size_t body_limit);

}  // namespace update::net
