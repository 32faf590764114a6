#pragma once
// Signed update information: the build's update configuration, the envelope
// and manifest with all their checks, strict Ed25519 verification over the
// signing context and the manifest, and the version and address rules.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/updates/download_error.hpp"
#include "app/updates/https_client.hpp"

namespace update {

// The key this build's release files are listed under.
inline constexpr std::string_view PLATFORM_KEY = "linux-x64";
// The response body is read through this limit.
inline constexpr std::size_t BODY_LIMIT = 65536;
inline constexpr std::uint64_t MAX_ASSET_SIZE = std::uint64_t{1} << 31;
inline constexpr std::size_t SIGNING_CONTEXT_SIZE = 30;

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};

struct UpdateKey {
    std::string id;
    std::array<unsigned char, 32> key{};  // a compressed Edwards point
};

struct UpdateConfig {
    std::string endpoint;
    std::vector<UpdateKey> keys;
    // Always refused for update checks; the address rule reads it.
    net::Loopback allow_loopback = net::Loopback::Refused;
};

struct Release {
    std::string url;
    std::string sha256;  // 64 lowercase hexadecimal digits
    std::uint64_t size = 0;
    std::optional<std::string> notes;
    Version version;
};

// Nothing newer, a newer release, or why the check failed.
using CheckResult = std::expected<std::optional<Release>, download::Error>;

// Standard base64 with required "=" padding; none for a character outside
// the alphabet, a wrong length or padding, or leftover bits that are not 0.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text);

// Exactly three dot-separated components, each "0" or 1 to 9 digits without
// a leading zero.
std::optional<Version> parse_version(std::string_view text);

// "https://" and at least one more character; or, where loopback is allowed,
// plain http to the IPv4 loopback address or the loopback host name.
bool is_allowed_url(net::Loopback loopback, std::string_view url);

// A canonical encoding of a point of the prime-order subgroup that is not of
// small order: the only keys that can be trusted with strict verification.
bool is_usable_key(std::span<const unsigned char, 32> key);

// The configuration from an endpoint and key lines "<id>:<base64 key>"; none
// on any defect.
std::optional<UpdateConfig> config_from(std::optional<std::string> endpoint,
                                        std::string_view key_lines);
// The build's configuration, from the application descriptor.
std::optional<UpdateConfig> load_config();
bool is_available_in_build();

// The fixed text the signer puts in front of the manifest bytes.
std::string signing_context();
// "{short name}/{version} ({platform key})".
std::string user_agent();

// Checks a response body against the keys and the product name: envelope,
// signature, manifest, versions and files.
CheckResult verify_update_information(std::string_view body, std::span<const UpdateKey> keys,
                                      std::string_view product);

// Fetches the endpoint and verifies the answer. Blocks on the network: run
// it on the background executor. The second form takes the client to use.
CheckResult fetch_and_verify(const UpdateConfig& config);
CheckResult fetch_and_verify(const UpdateConfig& config, const net::Agent& agent);

}  // namespace update
