// The spectral phase processing of the stretch engine: for each block it
// turns the analysed input spectra of all channels into output spectra.
// Magnitudes come from the input (moved in frequency for a pitch change);
// phases are predicted along time from the previous output block and across
// frequency from neighbouring bands, led per band by the loudest channel.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audio/dsp/stretch/stretcher.hpp"

namespace dsp::stretch {
namespace {

constexpr float two_pi = 6.2831855f;
constexpr float tiny = 1e-15f;
constexpr std::uint64_t frequency_parts = 8;

// Linear interpolation of a band field at a fractional band; bands outside
// 0..bands-1 read as zero. The floor is taken by conversion where the
// position is in range: without SSE4.1 std::floor is a library call, and
// this runs several times per band and block.
template <typename Value, typename Get>
[[gnu::always_inline]] inline Value read_at(const BandState* states, std::int32_t bands,
                                            float position, Get get) {
    Value low{};
    Value high{};
    float fraction = 0.0f;
    if (position >= 0.0f && position < static_cast<float>(bands - 1)) {
        const auto k = static_cast<std::int32_t>(position);
        fraction = position - static_cast<float>(k);
        low = get(states[k]);
        high = get(states[k + 1]);
    } else if (position >= -1.0f && position < static_cast<float>(bands)) {
        const std::int32_t k = position >= 0.0f ? static_cast<std::int32_t>(position) : -1;
        fraction = position - static_cast<float>(k);
        if (k >= 0) {
            low = get(states[k]);
        }
        if (k + 1 < bands) {
            high = get(states[k + 1]);
        }
    } else {
        fraction = position - std::floor(position);
    }
    if constexpr (std::is_same_v<Value, Complex>) {
        return {low.re + (high.re - low.re) * fraction, low.im + (high.im - low.im) * fraction};
    } else {
        return low + (high - low) * fraction;
    }
}

[[gnu::always_inline]] inline Complex input_at(const BandState* states, std::int32_t bands,
                                               float position) {
    return read_at<Complex>(states, bands, position, [](const BandState& s) { return s.input; });
}

// ceil(x) as a band index limited to 0..bands.
std::int32_t ceil_band(float x, std::int32_t bands) {
    const float up = std::ceil(x);
    if (!(up > 0.0f)) {
        return 0;
    }
    return up >= static_cast<float>(bands) ? bands : static_cast<std::int32_t>(up);
}

}  // namespace

void Stretcher::process_spectrum_step(std::uint64_t step) {
    const auto channels = static_cast<std::uint64_t>(channels_);
    if (new_spectrum_) {
        if (step < channels) {
            rotate(step);
            return;
        }
        step -= channels;
    }
    if (mapped_frequencies_) {
        if (step < 3) {
            smooth_energy(step);
            return;
        }
        if (step == 3) {
            find_peaks();
            return;
        }
        step -= 4;
    }
    if (step == 0) {
        if (mapped_frequencies_) {
            build_bin_map();
        } else {
            build_identity_map();
        }
        return;
    }
    step -= 1;
    if (step < channels) {
        predict_time(step);
        return;
    }
    step -= channels;
    if (step < frequency_parts) {
        predict_frequency(step);
        return;
    }
    shift_input();
}

// Advances the previous output and the previous input by each band centre's
// phase change over one interval.
void Stretcher::rotate(std::size_t channel) {
    const auto size = static_cast<float>(stft_.fft_size());
    const auto interval = static_cast<float>(interval_);
    const float start = (0.5f / size) * interval * two_pi;
    const float delta = (1.5f / size - 0.5f / size) * interval * two_pi;
    Complex turn{std::cos(start), std::sin(start)};
    const Complex step{std::cos(delta), std::sin(delta)};
    BandState* states = band_states_.data() + channel * static_cast<std::size_t>(bands_);
    for (std::int32_t b = 0; b < bands_; ++b) {
        states[b].output = states[b].output * turn;
        states[b].previous_input = states[b].previous_input * turn;
        turn = turn * step;
    }
}

void Stretcher::smooth_energy(std::uint64_t pass) {
    const auto bands = static_cast<std::size_t>(bands_);
    if (pass == 0) {
        for (std::size_t b = 0; b < bands; ++b) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
                BandState& state = band_states_[c * bands + b];
                state.input_energy = norm(state.input);
                sum += state.input_energy;
            }
            energy_[b] = sum;
        }
        smoothed_energy_ = energy_;
        smoothing_carry_ = 0.0f;
        return;
    }
    const float smoothing_bins =
        static_cast<float>(stft_.fft_size()) / static_cast<float>(interval_);
    const float x = 1.0f / (smoothing_bins * 0.5f + 1.0f);
    float v = smoothing_carry_;
    for (std::size_t b = bands; b-- > 0;) {
        v = v + (smoothed_energy_[b] - v) * x;
        smoothed_energy_[b] = v;
    }
    for (std::size_t b = 0; b < bands; ++b) {
        v = v + (smoothed_energy_[b] - v) * x;
        smoothed_energy_[b] = v;
    }
    smoothing_carry_ = v;
}

