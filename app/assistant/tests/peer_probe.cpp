// A program other than the one under test, for the peer checks:
//   peer_probe raw SOCKET SECRET   greets the socket itself (no check of its own)
//   peer_probe link ROAMING RUNTIME IDENTITY   connects as the bridge does
// Prints what came back.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/assistant/link.hpp"
#include "app/assistant/location.hpp"
#include "app/assistant/wire.hpp"
#include "platform/local_socket.hpp"

namespace {

std::string greet(const char* socket_path, const char* secret) {
    auto socket = platform::connect_local(socket_path);
    if (!socket) {
        return "error: " + socket.error().message();
    }
    (void)assistant::send_client_message(
        socket->get(),
        assistant::ClientMessage{assistant::ClientMessage::Hello{
            .version = assistant::PROTOCOL_VERSION, .secret = secret, .client = "probe"}});
    auto answer = assistant::read_server_message(socket->get());
    if (!answer) {
        return "error: " + answer.error().message();
    }
    if (const auto* refused = std::get_if<assistant::ServerMessage::Refused>(&answer->message)) {
        return "refused: " + refused->message;
    }
    return "welcome";
}

std::string link(const char* roaming, const char* runtime, const char* identity) {
    const auto location = assistant::endpoint_location_in(roaming, std::filesystem::path(runtime),
                                                          identity, assistant::current_user_text());
    auto own = assistant::own_image_path();
    if (!own) {
        return "error: " + own.error().message();
    }
    auto connection = assistant::connect_to_app(location, "probe", *own);
    return connection ? std::string("connected") : connection.error().message();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "raw" && argc == 4) {
        std::puts(greet(argv[2], argv[3]).c_str());
        return 0;
    }
    if (mode == "link" && argc == 5) {
        std::puts(link(argv[2], argv[3], argv[4]).c_str());
        return 0;
    }
    std::fputs("usage: peer_probe raw SOCKET SECRET | link ROAMING RUNTIME IDENTITY\n", stderr);
    return 2;
}
