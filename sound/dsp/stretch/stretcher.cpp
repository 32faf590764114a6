#include "sound/dsp/stretch/stretcher.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dsp::stretch {
namespace {

constexpr float SILENCE_THRESHOLD = 1e-15f;
constexpr float START_WEIGHT = 0.1f;
// Threads that help the calling one with a block's parts. A block's largest
// jobs come in eight parts; past four threads the gaps between jobs, where
// one thread chains the bands, outweigh what more would save.
constexpr std::size_t TEAM_HELPERS = 3;

std::int32_t rounded_offset(float value) {
    const float rounded = std::round(value);
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

Stretcher::Stretcher(std::uint32_t seed)
    : samples_since_block_(std::numeric_limits<std::uint64_t>::max()), random_(seed) {}

void Stretcher::configure(std::int32_t channels, std::int32_t block, std::int32_t interval) {
    channels_ = channels;
    block_ = block;
    interval_ = interval;
    const auto count = static_cast<std::size_t>(channels);
    stft_.configure(count, count, static_cast<std::size_t>(block),
                    static_cast<std::size_t>(interval) + 1);
    stft_.set_interval(static_cast<std::size_t>(interval));
    stft_.reset(START_WEIGHT);

    bands_ = static_cast<std::int32_t>(stft_.fft_size() / 2);
    const auto bands = static_cast<std::size_t>(bands_);
    scratch_.assign(static_cast<std::size_t>(block) + static_cast<std::size_t>(interval), 0.0f);
    band_stride_ = bands + 4;
    // A read across bands takes a pair from up to three bands past the last
    // one: past the row's two trailing zeros, into the next row's two
    // leading ones, so the last row is followed by two zeros more.
    const std::size_t entries = count * band_stride_ + 2;
    inputs_.assign(entries, Complex{});
    previous_inputs_.assign(entries, Complex{});
    outputs_.assign(entries, Complex{});
    input_energies_.assign(entries, 0.0f);
    predicted_energies_.assign(entries, 0.0f);
    predicted_inputs_.assign(entries, Complex{});
    energy_.assign(bands, 0.0f);
    smoothed_energy_.assign(bands, 0.0f);
    bin_map_.assign(bands, BinMapEntry{});
    band_segments_.assign(bands, 0);
    segments_.assign(4 * (bands / 2), 0.0f);
    map_tap_low_.assign(bands, 0);
    map_tap_fraction_.assign(bands, 0.0f);
    map_turn_re_.assign(bands, 1.0f);
    map_turn_im_.assign(bands, 0.0f);
    down_draws_.assign(bands, 0.0f);
    up_draws_.assign(bands, 0.0f);
    leads_.assign(bands, 0);
    down_twists_.assign(bands, Complex{});
    long_down_twists_.assign(bands, Complex{});
    up_terms_.assign(bands, Complex{});
    long_up_terms_.assign(bands, Complex{});
    build_rotations();
    peaks_.clear();
    peaks_.reserve(bands / 2);
    // Room for the most runs there can be, and the sums of an unfinished one.
    run_sums_.clear();
    run_sums_.reserve(bands / 2 + 1);
    clear_block_state();
}

void Stretcher::clear_block_state() {
    samples_since_block_ = std::numeric_limits<std::uint64_t>::max();
    new_spectrum_ = false;
    reanalyse_previous_ = false;
    mapped_frequencies_ = false;
    interval_apart_ = false;
    time_factor_ = 0.0f;
}

void Stretcher::zero_band_states() {
    std::ranges::fill(inputs_, Complex{});
    std::ranges::fill(previous_inputs_, Complex{});
    std::ranges::fill(outputs_, Complex{});
    std::ranges::fill(input_energies_, 0.0f);
    std::ranges::fill(predicted_energies_, 0.0f);
    std::ranges::fill(predicted_inputs_, Complex{});
}

// Only the newest block + interval samples can still be reached by a block;
// older input is skipped.
void Stretcher::copy_input(CopyCursor& cursor, std::int64_t to_index) {
    const std::int64_t length =
        std::min<std::int64_t>(to_index - cursor.copied, block_ + interval_);
    if (length <= 0) {
        return;
    }
    const std::span<float> part(scratch_.data(), static_cast<std::size_t>(length));
    for (std::int32_t c = 0; c < channels_; ++c) {
        cursor.input.gather(to_index - length, length, c, part.data());
        stft_.write_input(static_cast<std::size_t>(c), 0, part);
    }
    stft_.advance_input(static_cast<std::size_t>(length));
    cursor.copied = to_index;
}

void Stretcher::process(const InputView& input, const ChannelSamples<float>& output,
                        std::int32_t output_frames) {
    if (is_silent(input)) {
        if (silence_count_ >= 2 * static_cast<std::uint64_t>(block_)) {
            bypass(input, output, output_frames);
            return;
        }
        silence_count_ += static_cast<std::uint64_t>(std::max(input.frames, 0));
    } else {
        silence_first_ = true;
        silence_count_ = 0;
    }

    CopyCursor cursor{input};
    const auto interval = static_cast<std::uint64_t>(interval_);
    // Output samples are read and retired a run at a time between block
    // starts, as the block's work goes in before its first sample.
    for (std::int32_t i = 0; i < output_frames;) {
        if (samples_since_block_ >= interval) {
            start_block(cursor, i, output_frames);
        }
        const auto run = static_cast<std::int32_t>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(output_frames - i), interval - samples_since_block_));
        stft_.take_output(output, static_cast<std::size_t>(i), static_cast<std::size_t>(run));
        samples_since_block_ += static_cast<std::uint64_t>(run);
        i += run;
    }
    copy_input(cursor, input.frames);
    previous_input_offset_ -= input.frames;
}

