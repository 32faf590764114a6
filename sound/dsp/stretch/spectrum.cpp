// The spectral phase processing of the stretch engine: for each block it
// turns the analysed input spectra of all channels into output spectra.
// Magnitudes come from the input (moved in frequency for a pitch change);
// phases are predicted along time from the previous output block and across
// frequency from neighbouring bands, led per band by the loudest channel.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/dsp/stretch/lanes.hpp"
#include "sound/dsp/stretch/stretcher.hpp"

namespace dsp::stretch {
namespace {

constexpr float TWO_PI = 6.2831855f;

// e^(i angle) for an angle of 0 to 2 by the Taylor series of its cosine and
// sine, within 2e-6: a fraction of a band's rotation, taken for every band
// of a block, at a small part of the library functions' cost.
Complex unit_turn(float angle) {
    const float a2 = angle * angle;
    const float cosine =
        1.0f + a2 * (-1.0f / 2.0f +
                     a2 * (1.0f / 24.0f +
                           a2 * (-1.0f / 720.0f +
                                 a2 * (1.0f / 40320.0f +
                                       a2 * (-1.0f / 3628800.0f + a2 * (1.0f / 479001600.0f))))));
    const float sine =
        angle * (1.0f + a2 * (-1.0f / 6.0f +
                              a2 * (1.0f / 120.0f +
                                    a2 * (-1.0f / 5040.0f +
                                          a2 * (1.0f / 362880.0f + a2 * (-1.0f / 39916800.0f))))));
    return {cosine, sine};
}

Vec magnitude(Vec v) {
    return select(v < splat(0.0f), -v, v);
}

// The angle of each lane's value, -pi to pi, within 1e-5 radians (a
// hundred-thousandth of a band here); not a number for zero. The arctangent
// polynomial of Abramowitz and Stegun (4.4.47) on 0..1, folded out to the
// other octants by selects, as the octants of a block's peaks follow no
// pattern a branch could predict.
Vec angle_of(ComplexLanes a) {
    constexpr float pi = std::numbers::pi_v<float>;
    const Vec x = magnitude(a.re);
    const Vec y = magnitude(a.im);
    const IVec steep = x < y;
    const Vec t = select(steep, x, y) / select(steep, y, x);
    const Vec s = t * t;
    Vec angle = t * (0.9998660f +
                     s * (-0.3302995f + s * (0.1801410f + s * (-0.0851330f + s * 0.0208351f))));
    angle = select(steep, 0.5f * pi - angle, angle);
    angle = select(a.re < splat(0.0f), pi - angle, angle);
    return select(a.im < splat(0.0f), -angle, angle);
}

}  // namespace

// The previous input moves to its place in `finish_block`, after the
// block's spectra are synthesised.
void Stretcher::process_spectrum() {
    if (mapped_frequencies_) {
        for (std::uint64_t pass = 0; pass < 3; ++pass) {
            smooth_energy(pass);
        }
        find_peaks();
        build_bin_map();
    } else {
        build_identity_map();
    }
    tap_map(bin_map_.data(), bands_, {map_tap_low_.data(), map_tap_fraction_.data()});
    for_parts(BAND_PARTS, [this](std::size_t part) { predict_time_part(part); });
    predict_frequency();
}

std::size_t Stretcher::part_start(std::size_t part) const {
    const auto bands = static_cast<std::size_t>(bands_);
    return part >= BAND_PARTS ? bands : part * bands / BAND_PARTS / LANES * LANES;
}

// One part's bands of every channel: the previous output advanced by the
// rotation (of a new spectrum), then predicted along time.
void Stretcher::predict_time_part(std::size_t part) {
    const std::size_t from = part_start(part);
    const std::size_t to = part_start(part + 1);
    MapTaps taps{map_tap_low_.data(), map_tap_fraction_.data()};
    if (new_spectrum_) {
        build_read_turns(from, to);
        taps.turn_re = map_turn_re_.data();
        taps.turn_im = map_turn_im_.data();
    }
    const BandRows rows = band_rows();
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
        if (new_spectrum_) {
            rotate(c, from, to);
        }
        dsp::stretch::predict_time(rows, c, bin_map_.data(), taps, static_cast<std::int32_t>(from),
                                   static_cast<std::int32_t>(to));
    }
}

// Each band centre's phase change over one interval, by the running product
// the rotation is defined with.
void Stretcher::build_rotations() {
    const auto size = static_cast<float>(stft_.fft_size());
    const auto interval = static_cast<float>(interval_);
    const float start = (0.5f / size) * interval * TWO_PI;
    const float delta = (1.5f / size - 0.5f / size) * interval * TWO_PI;
    Complex turn{std::cos(start), std::sin(start)};
    const Complex step{std::cos(delta), std::sin(delta)};
    rotation_delta_ = delta;
    rotation_below_ = turn * conj(step);
    rotation_re_.resize(static_cast<std::size_t>(bands_));
    rotation_im_.resize(static_cast<std::size_t>(bands_));
    for (std::size_t b = 0; b < rotation_re_.size(); ++b) {
        rotation_re_[b] = turn.re;
        rotation_im_[b] = turn.im;
        turn = turn * step;
    }
}

