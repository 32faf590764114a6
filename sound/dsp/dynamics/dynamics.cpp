/*
 * Controls level in five ways: compressor, look-ahead limiter, gate, de-esser and leveler. Each
 * follows the level of the channels together, smooths it or the gain over time, and applies one
 * gain to all processed channels, so the balance between them holds; the de-esser turns down only
 * its high band. The compressor, gate and de-esser keep values derived from their settings and
 * refresh them in set_param(), while the limiter and leveler work theirs out at the start of each
 * process() call. Envelopes and gains carry over from call to call until reset().
 */
#include "sound/dsp/dynamics/dynamics.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

// The factor that, multiplied in once per frame, decays to 1/e after the given time. For 0.002 s
// at 48 kHz that is 96 frames, so exp(-1/96), about 0.9896.
float coefficient_of_seconds(float seconds, float sample_rate) {
    return std::exp(-1.0f / (seconds * sample_rate));
}

void apply_gain(ChannelList channels, std::size_t count, std::uint64_t frame, float gain) {
    for (std::size_t c = 0; c < count; ++c) {
        channels[c][frame] *= gain;
    }
}

constexpr float RESTED_ENVELOPE_DB = -120.0f;

// Frames whose gains are worked out in dB first and turned into factors
// together (db_to_gains), rather than one library call each.
constexpr std::uint64_t GAIN_RUN = 256;

}  // namespace

CompressorProcessor::CompressorProcessor(const session::Compressor& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate), envelope_db_(RESTED_ENVELOPE_DB) {
    retime();
}

void CompressorProcessor::retime() {
    attack_ = time_coefficient(settings_.attack_ms, sample_rate_);
    release_ = time_coefficient(settings_.release_ms, sample_rate_);
}

// The static curve: no reduction below the knee, a straight slope above it and a parabola between
// that meets both. With ratio 4 and a 6 dB knee the slope is -0.75; at the threshold the parabola
// gives -0.75 * 9 / 12 = -0.56 dB, and 3 dB over it gives -2.25 dB, the same as the straight part.
// Makeup is added in all three cases.
float CompressorProcessor::gain_db(float envelope_db) const {
    const float over = envelope_db - settings_.threshold_db;
    const float knee = std::max(settings_.knee_db, 0.0f);
    const float slope = 1.0f / std::max(settings_.ratio, 1.0f) - 1.0f;
    if (2.0f * over < -knee) {
        return settings_.makeup_db;
    }
    // The test for a positive knee keeps a hard knee, where knee is 0, away from the division
    // below.
    if (knee > 0.0f && 2.0f * std::abs(over) <= knee) {
        const float into_knee = over + knee / 2.0f;
        return slope * into_knee * into_knee / (2.0f * knee) + settings_.makeup_db;
    }
    return slope * over + settings_.makeup_db;
}

void CompressorProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    std::array<float, GAIN_RUN> gains;
    for (std::uint64_t first = start; first < end; first += GAIN_RUN) {
        // The last run may be shorter: 600 frames are taken as 256, 256 and 88. The same buffer
        // holds in turn peaks, levels in dB, gains in dB and gain factors.
        const std::span<float> run(gains.data(), std::min(GAIN_RUN, end - first));
        for (std::size_t j = 0; j < run.size(); ++j) {
            run[j] = frame_peak(channels, count, first + j);
        }
        levels_db(run);
        for (float& value : run) {
            const float level = value;
            // Frames are taken in order because each envelope value builds on the one before,
            // across runs and calls too. A rising level uses the attack time, a falling one the
            // release.
            envelope_db_ =
                smooth_towards(envelope_db_, level, envelope_db_ < level ? attack_ : release_);
            value = gain_db(envelope_db_);
        }
        db_to_gains(run);
        for (std::size_t j = 0; j < run.size(); ++j) {
            apply_gain(channels, count, first + j, run[j]);
        }
    }
}

void CompressorProcessor::reset() {
    envelope_db_ = RESTED_ENVELOPE_DB;
}

