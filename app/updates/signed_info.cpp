/*
 * Loads the update configuration, fetches the signed update information and turns it into a newer
 * release, no release or an error. The outer JSON envelope carries a base64 manifest, a key id and
 * a signature, and the manifest is parsed only after the signature over its decoded bytes has been
 * verified. The record readers report faults as plain strings, which verify_update_information
 * wraps as NotReadable. Apart from the running version, parsed once, nothing is kept here between
 * checks.
 */
#include "app/updates/signed_info.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "app/services/app_info.hpp"
#include "app/services/hidden.hpp"
#include "app/updates/strict_json.hpp"
#include "app/updates/update_settings.hpp"
#include "base/utf8.hpp"

namespace update {

namespace {

using Value = base::json::Value;

// Names and versions from the response are quoted in error texts; a crafted
// one must not fill a log line.
constexpr std::size_t SHORTENED_CHARS = 40;

std::string shortened(std::string_view text) {
    std::string_view cut = base::utf8::first_chars(text, SHORTENED_CHARS);
    // Both sizes are in bytes, so the ellipsis appears exactly when something was cut off.
    return cut.size() < text.size() ? std::string(cut) + "…" : std::string(text);
}

download::Error not_readable(std::string reason) {
    return {download::NotReadable{std::move(reason)}};
}

// Maps a character of the standard base64 alphabet to 0 to 63: 'a' gives 26 and '0' gives 52. The
// padding sign '=' gives -1, so the caller has to leave real padding out.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// ---- Records and their member rules

struct MemberRule {
    std::string_view name;
    bool required = true;
};

// Every member known and every required one present; objects only.
std::optional<std::string> check_members(const Value& value, std::string_view record,
                                         std::span<const MemberRule> rules) {
    if (!value.is_object()) {
        return fmt::format("{} is not an object", record);
    }
    // Unknown members are looked for before missing ones, so a record with both faults reports the
    // unknown one. That name comes from the response and is shortened; the names in the rules are
    // our own constants.
    for (const auto& [name, member] : value.items()) {
        bool known =
            std::ranges::any_of(rules, [&](const MemberRule& r) { return r.name == name; });
        if (!known) {
            return fmt::format("{}: unknown member \"{}\"", record, shortened(name));
        }
    }
    for (const MemberRule& rule : rules) {
        if (rule.required && !value.contains(rule.name)) {
            return fmt::format("{}: missing member \"{}\"", record, rule.name);
        }
    }
    return std::nullopt;
}

// Call this after check_members has shown that the member is present: the lookup has no branch of
// its own for a missing one.
std::expected<std::string, std::string> string_member(const Value& object, std::string_view record,
                                                      std::string_view name) {
    const Value& member = object.at(name);
    if (!member.is_string()) {
        return std::unexpected(fmt::format("{}: \"{}\" is not a string", record, name));
    }
    return member.get<std::string>();
}

std::expected<std::uint64_t, std::string> unsigned_member(const Value& object,
                                                          std::string_view record,
                                                          std::string_view name,
                                                          std::uint64_t max) {
    const Value& member = object.at(name);
    // The type test comes first, so a string, a negative number or a fraction is refused before
    // its value is read.
    bool fits = member.is_number_unsigned() && member.get<std::uint64_t>() <= max;
    if (!fits) {
        return std::unexpected(fmt::format("{}: \"{}\" is not an unsigned {}-bit integer", record,
                                           name, max == UINT32_MAX ? 32 : 64));
    }
    return member.get<std::uint64_t>();
}

constexpr std::array<MemberRule, 3> ENVELOPE_RULES{{{"manifest"}, {"key"}, {"signature"}}};
// "notes" is the one member that may be left out; the other four must be present even though
// "files" may be an empty object.
constexpr std::array<MemberRule, 5> MANIFEST_RULES{
    {{"format"}, {"product"}, {"version"}, {"notes", false}, {"files"}}};
constexpr std::array<MemberRule, 3> ASSET_RULES{{{"url"}, {"sha256"}, {"size"}}};

struct Envelope {
    std::string manifest;
    std::string key;
    std::string signature;
};

struct Asset {
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
};

struct Manifest {
    std::uint64_t format = 0;
    std::string product;
    std::string version;
    std::optional<std::string> notes;
    std::map<std::string, Asset> files;  // in key order
};

std::expected<Envelope, std::string> read_envelope(std::string_view body) {
    auto value = parse_strict_json(body);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (auto fault = check_members(*value, "envelope", ENVELOPE_RULES)) {
        return std::unexpected(*fault);
    }
    Envelope envelope;
    // Each pointer to a member is paired with its JSON name, so one loop fills the three fields
    // and stops at the first that is not a string.
    for (auto [field, name] :
         {std::pair{&Envelope::manifest, "manifest"}, std::pair{&Envelope::key, "key"},
          std::pair{&Envelope::signature, "signature"}}) {
        auto text = string_member(*value, "envelope", name);
        if (!text) {
            return std::unexpected(text.error());
        }
        envelope.*field = std::move(*text);
    }
    return envelope;
}

std::expected<Asset, std::string> read_asset(const Value& value, const std::string& platform) {
    std::string record = fmt::format("asset \"{}\"", shortened(platform));
    if (auto fault = check_members(value, record, ASSET_RULES)) {
        return std::unexpected(*fault);
    }
    // The three members are read before any result is tested; with several faults the one reported
    // follows the order url, sha256, size.
    auto url = string_member(value, record, "url");
    auto sha256 = string_member(value, record, "sha256");
    auto size = unsigned_member(value, record, "size", UINT64_MAX);
    if (!url)
        return std::unexpected(url.error());
    if (!sha256)
        return std::unexpected(sha256.error());
    if (!size)
        return std::unexpected(size.error());
    return Asset{.url = std::move(*url), .sha256 = std::move(*sha256), .size = *size};
}

std::expected<Manifest, std::string> read_manifest(std::string_view bytes) {
    auto value = parse_strict_json(bytes);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (auto fault = check_members(*value, "manifest", MANIFEST_RULES)) {
        return std::unexpected(*fault);
    }
    Manifest manifest;
    // This bounds the number but does not decide whether the format is supported;
    // verify_update_information does that afterwards. As the member rules have already run, a
    // format 2 manifest with a new member is reported for the unknown member, not for its format.
    auto format = unsigned_member(*value, "manifest", "format", UINT32_MAX);
    auto product = string_member(*value, "manifest", "product");
    auto version = string_member(*value, "manifest", "version");
    if (!format)
        return std::unexpected(format.error());
    if (!product)
        return std::unexpected(product.error());
    if (!version)
        return std::unexpected(version.error());
    manifest.format = *format;
    manifest.product = std::move(*product);
    manifest.version = std::move(*version);
    // A missing "notes" and a null one both leave the optional empty, while an empty string is
    // kept as a present value.
    if (value->contains("notes") && !value->at("notes").is_null()) {
        auto notes = string_member(*value, "manifest", "notes");
        if (!notes)
            return std::unexpected(notes.error());
        manifest.notes = std::move(*notes);
    }
    const Value& files = value->at("files");
    if (!files.is_object()) {
        return std::unexpected("manifest: \"files\" is not an object");
    }
    // One malformed entry refuses the whole manifest, even when it belongs to a platform other
    // than ours.
    for (const auto& [platform, entry] : files.items()) {
        auto asset = read_asset(entry, platform);
        if (!asset) {
            return std::unexpected(asset.error());
        }
        manifest.files.emplace(platform, std::move(*asset));
    }
    return manifest;
}

// A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits. Uppercase digits are refused, so a
// digest has a single accepted spelling.
bool is_lower_hex_digest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<download::Error> check_asset(const Asset& asset) {
    // Loopback is refused here whatever the configuration allows for the endpoint, so a test
    // server on plain http can serve the update information but cannot name itself in an asset's
    // URL.
    if (!is_allowed_url(net::Loopback::Refused, asset.url)) {
        return download::Error{download::NotHttps{}};
    }
    if (!is_lower_hex_digest(asset.sha256)) {
        return not_readable("sha256");
    }
    // Both bounds are inclusive: sizes of 1 and of MAX_ASSET_SIZE pass, and 0 is refused.
    if (asset.size < 1 || asset.size > MAX_ASSET_SIZE) {
        return not_readable("size");
    }
    return std::nullopt;
}

bool signature_matches(const UpdateKey& key, std::span<const unsigned char> signature,
                       std::span<const unsigned char> manifest) {
    // The verify call below takes the signature as a bare pointer and reads crypto_sign_BYTES from
    // it, so the length must be tested first. The library must also be initialised before it is
    // used.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || !is_usable_key(key.key)) {
        return false;
    }
    // The signature covers the context followed directly by the decoded manifest bytes. Whoever
    // signs must join them in the same order, with no separator.
    std::string context = signing_context();
    std::vector<unsigned char> message(context.begin(), context.end());
    message.insert(message.end(), manifest.begin(), manifest.end());
    // Strict verification: S below the group order, R and the key canonical
    // and not of small order, cofactorless equation.
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

Version running_version() {
    // The result is dereferenced without a test, so services::VERSION must be a form that
    // parse_version accepts, such as "1.4.0". The static keeps it from being parsed again on each
    // check.
    static const Version RUNNING = *parse_version(services::VERSION);
    return RUNNING;
}

}  // namespace

// Strict decoding: padding is required, line breaks and spaces are refused, and unused bits must
// be zero, so a byte sequence has just one accepted text. Empty text decodes to no bytes, and
// callers that need a certain length test it themselves.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // Only one or two signs at the very end count as padding. A '=' further forward reaches
    // base64_value and fails, so "====" is refused.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        int value = base64_value(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // Four characters of 6 bits gather into 24 bits, that is three bytes: "TWFu" has the
        // values 19, 22, 5 and 46 and gives 77, 97 and 110.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<unsigned char>(bits >> 16));
            bytes.push_back(static_cast<unsigned char>(bits >> 8));
            bytes.push_back(static_cast<unsigned char>(bits));
            bits = 0;
        }
    }
    if (padding == 2) {  // 12 bits: one byte and 4 bits that must be 0
        if ((bits & 0xF) != 0)
            return std::nullopt;
        // For "QQ==" the bits are 16 * 64 + 16 = 1040; the low four are 0, and 1040 >> 4 gives the
        // byte 65.
        bytes.push_back(static_cast<unsigned char>(bits >> 4));
    } else if (padding == 1) {  // 18 bits: two bytes and 2 bits that must be 0
        if ((bits & 0x3) != 0)
            return std::nullopt;
        // For "QUI=" the bits are 66824, which gives 65 from the shift by 10 and 66 from the low
        // byte of the shift by 2.
        bytes.push_back(static_cast<unsigned char>(bits >> 10));
        bytes.push_back(static_cast<unsigned char>(bits >> 2));
    }
    return bytes;
}

