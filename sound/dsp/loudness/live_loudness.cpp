/*
 * Feeds stereo playback to one libebur128 state and reads its loudness back as playback goes on.
 * `add_interleaved` cleans the samples, adds them and counts the frames the meter took; the two
 * windowed readings hold that count against their window before they ask the meter. A reading that
 * fails or is not finite comes out as none.
 */
#include "sound/dsp/loudness/live_loudness.hpp"

#include <ebur128.h>

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace dsp {

namespace {

constexpr std::uint64_t MOMENTARY_MS = 400;
constexpr std::uint64_t SHORT_TERM_MS = 3000;

std::optional<double> finite(int status, double value) {
    if (status != EBUR128_SUCCESS || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Sole owner of the meter: a copy would destroy it a second time. The moves and the destructor of
// `LiveLoudness` are defaulted below because `unique_ptr` needs this type complete to delete it.
struct LiveLoudness::State {
    explicit State(ebur128_state* meter) : meter(meter) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { ebur128_destroy(&meter); }
    ebur128_state* meter;
};

std::expected<LiveLoudness, AudioError> LiveLoudness::create(std::uint32_t sample_rate) {
    // EBUR128_MODE_S includes the momentary mode, so `momentary` needs no flag of its own.
    ebur128_state* state =
        ebur128_init(2, sample_rate, EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM);
    if (state == nullptr) {
        return std::unexpected(AudioError::invalid(
            fmt::format("the live loudness meter cannot measure at {} Hz", sample_rate)));
    }
    return LiveLoudness(std::make_unique<State>(state), sample_rate);
}

LiveLoudness::LiveLoudness(std::unique_ptr<State> state, std::uint32_t sample_rate)
    : state_(std::move(state)), sample_rate_(sample_rate) {}

LiveLoudness::LiveLoudness(LiveLoudness&&) noexcept = default;
LiveLoudness& LiveLoudness::operator=(LiveLoudness&&) noexcept = default;
LiveLoudness::~LiveLoudness() = default;

void LiveLoudness::add_interleaved(std::span<const float> samples) {
    const std::size_t frames = samples.size() / 2;
    if (frames == 0) {
        return;
    }
    scratch_.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames * 2));
    for (float& sample : scratch_) {
        if (!std::isfinite(sample)) {
            sample = 0.0f;
        }
    }
    // Frames the meter refused are not counted, so they cannot open a window early.
    if (ebur128_add_frames_float(state_->meter, scratch_.data(), frames) == EBUR128_SUCCESS) {
        frames_ += frames;
    }
}

std::optional<double> LiveLoudness::momentary() const {
    // Multiplying both sides avoids a rounded division: at 48000 Hz the right side is 400 × 48000
    // = 19200000, so readings start at 19200 frames.
    if (frames_ * 1000 < MOMENTARY_MS * sample_rate_) {
        return std::nullopt;
    }
    double value = 0.0;
    const int status = ebur128_loudness_momentary(state_->meter, &value);
    return finite(status, value);
}

std::optional<double> LiveLoudness::short_term() const {
    if (frames_ * 1000 < SHORT_TERM_MS * sample_rate_) {
        return std::nullopt;
    }
    double value = 0.0;
    const int status = ebur128_loudness_shortterm(state_->meter, &value);
    return finite(status, value);
}

// Needs no frame count: while no block has passed the gate the meter gives minus infinity, which
// `finite` turns into none.
std::optional<double> LiveLoudness::integrated() const {
    double value = 0.0;
    const int status = ebur128_loudness_global(state_->meter, &value);
    return finite(status, value);
}

}  // namespace dsp
