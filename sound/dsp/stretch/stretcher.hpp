#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sound/dsp/stretch/band_kernels.hpp"
#include "sound/dsp/stretch/complex.hpp"
#include "sound/dsp/stretch/lanes.hpp"
#include "sound/dsp/stretch/stft.hpp"
#include "sound/dsp/stretch/team.hpp"

namespace dsp::stretch {

// A call's input of `frames` frames, beginning `start` frames into the
// samples. Frames at or past the `available` ones in memory read as zeros.
struct InputView {
    ChannelSamples<const float> samples;
    std::int64_t available = 0;
    std::int32_t frames = 0;
    std::int64_t start = 0;

    float sample(std::int64_t frame, std::int32_t channel) const {
        const std::int64_t at = start + frame;
        return at < available
                   ? samples.at(static_cast<std::size_t>(at), static_cast<std::size_t>(channel))
                   : 0.0f;
    }
    // sample(first + j, channel) into out[j] for j < count.
    void gather(std::int64_t first, std::int64_t count, std::int32_t channel, float* out) const {
        const std::int64_t at = start + first;
        const std::int64_t held = std::clamp<std::int64_t>(available - at, 0, count);
        const float* from = at < available ? &samples.at(static_cast<std::size_t>(at),
                                                         static_cast<std::size_t>(channel))
                                           : nullptr;
        const std::size_t step = samples.step;
        for (std::int64_t j = 0; j < held; ++j) {
            out[j] = from[static_cast<std::size_t>(j) * step];
        }
        std::fill(out + held, out + count, 0.0f);
    }
};

// Where the parts of a block's work that are independent of each other (the
// channels' transforms, runs of bands) are done: all on the calling thread,
// which allocates and waits for nothing, as the live pitch shifter needs, or
// also on a team of helper threads, for offline stretches. Both give the
// same bits.
enum class Spread : std::uint8_t { CallingThread, Team };

// A phase vocoder that changes duration, pitch or both. Input blocks are
// analysed at the spacing the input/output ratio asks for; each output block
// takes the input's magnitudes (moved in frequency for a pitch change) with
// phases predicted along time and across frequency, and the blocks are
// overlap-added one interval apart.
//
// Everything is sized by `configure`; processing allocates nothing.
class Stretcher {
public:
    explicit Stretcher(std::uint32_t seed);

    void configure(std::int32_t channels, std::int32_t block, std::int32_t interval);
    // Streams one call: output_frames of output from the input's frames.
    void process(const InputView& input, const ChannelSamples<float>& output,
                 std::int32_t output_frames);
    // The whole input at once, aligned with its start; false (output
    // untouched) when the output is shorter than twice the output latency.
    bool process_all(const ChannelSamples<const float>& input, std::int32_t input_frames,
                     const ChannelSamples<float>& output, std::int32_t output_frames);
    void reset();
    void set_pitch_factor(float factor, float limit);
    // After `configure`; sizes a transform for each part that may run at
    // once.
    void set_spread(Spread spread);

    std::int64_t input_latency() const { return block_ - block_ / 2; }
    std::int64_t output_latency() const { return block_ / 2; }

    // What the last block computed, for tests of the spectral processing.
    std::span<const BinMapEntry> bin_map() const { return bin_map_; }
    std::span<const SpectralPeak> peaks() const { return peaks_; }

private:
    // One call's count of input already copied into the transform's ring.
    struct CopyCursor {
        const InputView& input;
        std::int64_t copied = 0;
    };

    // Per run of bands above the smoothed energy: the sum of its energies
    // and of band x energy, in band order.
    struct RunSums {
        float energy = 0.0f;
        float weighted = 0.0f;
    };

    void clear_block_state();
    void zero_band_states();
    void copy_input(CopyCursor& cursor, std::int64_t to_index);
    void seek_input(const InputView& input, std::int32_t length, double rate);
    void finish_tail(const ChannelSamples<float>& output, std::size_t first, std::int32_t frames);
    bool is_silent(const InputView& input) const;
    void bypass(const InputView& input, const ChannelSamples<float>& output,
                std::int32_t output_frames);
    void start_block(CopyCursor& cursor, std::int32_t output_index, std::int32_t output_frames);
    void analyse_inputs();
    void finish_block();
    // Calls body(i) for every i below count, on the team if there is one;
    // each call writes what no other reads or writes.
    template <typename Body>
    void for_parts(std::size_t count, Body&& body);
    // The same, and then(i) on the calling thread for every i in order,
    // each once body(i) is done.
    template <typename Body, typename Then>
    void for_parts_in_order(std::size_t count, Body&& body, Then&& then);
    // The transform's workspace of a part: its own when parts may run at
    // once.
    std::size_t workspace_of(std::size_t part) const { return team_ ? part : 0; }