std::optional<Version> parse_version(std::string_view text) {
    std::array<std::uint32_t, 3> parts{};
    std::size_t index = 0;
    while (true) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        // Nine digits reach 999,999,999 at most, which fits 32 bits, so the result of from_chars
        // needs no test.
        bool digits = !part.empty() && part.size() <= 9 &&
                      std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
        // The index is tested before parts is written, so a fourth number is refused rather than
        // stored past the end. A lone "0" passes; other leading zeros do not.
        if (index == parts.size() || !digits || (part.size() > 1 && part[0] == '0')) {
            return std::nullopt;
        }
        std::from_chars(part.data(), part.data() + part.size(), parts[index++]);
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (index != parts.size()) {
        return std::nullopt;
    }
    return Version{.major = parts[0], .minor = parts[1], .patch = parts[2]};
}

bool is_allowed_url(net::Loopback loopback, std::string_view url) {
    if (url.starts_with("https://") && url.size() > 8) {
        return true;
    }
    return loopback == net::Loopback::Allowed && url.size() >= 17 &&
           (url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/") ||
            url.starts_with("http://localhost:"));
}

// libsodium's point test also refuses non-canonical encodings and points of small order, not just
// bytes that are off the curve. A key of the right length can therefore still fail.
bool is_usable_key(std::span<const unsigned char, 32> key) {
    return sodium_init() >= 0 && crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

// Reads one "id:base64" key per line, skipping blank lines and those that start with '#'. One bad
// line refuses the whole configuration instead of dropping that key, so a typing error cannot
// quietly shrink the key set. The endpoint's form is not tested here; fetch_and_verify does that.
std::optional<UpdateConfig> config_from(std::optional<std::string> endpoint,
                                        std::string_view key_lines) {
    if (!endpoint || !base::utf8::is_valid(key_lines)) {
        return std::nullopt;
    }
    UpdateConfig config{.endpoint = std::move(*endpoint), .keys = {}};
    while (!key_lines.empty()) {
        std::size_t end = key_lines.find('\n');
        std::string_view line = key_lines.substr(0, end);
        // A last line without a newline consumes the rest, which ends the loop; otherwise the
        // newline is removed along with its line.
        key_lines.remove_prefix(end == std::string_view::npos ? key_lines.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = base::utf8::trim(line);
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        // The first colon separates the id from the key, so an id cannot contain one. The base64
        // alphabet has none either.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        auto key = decode_base64(base::utf8::trim(line.substr(colon + 1)));
        if (!key || key->size() != 32) {
            return std::nullopt;
        }
        UpdateKey parsed{.id = std::string(base::utf8::trim(line.substr(0, colon))), .key = {}};
        // The size test above makes this copy fill the 32-byte array exactly.
        std::ranges::copy(*key, parsed.key.begin());
        if (!is_usable_key(parsed.key)) {
            return std::nullopt;
        }
        config.keys.push_back(std::move(parsed));
    }
    // Text holding nothing but comments and blank lines counts as having no update information,
    // the same as a missing endpoint.
    if (config.keys.empty()) {
        return std::nullopt;
    }
    return config;
}

std::optional<UpdateConfig> load_config() {
    const services::AppInfo& app = services::app();
    return config_from(app.update_endpoint(), app.update_keys());
}

bool is_available_in_build() {
    return load_config().has_value();
}

std::string signing_context() {
    return services::hidden::text(services::hidden::settings::update_context_bytes,
                                  services::hidden::settings::update_context_seed);
}

std::string user_agent() {
    return fmt::format("{}/{} ({})", services::app().agent_name, services::VERSION, PLATFORM_KEY);
}

// The order of the steps decides which error is reported and keeps unsigned content out of the
// manifest parser: find the key, verify the signature, then read the manifest and test its format,
// product, version and files. An empty optional is a successful check that found nothing to offer.
CheckResult verify_update_information(std::string_view body, std::span<const UpdateKey> keys,
                                      std::string_view product) {
    auto envelope = read_envelope(body);
    if (!envelope) {
        return std::unexpected(not_readable(envelope.error()));
    }
    // The id in the envelope merely selects one of our own keys. If two configured keys share an
    // id, the first is used and the second is not tried.
    auto key = std::ranges::find(keys, envelope->key, &UpdateKey::id);
    if (key == keys.end()) {
        return std::unexpected(download::Error{download::UnknownKey{}});
    }
    auto signature = decode_base64(envelope->signature);
    // An undecodable signature and one of the wrong length are reported like a failed
    // verification, not as unreadable information.
    if (!signature || signature->size() != crypto_sign_BYTES) {
        return std::unexpected(download::Error{download::BadSignature{}});
    }
    auto manifest_bytes = decode_base64(envelope->manifest);
    if (!manifest_bytes) {
        return std::unexpected(not_readable("manifest is not base64"));
    }
    if (!signature_matches(*key, *signature, *manifest_bytes)) {
        return std::unexpected(download::Error{download::BadSignature{}});
    }
    std::string_view manifest_text(reinterpret_cast<const char*>(manifest_bytes->data()),
                                   manifest_bytes->size());
    auto manifest = read_manifest(manifest_text);
    if (!manifest) {
        return std::unexpected(not_readable(manifest.error()));
    }
    if (manifest->format != 1) {
        return std::unexpected(not_readable(fmt::format("format {}", manifest->format)));
    }
    if (manifest->product != product) {
        return std::unexpected(download::Error{download::OtherProduct{}});
    }
    auto version = parse_version(manifest->version);
    if (!version) {
        return std::unexpected(not_readable("version " + shortened(manifest->version)));
    }
    // The files of the other platforms are tested too, and before the version is compared, so a
    // bad entry is an error even when there is nothing new for us.
    for (const auto& [platform, asset] : manifest->files) {
        if (auto fault = check_asset(asset)) {
            return std::unexpected(*fault);
        }
    }
    auto ours = manifest->files.find(std::string(PLATFORM_KEY));
    // An equal or older version and a newer one without a file for this platform both end as "no
    // release", not as an error.
    if (*version <= running_version() || ours == manifest->files.end()) {
        return std::optional<Release>{};
    }
    return Release{.url = ours->second.url,
                   .sha256 = ours->second.sha256,
                   .size = ours->second.size,
                   .notes = manifest->notes,
                   .version = *version};
}

CheckResult fetch_and_verify(const UpdateConfig& config) {
    return fetch_and_verify(config, net::make_agent(user_agent(), config.allow_loopback));
}

CheckResult fetch_and_verify(const UpdateConfig& config, const net::Agent& agent) {
    // This tests the first address; redirects are limited by the client. The agent carries a
    // loopback setting of its own, so a caller passing its own agent should keep it in step with
    // the configuration.
    if (!is_allowed_url(config.allow_loopback, config.endpoint)) {
        return std::unexpected(download::Error{download::NotHttps{}});
    }
    constexpr std::array<std::string_view, 2> headers{"Accept: application/json",
                                                      "Cache-Control: no-cache"};
    auto response = net::get(agent, config.endpoint, headers, BODY_LIMIT);
    if (!response) {
        return std::unexpected(download::Error{download::Network{response.error()}});
    }
    // The status is tested before the size, so an oversized error page is reported by its status
    // code.
    if (response->status != 200) {
        return std::unexpected(download::Error{download::Status{response->status}});
    }
    // A body cut off at the limit is incomplete, so it is refused here and not handed to the
    // parser. A body of exactly BODY_LIMIT bytes is still accepted.
    if (response->over_limit) {
        return std::unexpected(download::Error{
            download::Network{fmt::format("the response is larger than {} bytes", BODY_LIMIT)}});
    }
    if (!base::utf8::is_valid(response->body)) {
        return std::unexpected(download::Error{download::Network{"the response is not UTF-8"}});
    }
    // The manifest's product must equal the same agent_name that user_agent sends to the server.
    return verify_update_information(response->body, config.keys, services::app().agent_name);
}

}  // namespace update
