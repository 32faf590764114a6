#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace codec {

// An MD5 digest (RFC 1321), the checksum FLAC streams carry of their samples.
class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    // None when the crypto library offers no MD5 (a FIPS-only setup).
    static std::optional<Md5> start();

    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    ~Md5();

    // False when the library fails; the digest is then of no use.
    bool update(std::span<const std::uint8_t> bytes);
    std::optional<Digest> finish();

private:
    struct Context;
    explicit Md5(std::unique_ptr<Context> context);

    std::unique_ptr<Context> context_;
};

}  // namespace codec
