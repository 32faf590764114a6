#pragma once
// The AI Connect wire: length-prefixed frames of compact JSON between the
// bridge process of an assistant and the running editor, the two message
// families, the tool result a reply carries, and the wire's errors.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/io_error.hpp"
#include "base/json.hpp"

namespace assistant {

// The longest body each direction carries (the four length bytes not
// counted); the writer and the reader of a direction apply the same one.
inline constexpr std::uint64_t MAX_CLIENT_FRAME = 262'144;
inline constexpr std::uint64_t MAX_SERVER_FRAME = 8'388'608;
inline constexpr std::uint32_t PROTOCOL_VERSION = 1;

struct WireError {
    enum class Kind : std::uint8_t { Closed, TooLarge, Malformed, Io };
    Kind kind = Kind::Closed;
    std::uint64_t length = 0;   // TooLarge: the body length
    std::string description{};  // Malformed: what the JSON reader found wrong
    base::IoError io{};         // Io

    static WireError closed() { return {}; }
    static WireError too_large(std::uint64_t length) {
        return {.kind = Kind::TooLarge, .length = length};
    }
    static WireError malformed(std::string description) {
        return {.kind = Kind::Malformed, .description = std::move(description)};
    }
    static WireError failed(base::IoError io) { return {.kind = Kind::Io, .io = std::move(io)}; }

    std::string message() const;
};

template <class T>
using WireResult = std::expected<T, WireError>;

enum class ToolErrorCode : std::uint8_t {
    Denied,
    Expired,
    Busy,
    Off,
    NoDocument,
    Restricted,
    InvalidArguments,
    UnknownTool,
    NotFound,
    RateLimited,
    TooLarge,
    Cancelled,
    Failed,
};

// Each code's name on the wire, in the order of the enumeration.
inline constexpr std::array<std::string_view, 13> TOOL_ERROR_CODE_NAMES{
    "denied",     "expired",           "busy",         "off",       "no_document",
    "restricted", "invalid_arguments", "unknown_tool", "not_found", "rate_limited",
    "too_large",  "cancelled",         "failed",
};

struct Image {
    std::string mime{};
    std::string data{};
    bool operator==(const Image&) const = default;
};

struct ToolOutput {
    std::string text{};
    std::optional<base::json::Value> data{};
    std::optional<Image> image{};
    bool operator==(const ToolOutput&) const = default;
};

struct ToolError {
    ToolErrorCode code = ToolErrorCode::Failed;
    std::string message{};
    bool operator==(const ToolError&) const = default;
};

// "Ok" holds the output, "Err" the error.
using ToolResult = std::expected<ToolOutput, ToolError>;

struct ClientMessage {
    struct Hello {
        std::uint32_t version = 0;
        std::string secret{};
        std::string client{};
        bool operator==(const Hello&) const = default;
    };
    struct Call {
        std::uint64_t id = 0;
        std::string tool{};
        base::json::Value args{};  // null when the call has none
        bool operator==(const Call&) const = default;
    };
    std::variant<Hello, Call> message;
    bool operator==(const ClientMessage&) const = default;
};

struct ServerMessage {
    struct Welcome {
        std::string app{};
        std::string version{};
        bool operator==(const Welcome&) const = default;
    };
    struct Refused {
        std::string message{};
        bool operator==(const Refused&) const = default;
    };
    struct Reply {
        std::uint64_t id = 0;
        ToolResult result{};
        bool operator==(const Reply&) const = default;
    };
    std::variant<Welcome, Refused, Reply> message;
    bool operator==(const ServerMessage&) const = default;
};

// The message bodies, compact, members in their fixed order ("type" first).
std::string encode(const ClientMessage& message);
std::string encode(const ServerMessage& message);

// The editor's reader is strict: an unknown member is a fault. The bridge's
// skips what it does not know, so that a newer editor can add members.
WireResult<ClientMessage> decode_client_message(std::string_view body);
WireResult<ServerMessage> decode_server_message(std::string_view body);

// Frames on a connected stream socket. They block, keep no state and have no
// time-out of their own; one thread reads and one writes a socket at a time.
WireResult<void> write_frame(int socket, std::string_view body);
WireResult<std::string> read_frame(int socket, std::uint64_t limit);

// A message over its direction's limit is refused with TooLarge before any
// byte is written, and the connection can go on.
WireResult<void> send_server_message(int socket, const ServerMessage& message);
WireResult<void> send_client_message(int socket, const ClientMessage& message);
WireResult<ClientMessage> read_client_message(int socket);
WireResult<ServerMessage> read_server_message(int socket);

}  // namespace assistant