bool CompressorProcessor::set_param(std::uint64_t index, float value) {
    if (!set_live_param(settings_, index, value)) {
        return false;
    }
    retime();
    return true;
}

// Keeps the least of the last `window` values in a ring of candidates, whose values rise strictly
// from head to tail, so the head is the minimum. The window must be at least 1, as it is both the
// ring's size and a divisor.
SlidingMinimum::SlidingMinimum(std::uint64_t window) : entries_(window), next_serial_(window) {
    fill(1.0f);
}

void SlidingMinimum::fill(float value) {
    head_ = 0;
    size_ = 1;
    // Dated as if just pushed, so the value stays in the window until `window` further pushes have
    // been made.
    entries_[0] = {next_serial_ - 1, value};
}

void SlidingMinimum::push(float value) {
    const std::uint64_t serial = next_serial_++;
    const std::uint64_t window = entries_.size();
    // Expired entries leave before the new one is stored. At most window - 1 older serials can
    // then remain, so the ring has a free slot.
    while (size_ > 0 && entries_[head_].serial + window <= serial) {
        head_ = (head_ + 1) % window;
        --size_;
    }
    // An older value that is not smaller can't be the minimum again, since the new one outlives
    // it. With a window of 3, pushing 0.5, 0.8, 0.6 leaves 0.5 and 0.6; pushing 0.9 then expires
    // 0.5 and makes 0.6 the least.
    while (size_ > 0 && at(size_ - 1).value >= value) {
        --size_;
    }
    at(size_) = {serial, value};
    ++size_;
}

// The buffers are sized from lookahead_, so that member has to be declared before them. The
// minimum spans one frame more than the delay, to cover both the frame coming in and the one going
// out.
LimiterProcessor::LimiterProcessor(const session::Limiter& settings, float sample_rate)
    : settings_(settings),
      sample_rate_(sample_rate),
      lookahead_(lookahead_for(sample_rate)),
      delay_(lookahead_),
      needs_(lookahead_, 1.0f),
      least_need_(lookahead_ + 1) {}

std::uint64_t LimiterProcessor::lookahead_for(float sample_rate) {
    const float frames = std::floor(5.0f * sample_rate / 1000.0f);
    // At 44.1 kHz 220.5 frames become 220. At least one frame is needed because the ring position
    // is taken modulo this length.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(frames));
}

void LimiterProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    const float ceiling = db_to_gain(std::min(settings_.ceiling_db, 0.0f));
    const float input_gain = db_to_gain(settings_.input_db);
    const float attack = coefficient_of_seconds(0.002f, sample_rate_);
    const float release = time_coefficient(settings_.release_ms, sample_rate_);
    for (std::uint64_t frame = start; frame < end; ++frame) {
        std::array<float, MAX_CHANNELS> pushed{};
        float peak = 0.0f;
        for (std::size_t c = 0; c < count; ++c) {
            pushed[c] = channels[c][frame] * input_gain;
            peak = std::max(peak, std::abs(pushed[c]));
        }
        // The gain that would bring this frame's peak exactly to the ceiling: a peak of 2 under a
        // ceiling of 0.5 needs 0.25.
        const float need = peak > ceiling ? ceiling / peak : 1.0f;
        least_need_.push(need);
        const float target = least_need_.minimum();
        // needs_ and delay_ share position_, so `old` is the need of the very frame that leaves
        // the delay now. Both slots must be read before they are overwritten.
        const float old = needs_[position_];
        needs_[position_] = need;
        smoothed_gain_ =
            smooth_towards(smoothed_gain_, target, smoothed_gain_ > target ? attack : release);
        const std::array<float, MAX_CHANNELS> delayed = delay_[position_];
        delay_[position_] = pushed;
        position_ = (position_ + 1) % lookahead_;
        // The smoothed gain may not have come down far enough yet, so the outgoing frame's own
        // need caps it. The clamp then catches what rounding leaves over the ceiling.
        const float applied = std::fmin(smoothed_gain_, old);
        for (std::size_t c = 0; c < count; ++c) {
            channels[c][frame] = std::clamp(delayed[c] * applied, -ceiling, ceiling);
        }
    }
}

