/*
 * Cuts a channel into overlapping windowed frames, transforms them, and puts changed frames back
 * together. Stft::analyse fills a worker's buffers, the caller edits the bins, and an overlap-add
 * class transforms them back and accumulates both the samples and the squared window weights.
 * Dividing the two sums gives the result. OverlapAdd holds accumulators for the whole channel,
 * whereas RollingOverlapAdd reuses a ring of one frame's length and therefore needs its frames in
 * ascending order.
 */
#include "sound/dsp/fft/stft.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace dsp {
namespace {

bool valid_shape(std::uint64_t size, std::uint64_t hop) {
    // With the hop at most half the size, a sample where one window falls to zero still gets
    // weight from a neighbouring frame.
    return size >= 64 && size <= 32768 && std::has_single_bit(size) && hop != 0 && hop <= size / 2;
}

}  // namespace

std::vector<float> periodic_hann(std::uint64_t size) {
    std::vector<float> window(static_cast<std::size_t>(size));
    const auto length = static_cast<float>(size);
    for (std::size_t i = 0; i < window.size(); ++i) {
        // Dividing by size, not size - 1, makes the window periodic: size 4 gives 0, 0.5, 1, 0.5.
        window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / length);
    }
    return window;
}

Stft::Stft(std::vector<float> window, std::shared_ptr<const RealFft> fft, std::uint64_t size,
           std::uint64_t hop)
    : window_(std::move(window)), fft_(std::move(fft)), size_(size), hop_(hop) {}

std::expected<Stft, AudioError> Stft::create(std::uint64_t size, std::uint64_t hop) {
    if (!valid_shape(size, hop)) {
        return std::unexpected(AudioError::invalid(
            "STFT size must be a power of two from 64 to 32768, hop at most half"));
    }
    auto fft = VANTRO_TRY(RealFft::create(static_cast<std::size_t>(size)));
    return Stft(periodic_hann(size), std::move(fft), size, hop);
}

std::uint64_t Stft::frame_count(std::uint64_t samples) const {
    // Rounds up and adds the frame centred on sample 0: 1000 samples at hop 256 give 4 + 1 = 5
    // frames, and an empty channel still has one.
    return (samples + hop_ - 1) / hop_ + 1;
}

StftBuffers Stft::make_buffers() const {
    return {fft_->make_time_buffer(), fft_->make_bin_buffer()};
}

bool Stft::analyse(std::span<const float> channel, std::uint64_t frame,
                   StftBuffers& buffers) const {
    // Wrapping arithmetic: positions before the start become huge and so
    // fall outside the channel like those past its end.
    const std::uint64_t first = frame * hop_ - size_ / 2;
    for (std::size_t k = 0; k < buffers.time.size() && k < window_.size(); ++k) {
        // With size 1024 and hop 256, frame 1 starts at sample -256, so k = 256 reads sample 0.
        const std::uint64_t position = first + k;
        const float sample = position < channel.size() ? channel[position] : 0.0f;
        buffers.time[k] = sample * window_[k];
    }
    return fft_->forward(buffers.time, buffers.bins);
}

void bin_magnitudes(std::span<const Complex> bins, std::span<float> magnitudes) {
    for (std::size_t b = 0; b < bins.size() && b < magnitudes.size(); ++b) {
        magnitudes[b] = std::hypot(bins[b].real(), bins[b].imag());
    }
}

// The last frame starts below samples + hop and ends below samples + 1.5 * size, so the two extra
// frame lengths hold all frames that frame_count allows.
OverlapAdd::OverlapAdd(const Stft& stft, std::uint64_t samples)
    : stft_(stft),
      samples_(samples),
      out_(static_cast<std::size_t>(samples + 2 * stft.size())),
      weight_(out_.size()) {}

