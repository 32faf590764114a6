/*
 * Turns messages into JSON objects and back, and carries them over a socket as frames: a four-byte
 * length, high byte first, then the JSON body. Sending goes from the encoder through the size
 * limit of its direction to write_frame; reading goes from read_frame through the parser to the
 * decoder picked by the "type" member. Failures travel up as a WireError in the result, and the
 * first one ends the operation. Client messages are decoded strictly, while server messages may
 * carry members the decoder does not know.
 */
#include "app/assistant/wire.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>

#include <fmt/format.h>
#include "base/expected.hpp"

namespace assistant {

namespace {

using base::json::Value;

// --- encoding --------------------------------------------------------------

Value message_object(std::string_view type) {
    Value object = Value::object();
    object["type"] = type;
    return object;
}

// A success becomes {"Ok": {...}} and a tool's failure {"Err": {"code": ..., "message": ...}}.
// decode_result reads the same shape, so both change together.
Value result_value(const ToolResult& result) {
    Value record = Value::object();
    Value wrapper = Value::object();
    if (result) {
        record["text"] = result->text;
        // Missing data and images are left out rather than written as null; optional_member treats
        // both forms alike on the way back.
        if (result->data) {
            record["data"] = *result->data;
        }
        if (result->image) {
            record["image"] = Value{{"mime", result->image->mime}, {"data", result->image->data}};
        }
        wrapper["Ok"] = std::move(record);
    } else {
        // The enum's number picks the name, so TOOL_ERROR_CODE_NAMES must keep the order of
        // ToolErrorCode. decode_error goes the other way, from position to enum.
        record["code"] = TOOL_ERROR_CODE_NAMES[static_cast<std::size_t>(result.error().code)];
        record["message"] = result.error().message;
        wrapper["Err"] = std::move(record);
    }
    return wrapper;
}

// Visitor with one overload for each alternative of the message variant; an alternative without an
// overload does not compile.
struct ClientEncoder {
    Value operator()(const ClientMessage::Hello& hello) const {
        Value object = message_object("hello");
        object["version"] = hello.version;
        object["secret"] = hello.secret;
        object["client"] = hello.client;
        return object;
    }
    Value operator()(const ClientMessage::Call& call) const {
        Value object = message_object("call");
        object["id"] = call.id;
        object["tool"] = call.tool;
        object["args"] = call.args;
        return object;
    }
};

struct ServerEncoder {
    Value operator()(const ServerMessage::Welcome& welcome) const {
        Value object = message_object("welcome");
        object["app"] = welcome.app;
        object["version"] = welcome.version;
        return object;
    }
    Value operator()(const ServerMessage::Refused& refused) const {
        Value object = message_object("refused");
        object["message"] = refused.message;
        return object;
    }
    Value operator()(const ServerMessage::Reply& reply) const {
        Value object = message_object("reply");
        object["id"] = reply.id;
        object["result"] = result_value(reply.result);
        return object;
    }
};

// --- decoding --------------------------------------------------------------

// Whether members a record does not have are faults (the editor's reader)
// or are skipped (the bridge's).
enum class Unknown : std::uint8_t { Fault, Skip };

WireError fault(const base::json::Error& error) {
    return WireError::malformed(error.message);
}

// Converts a result of the JSON helpers into a WireResult, so that their errors can pass through
// VANTRO_TRY in functions that fail with WireError.
template <class T>
WireResult<T> checked(base::json::Result<T> read) {
    if (!read) {
        return std::unexpected(fault(read.error()));
    }
    return std::move(*read);
}

WireResult<void> check_object(const Value& value, std::string_view what) {
    if (!value.is_object()) {
        return std::unexpected(fault(base::json::wrong_type(value, what)));
    }
    return {};
}

// Reports the first member whose name is not in `names`. The list must contain "type" as well,
// since the whole message object is checked. The server message decoders do not call this, so
// extra members pass there.
WireResult<void> check_known(const Value& object, std::span<const std::string_view> names,
                             Unknown unknown) {
    if (unknown == Unknown::Skip) {
        return {};
    }
    for (const auto& [name, member] : object.items()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            return std::unexpected(fault(base::json::unknown_name(name, names)));
        }
    }
    return {};
}

// Only absence fails here; a member that is null is found and left to the caller's type check. The
// pointer goes into `object` and is valid only while that object lives unchanged.
WireResult<const Value*> required(const Value& object, std::string_view name) {
    auto found = object.find(name);
    if (found == object.end()) {
        return std::unexpected(fault(base::json::missing_key(name)));
    }
    return &*found;
}

// Null means either absent or an explicit JSON null, so callers need one test for both.
const Value* optional_member(const Value& object, std::string_view name) {
    auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

WireResult<std::string> required_string(const Value& object, std::string_view name) {
    const Value* member = VANTRO_TRY(required(object, name));
    return checked(base::json::read_string(*member));
}

// The variant's index among `names`, from the object's "type" member.
WireResult<std::size_t> variant_of(const Value& object, std::span<const std::string_view> names) {
    // Comes before the lookup of "type", so that an array or a bare number is reported as a wrong
    // type and not as a missing member.
    VANTRO_TRY(check_object(object, "a message object"));
    const Value* type = VANTRO_TRY(required(object, "type"));
    const std::string name = VANTRO_TRY(checked(base::json::read_string(*type)));
    return checked(base::json::find_name(name, names));
}

// Refuses repeated keys, so a message cannot hold two values for one member, and stops at the
// depth limit.
WireResult<base::json::Value> parse_body(std::string_view body) {
    return checked(
        base::json::parse(body, base::json::DEFAULT_DEPTH_LIMIT, base::json::Duplicates::Refuse));
}

// Positions in these lists serve as variant numbers: decode_client_message, decode_server_object
// and decode_result compare against them. Reordering a list without changing its decoder would
// read one message as another.
constexpr std::array<std::string_view, 2> CLIENT_TYPES{"hello", "call"};
constexpr std::array<std::string_view, 4> HELLO_MEMBERS{"type", "version", "secret", "client"};
constexpr std::array<std::string_view, 4> CALL_MEMBERS{"type", "id", "tool", "args"};
constexpr std::array<std::string_view, 3> SERVER_TYPES{"welcome", "refused", "reply"};
constexpr std::array<std::string_view, 2> RESULT_VARIANTS{"Ok", "Err"};

WireResult<ClientMessage> decode_hello(const Value& object) {
    // Unknown members are reported before missing or mistyped ones.
    VANTRO_TRY(check_known(object, HELLO_MEMBERS, Unknown::Fault));
    const Value* version = VANTRO_TRY(required(object, "version"));
    ClientMessage::Hello hello;
    hello.version = VANTRO_TRY(checked(base::json::read_u32(*version)));
    hello.secret = VANTRO_TRY(required_string(object, "secret"));
    hello.client = VANTRO_TRY(required_string(object, "client"));
    return ClientMessage{std::move(hello)};
}

WireResult<ClientMessage> decode_call(const Value& object) {
    VANTRO_TRY(check_known(object, CALL_MEMBERS, Unknown::Fault));
    const Value* id = VANTRO_TRY(required(object, "id"));
    ClientMessage::Call call;
    call.id = VANTRO_TRY(checked(base::json::read_u64(*id)));
    call.tool = VANTRO_TRY(required_string(object, "tool"));
    // "args" is the one member a call may leave out; its type is not checked here, so an array or
    // a null is taken over as it is.
    if (auto args = object.find("args"); args != object.end()) {
        call.args = *args;
    }
    return ClientMessage{std::move(call)};
}

WireResult<ToolOutput> decode_output(const Value& record) {
    VANTRO_TRY(check_object(record, "a tool output object"));
    ToolOutput output;
    output.text = VANTRO_TRY(required_string(record, "text"));
    if (const Value* data = optional_member(record, "data")) {
        output.data = *data;
    }
    // An image that is present must be complete: without "mime" or "data" the whole message is
    // refused, not just the picture.
    if (const Value* image = optional_member(record, "image")) {
        VANTRO_TRY(check_object(*image, "an image object"));
        Image picture;
        picture.mime = VANTRO_TRY(required_string(*image, "mime"));
        picture.data = VANTRO_TRY(required_string(*image, "data"));
        output.image = std::move(picture);
    }
    return output;
}

WireResult<ToolError> decode_error(const Value& record) {
    VANTRO_TRY(check_object(record, "a tool error object"));
    const Value* code = VANTRO_TRY(required(record, "code"));
    ToolError error;
    const std::string name = VANTRO_TRY(checked(base::json::read_string(*code)));
    error.code = static_cast<ToolErrorCode>(
        VANTRO_TRY(checked(base::json::find_name(name, TOOL_ERROR_CODE_NAMES))));
    error.message = VANTRO_TRY(required_string(record, "message"));
    return error;
}

WireResult<ToolResult> decode_result(const Value& result) {
    VANTRO_TRY(check_object(result, "a result object with one member, `Ok` or `Err`"));
    // Checked before begin() is read, as an empty object has no first member. An object with both
    // `Ok` and `Err` is refused here too.
    if (result.size() != 1) {
        return std::unexpected(WireError::malformed(fmt::format(
            "a result object has {} members, expected one: `Ok` or `Err`", result.size())));
    }
    const auto member = result.begin();
    const std::string& name = member.key();
    const Value& record = member.value();
    const std::size_t variant = VANTRO_TRY(checked(base::json::find_name(name, RESULT_VARIANTS)));
    if (variant == 0) {
        return ToolResult(VANTRO_TRY(decode_output(record)));
    }
    // A tool's failure is still a well-formed message, so it is wrapped as a ToolResult inside a
    // successful WireResult. The outer error is kept for JSON that does not fit the protocol.
    return ToolResult(std::unexpected(VANTRO_TRY(decode_error(record))));
}

WireResult<ServerMessage> decode_server_object(const Value& object, std::size_t variant) {
    // The number is a position in SERVER_TYPES, where "reply" is the last, so the default case is
    // the reply.
    switch (variant) {
        case 0: {
            ServerMessage::Welcome welcome;
            welcome.app = VANTRO_TRY(required_string(object, "app"));
            welcome.version = VANTRO_TRY(required_string(object, "version"));
            return ServerMessage{std::move(welcome)};
        }
        case 1:
            return ServerMessage{
                ServerMessage::Refused{VANTRO_TRY(required_string(object, "message"))}};
        default: {
            const Value* id = VANTRO_TRY(required(object, "id"));
            ServerMessage::Reply reply;
            reply.id = VANTRO_TRY(checked(base::json::read_u64(*id)));
            const Value* result = VANTRO_TRY(required(object, "result"));
            reply.result = VANTRO_TRY(decode_result(*result));
            return ServerMessage{std::move(reply)};
        }
    }
}

// --- frames ----------------------------------------------------------------

base::IoError unexpected_end() {
    return base::IoError::of(std::errc::io_error, "unexpected end of file");
}

// Reads until `bytes` is full or the stream ends; the bytes read. A peer that
// closed its end (reset) counts as the end of the stream.
WireResult<std::size_t> read_fully(int socket, std::span<char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // recv may deliver fewer bytes than asked for, so each round continues behind what is
        // already there.
        const ssize_t got = ::recv(socket, bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0 || errno == ECONNRESET || errno == EPIPE) {
            break;
        } else if (errno != EINTR) {
            return std::unexpected(WireError::failed(base::IoError::last()));
        }
    }
    return filled;
}

// The largest buffer set aside before any byte of the body has arrived.
constexpr std::size_t FIRST_BODY_BUFFER = 65'536;

// The buffer grows with the data instead of trusting the announced length. For 200,000 bytes it
// goes from 65,536 to 131,072 to 200,000, each step only once the one before is full. A length of
// 0 gives an empty body without touching the socket.
WireResult<std::string> read_body(int socket, std::size_t length) {
    std::string body(std::min(length, FIRST_BODY_BUFFER), '\0');
    std::size_t filled = 0;
    while (filled < length) {
        if (filled == body.size()) {
            body.resize(std::min(length, body.size() * 2));
        }
        const std::size_t got =
            VANTRO_TRY(read_fully(socket, std::span(body).subspan(filled, body.size() - filled)));
        // A stream that ends inside the body first gives a short count; the next round then reads
        // 0 and fails here, so a cut-off body is never returned.
        if (got == 0) {
            return std::unexpected(WireError::failed(unexpected_end()));
        }
        filled += got;
    }
    return body;
}

WireResult<void> send_within(int socket, std::string_view body, std::uint64_t limit) {
    // Checked before anything is sent, so the peer gets no part of an oversized message and the
    // stream stays at a frame boundary. The limit applies to the body without its four-byte
    // prefix.
    if (body.size() > limit) {
        return std::unexpected(WireError::too_large(body.size()));
    }
    return write_frame(socket, body);
}

}  // namespace

