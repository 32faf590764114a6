#include "sound/dsp/stretch/stretch.hpp"

#include <cmath>
#include <random>

#include "sound/dsp/stretch/stretcher.hpp"

namespace dsp::stretch {

struct Handle {
    Stretcher engine;
    std::int32_t channels;
};

namespace {

constexpr double BLOCK_SECONDS = 0.12;
constexpr double INTERVAL_SECONDS = 0.03;

std::int32_t seconds_of(float sample_rate, double seconds) {
    return static_cast<std::int32_t>(static_cast<double>(sample_rate) * seconds);
}

// Blocks must lie at least one frame apart; NaN fails too.
bool has_interval(float sample_rate) {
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
    auto* handle = new Handle{Stretcher(seed), channels};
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
    return handle->engine.process_all(input, input_frames, output, output_frames);
}

void stretch_process(Handle* handle, const float* input, std::int32_t input_frames, float* output,
                     std::int32_t output_frames) {
    const InputView view{input, input_frames, input_frames, handle->channels, 0};
    handle->engine.process(view, output, output_frames);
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
    const float octaves = semitones / 12.0f;
    const auto factor = static_cast<float>(std::pow(2.0, static_cast<double>(octaves)));
    handle->engine.set_pitch_factor(factor, tonality_limit);
}

}  // namespace dsp::stretch
