// libFuzzer entry for the AI Connect wire: the first byte picks the reader
// (even: the editor's, odd: the bridge's); the rest arrives on a socket as the
// peer's bytes. Every frame is read and decoded until the stream fails, and
// each message decoded must survive being written and read again unchanged.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/assistant/wire.hpp"
#include "platform/local_socket.hpp"

namespace {

template <class Message, class Decode>
void check_round_trip(const Message& message, Decode decode) {
    auto again = decode(assistant::encode(message));
    if (!again || !(*again == message)) {
        std::abort();
    }
}

template <class Read, class Decode>
void read_all(int socket, Read read, Decode decode) {
    while (true) {
        auto message = read(socket);
        if (!message) {
            return;
        }
        check_round_trip(*message, decode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    auto pair = platform::socket_pair();
    if (!pair) {
        std::abort();
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The fuzzer's inputs stay far below the socket's buffer, so the whole
    // input is written before anything is read.
    if (::send(pair->first.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    ::shutdown(pair->first.get(), SHUT_WR);
    const int socket = pair->second.get();
    if (data[0] % 2 == 0) {
        read_all(socket, assistant::read_client_message, assistant::decode_client_message);
    } else {
        read_all(socket, assistant::read_server_message, assistant::decode_server_message);
    }
    return 0;
}
