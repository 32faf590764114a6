/*
 * Measures loudness and true peaks of planar audio behind one interface. `create` checks the
 * limits and builds only what the caps ask for: one libebur128 state for all channels together,
 * and one `TruePeakMeter` per channel. `add_frames` checks the shape of its input and then spreads
 * the work over the pool, with loudness in one task and each channel's peaks in another. The
 * readings test the caps before they touch a meter, since one that was not asked for may not
 * exist.
 */
#include "sound/dsp/loudness/loudness_meter.hpp"

#include "base/expected.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/par.hpp"
#include "sound/dsp/loudness/true_peak.hpp"

namespace dsp {

namespace {

struct StateDeleter {
    // `ebur128_destroy` takes the address of the pointer and sets it to null; here that is the
    // parameter, a local copy.
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using MeterState = std::unique_ptr<ebur128_state, StateDeleter>;

// The most channels and the range of rates the meter's loudness takes; the
// per-channel peak meters are held to them too, so that every reading has
// the same limits.
constexpr std::size_t MOST_CHANNELS = 64;
// `create` tests these before it allocates anything, and both limits are themselves allowed.
constexpr std::uint32_t LEAST_RATE = 16;
constexpr std::uint32_t MOST_RATE = 2822400;

// The one table of the layouts by channel count, positions as in the header.
std::vector<Speaker> layout_table(std::size_t channels) {
    using enum Speaker;
    switch (channels) {
        case 1:
            return {Left};
        case 2:
            return {Left, Right};
        case 3:
            return {Left, Right, Centre};
        case 4:
            return {Left, Right, LeftSurround, RightSurround};
        case 5:
            return {Left, Right, Centre, LeftSurround, RightSurround};
        case 6:
            return {Left, Right, Centre, LowFrequency, LeftSurround, RightSurround};
        case 7:
            return {Left, Right, Centre, LowFrequency, BackCentre, LeftSurround, RightSurround};
        default:
            break;
    }
    // Reached for 0 channels and for 8 or more. The resize cuts or pads this list: 0 channels give
    // an empty layout, 8 give it as it stands, and 10 add two more `Centre` entries.
    std::vector<Speaker> layout{Left,     Right,     Centre,       LowFrequency,
                                LeftBack, RightBack, LeftSurround, RightSurround};
    layout.resize(channels, Centre);
    return layout;
}

// The position decides how much a channel weighs in the loudness: an unused one adds nothing, and
// the left and right surrounds count 1.41 times, the others here once. A wrong position therefore
// shifts the reading without any error.
int meter_position(Speaker speaker) {
    switch (speaker) {
        case Speaker::LowFrequency:
            return EBUR128_UNUSED;
        case Speaker::Left:
            return EBUR128_LEFT;
        case Speaker::Right:
            return EBUR128_RIGHT;
        case Speaker::Centre:
            return EBUR128_CENTER;
        case Speaker::LeftSurround:
            return EBUR128_LEFT_SURROUND;
        case Speaker::RightSurround:
            return EBUR128_RIGHT_SURROUND;
        case Speaker::LeftBack:
            return EBUR128_Mp135;
        case Speaker::RightBack:
            return EBUR128_Mm135;
        case Speaker::BackCentre:
            return EBUR128_Mp180;
    }
    // Reached only by a value that is none of the cases above; it then counts as a plain front
    // channel.
    return EBUR128_CENTER;
}

// Builds the libebur128 flags from the caps. True peak has no flag here, because `TruePeakMeter`
// does that work.
int loudness_mode(const MeterCaps& caps) {
    int mode = 0;
    mode |= caps.momentary ? EBUR128_MODE_M : 0;
    mode |= caps.short_term ? EBUR128_MODE_S : 0;
    mode |= caps.integrated ? EBUR128_MODE_I : 0;
    mode |= caps.loudness_range ? EBUR128_MODE_LRA : 0;
    // The histogram is a way of storing blocks and not a reading, so on its own it must not ask
    // for a meter: 0 stays 0, and `create` then makes no libebur128 state.
    return mode == 0 ? 0 : mode | (caps.histogram ? EBUR128_MODE_HISTOGRAM : 0);
}

// Also worded for the readings below, which pass the library's codes for a missing cap or channel
// without having called it.
std::string meter_text(int code) {
    switch (code) {
        case EBUR128_ERROR_NOMEM:
            return "the loudness meter ran out of memory";
        case EBUR128_ERROR_INVALID_MODE:
            return "the loudness meter was not asked for that reading";
        case EBUR128_ERROR_INVALID_CHANNEL_INDEX:
            return "the loudness meter has no such channel";
        default:
            return fmt::format("the loudness meter failed ({})", code);
    }
}

std::expected<void, AudioError> checked(int code) {
    if (code == EBUR128_SUCCESS) {
        return {};
    }
    return std::unexpected(AudioError::invalid(meter_text(code)));
}

// Both paths replace bad samples through this, so loudness and peaks hear the same silence.
// Without it, a single NaN could stay in the meter's recursive filters and spoil all that follows.
float finite_or_silent(float sample) {
    return std::isfinite(sample) ? sample : 0.0f;
}

}  // namespace

std::vector<Speaker> speaker_layout(std::size_t channels) {
    return layout_table(channels);
}

// Held by pointer, so moving a `LoudnessMeter` leaves the state where it is. `loudness` is null
// when no loudness reading was asked for, and `peaks` and `cleaned` are empty without true peak.
// `add_loudness` and `add_peaks` run at the same time, so they must not come to share a field that
// either of them writes.
struct LoudnessMeter::State {
    std::size_t channels = 0;
    MeterCaps caps;
    // All channels together: K-weighting, gating, loudness range.
    MeterState loudness;
    // One per channel: true peaks.
    std::vector<TruePeakMeter> peaks;
    // Working copies, one per task of `add_frames`: the interleaved block
    // for `loudness`, and a channel's samples where some are not finite.
    std::vector<float> interleaved;
    std::vector<std::vector<float>> cleaned;

