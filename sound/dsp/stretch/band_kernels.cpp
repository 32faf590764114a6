#include "sound/dsp/stretch/band_kernels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "sound/dsp/stretch/lanes.hpp"
#include "sound/dsp/wide_vectors.hpp"

namespace dsp::stretch {
namespace {

constexpr float TINY = 1e-15f;
// How far each side of a peak the bin map keeps the peak's own offset: the
// analysis window's main lobe reaches about 2.7 bins of the block each side,
// at most 3.6 bands of any transform size the engine picks. Were the offset
// to bend inside the lobe, the lobe's bands would each move the tone by a
// different amount and the tone would come out off its frequency (worst
// downwards, where neighbouring peaks crowd closer in the output).
constexpr float PEAK_FLAT_BANDS = 3.6f;
// Phase differences at least this large are taken in single precision;
// smaller ones, from quiet bands, in double precision before they vanish.
constexpr float SMALLEST_SIZE = 1e-30f;

// Linear interpolation at a tap of a band field.
[[gnu::always_inline]] inline float read_at(const float* bands, const BandTap& tap) {
    const float low = bands[tap.low];
    const float high = bands[tap.low + 1];
    return low + (high - low) * tap.fraction;
}

[[gnu::always_inline]] inline Complex read_at(const Complex* bands, const BandTap& tap) {
    const Complex low = bands[tap.low];
    const Complex high = bands[tap.low + 1];
    return {low.re + (high.re - low.re) * tap.fraction, low.im + (high.im - low.im) * tap.fraction};
}

// The frequency prediction reads the input tau x k bands below a band for
// the phase relation across k output bands. A steady tone's bands beyond
// its main lobe alternate in sign from one side lobe to the next, about a
// band apart, and that alternation is what keeps the tone pure; a read
// mixed linearly across a change of sign takes the sign of whichever tap
// outweighs the other, so once tau passed about 1.11 a tone came out with
// a sideband one interval's rate below it. So the bands from the read k
// bands below (the anchor) to the taps are each turned over where they
// stand almost opposite the band before them, more than about 154 degrees
// from it: the band just above the upper tap against the anchor, the upper
// tap against that band, the lower tap against the upper (for tau below 1,
// where the taps lie between the anchor and the band, the upper tap against
// the anchor). A tone keeps the signs its bands have k bands apart while
// the upper tap lies at most two bands past the anchor, as in every stage
// (at most 1.6 x 4 bands for the far read of 4), and a click, whose phase
// moves steadily across the bands, keeps its slope but in the block's outer
// tenth, where the window leaves it little weight. The reads one tau below
// (k = 1) lie within a band of their anchor and need only their own taps.
constexpr float OPPOSED_COSINE_SQUARED = 0.81f;

[[gnu::always_inline]] inline Complex aligned(Complex tap, Complex anchor) {
    const float dot = tap.re * anchor.re + tap.im * anchor.im;
    const bool opposed =
        dot < 0.0f && dot * dot > OPPOSED_COSINE_SQUARED * (norm(tap) * norm(anchor));
    return opposed ? Complex{-tap.re, -tap.im} : tap;
}

[[gnu::always_inline]] inline Complex read_across(const Complex* bands, const BandTap& tap,
                                                  float distance, Complex anchor) {
    const Complex beyond = distance < 1.0f ? anchor : aligned(bands[tap.low + 2], anchor);
    const Complex high = aligned(bands[tap.low + 1], beyond);
    const Complex low = aligned(bands[tap.low], high);
    return {low.re + (high.re - low.re) * tap.fraction, low.im + (high.im - low.im) * tap.fraction};
}

// The read one tau below, whose taps lie at most a band from the read one
// band below: the tap farther from it is turned against the nearer one.
[[gnu::always_inline]] inline Complex read_near(const Complex* bands, const BandTap& tap,
                                                float distance) {
    Complex low = bands[tap.low];
    Complex high = bands[tap.low + 1];
    if (distance > 1.0f) {
        low = aligned(low, high);
    } else {
        high = aligned(high, low);
    }
    return {low.re + (high.re - low.re) * tap.fraction, low.im + (high.im - low.im) * tap.fraction};
}

// ------------------------------------------------------------ four lanes

struct TapLanes {
    IVec low;
    Vec fraction;
};

// tap_at lane by lane; positions outside the band range are rare and take
// the plain path.
[[gnu::always_inline]] inline TapLanes taps_at(Vec position, std::int32_t bands) {
    const IVec in_range =
        (position >= splat(-1.0f)) & (position < splat(static_cast<float>(bands)));
    const Vec safe = select(in_range, position, splat(0.0f));
    // The floor: truncation, one less where that rounded up (-1 < x < 0).
    const IVec truncated = truncate(safe);
    const IVec k = truncated + (safe < to_float(truncated));
    TapLanes taps{k, position - to_float(k)};
    if (!all(in_range)) {
        for (std::size_t j = 0; j < LANES; ++j) {
            if (in_range[j] == 0) {
                const BandTap tap = tap_at(position[j], bands);
                taps.low[j] = tap.low;
                taps.fraction[j] = tap.fraction;
            }
        }
    }
    return taps;
}

struct MapLanes {
    Vec input_bins;
    Vec gradients;
};

[[gnu::always_inline]] inline MapLanes map_lanes(const BinMapEntry* map) {
    Vec low;
    Vec high;
    std::memcpy(&low, map, sizeof low);
    std::memcpy(&high, map + 2, sizeof high);
    return {shuffle<0, 2, 4, 6>(low, high), shuffle<1, 3, 5, 7>(low, high)};
}

// Lane j: band `first` + j of row rows[j], and the band after it.
[[gnu::always_inline]] inline ComplexPairs gather_at(const Complex* base,
                                                     const std::size_t (&rows)[LANES],
                                                     std::int32_t first) {
    return gather_pairs(base + rows[0] + first, base + rows[1] + first + 1,
                        base + rows[2] + first + 2, base + rows[3] + first + 3);
}

[[gnu::always_inline]] inline ComplexLanes read_lanes(const Complex* base,
                                                      const std::size_t (&rows)[LANES],
                                                      const TapLanes& taps) {
    const ComplexPairs at =
        gather_pairs(base + rows[0] + taps.low[0], base + rows[1] + taps.low[1],
                     base + rows[2] + taps.low[2], base + rows[3] + taps.low[3]);
    return {at.first.re + (at.next.re - at.first.re) * taps.fraction,
            at.first.im + (at.next.im - at.first.im) * taps.fraction};
}

[[gnu::always_inline]] inline ComplexLanes aligned(ComplexLanes tap, ComplexLanes anchor) {
    const Vec dot = tap.re * anchor.re + tap.im * anchor.im;
    const Vec tap_norm = tap.re * tap.re + tap.im * tap.im;
    const Vec anchor_norm = anchor.re * anchor.re + anchor.im * anchor.im;
    const IVec opposed = (dot < splat(0.0f)) &
                         (splat(OPPOSED_COSINE_SQUARED) * (tap_norm * anchor_norm) < dot * dot);
    return {select(opposed, -tap.re, tap.re), select(opposed, -tap.im, tap.im)};
}

// read_across lane by lane.
[[gnu::always_inline]] inline ComplexLanes read_lanes_across(const Complex* base,
                                                             const std::size_t (&rows)[LANES],
                                                             const TapLanes& taps, Vec distance,
                                                             ComplexLanes anchor) {
    const ComplexPairs at =
        gather_pairs(base + rows[0] + taps.low[0], base + rows[1] + taps.low[1],
                     base + rows[2] + taps.low[2], base + rows[3] + taps.low[3]);
    const ComplexLanes past =
        aligned(gather_pairs(base + rows[0] + taps.low[0] + 2, base + rows[1] + taps.low[1] + 2,
                             base + rows[2] + taps.low[2] + 2, base + rows[3] + taps.low[3] + 2)
                    .first,
                anchor);
    const IVec within = distance < splat(1.0f);
    const ComplexLanes beyond{select(within, anchor.re, past.re),
                              select(within, anchor.im, past.im)};
    const ComplexLanes high = aligned(at.next, beyond);
    const ComplexLanes low = aligned(at.first, high);
    return {low.re + (high.re - low.re) * taps.fraction,
            low.im + (high.im - low.im) * taps.fraction};
}

// read_near lane by lane.
[[gnu::always_inline]] inline ComplexLanes read_lanes_near(const Complex* base,
                                                           const std::size_t (&rows)[LANES],
                                                           const TapLanes& taps, Vec distance) {
    const ComplexPairs at =
        gather_pairs(base + rows[0] + taps.low[0], base + rows[1] + taps.low[1],
                     base + rows[2] + taps.low[2], base + rows[3] + taps.low[3]);
    const IVec beyond_one = splat(1.0f) < distance;
    const ComplexLanes turned_low = aligned(at.first, at.next);
    const ComplexLanes turned_high = aligned(at.next, at.first);
    const ComplexLanes low{select(beyond_one, turned_low.re, at.first.re),
                           select(beyond_one, turned_low.im, at.first.im)};
    const ComplexLanes high{select(beyond_one, at.next.re, turned_high.re),
                            select(beyond_one, at.next.im, turned_high.im)};
    return {low.re + (high.re - low.re) * taps.fraction,
            low.im + (high.im - low.im) * taps.fraction};
}

[[gnu::always_inline]] inline Vec read_lanes(const float* base, const TapLanes& taps) {
    const Vec low{base[taps.low[0]], base[taps.low[1]], base[taps.low[2]], base[taps.low[3]]};
    const Vec high{base[taps.low[0] + 1], base[taps.low[1] + 1], base[taps.low[2] + 1],
                   base[taps.low[3] + 1]};
    return low + (high - low) * taps.fraction;
}

// std::max(a, b) lane by lane: b only where a < b.
[[gnu::always_inline]] inline Vec larger(Vec a, Vec b) {
    return select(a < b, b, a);
}

[[gnu::always_inline]] inline void predict_time_lanes(const BandRows& rows, std::size_t channel,
                                                      const BinMapEntry* map, const MapTaps& taps,
                                                      std::int32_t b) {
    const std::size_t at = channel * rows.stride;
    const std::size_t row[LANES] = {at, at, at, at};
    const TapLanes tap{load(taps.low + b), load(taps.fraction + b)};
    const Vec energy = larger(map_lanes(map + b).gradients, splat(0.0f)) *
                       read_lanes(rows.input_energies + at, tap);
    const ComplexLanes in = read_lanes(rows.inputs, row, tap);
    ComplexLanes before = read_lanes(rows.previous_inputs, row, tap);
    if (taps.turn_re != nullptr) {
        before = before * ComplexLanes{load(taps.turn_re + b), load(taps.turn_im + b)};
    }
    float* predicted_energies = rows.predicted_energies + at + b;
    const Vec limit = larger(energy, load(predicted_energies)) + splat(TINY);
    Complex* outputs = rows.outputs + at + b;
    const ComplexLanes turned = load_lanes(outputs) * (in * conj(before));
    store_lanes(outputs, {turned.re / limit, turned.im / limit});
    store(predicted_energies, energy);
    store_lanes(rows.predicted_inputs + at + b, in);
}

[[gnu::always_inline]] inline void twist_lanes(const BandRows& rows, const BinMapEntry* map,
                                               const Distances& distances,
                                               const FrequencyTerms& terms, std::int32_t b) {
    const std::int32_t step = distances.long_step;
    const float* energies = rows.predicted_energies;
    Vec loudest = load(energies + b);
    IVec lead = splat(0);
    for (std::size_t c = 1; c < rows.channels; ++c) {
        const Vec energy = load(energies + c * rows.stride + b);
        const IVec louder = energy > loudest;
        loudest = select(louder, energy, loudest);
        lead = select(louder, splat(static_cast<std::int32_t>(c)), lead);
    }
    std::memcpy(terms.leads + b, &lead, sizeof lead);
    std::size_t row[LANES];
    for (std::size_t j = 0; j < LANES; ++j) {
        row[j] = static_cast<std::size_t>(lead[j]) * rows.stride;
    }

    const Vec down = distances.down_draws ? load(distances.down_draws + b) : splat(distances.tau);
    const Vec up = distances.up_draws ? load(distances.up_draws + b) : splat(distances.tau);
    const Vec far = splat(static_cast<float>(step));
    const Vec bins = map_lanes(map + b).input_bins;
    const TapLanes near_below = taps_at(bins - down, rows.bands);
    const TapLanes far_below = taps_at(bins - far * down, rows.bands);
    const TapLanes near_above = taps_at(map_lanes(map + b + 1).input_bins - up, rows.bands);
    const TapLanes far_above = taps_at(map_lanes(map + b + step).input_bins - far * up, rows.bands);

    const ComplexPairs predicted = gather_at(rows.predicted_inputs, row, b);
    const ComplexLanes next_output = gather_at(rows.outputs, row, b).next;
    const ComplexLanes far_predicted = gather_at(rows.predicted_inputs, row, b + step).first;
    const ComplexLanes far_output = gather_at(rows.outputs, row, b + step).first;

    const ComplexLanes p = predicted.first;
    const auto across = [&](const TapLanes& taps, Vec distance, Vec anchor_at) {
        const ComplexLanes anchor = read_lanes(rows.inputs, row, taps_at(anchor_at, rows.bands));
        return read_lanes_across(rows.inputs, row, taps, distance, anchor);
    };
    const Vec far_bins_above = map_lanes(map + b + step).input_bins;
    store_lanes(terms.down + b, p * conj(read_lanes_near(rows.inputs, row, near_below, down)));
    store_lanes(terms.long_down + b, p * conj(across(far_below, down, bins - far)));
    store_lanes(terms.up + b,
                next_output *
                    conj(predicted.next * conj(read_lanes_near(rows.inputs, row, near_above, up))));
    store_lanes(
        terms.long_up + b,
        far_output * conj(far_predicted * conj(across(far_above, up, far_bins_above - far))));
}

// ceil(x) as a band index limited to 0..bands.
std::int32_t ceil_band(float x, std::int32_t bands) {
    const float up = std::ceil(x);
    if (!(up > 0.0f)) {
        return 0;
    }
    return up >= static_cast<float>(bands) ? bands : static_cast<std::int32_t>(up);
}

// t limited to 0..1; not a number stays so.
[[gnu::always_inline]] inline float unit_range(float t) {
    return std::min(std::max(t, 0.0f), 1.0f);
}

[[gnu::always_inline]] inline Vec unit_range(Vec t) {
    const Vec above = select(t < splat(0.0f), splat(0.0f), t);
    return select(splat(1.0f) < above, splat(1.0f), above);
}

// The map of a band between two peaks, from the start of the bend (past the
// lower peak's flat part), the bend's width, the lower peak's offset and the
// change of offset to the upper one.
template <typename T>
[[gnu::always_inline]] inline void smoothstep_at(T band, T start, T width, T offset, T change,
                                                 T& input_bin, T& gradient) {
    const T t = unit_range((band - start) / width);
    input_bin = band + offset + (3.0f - 2.0f * t) * (t * t) * change;
    gradient = 1.0f + 6.0f * t * (1.0f - t) * change / width;
}

// A segment's bend start, bend width, offset and change, from its two
// peaks: each peak keeps its own offset over its flat part, which reaches
// at most a quarter of the way to the other peak in output and in input
// bands, so that the bend between never runs backwards for factors up to 2.
[[gnu::always_inline]] inline std::array<float, 4> segment_of(const SpectralPeak& p,
                                                              const SpectralPeak& q) {
    const float offset = p.input_bin - p.output_bin;
    const float width = q.output_bin - p.output_bin;
    const float input_width = q.input_bin - p.input_bin;
    const float flat =
        std::max(0.0f, std::min(PEAK_FLAT_BANDS, 0.25f * std::min(width, input_width)));
    return {p.output_bin + flat, width - 2.0f * flat, offset,
            (q.input_bin - q.output_bin) - offset};
}

void map_edge(const SpectralPeak& p, std::int32_t from, std::int32_t to, BinMapEntry* map) {
    for (std::int32_t b = from; b < to; ++b) {
        map[b] = {static_cast<float>(b) + p.input_bin - p.output_bin, 1.0f};
    }
}

void map_segment(const std::array<float, 4>& segment, std::int32_t band, BinMapEntry& entry) {
    const auto [start, width, offset, change] = segment;
    smoothstep_at(static_cast<float>(band), start, width, offset, change, entry.input_bin,
                  entry.gradient);
}

// The phase difference of `a` to `b` (a times b conjugated) as a unit
// turn; none where either is zero. In double precision, so that the
// product of two quiet values does not vanish below single precision.
std::optional<Complex> unit_difference(Complex a, Complex b) {
    const double re = static_cast<double>(a.re) * b.re + static_cast<double>(a.im) * b.im;
    const double im = static_cast<double>(a.im) * b.re - static_cast<double>(a.re) * b.im;
    const double size = re * re + im * im;
    if (!(size > 0.0)) {
        return std::nullopt;
    }
    const double scale = 1.0 / std::sqrt(size);
    return Complex{static_cast<float>(re * scale), static_cast<float>(im * scale)};
}

}  // namespace

void map_bins_plain(const SpectralPeak* peaks, std::size_t count, std::int32_t bands,
                    BinMapEntry* map) {
    map_edge(peaks[0], 0, std::min(ceil_band(peaks[0].output_bin, bands), bands), map);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::array<float, 4> segment = segment_of(peaks[i], peaks[i + 1]);
        const std::int32_t to = std::min(ceil_band(peaks[i + 1].output_bin, bands), bands);
        for (std::int32_t b = std::max(0, ceil_band(peaks[i].output_bin, bands)); b < to; ++b) {
            map_segment(segment, b, map[b]);
        }
    }
    const SpectralPeak& last = peaks[count - 1];
    map_edge(last, std::max(0, ceil_band(last.output_bin, bands)), bands, map);
}