void LimiterProcessor::reset() {
    std::ranges::fill(delay_, std::array<float, MAX_CHANNELS>{});
    std::ranges::fill(needs_, 1.0f);
    least_need_.fill(1.0f);
    // position_ can stay where it is, since all slots of both rings now hold the same values.
    smoothed_gain_ = 1.0f;
}

bool LimiterProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

GateProcessor::GateProcessor(const session::Gate& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate) {
    design();
}

void GateProcessor::design() {
    design_ = {.threshold = db_to_gain(settings_.threshold_db),
               .floor = db_to_gain(std::min(settings_.reduction_db, 0.0f)),
               .fall = coefficient_of_seconds(0.0050000004f, sample_rate_),
               .attack = time_coefficient(settings_.attack_ms, sample_rate_),
               .release = time_coefficient(settings_.release_ms, sample_rate_)};
}

void GateProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    const auto [threshold, floor, fall, attack, release] = design_;
    for (std::uint64_t frame = start; frame < end; ++frame) {
        const float peak = frame_peak(channels, count, frame);
        // Peaks are taken at once and fall away over 5 ms, so the gate does not start to close at
        // each zero crossing of a loud wave.
        envelope_ = envelope_ < peak ? peak : smooth_towards(envelope_, peak, fall);
        const float target = envelope_ >= threshold ? 1.0f : floor;
        // Attack is the time to open and release the time to close.
        gain_ = smooth_towards(gain_, target, gain_ < target ? attack : release);
        apply_gain(channels, count, frame, gain_);
    }
}

void GateProcessor::reset() {
    envelope_ = 0.0f;
    // Starts open: after a reset, quiet input is faded down at the release time rather than cut at
    // once.
    gain_ = 1.0f;
}

bool GateProcessor::set_param(std::uint64_t index, float value) {
    if (!set_live_param(settings_, index, value)) {
        return false;
    }
    design();
    return true;
}

DeEsserProcessor::DeEsserProcessor(const session::DeEsser& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate), envelope_db_(RESTED_ENVELOPE_DB) {
    design();
}

// The crossover sits a quarter octave under the side chain's corner, so
// that the band the side chain hears lies in the turned-down band from a
// fifth of an octave over the corner on (within 1 dB of the reduction),
// while sound from 0.6 times the corner down keeps its level within 0.5 dB.
void DeEsserProcessor::design() {
    // Only coefficients are replaced, so the filters' states survive a live change. For a corner
    // of 8000 Hz the crossover comes to about 6727 Hz.
    side_chain_.coefficients = fixed_width_high_pass(settings_.freq_hz, sample_rate_);
    const double crossover = static_cast<double>(settings_.freq_hz) * std::exp2(-0.25);
    const auto low = crossover_sections(CrossoverBand::Low, crossover, sample_rate_);
    const auto high = crossover_sections(CrossoverBand::High, crossover, sample_rate_);
    for (std::size_t s = 0; s < low.size(); ++s) {
        low_band_[s].coefficients = low[s];
        high_band_[s].coefficients = high[s];
    }
}

namespace {

double run_cascade(std::array<Biquad, 4>& sections, double x, std::size_t channel) {
    for (Biquad& section : sections) {
        x = section.tick(x, channel);
    }
    return x;
}

}  // namespace

void DeEsserProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    const float rise = coefficient_of_seconds(0.001f, sample_rate_);
    const float fall = coefficient_of_seconds(0.0600000024f, sample_rate_);
    const float most = std::max(settings_.max_reduction_db, 0.0f);
    // A run of frames at a time: the side chain's peaks, their levels and
    // the high band's gains for all of the run's frames, then the bands.
    std::array<float, GAIN_RUN> gains;
    for (std::uint64_t first = start; first < end; first += GAIN_RUN) {
        const std::span<float> run(gains.data(), std::min(GAIN_RUN, end - first));
        for (std::size_t j = 0; j < run.size(); ++j) {
            float peak = 0.0f;
            for (std::size_t c = 0; c < count; ++c) {
                // Must run once per frame and channel, in order, as the filter keeps state for
                // each channel. The whole run is heard here before the loop below changes its
                // samples.
                const auto band = static_cast<float>(side_chain_.tick(channels[c][first + j], c));
                peak = std::max(peak, std::abs(band));
            }
            run[j] = peak;
        }
        levels_db(run);
        for (float& value : run) {
            const float level = value;
            envelope_db_ = smooth_towards(envelope_db_, level, level > envelope_db_ ? rise : fall);
            // Turns the high band down dB for dB over the threshold, up to the limit: with a
            // threshold of -30 dB and a limit of 6 dB, an envelope of -26 gives -4 and one of -22
            // gives -6.
            value = -std::min(most, std::max(envelope_db_ - settings_.threshold_db, 0.0f));
        }
        db_to_gains(run);
        for (std::size_t j = 0; j < run.size(); ++j) {
            const double high_gain = run[j];
            for (std::size_t c = 0; c < count; ++c) {
                float& sample = channels[c][first + j];
                const double x = sample;
                const double low = run_cascade(low_band_, x, c);
                const double high = run_cascade(high_band_, x, c);
                sample = static_cast<float>(low + high * high_gain);
            }
        }
    }
}

void DeEsserProcessor::reset() {
    side_chain_.clear();
    for (Biquad& section : low_band_) {
        section.clear();
    }
    for (Biquad& section : high_band_) {
        section.clear();
    }
    envelope_db_ = RESTED_ENVELOPE_DB;
}

bool DeEsserProcessor::set_param(std::uint64_t index, float value) {
    if (!set_live_param(settings_, index, value)) {
        return false;
    }
    design();
    return true;
}

LevelerProcessor::LevelerProcessor(const session::Leveler& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate) {}

void LevelerProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const std::size_t count = processed_channels(channels);
    // The lower bound of 1 avoids a division by zero when there are no channels.
    const float divisor =
        static_cast<float>(std::clamp<std::size_t>(channels.size(), 1, MAX_CHANNELS));
    const float response = std::clamp(settings_.response_ms, 50.0f, 5000.0f);
    // Power is followed four times as fast as the gain moves: a response of 1000 ms gives 250 ms
    // here.
    const float power_coefficient = time_coefficient(0.25f * response, sample_rate_);
    const float gain_coefficient = time_coefficient(response, sample_rate_);
    const float most_lift = std::max(settings_.max_gain_db, 0.0f);
    for (std::uint64_t frame = start; frame < end; ++frame) {
        float squares = 0.0f;
        for (std::size_t c = 0; c < count; ++c) {
            squares += channels[c][frame] * channels[c][frame];
        }
        mean_power_ = smooth_towards(mean_power_, squares / divisor, power_coefficient);
        // The floor keeps silence away from the logarithm of zero and reads it as -120 dB.
        const float level = 10.0f * std::log10(std::max(mean_power_, 1e-12f));
        // Below -55 dB the gain heads back to 0 dB, so silence and faint noise are not lifted.
        // Otherwise, with a target of -18 and a largest lift of 9, a level of -30 asks for 12 and
        // gets 9, while -10 gets -8.
        const float desired =
            level < -55.0f ? 0.0f
                           : std::min(most_lift, std::max(-24.0f, settings_.target_db - level));
        gain_db_ = smooth_towards(gain_db_, desired, gain_coefficient);
        apply_gain(channels, count, frame, db_to_gain(gain_db_));
    }
}

void LevelerProcessor::reset() {
    mean_power_ = 0.0f;
    gain_db_ = 0.0f;
}

bool LevelerProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

}  // namespace dsp
