#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "sound/dsp/fft/real_fft.hpp"

namespace dsp {

// The periodic Hann window of `size` points in single precision:
// 0.5 - 0.5 cos(2 pi i / size).
std::vector<float> periodic_hann(std::uint64_t size);

// One worker's buffers for the frames of an `Stft`: the windowed samples of
// a frame and its bins. Workers make their own and reuse them frame by frame.
struct StftBuffers {
    FftVector<float> time;
    FftVector<Complex> bins;
};

// The shared set-up of every short-time spectral operation: a validated size
// and hop, the periodic Hann window (also the synthesis window) and the
// transforms of that size. Immutable, so one can serve several workers.
//
// Frames are centred: frame i covers samples i * hop - size / 2 + k for k in
// 0..size, reading zero outside the channel, and a channel of n samples has
// frames 0 ..= ceil(n / hop).
class Stft {
public:
    // Sizes are powers of two from 64 to 32768, hops from 1 to size / 2.
    static std::expected<Stft, AudioError> create(std::uint64_t size, std::uint64_t hop);

    const std::vector<float>& window() const { return window_; }
    const RealFft& fft() const { return *fft_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t hop() const { return hop_; }
    std::uint64_t bins() const { return size_ / 2 + 1; }

    std::uint64_t frame_count(std::uint64_t samples) const;
    StftBuffers make_buffers() const;

    // Windows frame `frame` of `channel` into `buffers.time` and transforms
    // it into `buffers.bins`; false when the transform refused the buffers.
    [[nodiscard]] bool analyse(std::span<const float> channel, std::uint64_t frame,
                               StftBuffers& buffers) const;

private:
    Stft(std::vector<float> window, std::shared_ptr<const RealFft> fft, std::uint64_t size,
         std::uint64_t hop);

    std::vector<float> window_;
    std::shared_ptr<const RealFft> fft_;
    std::uint64_t size_;
    std::uint64_t hop_;
};

// Magnitude of every bin, with the overflow-safe single-precision hypot.
void bin_magnitudes(std::span<const Complex> bins, std::span<float> magnitudes);

// Weighted overlap-add of changed frames back into a channel of n samples.
// Accumulator index j stands for sample j - size / 2. The `Stft` must outlive
// it.
class OverlapAdd {
public:
    OverlapAdd(const Stft& stft, std::uint64_t samples);

    // Takes the (changed) bins of frame `frame` in `buffers.bins`: clears the
    // imaginary parts of the first and last bin, transforms back into
    // `buffers.time` and adds the windowed result. False when the transform
    // refused the buffers; the frame then adds nothing.
    [[nodiscard]] bool add(std::uint64_t frame, StftBuffers& buffers);

    // Writes the n resynthesised samples; where no frame put window weight,
    // the sample of `input` is kept.
    void finish(std::span<const float> input, std::span<float> output) const;

private:
    const Stft& stft_;
    std::uint64_t samples_;
    std::vector<float> out_;
    std::vector<float> weight_;
};

// The same overlap-add, written into the channel it reads as it goes: a
// sample is resynthesised as soon as no later frame can read or touch it, so
// only one frame's span of accumulators is held, whatever the length. Frames
// must be analysed in order (a frame may be left out); call `reach` before
// analysing each frame. The results equal those of `OverlapAdd`.
class RollingOverlapAdd {
public:
    RollingOverlapAdd(const Stft& stft, std::span<float> channel);

    // Writes back every sample that frame `frame` and later frames do not
    // cover.
    void reach(std::uint64_t frame);
    // As `OverlapAdd::add`.
    [[nodiscard]] bool add(std::uint64_t frame, StftBuffers& buffers);
    // Writes back the rest of the channel.
    void finish();

private:
    void write_back_before(std::uint64_t index);

    const Stft& stft_;
    std::span<float> channel_;
    std::uint64_t mask_;
    // Accumulator index j stands for sample j - size / 2, held at j & mask_.
    std::uint64_t written_ = 0;
    std::vector<float> out_;
    std::vector<float> weight_;
};

}  // namespace dsp