// The segments between peaks are a few bands each, so rather than loop over
// each, every band first learns its segment (the last one starting at or
// below it) and then all bands between the first and last peak are mapped
// in one pass. That needs the segments in band order, which they are unless
// an output band is not a number; then the plain loop runs.
void map_bins(const SpectralPeak* peaks, std::size_t count, std::int32_t bands, BinMapEntry* map,
              std::int32_t* owners, float* segments) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        std::int32_t previous = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t start = ceil_band(peaks[i].output_bin, bands);
            if (start < previous) {
                map_bins_plain(peaks, count, bands, map);
                return;
            }
            previous = start;
        }
        const std::int32_t low = ceil_band(peaks[0].output_bin, bands);
        const std::int32_t high = ceil_band(peaks[count - 1].output_bin, bands);
        std::fill(owners + low, owners + high, -1);
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const std::int32_t start = ceil_band(peaks[i].output_bin, bands);
            if (start < high) {
                owners[start] = static_cast<std::int32_t>(i);
            }
            const std::array<float, 4> segment = segment_of(peaks[i], peaks[i + 1]);
            std::copy(segment.begin(), segment.end(), segments + 4 * i);
        }
        std::int32_t owner = 0;
        for (std::int32_t b = low; b < high; ++b) {
            owner = std::max(owner, owners[b]);
            owners[b] = owner;
        }

        map_edge(peaks[0], 0, low, map);
        std::int32_t b = low;
        for (; b + static_cast<std::int32_t>(LANES) <= high; b += LANES) {
            const auto [start, width, offset, change] =
                transpose(load(segments + 4 * owners[b]), load(segments + 4 * owners[b + 1]),
                          load(segments + 4 * owners[b + 2]), load(segments + 4 * owners[b + 3]));
            Vec input_bins;
            Vec gradients;
            smoothstep_at(to_float(splat(b) + IVec{0, 1, 2, 3}), start, width, offset, change,
                          input_bins, gradients);
            store_pairs(map + b, input_bins, gradients);
        }
        for (; b < high; ++b) {
            const float* segment = segments + 4 * owners[b];
            map_segment({segment[0], segment[1], segment[2], segment[3]}, b, map[b]);
        }
        map_edge(peaks[count - 1], high, bands, map);
    });
}

