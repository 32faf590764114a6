#pragma once
// The pictures of the sample cards: a JPEG per built-in sample, drawn by the
// program the first time one is asked for and kept for the whole run.

#include <cstddef>
#include <span>
#include <string_view>

namespace shell::home {

// The JPEG picture of the sample with this id; empty for an unknown id.
std::span<const std::byte> sample_picture(std::string_view id);

}  // namespace shell::home
