/*
 * Tests the messages between bridge and editor at three levels: the exact bytes on a socket, the
 * decoding of a body on its own, and the framing with its size limits. The golden tests send a
 * message, compare what arrives with a frame built by hand, and feed the same bytes back to the
 * reader, so writer and reader cannot drift together unnoticed. Client messages are decoded
 * strictly, while server messages may carry members the bridge does not know.
 */
#include "app/assistant/wire.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "app/assistant/tests/deadlines.hpp"
#include "app/assistant/tests/raw_frames.hpp"
#include "platform/local_socket.hpp"

namespace assistant {
namespace {

using base::json::Value;

// Tests write on near and read on far. Assigning an empty UniqueFd to one end closes it, which is
// how they play a peer that has gone.
struct Pair {
    platform::UniqueFd near;
    platform::UniqueFd far;
};

// Both ends fail a read or write that waits too long, so a frame that is
// never sent fails the test instead of hanging it.
Pair connected_pair() {
    auto pair = platform::socket_pair();
    EXPECT_TRUE(pair.has_value());
    testing::give_deadline(pair->first.get());
    testing::give_deadline(pair->second.get());
    return {std::move(pair->first), std::move(pair->second)};
}

using testing::frame_of;
using testing::send_raw;

// What is waiting on the socket, without blocking.
std::string pending_bytes(int socket) {
    std::string bytes;
    char piece[4096];
    while (true) {
        // Returns at once either way: a negative result when nothing is waiting, zero when the
        // other end has closed. The bytes are taken off the socket, so a second call does not see
        // them again.
        const ssize_t got = ::recv(socket, piece, sizeof piece, MSG_DONTWAIT);
        if (got <= 0) {
            return bytes;
        }
        bytes.append(piece, static_cast<std::size_t>(got));
    }
}

const std::string SECRET(64, 'a');

// Puts an error into the failed side of a ToolResult, so that the tables below can name it in one
// expression.
ToolResult failure(ToolErrorCode code, std::string message) {
    return std::unexpected(ToolError{.code = code, .message = std::move(message)});
}

// --- golden bytes ----------------------------------------------------------

struct ClientGolden {
    std::string_view name;
    ClientMessage message;
    // The JSON alone; frame_of puts the length in front. It is a string and not a view because the
    // hello row joins pieces at run time.
    std::string body;
};

TEST(WireGolden, ClientMessagesOnTheSocket) {
    // The id is the largest 64-bit number, which a detour through a double would change. The
    // arguments keep "z" before "a", and a call without arguments still writes "args":null.
    const std::vector<ClientGolden> cases = {
        {"hello",
         ClientMessage{ClientMessage::Hello{.version = 1, .secret = SECRET, .client = "Claude"}},
         R"({"type":"hello","version":1,"secret":")" + SECRET + R"(","client":"Claude"})"},
        {"call",
         ClientMessage{ClientMessage::Call{.id = 18446744073709551615u,
                                           .tool = "get_state",
                                           .args = Value::parse(R"({"z":[1,2.5],"a":null})")}},
         R"({"type":"call","id":18446744073709551615,"tool":"get_state","args":{"z":[1,2.5],"a":null}})"},
        {"call without arguments",
         ClientMessage{ClientMessage::Call{.id = 7, .tool = "t", .args = {}}},
         R"({"type":"call","id":7,"tool":"t","args":null})"},
    };
    for (const auto& [name, message, body] : cases) {
        Pair pair = connected_pair();
        ASSERT_TRUE(send_client_message(pair.near.get(), message)) << name;
        // Once send returns, the frame is waiting at the far end, so it can be collected without a
        // second thread.
        const std::string bytes = pending_bytes(pair.far.get());
        EXPECT_EQ(bytes, frame_of(body)) << name;
        // The comparison took the bytes off the socket, so they are sent again for the reader.
        send_raw(pair.near.get(), bytes);
        auto read = read_client_message(pair.far.get());
        ASSERT_TRUE(read.has_value()) << name << ": " << read.error().message();
        EXPECT_EQ(*read, message) << name;
    }
}

struct ServerGolden {
    std::string_view name;
    ServerMessage message;
    std::string body;
};

TEST(WireGolden, ServerMessagesOnTheSocket) {
    const std::vector<ServerGolden> cases = {
        {"welcome", ServerMessage{ServerMessage::Welcome{.app = "Vantro", .version = "1.2.1"}},
         R"({"type":"welcome","app":"Vantro","version":"1.2.1"})"},
        {"refused", ServerMessage{ServerMessage::Refused{"Too many assistants are connected."}},
         R"({"type":"refused","message":"Too many assistants are connected."})"},
        {"reply with text only",
         ServerMessage{ServerMessage::Reply{.id = 3, .result = ToolOutput{.text = "Done."}}},
         R"({"type":"reply","id":3,"result":{"Ok":{"text":"Done."}}})"},
        {"reply with data and image",
         ServerMessage{ServerMessage::Reply{
             .id = 4,
             .result = ToolOutput{.text = "x",
                                  .data = Value::parse(R"({"b":1,"a":[true,"é"]})"),
                                  .image = Image{.mime = "image/png", .data = "iVBORw0K"}}}},
         R"({"type":"reply","id":4,"result":{"Ok":{"text":"x","data":{"b":1,"a":[true,"é"]},"image":{"mime":"image/png","data":"iVBORw0K"}}}})"},
        {"reply with an error",
         ServerMessage{ServerMessage::Reply{
             .id = 5, .result = failure(ToolErrorCode::RateLimited, "Wait a moment.")}},
         R"({"type":"reply","id":5,"result":{"Err":{"code":"rate_limited","message":"Wait a moment."}}})"},
        {"escapes", ServerMessage{ServerMessage::Refused{"q\"b\\ \b\f\n\r\t\x01\x1f\x7f é"}},
         "{\"type\":\"refused\",\"message\":\"q\\\"b\\\\ \\b\\f\\n\\r\\t\\u0001\\u001f\x7f "
         "é\"}"},
    };
    for (const auto& [name, message, body] : cases) {
        Pair pair = connected_pair();
        ASSERT_TRUE(send_server_message(pair.near.get(), message)) << name;
        const std::string bytes = pending_bytes(pair.far.get());
        EXPECT_EQ(bytes, frame_of(body)) << name;
        send_raw(pair.near.get(), bytes);
        auto read = read_server_message(pair.far.get());
        ASSERT_TRUE(read.has_value()) << name << ": " << read.error().message();
        EXPECT_EQ(*read, message) << name;
    }
}

TEST(WireGolden, EveryErrorCodeRoundTrips) {
    // The index serves as the code and as the place in the name table, so the order of the two
    // must agree: a swapped pair of names fails the search below, though it would still survive
    // the round trip.
    for (std::size_t index = 0; index < TOOL_ERROR_CODE_NAMES.size(); ++index) {
        const ServerMessage message{ServerMessage::Reply{
            .id = index, .result = failure(static_cast<ToolErrorCode>(index), "m")}};
        const std::string body = encode(message);
        EXPECT_NE(body.find(fmt::format(R"("code":"{}")", TOOL_ERROR_CODE_NAMES[index])),
                  std::string::npos);
        auto read = decode_server_message(body);
        ASSERT_TRUE(read.has_value()) << body;
        EXPECT_EQ(*read, message);
    }
}

// --- decoding --------------------------------------------------------------

struct Fault {
    std::string_view body;
    // Searched for inside the message, so the parser's own wording around it may vary.
    std::string_view found;  // a part of the fault's description
};

TEST(WireDecode, EditorRefusesMalformedClientMessages) {
    // Numbers are tried just past their range: 4294967296 is one more than 32 bits hold.
    // 18446744073709551616 is one more than 64 bits hold, so it arrives as a floating-point number
    // and is refused as that. A repeated member is a fault, not a case of the last one winning,
    // and an unknown one is refused as well.
    const std::vector<Fault> faults = {
        {"", "unexpected end of input"},
        {R"({"type":"hello","version":1,"secret":"s","client":"c"} x)", "syntax error"},
        {R"({"type":"hello","version":1,"secret":"s","client":"c"}{})", "syntax error"},
        {R"({"type":"Hello","version":1,"secret":"s","client":"c"})", "Hello"},
        {R"({"version":1,"secret":"s","client":"c"})", "missing field `type`"},
        {R"({"type":"hello","type":"hello","version":1,"secret":"s","client":"c"})",
         "duplicate field `type`"},
        {R"({"type":1})", "invalid type"},
        {R"({"type":"hello","version":1,"secret":"s","client":"c","extra":0})", "extra"},
        {R"({"type":"hello","version":1})", "missing field `secret`"},
        {R"({"type":"hello","version":4294967296,"secret":"s","client":"c"})", "4294967296"},
        {R"({"type":"hello","version":-1,"secret":"s","client":"c"})", "-1"},
        {R"({"type":"hello","version":1.0,"secret":"s","client":"c"})", "floating point"},
        {R"({"type":"call","id":1,"id":2,"tool":"t"})", "duplicate field `id`"},
        {R"({"type":"call","id":18446744073709551616,"tool":"t"})", "floating point"},
        {R"({"type":"call","tool":"t"})", "missing field `id`"},
        {R"({"type":"call","id":1,"tool":7})", "invalid type"},
        {R"([{"type":"call"}])", "expected a message object"},
        {std::string_view(R"({"type":"call","id":1,"tool":"\u00e9)"), "syntax error"},
    };
    for (const auto& [body, found] : faults) {
        auto read = decode_client_message(body);
        ASSERT_FALSE(read.has_value()) << body;
        EXPECT_EQ(read.error().kind, WireError::Kind::Malformed) << body;
        EXPECT_NE(read.error().message().find(found), std::string::npos)
            << body << " gave " << read.error().message();
        // The prefix comes from the error's kind, so it must stand before each of these
        // descriptions.
        EXPECT_TRUE(read.error().message().starts_with("malformed frame: "));
    }
}

TEST(WireDecode, EditorAcceptsTheForgivenForms) {
    // The type stands last, so the decoder cannot rely on meeting it before the other members.
    // Whitespace on both sides of the object is allowed too.
    auto last_type = decode_client_message(
        " \r\n\t{\"version\":1,\"secret\":\"s\",\"client\":\"c\",\"type\":\"hello\"} \n\r\t");
    ASSERT_TRUE(last_type.has_value()) << last_type.error().message();
    EXPECT_EQ(std::get<ClientMessage::Hello>(last_type->message).client, "c");

    auto without_args =
        decode_client_message(R"({"type":"call","id":18446744073709551615,"tool":"t"})");
    ASSERT_TRUE(without_args.has_value());
    const auto& call = std::get<ClientMessage::Call>(without_args->message);
    EXPECT_EQ(call.id, 18446744073709551615u);
    // A call without "args" is the same as one with null, and encoding it again writes the null
    // out.
    EXPECT_TRUE(call.args.is_null());
    EXPECT_EQ(encode(*without_args),
              R"({"type":"call","id":18446744073709551615,"tool":"t","args":null})");

    // The message object is itself one level: with 127 arrays inside it the depth is 128, which
    // passes, and with 128 arrays it is 129, which does not.
    const std::string deep = R"({"type":"call","id":1,"tool":"t","args":)" + std::string(127, '[') +
                             std::string(127, ']') + "}";
    EXPECT_TRUE(decode_client_message(deep).has_value());
    const std::string deeper = R"({"type":"call","id":1,"tool":"t","args":)" +
                               std::string(128, '[') + std::string(128, ']') + "}";
    EXPECT_EQ(decode_client_message(deeper).error().message(),
              "malformed frame: nesting deeper than 128 levels");
}

TEST(WireDecode, BridgeSkipsAdditionsButRefusesFaults) {
    // An editor may add members that this bridge does not know. They are skipped wherever they
    // stand, and their values may be of any shape.
    auto welcome = decode_server_message(
        R"({"new":{"x":[1]},"type":"welcome","app":"Vantro","version":"2.0","more":null})");
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ(welcome->message, (ServerMessage{ServerMessage::Welcome{"Vantro", "2.0"}}).message);

    // A null data or image counts as absent, and the unknown member inside "Ok" is dropped, so
    // encoding the result again gives the shortest form.
    auto nulls = decode_server_message(
        R"({"type":"reply","id":1,"result":{"Ok":{"text":"t","data":null,"image":null,"extra":1}}})");
    ASSERT_TRUE(nulls.has_value());
    EXPECT_EQ(encode(*nulls), R"({"type":"reply","id":1,"result":{"Ok":{"text":"t"}}})");

    // Leniency ends at the shape of the result: it must have exactly one member, "Ok" or "Err",
    // spelled in that case. Error codes must match a known name exactly, and a client's type such
    // as "hello" is refused in this direction.
    const std::vector<Fault> faults = {
        {R"({"type":"reply","id":1,"result":{"Ok":{"text":"t"},"Err":{"code":"busy","message":"m"}}})",
         "2 members"},
        {R"({"type":"reply","id":1,"result":{}})", "0 members"},
        {R"({"type":"reply","id":1,"result":"Ok"})", "invalid type"},
        {R"({"type":"reply","id":1,"result":{"ok":{"text":"t"}}})", "ok"},
        {R"({"type":"reply","id":1,"result":{"Err":{"code":"Busy","message":"m"}}})", "Busy"},
        {R"({"type":"reply","id":1,"result":{"Err":{"code":"gone","message":"m"}}})", "gone"},
        {R"({"type":"reply","id":1,"result":{"Err":{"code":{"busy":null},"message":"m"}}})",
         "invalid type"},
        {R"({"type":"reply","id":1,"result":{"Ok":{"text":"t","image":{"mime":"a"}}}})",
         "missing field `data`"},
        {R"({"type":"welcome","version":"1"})", "missing field `app`"},
        {R"({"type":"refused"})", "missing field `message`"},
        {R"({"type":"hello"})", "hello"},
    };
    for (const auto& [body, found] : faults) {
        auto read = decode_server_message(body);
        ASSERT_FALSE(read.has_value()) << body;
        EXPECT_EQ(read.error().kind, WireError::Kind::Malformed) << body;
        EXPECT_NE(read.error().message().find(found), std::string::npos)
            << body << " gave " << read.error().message();
    }
}

// --- frames ----------------------------------------------------------------

TEST(WireFrames, EndsOfTheStream) {
    struct Case {
        std::string_view name;
        std::string bytes;
        WireError::Kind kind;
        std::string_view text;
    };
    // The end of the stream means Closed only between frames; inside one it is an Io error. The
    // two zero bytes need an explicit length, as a plain literal would end at the first. Seven
    // bytes of the third frame are its four length bytes and three of the eight in the body. A
    // length of zero is a complete frame, so its empty body reaches the parser.
    const std::vector<Case> cases = {
        {"closed before a frame", "", WireError::Kind::Closed, "connection closed"},
        {"closed in the length", std::string("\0\0", 2), WireError::Kind::Io,
         "unexpected end of file"},
        {"closed in the body", frame_of("{\"type\":").substr(0, 7), WireError::Kind::Io,
         "unexpected end of file"},
        {"empty body", frame_of(""), WireError::Kind::Malformed,
         "malformed frame: parse error at line 1, column 1: syntax error while parsing value - "
         "unexpected end of input; expected "
         "'[', '{', or a literal"},
    };
    for (const auto& [name, bytes, kind, text] : cases) {
        Pair pair = connected_pair();
        send_raw(pair.near.get(), bytes);
        // Bytes already sent stay readable after the close; the reader takes them first and then
        // meets the end.
        pair.near = platform::UniqueFd();
        auto read = read_client_message(pair.far.get());
        ASSERT_FALSE(read.has_value()) << name;
        EXPECT_EQ(read.error().kind, kind) << name;
        EXPECT_NE(read.error().message().find(text), std::string::npos)
            << name << ": " << read.error().message();
    }
}

// An announced length over the limit is refused from the four length bytes
// alone: the read returns although no body follows and the socket is open.
TEST(WireFrames, OversizedLengthIsRefusedBeforeTheBody) {
    // The plus sign turns each lambda into a plain function pointer. Without it the two pairs
    // would have different types and could not share one list.
    for (auto [limit, read] : {std::pair{MAX_CLIENT_FRAME,
                                         +[](int s) {
                                             auto m = read_client_message(s);
                                             return m ? WireError{} : m.error();
                                         }},
                               std::pair{MAX_SERVER_FRAME, +[](int s) {
                                             auto m = read_server_message(s);
                                             return m ? WireError{} : m.error();
                                         }}}) {
        Pair pair = connected_pair();
        // For the client limit of 262144 this is 262145, sent as the bytes 0, 4, 0 and 1, highest
        // first.
        const auto over = static_cast<std::uint32_t>(limit + 1);
        send_raw(pair.near.get(),
                 frame_of("").replace(
                     0, 4,
                     std::string{static_cast<char>(over >> 24), static_cast<char>(over >> 16),
                                 static_cast<char>(over >> 8), static_cast<char>(over)}));
        // Near is still open, so a reader that waited for the body would run into the deadline and
        // report another kind.
        const WireError error = read(pair.far.get());
        EXPECT_EQ(error.kind, WireError::Kind::TooLarge);
        EXPECT_EQ(error.message(), fmt::format("frame of {} bytes is over the limit", limit + 1));
    }
}

// Builds a text of exactly size bytes by filling the middle: size 10 with "ab" and "c" gives "ab",
// seven x's and "c". The two ends together must not be longer than size, or the unsigned
// subtraction wraps.
std::string padded(std::size_t size, std::string_view before, std::string_view after) {
    return std::string(before) + std::string(size - before.size() - after.size(), 'x') +
           std::string(after);
}

// Each direction takes a body of exactly its limit; one byte more is refused
// by the writer with nothing written.
TEST(WireFrames, BodiesAtTheLimitsPass) {
    const std::string call_head = R"({"type":"call","id":1,"tool":"t","args":")";
    // The body is padded to the limit as a whole and its head cut off again, which gives the
    // length the value must have. The last two characters, the quote and the brace, go below
    // because the encoder writes them itself.
    const std::string text = padded(MAX_CLIENT_FRAME, call_head, "\"}").substr(call_head.size());
    ClientMessage call{
        ClientMessage::Call{.id = 1, .tool = "t", .args = text.substr(0, text.size() - 2)}};
    ASSERT_EQ(encode(call).size(), MAX_CLIENT_FRAME);

    const std::string reply_head = R"({"type":"reply","id":1,"result":{"Ok":{"text":")";
    const std::string reply_text =
        padded(MAX_SERVER_FRAME, reply_head, "\"}}}").substr(reply_head.size());
    ServerMessage reply{ServerMessage::Reply{
        .id = 1, .result = ToolOutput{.text = reply_text.substr(0, reply_text.size() - 4)}}};
    ASSERT_EQ(encode(reply).size(), MAX_SERVER_FRAME);