// For positions in -1..bands the band at or below it (-1 for the zero before
// band 0), else the two zeros before that. The floor is taken by conversion
// where the position is in range: without SSE4.1 std::floor is a library
// call, and this runs several times per band and block.
BandTap tap_at(float position, std::int32_t bands) {
    if (position >= -1.0f && position < static_cast<float>(bands)) {
        const std::int32_t k = position >= 0.0f ? static_cast<std::int32_t>(position) : -1;
        return {k, position - static_cast<float>(k)};
    }
    return {-2, position - std::floor(position)};
}

void tap_map(const BinMapEntry* map, std::int32_t bands, const MapTaps& taps) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        std::int32_t b = 0;
        for (; b + static_cast<std::int32_t>(LANES) <= bands; b += LANES) {
            const TapLanes tap = taps_at(map_lanes(map + b).input_bins, bands);
            store(taps.low + b, tap.low);
            store(taps.fraction + b, tap.fraction);
        }
        for (; b < bands; ++b) {
            const BandTap tap = tap_at(map[b].input_bin, bands);
            taps.low[b] = tap.low;
            taps.fraction[b] = tap.fraction;
        }
    });
}

void predict_time_plain(const BandRows& rows, std::size_t channel, const BinMapEntry* map,
                        const MapTaps& taps, std::int32_t from, std::int32_t to) {
    const std::size_t at = channel * rows.stride;
    const Complex* inputs = rows.inputs + at;
    const Complex* previous = rows.previous_inputs + at;
    const float* energies = rows.input_energies + at;
    Complex* outputs = rows.outputs + at;
    float* predicted_energies = rows.predicted_energies + at;
    Complex* predicted_inputs = rows.predicted_inputs + at;
    for (std::int32_t b = from; b < to; ++b) {
        const BandTap tap{taps.low[b], taps.fraction[b]};
        const float previous_energy = predicted_energies[b];
        const float energy = std::max(map[b].gradient, 0.0f) * read_at(energies, tap);
        const Complex in = read_at(inputs, tap);
        Complex before = read_at(previous, tap);
        if (taps.turn_re != nullptr) {
            before = before * Complex{taps.turn_re[b], taps.turn_im[b]};
        }
        outputs[b] = outputs[b] * (in * conj(before)) / (std::max(energy, previous_energy) + TINY);
        predicted_energies[b] = energy;
        predicted_inputs[b] = in;
    }
}