std::string WireError::message() const {
    switch (kind) {
        case Kind::Closed:
            return "connection closed";
        case Kind::TooLarge:
            return fmt::format("frame of {} bytes is over the limit", length);
        case Kind::Malformed:
            return "malformed frame: " + description;
        case Kind::Io:
            // Io leaves the switch and uses the text of the stored system error below.
            break;
    }
    return io.message();
}

std::string encode(const ClientMessage& message) {
    return base::json::to_text(std::visit(ClientEncoder{}, message.message));
}

std::string encode(const ServerMessage& message) {
    return base::json::to_text(std::visit(ServerEncoder{}, message.message));
}

WireResult<ClientMessage> decode_client_message(std::string_view body) {
    const Value object = VANTRO_TRY(parse_body(body));
    const std::size_t variant = VANTRO_TRY(variant_of(object, CLIENT_TYPES));
    return variant == 0 ? decode_hello(object) : decode_call(object);
}

WireResult<ServerMessage> decode_server_message(std::string_view body) {
    const Value object = VANTRO_TRY(parse_body(body));
    const std::size_t variant = VANTRO_TRY(variant_of(object, SERVER_TYPES));
    return decode_server_object(object, variant);
}

WireResult<void> write_frame(int socket, std::string_view body) {
    // The prefix has 32 bits; a longer body would have its length cut by the cast below, and the
    // receiver would lose the frame boundaries.
    if (body.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(WireError::too_large(body.size()));
    }
    const auto length = static_cast<std::uint32_t>(body.size());
    // Prefix and body go into one buffer, so they can leave in a single send.
    std::string frame;
    frame.reserve(body.size() + 4);
    // Writes the high byte first. A body of 300 bytes (0x12c) gets the prefix 00 00 01 2c.
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    frame.append(body);
    std::string_view rest = frame;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it,
        // SIGPIPE would by default end the process.
        const ssize_t sent = ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // send may take only part of the buffer, so the loop goes on with the remainder.
            rest.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent == 0) {
            return std::unexpected(WireError::failed(
                base::IoError::of(std::errc::io_error, "failed to write whole buffer")));
        } else if (errno != EINTR) {
            return std::unexpected(WireError::failed(base::IoError::last()));
        }
    }
    return {};
}

