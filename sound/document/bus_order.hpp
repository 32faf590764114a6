#pragma once
// The order in which buses are mixed: every bus after all the buses that
// feed it through a send or its output.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/document/session.hpp"

namespace session {

// Positions in the bus list, each once; among buses ready at the same time
// the one freed last comes first. A routing loop fails with "buses feed each
// other in a loop".
std::expected<std::vector<std::uint64_t>, audio::AudioError> bus_order(
    std::span<const Shared<Bus>> buses);

}  // namespace session
