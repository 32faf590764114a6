#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dsp {

// The text of a fixed-width field of a sound file's tags: the bytes before
// the first zero byte, decoded as UTF-8 with every invalid sequence replaced
// by U+FFFD, trimmed of Unicode white space at both ends.
std::string text_from_c_bytes(std::span<const std::uint8_t> field);

}  // namespace dsp