namespace {

// The frame's samples from its bins, not yet scaled or windowed.
bool synthesise(const Stft& stft, StftBuffers& buffers) {
    // Comes before front and back are used, which an empty vector does not have.
    if (buffers.bins.size() != stft.bins()) {
        return false;
    }
    // The first and last bins of a real signal are purely real; editing the spectrum may have left
    // an imaginary part there.
    buffers.bins.front().imag(0.0f);
    buffers.bins.back().imag(0.0f);
    return stft.fft().inverse(buffers.bins, buffers.time);
}

// A sample from its accumulated frames; where no frame put window weight,
// the input stays.
float resynthesised(float out, float weight, float input) {
    return weight > 1e-6f ? out / weight : input;
}

}  // namespace

bool OverlapAdd::add(std::uint64_t frame, StftBuffers& buffers) {
    if (!synthesise(stft_, buffers)) {
        return false;
    }
    const auto& window = stft_.window();
    // Undoes the factor of size that the unnormalised inverse leaves.
    const float scale = 1.0f / static_cast<float>(stft_.size());
    const std::size_t start = static_cast<std::size_t>(frame * stft_.hop());
    for (std::size_t k = 0; k < window.size() && start + k < out_.size(); ++k) {
        out_[start + k] += buffers.time[k] * scale * window[k];
        // The window is squared because it was applied twice, in analyse and in the line above.
        // Unchanged frames thus sum to x * weight, and the division in resynthesised returns x.
        weight_[start + k] += window[k] * window[k];
    }
    return true;
}

void OverlapAdd::finish(std::span<const float> input, std::span<float> output) const {
    const std::size_t half = static_cast<std::size_t>(stft_.size() / 2);
    const std::size_t count =
        std::min({static_cast<std::size_t>(samples_), input.size(), output.size()});
    for (std::size_t t = 0; t < count; ++t) {
        output[t] = resynthesised(out_[t + half], weight_[t + half], input[t]);
    }
}

// The size is a power of two, so & mask_ is the remainder by size: with 1024, index 1030 lands in
// slot 6.
RollingOverlapAdd::RollingOverlapAdd(const Stft& stft, std::span<float> channel)
    : stft_(stft),
      channel_(channel),
      mask_(stft.size() - 1),
      out_(static_cast<std::size_t>(stft.size())),
      weight_(out_.size()) {}

void RollingOverlapAdd::reach(std::uint64_t frame) {
    write_back_before(frame * stft_.hop());
}

bool RollingOverlapAdd::add(std::uint64_t frame, StftBuffers& buffers) {
    if (!synthesise(stft_, buffers)) {
        return false;
    }
    const auto& window = stft_.window();
    const float scale = 1.0f / static_cast<float>(stft_.size());
    const std::uint64_t start = frame * stft_.hop();
    // Must precede the accumulation, because this frame reuses slots of indices before its start.
    // With size 1024 and hop 256, frame 1 covers indices 256 to 1279, and index 1024 takes the
    // slot of index 0.
    write_back_before(start);
    for (std::size_t k = 0; k < window.size(); ++k) {
        const std::size_t at = static_cast<std::size_t>((start + k) & mask_);
        out_[at] += buffers.time[k] * scale * window[k];
        weight_[at] += window[k] * window[k];
    }
    return true;
}

void RollingOverlapAdd::finish() {
    // The last sample sits at index channel size - 1 + size / 2, just below this bound.
    write_back_before(channel_.size() + stft_.size() / 2);
}

void RollingOverlapAdd::write_back_before(std::uint64_t index) {
    const std::uint64_t half = stft_.size() / 2;
    // written_ only moves forward, so a repeated or smaller index does nothing and no sample is
    // divided twice.
    for (; written_ < index; ++written_) {
        const std::size_t at = static_cast<std::size_t>(written_ & mask_);
        const std::uint64_t sample = written_ - half;  // wraps below the first sample
        if (sample < channel_.size()) {
            channel_[sample] = resynthesised(out_[at], weight_[at], channel_[sample]);
        }
        // Cleared even for indices outside the channel, since the slot next serves the index one
        // frame length later.
        out_[at] = 0.0f;
        weight_[at] = 0.0f;
    }
}

}  // namespace dsp
