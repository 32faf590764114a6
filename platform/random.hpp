#pragma once
// Random bytes from the system's generator.

#include <cstddef>
#include <expected>
#include <span>

#include "base/io_error.hpp"

namespace platform {

// Fills `bytes` completely, or fails.
std::expected<void, base::IoError> random_bytes(std::span<std::byte> bytes);

}  // namespace platform
