#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/dsp/stretch/channel_samples.hpp"
#include "sound/dsp/stretch/complex.hpp"
#include "sound/dsp/stretch/fft.hpp"

namespace dsp::stretch {

// The stretch engine's analysis and resynthesis front end: a ring of recent
// input per channel, half-bin spectra of its newest block, and an output ring
// of overlap-added blocks that is divided by the running sum of the window
// products added at each position, so the output is scaled right whatever
// the spacing of the blocks was.
//
// Bin k of a spectrum stands for (k + 0.5) / fft_size cycles per sample.
class Stft {
public:
    // Sizes every table, with one workspace; `set_interval` and `reset`
    // follow.
    void configure(std::size_t input_channels, std::size_t output_channels, std::size_t block,
                   std::size_t extra_history);
    // Transforms that run at the same time each take a workspace of their
    // own: `count` of them, numbered from 0.
    void set_workspaces(std::size_t count);
    // The hop between blocks; installs the power-normalised Kaiser window.
    void set_interval(std::size_t interval);
    // Clears rings and spectra and seeds the window sum with `weight` times
    // its steady state.
    void reset(float weight);

    // Copies samples into the channel's input ring from the write position
    // plus `offset`, wrapping; the write position stays.
    void write_input(std::size_t channel, std::size_t offset, std::span<const float> samples);
    void advance_input(std::size_t count);
    // The spectrum (`bands()` bins) of the channel's block that ends
    // `offset` samples before the write position, written where the caller
    // keeps it.
    void analyse(std::size_t channel, std::size_t offset, std::span<Complex> spectrum,
                 std::size_t workspace = 0);
    // Overlap-adds the channel's spectrum, transformed back, at the output
    // position; channel 0 also adds the block's window weights.
    void synthesise(std::size_t channel, std::span<const Complex> spectrum,
                    std::size_t workspace = 0);
    // destination[j] = output ring / window sum at output position + offset + j.
    void read_output(std::size_t channel, std::size_t offset, std::span<float> destination) const;
    // read_output of every channel into frames first..first + count of
    // `frames`, then advance_output by count.
    void take_output(const ChannelSamples<float>& frames, std::size_t first, std::size_t count);
    void advance_output(std::size_t count);
    // Lifts the window sum of a tail that will receive no more blocks, so no
    // position is divided by much less than the largest sum before it.
    void settle_window_sum(float strength, std::size_t offset);

    std::size_t fft_size() const { return fft_size_; }
    std::size_t bands() const { return bands_; }
    std::span<const float> window() const { return analysis_window_; }
    std::span<const float> window_sum() const { return window_sum_; }
    std::size_t output_position() const { return output_position_; }

    // 4 times the "fast" size for a quarter of the block: m * 2^k with m in
    // {1, 2, 3, 4, 5, 6, 8}.
    static std::size_t fft_size_for(std::size_t block);

private:
    // A transform and the time samples it reads or writes.
    struct Workspace {
        HalfBinRealFft fft;
        std::vector<float> time;
    };

    void add_window_weights();

    std::vector<Workspace> workspaces_;
    std::uint64_t input_position_ = 0;
    std::vector<float> input_ring_;
    std::uint64_t output_position_ = 0;
    std::vector<float> output_ring_;
    std::vector<float> window_sum_;
    std::uint64_t input_channels_ = 0;
    std::uint64_t output_channels_ = 0;
    std::uint64_t ring_length_ = 0;
    std::uint64_t block_ = 0;
    std::uint64_t fft_size_ = 0;
    std::uint64_t bands_ = 0;
    std::uint64_t interval_ = 0;
    std::vector<float> analysis_window_;
    std::vector<float> synthesis_window_;
    // analysis window x synthesis window x fft size, what each block adds to
    // the window sum.
    std::vector<float> window_weights_;
    std::uint64_t analysis_offset_ = 0;
    std::uint64_t synthesis_offset_ = 0;
};

}  // namespace dsp::stretch