// Advances the previous output of bands from..to by each band centre's
// phase change over one interval.
void Stretcher::rotate(std::size_t channel, std::size_t from, std::size_t to) {
    Complex* outputs = outputs_.data() + bands_at(channel);
    std::size_t b = from;
    for (; b + LANES <= to; b += LANES) {
        const ComplexLanes turn{load(rotation_re_.data() + b), load(rotation_im_.data() + b)};
        store_lanes(outputs + b, load_lanes(outputs + b) * turn);
    }
    for (; b < to; ++b) {
        outputs[b] = outputs[b] * Complex{rotation_re_[b], rotation_im_[b]};
    }
}

// The turn of each band's read of the previous input: the rotation of the
// read's lower band, advanced by the fraction of the step to the next band.
// Turning the two bands first and reading between them would mix their
// rotations with their magnitudes, and a tone moved by a fraction of a band
// would come out a little off its frequency.
void Stretcher::build_read_turns(std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b) {
        const Complex part = unit_turn(map_tap_fraction_[b] * rotation_delta_);
        map_turn_re_[b] = part.re;
        map_turn_im_[b] = part.im;
    }
    for (std::size_t b = from; b < to; ++b) {
        const std::int32_t low = map_tap_low_[b];
        const Complex base = low >= 0    ? Complex{rotation_re_[low], rotation_im_[low]}
                             : low == -1 ? rotation_below_
                                         : Complex{1.0f, 0.0f};
        const Complex turn = base * Complex{map_turn_re_[b], map_turn_im_[b]};
        map_turn_re_[b] = turn.re;
        map_turn_im_[b] = turn.im;
    }
}

void Stretcher::smooth_energy(std::uint64_t pass) {
    const auto bands = static_cast<std::size_t>(bands_);
    if (pass == 0) {
        std::ranges::fill(energy_, 0.0f);
        for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
            const Complex* inputs = inputs_.data() + bands_at(c);
            float* energies = input_energies_.data() + bands_at(c);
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
    if (pass == 1) {
        for (std::size_t b = 0; b < bands; ++b) {
            v = v + (smoothed_energy_[b] - v) * x;
            smoothed_energy_[b] = v;
        }
    } else {
        v = smooth_up_summing_runs(v, x);
    }
    smoothing_carry_ = v;
}

// The last smoothing pass upward, which waits on each band before it, with
// the sums of every run of bands above the smoothed energy (the peaks) taken
// alongside. Runs are a few bands long, so they are summed without branching
// on where they end: each band's sums are written over the next free entry,
// which only the end of a run claims.
float Stretcher::smooth_up_summing_runs(float v, float x) {
    const auto bands = static_cast<std::size_t>(bands_);
    run_sums_.resize(bands / 2 + 1);
    std::size_t count = 0;
    bool in_run = false;
    // Lane 0 only: kept in vector registers, the selects need no branches.
    Vec sum{};
    Vec weighted{};
    for (std::size_t b = 0; b < bands; ++b) {
        v = v + (smoothed_energy_[b] - v) * x;
        smoothed_energy_[b] = v;
        const float energy = energy_[b];
        const bool above = energy > v;
        run_sums_[count] = {sum[0], weighted[0]};
        count += static_cast<std::size_t>(in_run && !above);
        const IVec kept = splat(in_run ? -1 : 0);
        sum = select(kept, sum, Vec{}) + Vec{energy};
        weighted = select(kept, weighted, Vec{}) + Vec{static_cast<float>(b) * energy};
        in_run = above;
    }
    if (in_run) {
        run_sums_[count++] = {sum[0], weighted[0]};
    }
    run_sums_.resize(count);
    return v;
}

// Every run of bands above the smoothed energy is one peak, at the band of
// its frequency, moved to its pitch-shifted band.
void Stretcher::find_peaks() {
    peaks_.clear();
    for (const RunSums& run : run_sums_) {
        peaks_.push_back({run.weighted / run.energy, 0.0f});
    }
    if (interval_apart_) {
        for (std::size_t i = 0; i < peaks_.size(); i += LANES) {
            const std::size_t count = std::min(LANES, peaks_.size() - i);
            // Lanes past the last peak stand outside the bands.
            float means[LANES] = {-1.0f, -1.0f, -1.0f, -1.0f};
            for (std::size_t j = 0; j < count; ++j) {
                means[j] = peaks_[i + j].input_bin;
            }
            const Vec bands = peak_bands(load(means));
            for (std::size_t j = 0; j < count; ++j) {
                peaks_[i + j].input_bin = bands[j];
            }
        }
    }
    const auto size = static_cast<float>(stft_.fft_size());
    for (SpectralPeak& peak : peaks_) {
        const float frequency = (peak.input_bin + 0.5f) / size;
        const float mapped = frequency > tonality_limit_
                                 ? (pitch_factor_ - 1.0f) * tonality_limit_ + frequency
                                 : pitch_factor_ * frequency;
        peak.output_bin = size * mapped - 0.5f;
    }
}

// Four peaks' bands from their energy-weighted mean bands. The mean lies
// off a tone's band wherever the tone is not halfway between two band
// centres (by up to a tenth of a band), and a pitch change moves the tone
// by its peak's offset, so it would come out off its frequency. With the
// previous input one interval back, the phase the nearest band turned by
// beyond its centre's rotation (within half a turn) gives the tone's
// distance from that centre; that estimate is taken where it lies within a
// band of the mean, which a run of noise need not.
Vec Stretcher::peak_bands(Vec mean) const {
    const IVec in_range = (mean >= splat(0.0f)) & (mean < splat(static_cast<float>(bands_)));
    const IVec nearest = truncate(select(in_range, mean, splat(0.0f)) + splat(0.5f));
    const IVec band = select(nearest < splat(bands_ - 1), nearest, splat(bands_ - 1));
    std::size_t at[LANES];
    ComplexLanes turn;
    for (std::size_t j = 0; j < LANES; ++j) {
        at[j] = static_cast<std::size_t>(band[j]);
        turn.re[j] = rotation_re_[at[j]];
        turn.im[j] = rotation_im_[at[j]];
    }
    // Summed over the channels: input x conj(previous input x rotation).
    ComplexLanes change{splat(0.0f), splat(0.0f)};
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
        // Pairs of neighbouring bands, of which the first is used: the rows
        // end in a zero, so the second is always there.
        const Complex* now = inputs_.data() + bands_at(c);
        const Complex* before = previous_inputs_.data() + bands_at(c);
        const ComplexLanes now_bands =
            gather_pairs(now + at[0], now + at[1], now + at[2], now + at[3]).first;
        const ComplexLanes before_bands =
            gather_pairs(before + at[0], before + at[1], before + at[2], before + at[3]).first;
        change = change + now_bands * conj(before_bands * turn);
    }
    const Vec measured = to_float(band) + angle_of(change) * (1.0f / rotation_delta_);
    // A zero change measures not a number, which fails the comparison.
    const IVec near_mean = magnitude(measured - mean) <= splat(1.0f);
    return select(in_range & near_mean, measured, mean);
}

