/*
 * Turns a sample stream into windowed, overlapping spectra and adds processed spectra back into a
 * stream. Input and output live in per-channel rings, each with one position shared by all
 * channels. Every synthesised block also adds its window weights to window_sum_, and reading
 * divides by that sum, which removes both the window gain and the transform's scale. configure
 * must come first, then set_interval, then reset, since each uses what the one before has set.
 */
#include "sound/dsp/stretch/stft.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/dsp/stretch/lanes.hpp"

namespace dsp::stretch {
namespace {

// The modified Bessel function I0 by its power series, cut once a term
// falls to 1e-4.
double bessel_i0(double z) {
    double sum = 0.0;
    double term = 1.0;
    for (int k = 1;; ++k) {
        sum += term;
        // The term becomes (z^2/4)^k / (k!)^2. Its ratio to the one before shrinks as k grows, so
        // terms rise at most once and then fall for good, and the cut cannot drop a larger later
        // term. For z = 0 the sum is 1.
        term *= z * z / (4.0 * k * k);
        if (term <= 1e-4) {
            return sum;
        }
    }
}

// How much wider the window's main lobe is than the overlap alone would
// give it (at four blocks an interval, 2.7 rather than 2.1 bins each side),
// for side lobes some 15 dB lower. A steady tone's side lobes are where the
// phases chained across bands go wrong first, and with the narrower lobe a
// tone kept a sideband of about -60 dB at most stretches.
constexpr double LOBE_WIDENING = 1.3;

// A Kaiser window whose bandwidth follows the overlap, scaled so that the
// squares of all hops at any position sum to 1.
std::vector<float> kaiser_window(std::size_t block, std::size_t interval) {
    const double overlap = static_cast<double>(block) / static_cast<double>(interval);
    double bandwidth =
        8.0 / ((overlap + 3.0) * (overlap + 3.0)) + overlap + 0.25 * std::max(0.0, 3.0 - overlap);
    // The floor of 2 keeps the square root below real. At four blocks an interval the bandwidth is
    // 8/49 + 4 = 4.16, widened to 5.41, and beta is about 7.9.
    bandwidth = std::max(2.0, bandwidth) * LOBE_WIDENING;
    const double beta = std::numbers::pi * std::sqrt(bandwidth * bandwidth / 4.0 - 1.0);
    const double scale = bessel_i0(beta);

    std::vector<float> window(block);
    for (std::size_t i = 0; i < block; ++i) {
        // Sample centres, symmetric and strictly inside -1..1, so the root stays real: a block of
        // 4 gives -0.75, -0.25, 0.25 and 0.75.
        const double x = static_cast<double>(2 * i + 1) / static_cast<double>(block) - 1.0;
        window[i] = static_cast<float>(bessel_i0(beta * std::sqrt(1.0 - x * x)) / scale);
    }
    // Window samples an interval apart meet at the same output position, so each such set is
    // scaled on its own. With block 8 and interval 2, phase 0 covers samples 0, 2, 4 and 6. The
    // bound by block keeps an interval longer than the block from reaching empty sets, whose zero
    // sum would be divided by.
    for (std::size_t phase = 0; phase < interval && phase < block; ++phase) {
        double squares = 0.0;
        for (std::size_t i = phase; i < block; i += interval) {
            squares += static_cast<double>(window[i]) * static_cast<double>(window[i]);
        }
        const double factor = 1.0 / std::sqrt(squares);
        for (std::size_t i = phase; i < block; i += interval) {
            window[i] = static_cast<float>(window[i] * factor);
        }
    }
    return window;
}

// Rounds a quarter of the FFT size up to a power of two p times a small multiple. The second loop
// ends with 8p >= quarter, so the multiple is at most 8, and 7 becomes 8 because SplitFft handles
// only the odd factors 1, 3 and 5. 300 gives p = 64 and multiple 5, so 320; 100 gives p = 16 and
// multiple 7, so 128.
std::size_t fast_fft_size(std::size_t quarter) {
    std::size_t p = 1;
    while (p < quarter && p < 16) {
        p *= 2;
    }
    while (8 * p < quarter) {
        p *= 2;
    }
    const std::size_t multiple = (quarter + p - 1) / p;
    return multiple == 7 ? 8 * p : multiple * p;
}

// Block positions from..to of a block that starts at ring position `start`,
// as runs that do not wrap: run(first block position, ring position, count).
template <typename Run>
void for_ring_runs(std::size_t start, std::size_t ring_length, std::size_t from, std::size_t to,
                   Run&& run) {
    // In a ring of 10, positions 0..5 of a block starting at 8 become run(0, 8, 2) and run(2, 0,
    // 3).
    std::size_t at = (start + from) % ring_length;
    while (from < to) {
        const std::size_t count = std::min(to - from, ring_length - at);
        run(from, at, count);
        from += count;
        at = 0;
    }
}

// The windowing loops, four samples at a time: out = w x, out = -(w x),
// out += w x and out += -(w x).
template <typename Op>
[[gnu::always_inline]] inline void window_loop(float* __restrict out, const float* __restrict w,
                                               const float* __restrict x, std::size_t count,
                                               Op op) {
    std::size_t k = 0;
    // The same op takes Vec here and float in the tail, so a sample's result does not depend on
    // where a ring run was split. out must not overlap w or x.
    for (; k + LANES <= count; k += LANES) {
        store(out + k, op(load(out + k), load(w + k), load(x + k)));
    }
    for (; k < count; ++k) {
        out[k] = op(out[k], w[k], x[k]);
    }
}

void products(float* out, const float* w, const float* x, std::size_t count) {
    window_loop(out, w, x, count, [](auto, auto a, auto b) { return a * b; });
}
void negated_products(float* out, const float* w, const float* x, std::size_t count) {
    window_loop(out, w, x, count, [](auto, auto a, auto b) { return -(a * b); });
}
void add_products(float* out, const float* w, const float* x, std::size_t count) {
    window_loop(out, w, x, count, [](auto o, auto a, auto b) { return o + a * b; });
}
void add_negated_products(float* out, const float* w, const float* x, std::size_t count) {
    window_loop(out, w, x, count, [](auto o, auto a, auto b) { return o + -(a * b); });
}

}  // namespace

std::size_t Stft::fft_size_for(std::size_t block) {
    // The shifts halve twice, rounding up, which is block / 4 rounded up, so the FFT is never
    // shorter than the block. A block of 1200 gives 300, then 320, and a size of 1280.
    return 4 * fast_fft_size((((block + 1) >> 1) + 1) >> 1);
}

void Stft::configure(std::size_t input_channels, std::size_t output_channels, std::size_t block,
                     std::size_t extra_history) {
    input_channels_ = input_channels;
    output_channels_ = output_channels;
    block_ = block;
    fft_size_ = fft_size_for(block);
    bands_ = fft_size_ / 2;
    // The extra history lets analyse reach a whole block ending up to that many samples before the
    // input position. Samples written ahead of the position overwrite the oldest of it.
    ring_length_ = block + extra_history;
    input_position_ = 0;
    output_position_ = 0;
    input_ring_.assign(ring_length_ * input_channels, 0.0f);
    output_ring_.assign(block * output_channels, 0.0f);
    window_sum_.assign(block, 0.0f);
    analysis_window_.assign(block, 0.0f);
    synthesis_window_.assign(block, 0.0f);
    window_weights_.assign(block, 0.0f);
    workspaces_.clear();
    set_workspaces(1);
}

// Each workspace owns a transform and a time buffer, so calls given different workspaces share
// neither. The sizes come from fft_size_, which must be set before.
void Stft::set_workspaces(std::size_t count) {
    workspaces_.resize(count);
    for (Workspace& workspace : workspaces_) {
        workspace.fft.resize(fft_size_);
        workspace.time.assign(fft_size_, 0.0f);
    }
}

void Stft::set_interval(std::size_t interval) {
    interval_ = interval;
    analysis_offset_ = block_ / 2;
    synthesis_offset_ = block_ / 2;
    analysis_window_ = kaiser_window(block_, interval);
    synthesis_window_ = analysis_window_;
    const auto size = static_cast<float>(fft_size_);
    for (std::size_t i = 0; i < block_; ++i) {
        // The inverse of the forward transform returns the samples times the FFT size, so the
        // weight carries that factor too. Dividing by the summed weights then restores the
        // original level.
        window_weights_[i] = analysis_window_[i] * synthesis_window_[i] * size;
    }
}

// Clears the audio and fills the window sum as if blocks had been running all along, scaled by
// weight. The interval must be set and no longer than the block, as their difference is unsigned.
void Stft::reset(float weight) {
    input_position_ = block_;
    output_position_ = 0;
    std::ranges::fill(input_ring_, 0.0f);
    std::ranges::fill(output_ring_, 0.0f);
    std::ranges::fill(window_sum_, 0.0f);
    add_window_weights();
    // Each position then holds what all earlier blocks, one hop apart, added.
    for (std::size_t i = block_ - interval_; i-- > 0;) {
        // Going downward, the entry one interval up is already accumulated. With block 6 and
        // interval 2, entry 3 takes 5 first, then entry 1 takes 3 and so holds 1 + 3 + 5.
        window_sum_[i] += window_sum_[i + interval_];
    }
    for (float& sum : window_sum_) {
        // The tiny floor keeps later divisions from dividing by zero.
        sum = sum * weight + 1e-30f;
    }
    // Moves on by one hop, so that the next block lands where it would follow the imagined earlier
    // ones.
    advance_output(interval_);
}

// Leaves the input position alone, so that all channels can be written at the same place before
// one advance_input moves it.
void Stft::write_input(std::size_t channel, std::size_t offset, std::span<const float> samples) {
    float* ring = input_ring_.data() + channel * ring_length_;
    for_ring_runs(input_position_ + offset, ring_length_, 0, samples.size(),
                  [&](std::size_t j, std::size_t at, std::size_t count) {
                      std::copy_n(samples.data() + j, count, ring + at);
                  });
}

void Stft::advance_input(std::size_t count) {
    input_position_ = (input_position_ + count) % ring_length_;
}

void Stft::analyse(std::size_t channel, std::size_t offset, std::span<Complex> spectrum,
                   std::size_t workspace) {
    const float* ring = input_ring_.data() + channel * ring_length_;
    // The block ends offset samples before the input position. Two ring lengths are added so that
    // the unsigned difference cannot wrap: ring 10, block 4, position 2 and offset 1 start at 17 %
    // 10 = 7.
    const std::size_t start = (input_position_ + 2 * ring_length_ - block_ - offset) % ring_length_;
    const std::size_t a = analysis_offset_;
    const std::size_t n = fft_size_;
    const float* window = analysis_window_.data();
    Workspace& space = workspaces_[workspace];
    float* time = space.time.data();
    // The block's sample a lands at time 0; the part before it wraps to the
    // end negated, as the half-bin transform is anti-periodic in N.
    for_ring_runs(start, ring_length_, 0, a, [&](std::size_t j, std::size_t at, std::size_t count) {
        negated_products(time + n - a + j, window + j, ring + at, count);
    });
    for_ring_runs(start, ring_length_, a, block_,
                  [&](std::size_t j, std::size_t at, std::size_t count) {
                      products(time + j - a, window + j, ring + at, count);
                  });
    // The buffer still holds the last transform's samples, so the gap between the two halves is
    // cleared each time. With n = 16 and block 8, the halves fill 12..15 and 0..3, and 4..11
    // become zero.
    std::fill(time + (block_ - a), time + (n - a), 0.0f);
    space.fft.forward(time, spectrum.data());
}

void Stft::synthesise(std::size_t channel, std::span<const Complex> spectrum,
                      std::size_t workspace) {
    // The window sum serves all channels, so it grows once per block, with channel 0. The output
    // position must stay put until every channel of the block is added.
    if (channel == 0) {
        add_window_weights();
    }
    Workspace& space = workspaces_[workspace];
    space.fft.inverse(spectrum.data(), space.time.data());
    float* ring = output_ring_.data() + channel * block_;
    const std::size_t s = synthesis_offset_;
    const std::size_t n = fft_size_;
    const float* window = synthesis_window_.data();
    const float* time = space.time.data();
    for_ring_runs(output_position_, block_, 0, s,
                  [&](std::size_t j, std::size_t at, std::size_t count) {
                      // The second negation undoes the one in analyse, so an unchanged spectrum
                      // gives back the block's first half with its own sign.
                      add_negated_products(ring + at, window + j, time + n - s + j, count);
                  });
    for_ring_runs(output_position_, block_, s, block_,
                  [&](std::size_t j, std::size_t at, std::size_t count) {
                      add_products(ring + at, window + j, time + j - s, count);
                  });
}

// Only looks ahead: nothing is cleared and the position stays, so the same samples can still be
// taken later.
void Stft::read_output(std::size_t channel, std::size_t offset,
                       std::span<float> destination) const {
    const float* ring = output_ring_.data() + channel * block_;
    std::size_t position = (output_position_ + offset) % block_;
    for (float& sample : destination) {
        sample = ring[position] / window_sum_[position];
        if (++position == block_) {
            position = 0;
        }
    }
}

// Writes out finished samples and clears their ring positions, which become the far end of the
// next block's span. Anything left there would be added into that later audio.
void Stft::take_output(const ChannelSamples<float>& frames, std::size_t first, std::size_t count) {
    const std::size_t channels = output_channels_;
    const std::size_t step = frames.step;
    for_ring_runs(output_position_, block_, 0, count,
                  [&](std::size_t j, std::size_t at, std::size_t run) {
                      const float* sums = window_sum_.data() + at;
                      for (std::size_t c = 0; c < channels; ++c) {
                          float* ring = output_ring_.data() + c * block_ + at;
                          float* out = &frames.at(first + j, c);
                          std::size_t k = 0;
                          for (; k + LANES <= run; k += LANES) {
                              const Vec v = load(ring + k) / load(sums + k);
                              // The destination is strided by step, so lanes are written one at a
                              // time.
                              for (std::size_t l = 0; l < LANES; ++l) {
                                  out[(k + l) * step] = v[l];
                              }
                          }
                          for (; k < run; ++k) {
                              out[k * step] = ring[k] / sums[k];
                          }
                          std::fill_n(ring, run, 0.0f);
                      }
                      // Cleared only after the channel loop, as every channel divides by these
                      // sums.
                      std::fill_n(window_sum_.data() + at, run, 1e-30f);
                  });
    output_position_ = (output_position_ + count) % block_;
}

// Drops samples without writing them out, leaving the rings as take_output would.
void Stft::advance_output(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = (output_position_ + i) % block_;
        for (std::size_t c = 0; c < output_channels_; ++c) {
            output_ring_[c * block_ + position] = 0.0f;
        }
        window_sum_[position] = 1e-30f;
    }
    output_position_ = (output_position_ + count) % block_;
}

void Stft::settle_window_sum(float strength, std::size_t offset) {
    float largest = 0.0f;
    for (std::size_t i = offset; i < block_; ++i) {
        float& sum = window_sum_[(output_position_ + i) % block_];
        // The running maximum takes the sum before it is raised. Sums of 4 then 2 at strength 0.5
        // become 4 and 3; strength 0 changes nothing, and 1 stops the sums from falling along the
        // block. A larger sum means quieter output there.
        largest = std::max(largest, sum);
        sum = sum + (largest - sum) * strength;
    }
}

// Adds one block's weights from the output position on, covering the whole ring once. reset uses
// it to seed the sum, synthesise to extend it.
void Stft::add_window_weights() {
    for_ring_runs(output_position_, block_, 0, block_,
                  [&](std::size_t i, std::size_t at, std::size_t count) {
                      float* sums = window_sum_.data() + at;
                      const float* weights = window_weights_.data() + i;
                      std::size_t k = 0;
                      for (; k + LANES <= count; k += LANES) {
                          store(sums + k, load(sums + k) + load(weights + k));
                      }
                      for (; k < count; ++k) {
                          sums[k] += weights[k];
                      }
                  });
}

}  // namespace dsp::stretch