// Every run of bands above the smoothed energy is one peak, at its
// energy-weighted mean band, moved to its pitch-shifted band.
void Stretcher::find_peaks() {
    peaks_.clear();
    const auto size = static_cast<float>(stft_.fft_size());
    std::int32_t b = 0;
    while (b < bands_) {
        if (!(energy_[b] > smoothed_energy_[b])) {
            ++b;
            continue;
        }
        float sum = 0.0f;
        float weighted = 0.0f;
        for (; b < bands_ && energy_[b] > smoothed_energy_[b]; ++b) {
            sum += energy_[b];
            weighted += static_cast<float>(b) * energy_[b];
        }
        const float input_bin = weighted / sum;
        const float frequency = (input_bin + 0.5f) / size;
        const float mapped = frequency > tonality_limit_
                                 ? (pitch_factor_ - 1.0f) * tonality_limit_ + frequency
                                 : pitch_factor_ * frequency;
        peaks_.push_back({input_bin, size * mapped - 0.5f});
    }
}

// Output bands below the first peak and above the last take the offset of
// that peak; between two peaks the offset follows a smoothstep from one to
// the other.
void Stretcher::build_bin_map() {
    if (peaks_.empty()) {
        for (std::int32_t b = 0; b < bands_; ++b) {
            bin_map_[b] = {static_cast<float>(b), 1.0f};
        }
        return;
    }
    const auto edge = [&](const SpectralPeak& p, std::int32_t from, std::int32_t to) {
        for (std::int32_t b = from; b < to; ++b) {
            bin_map_[b] = {static_cast<float>(b) + p.input_bin - p.output_bin, 1.0f};
        }
    };
    const SpectralPeak& first = peaks_.front();
    edge(first, 0, std::min(ceil_band(first.output_bin, bands_), bands_));
    for (std::size_t i = 0; i + 1 < peaks_.size(); ++i) {
        const SpectralPeak& p = peaks_[i];
        const SpectralPeak& q = peaks_[i + 1];
        const float width = q.output_bin - p.output_bin;
        const float offset = p.input_bin - p.output_bin;
        const float change = (q.input_bin - q.output_bin) - offset;
        const std::int32_t to = std::min(ceil_band(q.output_bin, bands_), bands_);
        for (std::int32_t b = std::max(0, ceil_band(p.output_bin, bands_)); b < to; ++b) {
            const float t = (static_cast<float>(b) - p.output_bin) / width;
            bin_map_[b] = {static_cast<float>(b) + offset + (3.0f - 2.0f * t) * (t * t) * change,
                           1.0f + 6.0f * t * (1.0f - t) * change / width};
        }
    }
    const SpectralPeak& last = peaks_.back();
    edge(last, std::max(0, ceil_band(last.output_bin, bands_)), bands_);
}

void Stretcher::build_identity_map() {
    for (BandState& state : band_states_) {
        state.input_energy = norm(state.input);
    }
    for (std::int32_t b = 0; b < bands_; ++b) {
        bin_map_[b] = {static_cast<float>(b), 1.0f};
    }
}

