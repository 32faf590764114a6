#include "app/services/hidden.hpp"

#include "base/utf8.hpp"

namespace services::hidden {

std::string decode(std::span<const unsigned char> bytes, std::uint64_t seed) {
    Keystream keys(seed);
    std::string out(bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<char>(bytes[i] ^ keys.next());
    }
    return out;
}

std::string text(std::span<const unsigned char> bytes, std::uint64_t seed) {
    std::string decoded = decode(bytes, seed);
    return base::utf8::is_valid(decoded) ? decoded : std::string();
}

}  // namespace services::hidden