WireResult<std::string> read_frame(int socket, std::uint64_t limit) {
    std::array<char, 4> prefix{};
    const std::size_t got = VANTRO_TRY(read_fully(socket, prefix));
    // The stream ending exactly between two frames is a normal close and gets its own error kind.
    // One to three bytes of prefix mean a frame was cut off, which is an I/O error.
    if (got == 0) {
        return std::unexpected(WireError::closed());
    }
    if (got < prefix.size()) {
        return std::unexpected(WireError::failed(unexpected_end()));
    }
    std::uint32_t length = 0;
    for (char byte : prefix) {
        // The cast to an unsigned byte is needed where char is signed: 0xc8 would otherwise widen
        // to 0xffffffc8 and overwrite the higher bytes. The prefix 00 00 01 2c gives 300 again.
        length = (length << 8) | static_cast<std::uint8_t>(byte);
    }
    // Tested before the body is read or memory set aside for it. The body then stays in the
    // socket, so another read_frame on this connection would take its first bytes for a prefix.
    if (length > limit) {
        return std::unexpected(WireError::too_large(length));
    }
    return read_body(socket, length);
}

WireResult<void> send_server_message(int socket, const ServerMessage& message) {
    // The limit belongs to the direction: read_server_message uses the same constant, so what
    // passes here is not refused for its size there. Client messages pair up with MAX_CLIENT_FRAME
    // in the same way.
    return send_within(socket, encode(message), MAX_SERVER_FRAME);
}

WireResult<void> send_client_message(int socket, const ClientMessage& message) {
    return send_within(socket, encode(message), MAX_CLIENT_FRAME);
}

WireResult<ClientMessage> read_client_message(int socket) {
    const std::string body = VANTRO_TRY(read_frame(socket, MAX_CLIENT_FRAME));
    return decode_client_message(body);
}

WireResult<ServerMessage> read_server_message(int socket) {
    const std::string body = VANTRO_TRY(read_frame(socket, MAX_SERVER_FRAME));
    return decode_server_message(body);
}

}  // namespace assistant