    Pair pair = connected_pair();
    // A frame this large may not fit into the socket's buffer, and the write then waits for a
    // reader, so writing and reading need separate threads. Both frames go down the same
    // direction, which also shows that the first read stops exactly at its frame's end.
    std::thread writer([&] {
        EXPECT_TRUE(send_client_message(pair.near.get(), call));
        EXPECT_TRUE(send_server_message(pair.near.get(), reply));
    });
    auto read_call = read_client_message(pair.far.get());
    auto read_reply = read_server_message(pair.far.get());
    // The writer uses the messages by reference, so it must have ended before they are changed
    // below.
    writer.join();
    ASSERT_TRUE(read_call.has_value()) << read_call.error().message();
    EXPECT_EQ(*read_call, call);
    ASSERT_TRUE(read_reply.has_value()) << read_reply.error().message();
    EXPECT_EQ(*read_reply, reply);

    // One letter more makes a body of 262145 bytes.
    std::get<ClientMessage::Call>(call.message).args = text.substr(0, text.size() - 2) + "x";
    auto refused_call = send_client_message(pair.near.get(), call);
    ASSERT_FALSE(refused_call.has_value());
    EXPECT_EQ(refused_call.error().message(), "frame of 262145 bytes is over the limit");
    std::get<ServerMessage::Reply>(reply.message).result->text += "y";
    auto refused_reply = send_server_message(pair.near.get(), reply);
    ASSERT_FALSE(refused_reply.has_value());
    EXPECT_EQ(refused_reply.error().length, MAX_SERVER_FRAME + 1);
    // Not even the four length bytes were sent, so the connection could still carry the next
    // frame.
    EXPECT_EQ(pending_bytes(pair.far.get()), "");

    // Arriving anyway, the body over the client limit is refused by the editor.
    std::thread raw([&] { (void)write_frame(pair.near.get(), encode(call)); });
    // write_frame does not hold to the client limit, so here the reader is the one to refuse. It
    // does so from the length and leaves the body on the socket.
    auto over = read_client_message(pair.far.get());
    // The writer may still be waiting for room for the unread body. Closing this end makes its
    // write fail, so the join returns without waiting for the deadline; its result is ignored for
    // that reason.
    pair.far = platform::UniqueFd();
    raw.join();
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().kind, WireError::Kind::TooLarge);
}

TEST(WireFrames, WritingToAClosedPeerFailsWithoutASignal) {
    // Writing to a closed socket normally raises SIGPIPE, whose default action ends the process.
    // Getting a broken_pipe error back shows that the signal is held off.
    Pair pair = connected_pair();
    pair.far = platform::UniqueFd();
    auto sent = write_frame(pair.near.get(), "{}");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().kind, WireError::Kind::Io);
    EXPECT_EQ(sent.error().io.code, std::errc::broken_pipe);
}

}  // namespace
}  // namespace assistant
