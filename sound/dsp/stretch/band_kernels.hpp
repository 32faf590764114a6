#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/dsp/stretch/complex.hpp"

// The per-band loops of the stretch engine's phase prediction. Each comes as
// a plain loop, one band at a time, and as a loop that runs four bands at a
// time wherever it can (falling back to the plain loop at the edges); both
// give the same bits.
namespace dsp::stretch {

// Per output band: the fractional input band it takes its content from.
struct BinMapEntry {
    float input_bin = 0.0f;
    float gradient = 0.0f;
};

struct SpectralPeak {
    float input_bin = 0.0f;
    float output_bin = 0.0f;
};

// The bin map for the peaks (in increasing band order): bands below the
// first peak and above the last take that peak's offset from output to
// input band; between two peaks each keeps its own offset for up to three
// bands (its window lobe) and the offset then follows a smoothstep from one
// to the other. At least one peak.
void map_bins_plain(const SpectralPeak* peaks, std::size_t count, std::int32_t bands,
                    BinMapEntry* map);
// The same, the bands between peaks four at a time. `owners` has room for
// `bands` entries, `segments` for four floats per peak.
void map_bins(const SpectralPeak* peaks, std::size_t count, std::int32_t bands, BinMapEntry* map,
              std::int32_t* owners, float* segments);

// A fractional read of a band field: bands `low` and `low` + 1 of a padded
// row, mixed by `fraction`. Reads outside the band range take the zeros
// beside the bands.
struct BandTap {
    std::int32_t low = 0;
    float fraction = 0.0f;
};

BandTap tap_at(float position, std::int32_t bands);

// Every channel's band fields, one row of `stride` entries per channel with
// two zeros before the bands and two after; pointers are at band 0 of
// channel 0, so band b of channel c is at c * stride + b.
struct BandRows {
    std::int32_t bands = 0;
    std::size_t channels = 0;
    std::size_t stride = 0;
    const Complex* inputs = nullptr;
    const Complex* previous_inputs = nullptr;
    const float* input_energies = nullptr;
    Complex* outputs = nullptr;
    float* predicted_energies = nullptr;
    Complex* predicted_inputs = nullptr;
};

// The taps of the bin map's input bands, split into two arrays, and the
// turn each tap's previous input takes before the time prediction: the
// phase advance over one interval at the tap's own fractional band (real
// and imaginary parts). Without turns the previous input is read as it is.
struct MapTaps {
    std::int32_t* low = nullptr;
    float* fraction = nullptr;
    const float* turn_re = nullptr;
    const float* turn_im = nullptr;
};

void tap_map(const BinMapEntry* map, std::int32_t bands, const MapTaps& taps);

// Time prediction of bands from..to of one channel: the previous output
// turned by the input's phase change, normalised by the larger of this and
// the previous block's predicted energy.
void predict_time_plain(const BandRows& rows, std::size_t channel, const BinMapEntry* map,
                        const MapTaps& taps, std::int32_t from, std::int32_t to);
void predict_time(const BandRows& rows, std::size_t channel, const BinMapEntry* map,
                  const MapTaps& taps, std::int32_t from, std::int32_t to);

// How far the frequency prediction looks: the far neighbour's band step, and
// the distance in input bands, either `tau` for every band or, with jitter,
// one draw per band and direction.
struct Distances {
    std::int32_t long_step = 1;
    float tau = 1.0f;
    const float* down_draws = nullptr;
    const float* up_draws = nullptr;
};

// Per band of the frequency prediction: the lead channel, the input's phase
// relation to the bands below (to be applied to their replaced outputs), and
// the whole terms of the bands above.
struct FrequencyTerms {
    std::uint32_t* leads = nullptr;
    Complex* down = nullptr;
    Complex* long_down = nullptr;
    Complex* up = nullptr;
    Complex* long_up = nullptr;
};

void twist_plain(const BandRows& rows, const BinMapEntry* map, const Distances& distances,
                 const FrequencyTerms& terms, std::int32_t from, std::int32_t to);
void twist(const BandRows& rows, const BinMapEntry* map, const Distances& distances,
           const FrequencyTerms& terms, std::int32_t from, std::int32_t to);

// Replaces the outputs of bands from..to in order, each lead chained from
// its replaced neighbours below and the terms above, the other channels
// following the lead with their input phase difference.
void chain(const BandRows& rows, std::int32_t long_step, const FrequencyTerms& terms,
           std::int32_t from, std::int32_t to);

}  // namespace dsp::stretch