// The previous output advanced by the phase change the input shows between
// its last two analyses, normalised by the larger of this block's and the
// previous block's predicted energy.
void Stretcher::predict_time(std::size_t channel) {
    const auto bands = static_cast<std::size_t>(bands_);
    BandState* states = band_states_.data() + channel * bands;
    BandPrediction* predictions = predictions_.data() + channel * bands;
    for (std::size_t b = 0; b < bands; ++b) {
        const BinMapEntry& m = bin_map_[b];
        const float previous_energy = predictions[b].energy;
        const float energy = std::max(m.gradient, 0.0f) *
                             read_at<float>(states, bands_, m.input_bin,
                                            [](const BandState& s) { return s.input_energy; });
        const Complex in = input_at(states, bands_, m.input_bin);
        const Complex previous = read_at<Complex>(
            states, bands_, m.input_bin, [](const BandState& s) { return s.previous_input; });
        states[b].output =
            states[b].output * (in * conj(previous)) / (std::max(energy, previous_energy) + tiny);
        predictions[b] = {energy, in};
    }
}

// Chains each band's phase from its neighbours (one and L bands away, below
// already replaced, above still time-predicted) through the phase relation
// the input shows over the same distance; the other channels keep their
// input phase difference to the lead.
void Stretcher::predict_frequency(std::uint64_t part) {
    const auto bands = static_cast<std::uint64_t>(bands_);
    const auto from = static_cast<std::int32_t>(part * bands / frequency_parts);
    const auto to = static_cast<std::int32_t>((part + 1) * bands / frequency_parts);
    const float smoothing_bins =
        static_cast<float>(stft_.fft_size()) / static_cast<float>(interval_);
    const auto long_step = static_cast<std::int32_t>(std::round(smoothing_bins));
    const auto long_distance = static_cast<float>(long_step);
    const float tau = std::max(0.5f, time_factor_);
    const bool jittered = tau > 2.0f;
    const auto distance = [&] { return jittered ? jitter() : tau; };
    const auto channels = static_cast<std::size_t>(channels_);
    const auto stride = static_cast<std::size_t>(bands_);

    for (std::int32_t b = from; b < to; ++b) {
        std::size_t lead = 0;
        for (std::size_t c = 1; c < channels; ++c) {
            if (predictions_[c * stride + b].energy > predictions_[lead * stride + b].energy) {
                lead = c;
            }
        }
        BandState* lead_states = band_states_.data() + lead * stride;
        const BandPrediction* lead_predictions = predictions_.data() + lead * stride;
        const BandPrediction& p = lead_predictions[b];

        Complex sum{};
        if (b > 0) {
            const float t = distance();
            const Complex d = input_at(lead_states, bands_, bin_map_[b].input_bin - t);
            sum += lead_states[b - 1].output * (p.input * conj(d));
            if (b >= long_step) {
                const Complex d2 =
                    input_at(lead_states, bands_, bin_map_[b].input_bin - long_distance * t);
                sum += lead_states[b - long_step].output * (p.input * conj(d2));
            }
        }
        if (b < bands_ - 1) {
            const float t = distance();
            const BandPrediction& q = lead_predictions[b + 1];
            const Complex u = input_at(lead_states, bands_, bin_map_[b + 1].input_bin - t);
            sum += lead_states[b + 1].output * conj(q.input * conj(u));
            if (b < bands_ - long_step) {
                const BandPrediction& r = lead_predictions[b + long_step];
                const Complex u2 = input_at(lead_states, bands_,
                                            bin_map_[b + long_step].input_bin - long_distance * t);
                sum += lead_states[b + long_step].output * conj(r.input * conj(u2));
            }
        }
        float n = norm(sum);
        if (n <= tiny) {
            sum = p.input;
            n = norm(p.input) + tiny;
        }
        const Complex lead_output = sum * std::sqrt(p.energy / n);
        lead_states[b].output = lead_output;

        for (std::size_t k = 0; k < channels; ++k) {
            if (k == lead) {
                continue;
            }
            const BandPrediction& other = predictions_[k * stride + b];
            Complex o = lead_output * (other.input * conj(p.input));
            float on = norm(o);
            if (on <= tiny) {
                o = other.input;
                on = norm(other.input) + tiny;
            }
            band_states_[k * stride + b].output = o * std::sqrt(other.energy / on);
        }
    }
}

void Stretcher::shift_input() {
    for (BandState& state : band_states_) {
        state.previous_input = state.input;
    }
}

// Uniform between 4 - tau and tau.
float Stretcher::jitter() {
    const float tau = std::max(0.5f, time_factor_);
    const std::uint32_t u = random_();
    return (4.0f - tau) + static_cast<float>(u >> 8) * 0x1p-24f * (tau - (4.0f - tau));
}

}  // namespace dsp::stretch