void Stretcher::build_bin_map() {
    if (peaks_.empty()) {
        for (std::int32_t b = 0; b < bands_; ++b) {
            bin_map_[b] = {static_cast<float>(b), 1.0f};
        }
        return;
    }
    map_bins(peaks_.data(), peaks_.size(), bands_, bin_map_.data(), band_segments_.data(),
             segments_.data());
}

void Stretcher::build_identity_map() {
    const auto bands = static_cast<std::size_t>(bands_);
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
        const Complex* inputs = inputs_.data() + bands_at(c);
        float* energies = input_energies_.data() + bands_at(c);
        for (std::size_t b = 0; b < bands; ++b) {
            energies[b] = norm(inputs[b]);
        }
    }
    for (std::int32_t b = 0; b < bands_; ++b) {
        bin_map_[b] = {static_cast<float>(b), 1.0f};
    }
}

BandRows Stretcher::band_rows() {
    const std::size_t at = bands_at(0);
    return {bands_,
            static_cast<std::size_t>(channels_),
            band_stride_,
            inputs_.data() + at,
            previous_inputs_.data() + at,
            input_energies_.data() + at,
            outputs_.data() + at,
            predicted_energies_.data() + at,
            predicted_inputs_.data() + at};
}

// Chains each band's phase from its neighbours (one and L bands away, below
// already replaced, above still time-predicted) through the phase relation
// the input shows over the same distance; the other channels keep their
// input phase difference to the lead. Everything but the products with the
// replaced bands below is gathered first, a part at a time (no part reads a
// band the chain replaces, so later parts can be gathered while the chain
// runs through earlier ones), so the chain itself stays short.
void Stretcher::predict_frequency() {
    const float smoothing_bins =
        static_cast<float>(stft_.fft_size()) / static_cast<float>(interval_);
    Distances distances{static_cast<std::int32_t>(std::round(smoothing_bins)),
                        std::max(0.5f, time_factor_)};
    if (distances.tau > 2.0f) {
        draw_jitter(distances);
    }
    const BandRows rows = band_rows();
    const FrequencyTerms terms{leads_.data(), down_twists_.data(), long_down_twists_.data(),
                               up_terms_.data(), long_up_terms_.data()};
    const auto from = [this](std::size_t part) {
        return static_cast<std::int32_t>(part_start(part));
    };
    for_parts_in_order(
        BAND_PARTS,
        [&](std::size_t part) {
            twist(rows, bin_map_.data(), distances, terms, from(part), from(part + 1));
        },
        [&](std::size_t part) {
            chain(rows, distances.long_step, terms, from(part), from(part + 1));
        });
}

// Draws in band order, the downward one before the upward one.
void Stretcher::draw_jitter(Distances& distances) {
    for (std::int32_t b = 0; b < bands_; ++b) {
        if (b > 0) {
            down_draws_[b] = jitter();
        }
        if (b < bands_ - 1) {
            up_draws_[b] = jitter();
        }
    }
    distances.down_draws = down_draws_.data();
    distances.up_draws = up_draws_.data();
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
