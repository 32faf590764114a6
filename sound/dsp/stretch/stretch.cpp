/*
 * Wraps one Stretcher engine in an opaque handle and turns raw sample pointers into the strided
 * channel views the engine reads and writes. Creation checks the rate, sizes the handle's pointer
 * tables and configures the engine; the other calls forward to that engine. Creation can return
 * null, and every call except destroy dereferences its handle, so callers must test the result
 * first.
 */
#include "sound/dsp/stretch/stretch.hpp"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sound/dsp/stretch/stretcher.hpp"

namespace dsp::stretch {

struct Handle {
    // Both tables keep the channel count they get at creation, and that size also serves as the
    // stride of the interleaved views.
    Stretcher engine;
    // Where each channel of an interleaved call's input and output starts.
    std::vector<const float*> input_starts;
    std::vector<float*> output_starts;

    // Views of interleaved frames, set up for each call without allocating.
    ChannelSamples<const float> interleaved_input(const float* input) {
        // With two channels, channel 1 starts at input + 1 and its frame 3 lies at input[1 + 3 *
        // 2], which is input[7]. The view points into this table, so the next call on the same
        // handle overwrites it.
        for (std::size_t c = 0; c < input_starts.size(); ++c) {
            input_starts[c] = input + c;
        }
        return {input_starts.data(), input_starts.size()};
    }
    ChannelSamples<float> interleaved_output(float* output) {
        for (std::size_t c = 0; c < output_starts.size(); ++c) {
            output_starts[c] = output + c;
        }
        return {output_starts.data(), output_starts.size()};
    }
};

namespace {

constexpr double BLOCK_SECONDS = 0.12;
constexpr double INTERVAL_SECONDS = 0.03;

std::int32_t seconds_of(float sample_rate, double seconds) {
    // The cast drops the fraction: 0.03 s at 22050 Hz is 661.5 frames and gives 661.
    return static_cast<std::int32_t>(static_cast<double>(sample_rate) * seconds);
}

// Blocks must lie at least one frame apart; NaN fails too.
bool has_interval(float sample_rate) {
    // 34 Hz gives 1.02 and passes, 33 Hz gives 0.99 and fails, so an accepted rate never truncates
    // to an interval of 0.
    return static_cast<double>(sample_rate) * INTERVAL_SECONDS >= 1.0;
}

}  // namespace

Handle* stretch_create(std::int32_t channels, float sample_rate) {
    std::random_device source;
    return stretch_create(channels, sample_rate, source());
}

Handle* stretch_create(std::int32_t channels, float sample_rate, std::uint32_t seed) {
    if (!has_interval(sample_rate)) {
        return nullptr;
    }
    // Clamped before the cast, since a negative count would turn into a huge vector size.
    const auto count = static_cast<std::size_t>(std::max(channels, 0));
    auto* handle =
        new Handle{Stretcher(seed), std::vector<const float*>(count), std::vector<float*>(count)};
    handle->engine.configure(channels, seconds_of(sample_rate, BLOCK_SECONDS),
                             seconds_of(sample_rate, INTERVAL_SECONDS));
    return handle;
}

void stretch_destroy(Handle* handle) {
    delete handle;
}

void stretch_spread_over_threads(Handle* handle) {
    handle->engine.set_spread(Spread::Team);
}

bool stretch_process_all(Handle* handle, const float* input, std::int32_t input_frames,
                         float* output, std::int32_t output_frames) {
    return handle->engine.process_all(handle->interleaved_input(input), input_frames,
                                      handle->interleaved_output(output), output_frames);
}

bool stretch_process_all_channels(Handle* handle, const float* const* inputs,
                                  std::int32_t input_frames, float* const* outputs,
                                  std::int32_t output_frames) {
    // Stride 1, as each channel's samples are contiguous; the caller's pointer arrays are used
    // directly and the handle's tables stay untouched.
    return handle->engine.process_all({inputs, 1}, input_frames, {outputs, 1}, output_frames);
}

void stretch_process(Handle* handle, const float* input, std::int32_t input_frames, float* output,
                     std::int32_t output_frames) {
    const InputView view{handle->interleaved_input(input), input_frames, input_frames, 0};
    handle->engine.process(view, handle->interleaved_output(output), output_frames);
}

std::int64_t stretch_input_latency(const Handle* handle) {
    return handle->engine.input_latency();
}

std::int64_t stretch_output_latency(const Handle* handle) {
    return handle->engine.output_latency();
}

void stretch_reset(Handle* handle) {
    handle->engine.reset();
}

void stretch_set_pitch_semitones(Handle* handle, float semitones, float tonality_limit) {
    // 12 semitones make 1 octave and factor 2, -12 make factor 0.5, and 0 gives exactly 1.
    const float octaves = semitones / 12.0f;
    const auto factor = static_cast<float>(std::pow(2.0, static_cast<double>(octaves)));
    handle->engine.set_pitch_factor(factor, tonality_limit);
}

}  // namespace dsp::stretch
