/*
 * Runs planar channel audio through the stretch engine, which works on interleaved frames. process
 * cuts the range into steps, and process_chunk limits and interleaves each step into input_, runs
 * the engine and writes output_ back over the channels. With a null engine, processing and reset
 * do nothing and the latency is zero, while new settings are still stored.
 */
#include "sound/dsp/stretch/pitch_shift_processor.hpp"

#include <algorithm>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

PitchShiftProcessor::PitchShiftProcessor(const session::PitchShift& settings, float sample_rate,
                                         std::size_t channels)
    : settings_(settings),
      channels_(channels),
      engine_(stretch::stretch_create(static_cast<std::int32_t>(channels), sample_rate)),
      input_(channels * CHUNK_FRAMES),
      output_(channels * CHUNK_FRAMES) {
    retune();
}

void PitchShiftProcessor::retune() {
    if (!engine_) {
        return;
    }
    // Cents are hundredths of a semitone: 3 semitones and -50 cents give 2.5.
    stretch::stretch_set_pitch_semitones(engine_.get(),
                                         settings_.semitones + settings_.cents / 100.0f, 0.0f);
}

// The engine takes the input limited, as every kind with state does; the
// channels themselves are overwritten with the output.
void PitchShiftProcessor::process_chunk(ChannelList channels, std::uint64_t start,
                                        std::size_t frames) {
    // Bounded by channels_, the interleaving stride, so further channels in the list keep their
    // samples. With two channels, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
    for (std::size_t c = 0; c < channels_; ++c) {
        const float* samples = channels[c].data() + start;
        float* interleaved = input_.data() + c;
        for (std::size_t f = 0; f < frames; ++f) {
            interleaved[f * channels_] = limited(samples[f]);
        }
    }
    const auto count = static_cast<std::int32_t>(frames);
    // Equal input and output counts ask for no change of length, so only the pitch moves.
    stretch::stretch_process(engine_.get(), input_.data(), count, output_.data(), count);
    for (std::size_t c = 0; c < channels_; ++c) {
        float* samples = channels[c].data() + start;
        const float* interleaved = output_.data() + c;
        for (std::size_t f = 0; f < frames; ++f) {
            samples[f] = interleaved[f * channels_];
        }
    }
}

// The engine refuses rates far below any real device's (it is null then):
// the audio passes through unchanged rather than crashing the graph.
void PitchShiftProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    if (!engine_ || channels.size() < channels_) {
        return;
    }
    // The buffers hold CHUNK_FRAMES per channel, so the last step is cut to what remains: 2500
    // frames run as 1024, 1024 and 452.
    for (std::uint64_t at = start; at < end; at += CHUNK_FRAMES) {
        process_chunk(channels, at,
                      static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK_FRAMES, end - at)));
    }
}

void PitchShiftProcessor::reset() {
    if (!engine_) {
        return;
    }
    stretch::stretch_reset(engine_.get());
}

std::uint64_t PitchShiftProcessor::latency() const {
    if (!engine_) {
        return 0;
    }
    return static_cast<std::uint64_t>(stretch::stretch_input_latency(engine_.get()) +
                                      stretch::stretch_output_latency(engine_.get()));
}

bool PitchShiftProcessor::set_param(std::uint64_t index, float value) {
    if (!set_live_param(settings_, index, value)) {
        return false;
    }
    retune();
    return true;
}

}  // namespace dsp
