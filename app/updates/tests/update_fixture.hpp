#pragma once
// A test signing key and an envelope builder: the signing side of update
// information, which the program itself never has.

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/updates/signed_info.hpp"

namespace update::testing {

inline std::string to_base64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

template <std::size_t N>
std::string as_text(const std::array<unsigned char, N>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

// A deterministic Ed25519 key pair from a one-byte seed.
struct TestKey {
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 64> secret_key{};

    static TestKey from_seed(unsigned char seed_byte) {
        if (sodium_init() < 0) {
            std::abort();
        }
        std::array<unsigned char, 32> seed{};
        seed.fill(seed_byte);
        TestKey key;
        crypto_sign_seed_keypair(key.public_key.data(), key.secret_key.data(), seed.data());
        return key;
    }

    UpdateKey as_update_key(std::string id) const {
        return UpdateKey{.id = std::move(id), .key = public_key};
    }

    std::string sign(std::string_view message) const {
        std::array<unsigned char, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_key.data());
        return as_text(signature);
    }
};

// Manifest members as raw JSON, so that a test can break any of them; an
// empty member is left out.
struct ManifestSpec {
    std::string format = "1";
    std::string product = R"("zelm-sound")";
    std::string version = R"("1.2.2")";
    std::string notes = R"("Faster saving.")";
    std::string files =
        R"({"linux-x64": {"url": "https://dl.zelm.example/vantro-1.2.2.run", )"
        R"("sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", )"
        R"("size": 1048576}})";
    std::string extra;  // raw `"name": value` text appended

    std::string json() const {
        std::vector<std::string> members;
        auto add = [&](std::string_view name, const std::string& value) {
            if (!value.empty()) {
                members.push_back(fmt::format("\"{}\": {}", name, value));
            }
        };
        add("format", format);
        add("product", product);
        add("version", version);
        add("notes", notes);
        add("files", files);
        if (!extra.empty()) {
            members.push_back(extra);
        }
        return fmt::format("{{{}}}", fmt::join(members, ", "));
    }
};

// One asset object with raw member values.
inline std::string asset_json(std::string_view url, std::string_view sha256,
                              std::string_view size) {
    return fmt::format(R"({{"url": {}, "sha256": {}, "size": {}}})", url, sha256, size);
}

inline constexpr std::string_view GOOD_SHA256 =
    R"("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")";

// An envelope around a manifest, signed by `signer` over the signing context
// and the manifest unless a test replaces a part.
struct EnvelopeBuilder {
    std::string manifest = ManifestSpec{}.json();
    std::string key_id = "release";
    TestKey signer = TestKey::from_seed(7);
    bool with_context = true;
    std::string extra;                          // raw member text appended
    std::optional<std::string> signature{};     // base64 text replacing the real one
    std::optional<std::string> manifest_b64{};  // base64 text replacing the real one

    std::string raw_signature() const {
        return signer.sign(with_context ? signing_context() + manifest : manifest);
    }

    std::string json() const {
        std::string body = fmt::format(R"({{"manifest": "{}", "key": "{}", "signature": "{}")",
                                       manifest_b64.value_or(to_base64(manifest)), key_id,
                                       signature.value_or(to_base64(raw_signature())));
        if (!extra.empty()) {
            body += ", " + extra;
        }
        return body + "}";
    }
};

// The keys a test build trusts: "release" and "spare".
inline std::vector<UpdateKey> test_keys() {
    return {TestKey::from_seed(7).as_update_key("release"),
            TestKey::from_seed(9).as_update_key("spare")};
}

// A result as one line: the error's text, "nothing newer", or the release.
inline std::string describe(const CheckResult& result) {
    if (!result) {
        return result.error().text();
    }
    if (!result->has_value()) {
        return "nothing newer";
    }
    const Release& release = **result;
    return fmt::format("release {}.{}.{} {} {} {} notes={}", release.version.major,
                       release.version.minor, release.version.patch, release.url, release.sha256,
                       release.size, release.notes.value_or("(none)"));
}

}  // namespace update::testing
