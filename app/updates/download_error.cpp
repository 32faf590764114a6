/*
 * Turns a download error into one line of text by visiting its variant with a set of overloads.
 * Kinds without data have fixed wording, while the others add their stored reason, code or text.
 */
#include "app/updates/download_error.hpp"

#include <fmt/format.h>

namespace update::download {

namespace {

// std::visit needs an overload for each alternative of Error::Variant, so a kind added there does
// not compile until it gets its text here.
struct Texts {
    std::string operator()(const NotReadable& e) const {
        return "the update information is not readable: " + e.reason;
    }
    std::string operator()(UnknownKey) const {
        return "the update information is signed with a key this app does not know";
    }
    std::string operator()(BadSignature) const {
        return "the update information's signature does not match";
    }
    std::string operator()(OtherProduct) const {
        return "the update information is for another product";
    }
    std::string operator()(NotHttps) const { return "an update file is not offered over HTTPS"; }
    std::string operator()(SizeMismatch) const {
        return "the download's size does not match the signed size";
    }
    std::string operator()(ChecksumMismatch) const {
        return "the download's checksum does not match the signed checksum";
    }
    // A code of 404 gives "the server answered 404".
    std::string operator()(const Status& e) const {
        return fmt::format("the server answered {}", e.code);
    }
    std::string operator()(const Network& e) const { return "network: " + e.text; }
    std::string operator()(const File& e) const { return "file: " + e.text; }
    std::string operator()(Cancelled) const { return "cancelled"; }
};

}  // namespace

std::string Error::text() const {
    return std::visit(Texts{}, kind);
}

}  // namespace update::download
