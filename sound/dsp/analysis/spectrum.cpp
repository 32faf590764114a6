/*
 * Averages bin magnitudes over the frames of all channels and turns the averages into decibels.
 * analyze_spectrum checks the size and sets up one window and one transform, which every piece of
 * work shares. sum_channels halves the list of channels, sum_split halves the range of frames, and
 * sum_frames transforms the small pieces that remain. Partial sums are added on the way back up
 * and divided by the frame count only at the end.
 */
#include "sound/dsp/analysis/spectrum.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "base/par.hpp"
#include "sound/dsp/fft/real_fft.hpp"
#include "sound/dsp/fft/stft.hpp"

namespace dsp {
namespace {

// Frame ranges are split in halves down to this many frames; each piece sets
// up its buffers once.
constexpr std::uint64_t FRAMES_PER_PIECE = 8;

// Holds the transform and window by reference; both are locals of analyze_spectrum and must
// outlive every piece of work.
struct Analysis {
    const RealFft& fft;
    const std::vector<float>& window;
    std::uint64_t size;
    std::uint64_t hop;
};

SpectrumSums zero_sums(std::uint64_t size) {
    return {.magnitudes = std::vector<double>(size / 2 + 1, 0.0), .frames = 0};
}

SpectrumSums sum_frames(const Analysis& analysis, std::span<const float> channel,
                        std::uint64_t first, std::uint64_t last) {
    SpectrumSums sums = zero_sums(analysis.size);
    // Each piece has its own buffers, since pieces run at the same time and forward writes into
    // them.
    auto time = analysis.fft.make_time_buffer();
    auto bins = analysis.fft.make_bin_buffer();
    for (std::uint64_t frame = first; frame < last; ++frame) {
        const std::uint64_t start = frame * analysis.hop;
        for (std::uint64_t i = 0; i < analysis.size; ++i) {
            const std::uint64_t at = start + i;
            // Samples past the end count as zero, which covers audio shorter than a frame and
            // channels shorter than the first.
            time[i] = (at < channel.size() ? channel[at] : 0.0f) * analysis.window[i];
        }
        // A frame that fails to transform is left out of the count too, so it does not pull the
        // average down.
        if (!analysis.fft.forward(time, bins)) {
            continue;
        }
        for (std::size_t k = 0; k < bins.size(); ++k) {
            sums.magnitudes[k] += std::hypot(bins[k].real(), bins[k].imag());
        }
        ++sums.frames;
    }
    return sums;
}

SpectrumSums sum_split(const Analysis& analysis, std::span<const float> channel,
                       std::uint64_t first, std::uint64_t last) {
    if (last - first <= FRAMES_PER_PIECE) {
        return sum_frames(analysis, channel, first, last);
    }
    // 20 frames split into 10 and 10, then into four pieces of 5. The split depends on the counts
    // alone, so the sums are added in the same order however the threads run.
    const std::uint64_t middle = first + (last - first) / 2;
    SpectrumSums low;
    SpectrumSums high;
    // The branches write to separate sums and need no lock; adding them relies on both having
    // finished.
    base::par::join([&] { low = sum_split(analysis, channel, first, middle); },
                    [&] { high = sum_split(analysis, channel, middle, last); });
    low.add(high);
    return low;
}

SpectrumSums sum_channels(const Analysis& analysis, std::span<const std::vector<float>> channels,
                          std::uint64_t frames) {
    // The list must not be empty: halving nothing would recurse without end, so analyze_spectrum
    // handles that case itself.
    if (channels.size() == 1) {
        return sum_split(analysis, channels.front(), 0, frames);
    }
    const std::size_t middle = channels.size() / 2;
    SpectrumSums low;
    SpectrumSums high;
    base::par::join([&] { low = sum_channels(analysis, channels.first(middle), frames); },
                    [&] { high = sum_channels(analysis, channels.subspan(middle), frames); });
    low.add(high);
    return low;
}

// Hop size / 2; frames lie wholly inside the audio, or there is one
// zero-padded frame at 0.
std::uint64_t frame_count(std::span<const std::vector<float>> channels, std::uint64_t size) {
    // The first channel's length sets the frame count for all of them. With size 1024, 2048
    // samples give 1024 / 512 + 1 = 3 frames, at 0, 512 and 1024.
    const std::uint64_t length = channels.empty() ? 0 : channels.front().size();
    return length >= size ? (length - size) / (size / 2) + 1 : 1;
}

float level_db(double magnitude) {
    if (magnitude <= static_cast<double>(1e-8f)) {
        return -160.0f;
    }
    return static_cast<float>(20.0 * std::log10(magnitude));
}

}  // namespace

void SpectrumSums::add(const SpectrumSums& other) {
    for (std::size_t k = 0; k < magnitudes.size() && k < other.magnitudes.size(); ++k) {
        magnitudes[k] += other.magnitudes[k];
    }
    frames += other.frames;
}

std::expected<std::vector<float>, AudioError> analyze_spectrum(
    std::span<const std::vector<float>> channels, std::uint64_t size) {
    if (size < 64 || size > 65536 || !std::has_single_bit(size)) {
        return std::unexpected(
            AudioError::invalid("FFT size must be a power of two from 64 to 65536"));
    }
    const std::vector<float> window = periodic_hann(size);
    const auto fft = VANTRO_TRY(RealFft::create(static_cast<std::size_t>(size)));
    const Analysis analysis{*fft, window, size, size / 2};
    const SpectrumSums sums = channels.empty()
                                  ? zero_sums(size)
                                  : sum_channels(analysis, channels, frame_count(channels, size));
    // At least 1, so that with no frames counted the division gives 0 and every bin reads -160.
    const double frames = static_cast<double>(std::max<std::uint64_t>(sums.frames, 1));
    // A Hann window sums to size / 2 and a sine splits between two mirrored bins. At size 1024, a
    // full-scale sine on a bin's centre sums to 256, and 256 x 2 / 512 = 1, or 0 dB.
    const double scale = 2.0 / (static_cast<double>(size) * 0.5);
    std::vector<float> levels(sums.magnitudes.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        levels[k] = level_db(sums.magnitudes[k] / frames * scale);
    }
    return levels;
}

}  // namespace dsp