void predict_time(const BandRows& rows, std::size_t channel, const BinMapEntry* map,
                  const MapTaps& taps, std::int32_t from, std::int32_t to) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        std::int32_t b = from;
        for (; b + static_cast<std::int32_t>(LANES) <= to; b += LANES) {
            predict_time_lanes(rows, channel, map, taps, b);
        }
        predict_time_plain(rows, channel, map, taps, b, to);
    });
}

void twist_plain(const BandRows& rows, const BinMapEntry* map, const Distances& distances,
                 const FrequencyTerms& terms, std::int32_t from, std::int32_t to) {
    const std::int32_t bands = rows.bands;
    const std::int32_t step = distances.long_step;
    const auto far = static_cast<float>(step);
    const std::size_t stride = rows.stride;
    const float* energies = rows.predicted_energies;
    for (std::int32_t b = from; b < to; ++b) {
        std::size_t lead = 0;
        for (std::size_t c = 1; c < rows.channels; ++c) {
            if (energies[c * stride + b] > energies[lead * stride + b]) {
                lead = c;
            }
        }
        terms.leads[b] = static_cast<std::uint32_t>(lead);
        const Complex* in = rows.inputs + lead * stride;
        const Complex* p = rows.predicted_inputs + lead * stride;
        const Complex* out = rows.outputs + lead * stride;
        const auto across = [&](float at, float distance, float anchor_at) {
            return read_across(in, tap_at(at, bands), distance,
                               read_at(in, tap_at(anchor_at, bands)));
        };
        if (b > 0) {
            const float t = distances.down_draws ? distances.down_draws[b] : distances.tau;
            const float position = map[b].input_bin;
            terms.down[b] = p[b] * conj(read_near(in, tap_at(position - t, bands), t));
            if (b >= step) {
                terms.long_down[b] = p[b] * conj(across(position - far * t, t, position - far));
            }
        }
        if (b < bands - 1) {
            const float t = distances.up_draws ? distances.up_draws[b] : distances.tau;
            const Complex u = read_near(in, tap_at(map[b + 1].input_bin - t, bands), t);
            terms.up[b] = out[b + 1] * conj(p[b + 1] * conj(u));
            if (b < bands - step) {
                const float far_above = map[b + step].input_bin;
                const Complex u2 = across(far_above - far * t, t, far_above - far);
                terms.long_up[b] = out[b + step] * conj(p[b + step] * conj(u2));
            }
        }
    }
}

