// The spectral phase processing of the stretch engine: for each block it
// turns the analysed input spectra of all channels into output spectra.
// Magnitudes come from the input (moved in frequency for a pitch change);
// phases are predicted along time from the previous output block and across
// frequency from neighbouring bands, led per band by the loudest channel.

#include <algorithm>
#include <cmath>

#include "audio/dsp/stretch/stretcher.hpp"

namespace dsp::stretch {
namespace {

constexpr float two_pi = 6.2831855f;
constexpr float tiny = 1e-15f;
constexpr std::uint64_t frequency_parts = 8;

// Where a fractional band position reads in a padded row: for positions in
// -1..bands the two bands around it (the zeros beside the bands standing in
// for the bands outside), else zeros. The floor is taken by conversion where
// the position is in range: without SSE4.1 std::floor is a library call, and
// this runs several times per band and block.
[[gnu::always_inline]] inline BandTap tap_at(float position, std::int32_t bands) {
    if (position >= -1.0f && position < static_cast<float>(bands)) {
        const std::int32_t k = position >= 0.0f ? static_cast<std::int32_t>(position) : -1;
        return {k + 1, k + 2, position - static_cast<float>(k)};
    }
    return {0, 0, position - std::floor(position)};
}

// Linear interpolation of a padded row at a tap.
[[gnu::always_inline]] inline float read_at(const float* row, const BandTap& tap) {
    const float low = row[tap.low];
    const float high = row[tap.high];
    return low + (high - low) * tap.fraction;
}

[[gnu::always_inline]] inline Complex read_at(const Complex* row, const BandTap& tap) {
    const Complex low = row[tap.low];
    const Complex high = row[tap.high];
    return {low.re + (high.re - low.re) * tap.fraction, low.im + (high.im - low.im) * tap.fraction};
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
        tap_bin_map();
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

// Each band centre's phase change over one interval, by the running product
// the rotation is defined with.
void Stretcher::build_rotations() {
    const auto size = static_cast<float>(stft_.fft_size());
    const auto interval = static_cast<float>(interval_);
    const float start = (0.5f / size) * interval * two_pi;
    const float delta = (1.5f / size - 0.5f / size) * interval * two_pi;
    Complex turn{std::cos(start), std::sin(start)};
    const Complex step{std::cos(delta), std::sin(delta)};
    rotations_.resize(static_cast<std::size_t>(bands_));
    for (Complex& rotation : rotations_) {
        rotation = turn;
        turn = turn * step;
    }
}

// Advances the previous output and the previous input by each band centre's
// phase change over one interval.
void Stretcher::rotate(std::size_t channel) {
    Complex* outputs = outputs_.data() + row(channel) + 1;
    Complex* previous = previous_inputs_.data() + row(channel) + 1;
    const Complex* rotations = rotations_.data();
    for (std::size_t b = 0; b < static_cast<std::size_t>(bands_); ++b) {
        outputs[b] = outputs[b] * rotations[b];
        previous[b] = previous[b] * rotations[b];
    }
}

void Stretcher::smooth_energy(std::uint64_t pass) {
    const auto bands = static_cast<std::size_t>(bands_);
    if (pass == 0) {
        std::ranges::fill(energy_, 0.0f);
        for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
            const Complex* inputs = inputs_.data() + row(c) + 1;
            float* energies = input_energies_.data() + row(c) + 1;
            for (std::size_t b = 0; b < bands; ++b) {
                energies[b] = norm(inputs[b]);
                energy_[b] += energies[b];
            }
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
    const auto bands = static_cast<std::size_t>(bands_);
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
        const Complex* inputs = inputs_.data() + row(c) + 1;
        float* energies = input_energies_.data() + row(c) + 1;
        for (std::size_t b = 0; b < bands; ++b) {
            energies[b] = norm(inputs[b]);
        }
    }
    for (std::int32_t b = 0; b < bands_; ++b) {
        bin_map_[b] = {static_cast<float>(b), 1.0f};
    }
}

void Stretcher::tap_bin_map() {
    for (std::int32_t b = 0; b < bands_; ++b) {
        map_taps_[b] = tap_at(bin_map_[b].input_bin, bands_);
    }
}

// The previous output advanced by the phase change the input shows between
// its last two analyses, normalised by the larger of this block's and the
// previous block's predicted energy.
void Stretcher::predict_time(std::size_t channel) {
    const std::size_t at = row(channel);
    const Complex* inputs = inputs_.data() + at;
    const Complex* previous = previous_inputs_.data() + at;
    const float* energies = input_energies_.data() + at;
    Complex* outputs = outputs_.data() + at + 1;
    float* predicted_energies = predicted_energies_.data() + at + 1;
    Complex* predicted_inputs = predicted_inputs_.data() + at + 1;
    for (std::size_t b = 0; b < static_cast<std::size_t>(bands_); ++b) {
        const BandTap& tap = map_taps_[b];
        const float previous_energy = predicted_energies[b];
        const float energy = std::max(bin_map_[b].gradient, 0.0f) * read_at(energies, tap);
        const Complex in = read_at(inputs, tap);
        const Complex before = read_at(previous, tap);
        outputs[b] =
            outputs[b] * (in * conj(before)) / (std::max(energy, previous_energy) + tiny);
        predicted_energies[b] = energy;
        predicted_inputs[b] = in;
    }
}

// Chains each band's phase from its neighbours (one and L bands away, below
// already replaced, above still time-predicted) through the phase relation
// the input shows over the same distance; the other channels keep their
// input phase difference to the lead. Everything but the products with the
// replaced bands below is gathered first, so the chain itself stays short.
void Stretcher::predict_frequency(std::uint64_t part) {
    const auto bands = static_cast<std::uint64_t>(bands_);
    const auto from = static_cast<std::int32_t>(part * bands / frequency_parts);
    const auto to = static_cast<std::int32_t>((part + 1) * bands / frequency_parts);
    twist_neighbours(from, to);
    chain_bands(from, to);
}

// Per band: the lead channel, the input's phase relation to the bands below
// (to be applied to their replaced outputs), and the whole terms of the
// bands above. Jitter draws come in band order, down before up.
void Stretcher::twist_neighbours(std::int32_t from, std::int32_t to) {
    const float smoothing_bins =
        static_cast<float>(stft_.fft_size()) / static_cast<float>(interval_);
    const auto long_step = static_cast<std::int32_t>(std::round(smoothing_bins));
    const auto long_distance = static_cast<float>(long_step);
    const float tau = std::max(0.5f, time_factor_);
    const bool jittered = tau > 2.0f;
    const auto distance = [&] { return jittered ? jitter() : tau; };
    const auto channels = static_cast<std::size_t>(channels_);

    for (std::int32_t b = from; b < to; ++b) {
        std::size_t lead = 0;
        for (std::size_t c = 1; c < channels; ++c) {
            if (predicted_energies_[row(c) + 1 + b] > predicted_energies_[row(lead) + 1 + b]) {
                lead = c;
            }
        }
        leads_[b] = static_cast<std::uint32_t>(lead);
        const Complex* inputs = inputs_.data() + row(lead);
        const Complex* predicted = predicted_inputs_.data() + row(lead) + 1;
        const Complex* outputs = outputs_.data() + row(lead) + 1;
        const Complex p = predicted[b];
        const float position = bin_map_[b].input_bin;
        if (b > 0) {
            const float t = distance();
            down_twists_[b] = p * conj(read_at(inputs, tap_at(position - t, bands_)));
            if (b >= long_step) {
                long_down_twists_[b] =
                    p * conj(read_at(inputs, tap_at(position - long_distance * t, bands_)));
            }
        }
        if (b < bands_ - 1) {
            const float t = distance();
            const Complex u = read_at(inputs, tap_at(bin_map_[b + 1].input_bin - t, bands_));
            up_terms_[b] = outputs[b + 1] * conj(predicted[b + 1] * conj(u));
            if (b < bands_ - long_step) {
                const Complex u2 = read_at(
                    inputs, tap_at(bin_map_[b + long_step].input_bin - long_distance * t, bands_));
                long_up_terms_[b] = outputs[b + long_step] * conj(predicted[b + long_step] * conj(u2));
            }
        }
    }
}

void Stretcher::chain_bands(std::int32_t from, std::int32_t to) {
    const float smoothing_bins =
        static_cast<float>(stft_.fft_size()) / static_cast<float>(interval_);
    const auto long_step = static_cast<std::int32_t>(std::round(smoothing_bins));
    const auto channels = static_cast<std::size_t>(channels_);

    for (std::int32_t b = from; b < to; ++b) {
        const std::size_t lead = leads_[b];
        Complex* outputs = outputs_.data() + row(lead) + 1;
        const std::size_t at = row(lead) + 1 + static_cast<std::size_t>(b);
        const Complex p = predicted_inputs_[at];
        Complex sum{};
        if (b > 0) {
            sum += outputs[b - 1] * down_twists_[b];
            if (b >= long_step) {
                sum += outputs[b - long_step] * long_down_twists_[b];
            }
        }
        if (b < bands_ - 1) {
            sum += up_terms_[b];
            if (b < bands_ - long_step) {
                sum += long_up_terms_[b];
            }
        }
        float n = norm(sum);
        if (n <= tiny) {
            sum = p;
            n = norm(p) + tiny;
        }
        const Complex lead_output = sum * std::sqrt(predicted_energies_[at] / n);
        outputs[b] = lead_output;

        for (std::size_t k = 0; k < channels; ++k) {
            if (k == lead) {
                continue;
            }
            const std::size_t other = row(k) + 1 + static_cast<std::size_t>(b);
            const Complex other_input = predicted_inputs_[other];
            Complex o = lead_output * (other_input * conj(p));
            float on = norm(o);
            if (on <= tiny) {
                o = other_input;
                on = norm(other_input) + tiny;
            }
            outputs_[other] = o * std::sqrt(predicted_energies_[other] / on);
        }
    }
}

void Stretcher::shift_input() {
    std::ranges::copy(inputs_, previous_inputs_.begin());
}

// Uniform between 4 - tau and tau.
float Stretcher::jitter() {
    const float tau = std::max(0.5f, time_factor_);
    const std::uint32_t u = random_();
    return (4.0f - tau) + static_cast<float>(u >> 8) * 0x1p-24f * (tau - (4.0f - tau));
}

}  // namespace dsp::stretch
