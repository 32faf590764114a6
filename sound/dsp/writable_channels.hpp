#pragma once

#include <span>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

// Every channel of `buffer` for writing, taken on the calling thread so that
// jobs of the pool can each change their own channel without touching the
// buffer (handing out a channel renews its serial).
inline std::vector<std::span<float>> writable_channels(audio::AudioBuffer& buffer) {
    std::vector<std::span<float>> channels;
    channels.reserve(buffer.channel_count());
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        channels.push_back(buffer.channel_mut(c));
    }
    return channels;
}

}  // namespace dsp