// Four bands at a time where every neighbour exists.
void twist(const BandRows& rows, const BinMapEntry* map, const Distances& distances,
           const FrequencyTerms& terms, std::int32_t from, std::int32_t to) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        const std::int32_t start = std::max({from, distances.long_step, 1});
        const std::int32_t end = std::min(to, rows.bands - distances.long_step);
        if (start >= end) {
            twist_plain(rows, map, distances, terms, from, to);
            return;
        }
        twist_plain(rows, map, distances, terms, from, start);
        std::int32_t b = start;
        for (; b + static_cast<std::int32_t>(LANES) <= end; b += LANES) {
            twist_lanes(rows, map, distances, terms, b);
        }
        twist_plain(rows, map, distances, terms, b, to);
    });
}

void chain(const BandRows& rows, std::int32_t long_step, const FrequencyTerms& terms,
           std::int32_t from, std::int32_t to) {
    return on_wide_vectors([&]() __attribute__((always_inline)) {
        // Locals, so that the stores to the outputs cannot be taken to change
        // the rows or the terms.
        const std::int32_t bands = rows.bands;
        const std::size_t stride = rows.stride;
        const std::size_t channels = rows.channels;
        const float* energies = rows.predicted_energies;
        const Complex* predicted = rows.predicted_inputs;
        Complex* outputs = rows.outputs;
        const std::uint32_t* leads = terms.leads;
        const Complex* down = terms.down;
        const Complex* long_down = terms.long_down;
        const Complex* up = terms.up;
        const Complex* long_up = terms.long_up;
        // The band below's output in the lead's row, kept at hand while the lead
        // stays the same, so that the chain does not wait for it in memory.
        std::size_t previous_lead = channels;
        Complex previous_output{};
        for (std::int32_t b = from; b < to; ++b) {
            const std::size_t lead = leads[b];
            Complex* out = outputs + lead * stride;
            const Complex p = predicted[lead * stride + b];
            Complex sum{};
            if (b > 0) {
                Complex below;
                if (lead == previous_lead) [[likely]] {
                    below = previous_output;
                } else {
                    below = out[b - 1];
                }
                sum += below * down[b];
                if (b >= long_step) {
                    sum += out[b - long_step] * long_down[b];
                }
            }
            if (b < bands - 1) {
                sum += up[b];
                if (b < bands - long_step) {
                    sum += long_up[b];
                }
            }
            float n = norm(sum);
            if (n <= TINY) {
                sum = p;
                n = norm(p) + TINY;
            }
            const float lead_energy = energies[lead * stride + b];
            const Complex lead_output = sum * std::sqrt(lead_energy / n);
            out[b] = lead_output;
            previous_lead = lead;
            previous_output = lead_output;

            // The other channels in turn after the lead, so that which ones they
            // are takes no branch. Each keeps its input's phase difference to
            // the lead, taken as a unit turn, and its level relative to the
            // lead's: neither depends on how loud the channels are, so
            // identical channels give identical output however quiet they are.
            for (std::size_t j = 1; j < channels; ++j) {
                const std::size_t k = lead + j < channels ? lead + j : lead + j - channels;
                const std::size_t other = k * stride + static_cast<std::size_t>(b);
                const Complex other_input = predicted[other];
                const Complex difference = other_input * conj(p);
                const float size = norm(difference);
                const float scale_below = lead_energy * size;
                if (size > SMALLEST_SIZE && scale_below > SMALLEST_SIZE) {
                    outputs[other] =
                        lead_output * difference * std::sqrt(energies[other] / scale_below);
                } else if (const auto turn = unit_difference(other_input, p);
                           turn && lead_energy > 0.0f) {
                    outputs[other] = lead_output * *turn * std::sqrt(energies[other] / lead_energy);
                } else {
                    outputs[other] =
                        other_input * std::sqrt(energies[other] / (norm(other_input) + TINY));
                }
            }
        }
    });
}

}  // namespace dsp::stretch