    // Spectral processing of one block.
    void process_spectrum();
    void build_rotations();
    void predict_time_part(std::size_t part);
    void rotate(std::size_t channel, std::size_t from, std::size_t to);
    void build_read_turns(std::size_t from, std::size_t to);
    void smooth_energy(std::uint64_t pass);
    float smooth_up_summing_runs(float v, float x);
    void find_peaks();
    Vec peak_bands(Vec mean) const;
    void build_bin_map();
    void build_identity_map();
    void predict_frequency();
    void draw_jitter(Distances& distances);
    void shift_input();
    float jitter();
    BandRows band_rows();

    // Where band 0 of the channel's padded row sits in the band arrays.
    std::size_t bands_at(std::size_t channel) const { return channel * band_stride_ + 2; }
    // The first band of one of `BAND_PARTS` equal runs of bands (a whole
    // number of lanes from band 0, so each part runs the lanes the whole
    // range would); `part` = BAND_PARTS gives the band count.
    std::size_t part_start(std::size_t part) const;

    static constexpr std::size_t BAND_PARTS = 8;

    std::uint64_t samples_since_block_;
    bool new_spectrum_ = false;
    bool reanalyse_previous_ = false;
    bool mapped_frequencies_ = false;
    // Whether the previous input of this block was analysed exactly one
    // interval before the newest, so that phase changes measure frequency.
    bool interval_apart_ = false;
    float time_factor_ = 0.0f;
    std::uint64_t silence_count_ = 0;
    bool silence_first_ = true;
    float pitch_factor_ = 1.0f;
    float tonality_limit_ = 0.5f;
    // Present while the work is spread over a team.
    std::unique_ptr<Team> team_;
    Stft stft_;
    std::vector<float> scratch_;
    std::int32_t channels_ = 0;
    std::int32_t bands_ = 0;
    std::int32_t previous_input_offset_ = -1;
    bool did_seek_ = false;
    float seek_time_factor_ = 1.0f;
    // Band states, one padded row of `band_stride_` = bands + 4 entries per
    // channel: two zeros, the bands, two zeros, so that fractional reads
    // outside the band range need no bounds checks and, the band count being
    // even, every row's bands start 16 bytes aligned for the transform's
    // stores. Per band: the newest analysed input, the input one interval
    // earlier, the output (the previous block's until it is processed), and
    // the input's energy.
    std::size_t band_stride_ = 0;
    std::vector<Complex> inputs_;
    std::vector<Complex> previous_inputs_;
    std::vector<Complex> outputs_;
    std::vector<float> input_energies_;
    std::vector<SpectralPeak> peaks_;
    std::vector<RunSums> run_sums_;
    std::vector<float> energy_;
    std::vector<float> smoothed_energy_;
    std::vector<BinMapEntry> bin_map_;
    // Scratch of the bin map: each band's segment between two peaks, and
    // each segment's start, width, offset and change.
    std::vector<std::int32_t> band_segments_;
    std::vector<float> segments_;
    // Predictions, kept from one block to the next, in the same rows.
    std::vector<float> predicted_energies_;
    std::vector<Complex> predicted_inputs_;
    std::mt19937 random_;
    float smoothing_carry_ = 0.0f;

    std::int32_t block_ = 0;
    std::int32_t interval_ = 0;

    // Tables fixed by the sizes: each band centre's phase advance over one
    // interval, built by the same running product the rotation would use.
    std::vector<float> rotation_re_;
    std::vector<float> rotation_im_;
    // The angle between neighbouring bands' rotations, and the rotation of
    // the band below band 0.
    float rotation_delta_ = 0.0f;
    Complex rotation_below_;
    // Per block: the read of each band's mapped input position.
    std::vector<std::int32_t> map_tap_low_;
    std::vector<float> map_tap_fraction_;
    std::vector<float> map_turn_re_;
    std::vector<float> map_turn_im_;
    // Per frequency prediction step: the jitter draws, each band's lead
    // channel and the terms of its sum that do not depend on the bands
    // replaced before it.
    std::vector<float> down_draws_;
    std::vector<float> up_draws_;
    std::vector<std::uint32_t> leads_;
    std::vector<Complex> down_twists_;
    std::vector<Complex> long_down_twists_;
    std::vector<Complex> up_terms_;
    std::vector<Complex> long_up_terms_;
};

template <typename Body>
void Stretcher::for_parts(std::size_t count, Body&& body) {
    if (team_ && count > 1) {
        team_->run(count, body);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        body(i);
    }
}

template <typename Body, typename Then>
void Stretcher::for_parts_in_order(std::size_t count, Body&& body, Then&& then) {
    if (team_ && count > 1) {
        team_->run_in_order(count, body, then);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        body(i);
        then(i);
    }
}

}  // namespace dsp::stretch
