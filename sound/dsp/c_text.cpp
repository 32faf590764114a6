/*
 * Cuts a byte field at its terminator, then repairs and trims what is left.
 */
#include "sound/dsp/c_text.hpp"

#include <algorithm>
#include <string_view>

#include "base/utf8.hpp"

namespace dsp {

std::string text_from_c_bytes(std::span<const std::uint8_t> field) {
    // Without a zero byte the search stops at the end, so a completely filled field is taken
    // whole.
    const auto zero = std::ranges::find(field, std::uint8_t{0});
    const std::string_view bytes(reinterpret_cast<const char*>(field.data()),
                                 static_cast<std::size_t>(zero - field.begin()));
    const std::string text = base::utf8::replace_invalid(bytes);
    return std::string(base::utf8::trim(text));
}

}  // namespace dsp
