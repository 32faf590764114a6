#pragma once
// The error of update checks and file downloads: one variant per way a
// check or a download can fail, each with the text it shows.

#include <cstdint>
#include <string>
#include <variant>

namespace update::download {

struct NotReadable {
    std::string reason;
};
struct UnknownKey {};
struct BadSignature {};
struct OtherProduct {};
struct NotHttps {};
struct SizeMismatch {};
struct ChecksumMismatch {};
struct Status {
    std::uint16_t code = 0;
};
struct Network {
    std::string text;
};
struct File {
    std::string text;
};
struct Cancelled {};

struct Error {
    using Variant = std::variant<NotReadable, UnknownKey, BadSignature, OtherProduct, NotHttps,
                                 SizeMismatch, ChecksumMismatch, Status, Network, File, Cancelled>;
    Variant kind;

    // The error's text, as logs and tests see it.
    std::string text() const;
};

}  // namespace update::download
