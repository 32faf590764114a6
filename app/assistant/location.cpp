/*
 * Derives the files and the socket at which both ends meet, and provides the peer check, name
 * clean-up and secret they share. The derivation uses only the identity, the user id and the
 * environment, so two processes that agree on these compute the same paths without exchanging
 * anything. `endpoint_location` gathers these inputs and `endpoint_location_in` does the computing
 * from its arguments alone. Program paths are made canonical before they are compared, so a
 * symbolic link does not make one program look like two.
 */
#include "app/assistant/location.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "base/utf8.hpp"
#include "platform/folders.hpp"
#include "platform/local_socket.hpp"
#include "platform/random.hpp"

namespace assistant {

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

std::string hex(std::span<const unsigned char> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text.push_back(HEX_DIGITS[byte >> 4]);
        text.push_back(HEX_DIGITS[byte & 0x0f]);
    }
    return text;
}

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

bool kept_in_prefix(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

// Each character that is not an ASCII letter, digit or "." becomes one "-".
std::string socket_prefix(std::string_view identity) {
    std::string prefix;
    base::utf8::for_each_char(identity, [&](char32_t, std::string_view bytes) {
        prefix.push_back(bytes.size() == 1 && kept_in_prefix(bytes[0]) ? bytes[0] : '-');
    });
    return prefix;
}

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

bool is_control(char32_t c) {
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

EndpointLocation endpoint_location_in(const std::filesystem::path& roaming_folder,
                                      const std::optional<std::filesystem::path>& runtime_folder,
                                      std::string_view identity, std::string_view user) {
    EndpointLocation location;
    location.ai_dir = roaming_folder / std::string(identity) / "ai";
    location.secret_file = location.ai_dir / "secret";
    // The zero byte marks where the user ends and the folder begins, so different pairs cannot run
    // together into the same digested text.
    std::string digested(user);
    digested.push_back('\0');
    digested += base::utf8::replace_invalid(location.ai_dir.native());
    const auto digest = sha256(digested);
    // The 8 bytes become 16 digits, so the name does not grow with the folder's path; Unix socket
    // paths have a small fixed limit.
    const std::string name = socket_prefix(identity) + "-ai-" + hex(std::span(digest).first(8));
    location.socket_path = runtime_folder.value_or(location.ai_dir) / name;
    return location;
}

std::optional<EndpointLocation> endpoint_location(std::string_view identity) {
    auto roaming = platform::roaming_data_folder();
    if (!roaming) {
        return std::nullopt;
    }
    // Both ends need the same value here, because it picks the socket's folder. A relative value
    // is treated as unset, since it would depend on the working directory.
    std::optional<std::filesystem::path> runtime;
    if (const char* text = std::getenv("XDG_RUNTIME_DIR"); text != nullptr && text[0] == '/') {
        runtime = std::filesystem::path(text);
    }
    return endpoint_location_in(*roaming, runtime, identity, current_user_text());
}

std::string current_user_text() {
    return std::to_string(platform::current_user_id());
}

std::expected<std::filesystem::path, base::IoError> own_image_path() {
    auto path = platform::process_executable(::getpid());
    if (!path) {
        return std::unexpected(path.error());
    }
    return canonical_or_given(*path);
}

// For example ".../bin/vantro-full" gives ".../bin/vantro" when that file passes the checks.
// `stat` follows links, so type, mode and owner are those of the file finally reached; if either
// lookup fails, `image` is kept.
std::filesystem::path program_to_register(const std::filesystem::path& image) {
    if (image.filename() != "vantro-full") {
        return image;
    }
    const std::filesystem::path front = image.parent_path() / "vantro";
    struct stat whole{};
    struct stat found{};
    if (::stat(image.c_str(), &whole) != 0 || ::stat(front.c_str(), &found) != 0 ||
        !S_ISREG(found.st_mode) || (found.st_mode & S_IXUSR) == 0 || found.st_uid != whole.st_uid) {
        return image;
    }
    return front;
}

std::string PeerError::message() const {
    switch (kind) {
        case Kind::OtherUser:
            return "the connection comes from another user";
        case Kind::OtherProgram:
            return "the connection comes from another program";
        case Kind::Unidentified:
            break;
    }
    return "the connecting program could not be identified: " + reason;
}

// `own_path` must already be canonical, as `own_image_path` returns it where it can, because only
// the peer's path is resolved here. The user is compared first, so another user's process is
// refused without looking up its program.
std::expected<void, PeerError> check_peer_program(const std::filesystem::path& own_path,
                                                  int socket) {
    auto unidentified = [](const base::IoError& error) {
        return std::unexpected(
            PeerError{.kind = PeerError::Kind::Unidentified, .reason = error.message()});
    };
    auto peer = platform::peer_credentials(socket);
    if (!peer) {
        return unidentified(peer.error());
    }
    if (peer->uid != platform::current_user_id()) {
        return std::unexpected(PeerError{.kind = PeerError::Kind::OtherUser, .uid = peer->uid});
    }
    auto program = platform::process_executable(peer->pid);
    if (!program) {
        return unidentified(program.error());
    }
    if (canonical_or_given(*program) != own_path) {
        return std::unexpected(
            PeerError{.kind = PeerError::Kind::OtherProgram, .program = *program});
    }
    return {};
}

// Dropped control characters do not count towards the 64, but white space does, since trimming
// comes last. Thus 70 spaces followed by "x" keep 64 spaces, never reach the "x", trim to nothing
// and give "AI". Each malformed sequence is replaced by U+FFFD and counts as one character.
std::string sanitize_client_name(std::string_view name) {
    constexpr std::size_t MAX_CHARS = 64;
    std::string kept;
    std::size_t count = 0;
    for (std::string_view rest = name; !rest.empty() && count < MAX_CHARS;) {
        const base::utf8::Char c = base::utf8::decode_first(rest);
        if (!is_control(c.code_point)) {
            kept += c.well_formed ? rest.substr(0, c.length) : "\xEF\xBF\xBD";
            ++count;
        }
        rest.remove_prefix(c.length);
    }
    const std::string_view trimmed = base::utf8::trim(kept);
    return trimmed.empty() ? std::string("AI") : std::string(trimmed);
}

std::expected<std::string, base::IoError> make_session_secret() {
    std::array<std::byte, 32> bytes{};
    if (auto filled = platform::random_bytes(bytes); !filled) {
        return std::unexpected(filled.error());
    }
    return hex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

}  // namespace assistant