// The sum of the squares of every sample in order, against the threshold.
// The sum never falls as samples are added, so it stops once it reaches the
// threshold.
bool Stretcher::is_silent(const InputView& input) const {
    float squares = 0.0f;
    const std::int64_t held = std::min<std::int64_t>(input.available - input.start, input.frames);
    for (std::int64_t f = 0; f < held; ++f) {
        for (std::int32_t c = 0; c < channels_; ++c) {
            const float x = input.sample(f, c);
            squares += x * x;
        }
        if (squares >= SILENCE_THRESHOLD) {
            return false;
        }
    }
    return squares < SILENCE_THRESHOLD;
}

// Long silence passes straight through; the first bypass of a run forgets
// the phases, so sound after it starts a fresh block.
void Stretcher::bypass(const InputView& input, const ChannelSamples<float>& output,
                       std::int32_t output_frames) {
    if (silence_first_) {
        silence_first_ = false;
        clear_block_state();
        zero_band_states();
    }
    for (std::int32_t f = 0; f < output_frames; ++f) {
        for (std::int32_t c = 0; c < channels_; ++c) {
            output.at(static_cast<std::size_t>(f), static_cast<std::size_t>(c)) =
                input.frames < 1 ? 0.0f : input.sample(f % input.frames, c);
        }
    }
    CopyCursor cursor{input};
    copy_input(cursor, input.frames);
}

void Stretcher::start_block(CopyCursor& cursor, std::int32_t output_index,
                            std::int32_t output_frames) {
    samples_since_block_ = 0;
    const std::int32_t input_offset =
        rounded_offset(static_cast<float>(output_index) * static_cast<float>(cursor.input.frames) /
                       static_cast<float>(output_frames));
    const std::int64_t input_advance =
        static_cast<std::int64_t>(input_offset) - previous_input_offset_;
    previous_input_offset_ = input_offset;
    copy_input(cursor, input_offset);

    new_spectrum_ = did_seek_ || input_advance > 0;
    mapped_frequencies_ = pitch_factor_ != 1.0f;
    if (new_spectrum_) {
        reanalyse_previous_ = did_seek_ || std::abs(input_advance - interval_) > 1;
    }
    interval_apart_ = new_spectrum_ && (reanalyse_previous_ || input_advance == interval_);
    time_factor_ = did_seek_ ? seek_time_factor_
                             : static_cast<float>(interval_) /
                                   static_cast<float>(std::max<std::int64_t>(1, input_advance));
    did_seek_ = false;

    if (new_spectrum_) {
        analyse_inputs();
    }
    process_spectrum();
    finish_block();
}

// Every channel's input spectrum into its row of the band arrays, and when
// the previous input is analysed again, that one too (an interval before
// the newest input).
void Stretcher::analyse_inputs() {
    const auto channels = static_cast<std::size_t>(channels_);
    const auto bands = static_cast<std::size_t>(bands_);
    const std::size_t first = reanalyse_previous_ ? 0 : channels;
    for_parts(2 * channels - first, [&](std::size_t part) {
        const std::size_t index = first + part;
        const std::size_t c = index % channels;
        const bool previous = index < channels;
        std::vector<Complex>& field = previous ? previous_inputs_ : inputs_;
        stft_.analyse(c, previous ? static_cast<std::size_t>(interval_) : 0,
                      std::span(field).subspan(bands_at(c), bands), workspace_of(index));
    });
}

// Every channel's output spectrum overlap-added into the output, and the
// newest input kept as the previous one of a new spectrum.
void Stretcher::finish_block() {
    const auto channels = static_cast<std::size_t>(channels_);
    const auto bands = static_cast<std::size_t>(bands_);
    for_parts(channels + (new_spectrum_ ? 1 : 0), [&](std::size_t part) {
        if (part < channels) {
            stft_.synthesise(part, std::span(outputs_).subspan(bands_at(part), bands),
                             workspace_of(part));
        } else {
            shift_input();
        }
    });
}

