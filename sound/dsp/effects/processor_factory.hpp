#pragma once

#include <cstdint>
#include <memory>

#include "sound/document/effect.hpp"
#include "sound/dsp/processor.hpp"

namespace dsp {

// The running processor of a session effect setting, with every buffer it
// will ever need. Non-finite numbers take the setting's defaults and others
// are limited to their ranges; the channel count of kinds with per-channel
// state is limited to 1..8, and a rate of 0 is taken as 1. Never fails.
std::unique_ptr<Processor> make_processor(const session::Effect& effect, std::uint32_t sample_rate,
                                          std::uint64_t channels);

}  // namespace dsp
