/*
 * Computes an MD5 digest through OpenSSL. `start` yields an object only once its context is
 * initialised; `update` then feeds it in stream order, and `finish` ends the computation, after
 * which no more bytes may be added.
 */
#include "sound/codecs/export/md5.hpp"

#include <openssl/evp.h>

namespace codec {

struct Md5::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> digest;
};

Md5::Md5(std::unique_ptr<Context> context) : context_(std::move(context)) {}
// The moves and the destructor are defaulted here because deleting a `Context` needs its full
// definition.
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;
Md5::~Md5() = default;

std::optional<Md5> Md5::start() {
    auto context = std::make_unique<Context>();
    context->digest.reset(EVP_MD_CTX_new());
    if (!context->digest || EVP_DigestInit_ex(context->digest.get(), EVP_md5(), nullptr) != 1) {
        return std::nullopt;
    }
    return Md5(std::move(context));
}

bool Md5::update(std::span<const std::uint8_t> bytes) {
    return EVP_DigestUpdate(context_->digest.get(), bytes.data(), bytes.size()) == 1;
}

std::optional<Md5::Digest> Md5::finish() {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest.get(), digest.data(), &length) != 1 ||
        length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace codec