void Stretcher::set_spread(Spread spread) {
    const auto channels = static_cast<std::size_t>(channels_);
    team_.reset();
    if (spread == Spread::Team) {
        team_ = std::make_unique<Team>(TEAM_HELPERS);
    }
    stft_.set_workspaces(team_ ? 2 * channels : 1);
}

bool Stretcher::process_all(const ChannelSamples<const float>& input, std::int32_t input_frames,
                            const ChannelSamples<float>& output, std::int32_t output_frames) {
    const auto latency = static_cast<std::int32_t>(output_latency());
    if (output_frames < 2 * latency) {
        return false;
    }
    const auto lead_in = static_cast<std::int32_t>(input_latency());
    const float rate = static_cast<float>(input_frames) / static_cast<float>(output_frames);
    const InputView whole{input, input_frames, input_frames, 0};
    seek_input(whole, lead_in, static_cast<double>(rate));
    // The view keeps the input's length, so its last frames are zeros past
    // the end and the ratio of the call is the ratio asked for.
    process(InputView{input, input_frames, input_frames, lead_in}, output, output_frames);

    const auto l = static_cast<std::size_t>(latency);
    const auto frames = static_cast<std::size_t>(output_frames);
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
        // Output before the start mirrors back over it, negated.
        for (std::size_t j = 0; j < std::min(l, frames - l); ++j) {
            output.at(l + j, c) -= output.at(l - 1 - j, c);
        }
        if (output.step == 1) {
            std::copy(output.starts[c] + l, output.starts[c] + frames, output.starts[c]);
        } else {
            for (std::size_t j = 0; j + l < frames; ++j) {
                output.at(j, c) = output.at(j + l, c);
            }
        }
    }
    finish_tail(output, frames - l, latency);
    return true;
}

void Stretcher::seek_input(const InputView& input, std::int32_t length, double rate) {
    const std::size_t n = static_cast<std::size_t>(block_) + static_cast<std::size_t>(interval_);
    scratch_.assign(n, 0.0f);
    float squares = 0.0f;
    const std::int64_t first =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(length) - static_cast<std::int64_t>(n));
    for (std::int32_t c = 0; c < channels_; ++c) {
        for (std::int64_t j = first; j < length; ++j) {
            const float x = input.sample(j, c);
            scratch_[static_cast<std::size_t>(static_cast<std::int64_t>(n) - length + j)] = x;
            squares += x * x;
        }
        stft_.write_input(static_cast<std::size_t>(c), 0, scratch_);
    }
    stft_.advance_input(n);
    if (squares >= SILENCE_THRESHOLD) {
        silence_count_ = 0;
        silence_first_ = true;
    }
    did_seek_ = true;
    seek_time_factor_ = static_cast<float>(
        static_cast<double>(interval_) * rate > 1.0 ? 1.0 / rate : static_cast<double>(interval_));
}

// The last frames take what the output ring still holds; the part of the
// ring beyond them mirrors back, negated, as at the start.
void Stretcher::finish_tail(const ChannelSamples<float>& output, std::size_t first,
                            std::int32_t frames) {
    stft_.settle_window_sum(1.0f, 0);
    const auto n = static_cast<std::size_t>(frames);
    const auto block = static_cast<std::size_t>(block_);
    const std::size_t plain = std::min(block, n);
    const std::size_t folded = std::min(block - plain, n);
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t c = 0; c < channels; ++c) {
        const std::span<float> head(scratch_.data(), plain);
        stft_.read_output(c, 0, head);
        for (std::size_t j = 0; j < plain; ++j) {
            output.at(first + j, c) = head[j];
        }
        const std::span<float> tail(scratch_.data(), folded);
        stft_.read_output(c, plain, tail);
        for (std::size_t j = 0; j < folded; ++j) {
            output.at(first + n - 1 - j, c) -= tail[j];
        }
    }
    stft_.reset(START_WEIGHT);
    std::ranges::fill(previous_inputs_, Complex{});
    std::ranges::fill(outputs_, Complex{});
}

void Stretcher::reset() {
    stft_.reset(START_WEIGHT);
    previous_input_offset_ = -1;
    zero_band_states();
    silence_count_ = 0;
    did_seek_ = false;
    clear_block_state();
}

void Stretcher::set_pitch_factor(float factor, float limit) {
    pitch_factor_ = factor;
    tonality_limit_ = limit > 0.0f ? limit / std::sqrt(factor) : 1.0f;
}

}  // namespace dsp::stretch