    std::expected<void, AudioError> add_loudness(std::span<const std::span<const float>> slices,
                                                 std::uint64_t block_frames);
    void add_peaks(std::size_t channel, std::span<const float> slice);
};

// Needs at least one slice, slices of equal length and a block above 0, all of which `add_frames`
// has ensured. 10 frames in blocks of 4 go in as 4, 4 and 2. The first failure ends the loop, and
// the blocks before it stay in the meter.
std::expected<void, AudioError> LoudnessMeter::State::add_loudness(
    std::span<const std::span<const float>> slices, std::uint64_t block_frames) {
    const std::size_t frames = slices.front().size();
    for (std::size_t start = 0; start < frames; start += block_frames) {
        const std::size_t length = std::min<std::size_t>(block_frames, frames - start);
        // Resized for each block because the last may be shorter; the capacity is kept from call
        // to call.
        interleaved.resize(length * channels);
        for (std::size_t c = 0; c < channels; ++c) {
            const auto slice = slices[c].subspan(start, length);
            for (std::size_t i = 0; i < length; ++i) {
                // Frame by frame, as the library wants it: in stereo the left samples land at 0,
                // 2, 4 and the right ones at 1, 3, 5.
                interleaved[i * channels + c] = finite_or_silent(slice[i]);
            }
        }
        if (auto added =
                checked(ebur128_add_frames_float(loudness.get(), interleaved.data(), length));
            !added) {
            return added;
        }
    }
    return {};
}

void LoudnessMeter::State::add_peaks(std::size_t channel, std::span<const float> slice) {
    // Finite audio goes to the meter directly, so the copy is paid for only when a sample has to
    // be replaced.
    if (std::ranges::all_of(slice, [](float s) { return std::isfinite(s); })) {
        peaks[channel].add(slice);
        return;
    }
    auto& copy = cleaned[channel];
    copy.resize(slice.size());
    std::ranges::transform(slice, copy.begin(), finite_or_silent);
    peaks[channel].add(copy);
}

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state) : state_(std::move(state)) {}
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;
LoudnessMeter::~LoudnessMeter() = default;

std::expected<LoudnessMeter, AudioError> LoudnessMeter::create(std::size_t channels,
                                                               std::uint32_t sample_rate,
                                                               MeterCaps caps) {
    const auto refused = [&] {
        return std::unexpected(AudioError::invalid(
            fmt::format("the loudness meter cannot measure {} channel{} at {} Hz", channels,
                        channels == 1 ? "" : "s", sample_rate)));
    };
    // Zero channels pass this test. With a loudness mode it is up to `ebur128_init` to accept or
    // refuse them; without one the meter is simply made with no channels.
    if (channels > MOST_CHANNELS || sample_rate < LEAST_RATE || sample_rate > MOST_RATE) {
        return refused();
    }
    auto state = std::make_unique<State>();
    state->channels = channels;
    state->caps = caps;
    if (const int mode = loudness_mode(caps); mode != 0) {
        state->loudness.reset(ebur128_init(static_cast<unsigned>(channels), sample_rate, mode));
        // The library reports failure as a null pointer and gives no reason, hence the general
        // text.
        if (state->loudness == nullptr) {
            return refused();
        }
        // The meter's own map gives channel 3 to a surround speaker, where
        // WAV files of six or more channels carry low-frequency effects.
        const auto layout = speaker_layout(channels);
        // The test on `channels` skips the loop for mono and stereo, which keep the library's
        // default of left and right.
        for (std::size_t c = 0; channels > 2 && c < channels; ++c) {
            VANTRO_TRY(checked(ebur128_set_channel(state->loudness.get(), static_cast<unsigned>(c),
                                                   meter_position(layout[c]))));
        }
    }
    // Both get one entry per channel, so an index valid for `peaks` is valid for `cleaned` in
    // `add_peaks`.
    if (caps.true_peak) {
        state->peaks.resize(channels);
        state->cleaned.resize(channels);
    }
    return LoudnessMeter(std::move(state));
}

std::expected<void, AudioError> LoudnessMeter::add_frames(
    std::span<const std::span<const float>> channels, std::uint64_t block_frames) {
    State& state = *state_;
    // The input is checked in full before the tasks start, so a refused call leaves the meters as
    // they were.
    if (channels.size() != state.channels) {
        return std::unexpected(AudioError::invalid(fmt::format(
            "the loudness meter takes {} channels, not {}", state.channels, channels.size())));
    }
    // Must come before `front()`, which an empty span does not allow. Only a meter made for no
    // channels gets here.
    if (channels.empty()) {
        return {};
    }
    const std::size_t frames = channels.front().size();
    // Blocks of no frames would add nothing: the span goes in as one.
    block_frames = block_frames == 0 ? std::max<std::size_t>(frames, 1) : block_frames;
    if (std::ranges::any_of(channels, [&](auto slice) { return slice.size() != frames; })) {
        return std::unexpected(AudioError::invalid("channels differ in length"));
    }
    // Task 0 is the loudness of all channels, task 1 + c the peaks of
    // channel c; each writes only its own state and working copy.
    std::expected<void, AudioError> added;
    // A stereo meter with true peak runs 3 tasks, one without it just task 0. Only task 0 writes
    // `added`, so it needs no lock; it stays a success when there is no loudness state. A loudness
    // error does not hold back the peak tasks, whose meters have then taken the frames.
    base::par::for_each(0, 1 + state.peaks.size(), [&](std::size_t task) {
        if (task == 0) {
            if (state.loudness != nullptr) {
                added = state.add_loudness(channels, block_frames);
            }
        } else {
            state.add_peaks(task - 1, channels[task - 1]);
        }
    });
    return added;
}

std::expected<double, AudioError> LoudnessMeter::integrated_loudness() const {
    // The caps are tested rather than the pointer: the state may exist for another reading, or be
    // null when no loudness was asked for.
    if (!state_->caps.integrated) {
        return std::unexpected(AudioError::invalid(meter_text(EBUR128_ERROR_INVALID_MODE)));
    }
    double lufs = 0.0;
    // Silence is no error here: the library succeeds with minus infinity, and callers have to test
    // for a finite value.
    VANTRO_TRY(checked(ebur128_loudness_global(state_->loudness.get(), &lufs)));
    return lufs;
}

std::expected<double, AudioError> LoudnessMeter::loudness_range() const {
    if (!state_->caps.loudness_range) {
        return std::unexpected(AudioError::invalid(meter_text(EBUR128_ERROR_INVALID_MODE)));
    }
    double lu = 0.0;
    VANTRO_TRY(checked(ebur128_loudness_range(state_->loudness.get(), &lu)));
    return lu;
}

std::expected<double, AudioError> LoudnessMeter::true_peak(std::size_t channel) const {
    // Tested before the index, since `peaks` is empty without this cap and the caller would be
    // told of a missing channel instead of a reading not asked for.
    if (!state_->caps.true_peak) {
        return std::unexpected(AudioError::invalid(meter_text(EBUR128_ERROR_INVALID_MODE)));
    }
    if (channel >= state_->peaks.size()) {
        return std::unexpected(
            AudioError::invalid(meter_text(EBUR128_ERROR_INVALID_CHANNEL_INDEX)));
    }
    return state_->peaks[channel].peak();
}

}  // namespace dsp
