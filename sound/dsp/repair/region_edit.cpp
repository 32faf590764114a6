/*
 * Edits a time and frequency region of an audio buffer by scaling short-time spectrum bins, which
 * changes their magnitudes but not their phases. The entry point rejects empty regions, derives
 * one layout of frame and bin limits, and runs a job for each selected channel. A job transforms
 * the region plus a margin, scales bins only in the region's frames, overlap-adds the frames and
 * copies back just the stretch those frames reach. The layout, transform and shape are shared by
 * reference between parallel jobs, so a shape must tolerate simultaneous calls.
 */
#include "sound/dsp/repair/region_edit.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/par.hpp"
#include "sound/dsp/fft/stft.hpp"

namespace dsp {
namespace {

using Result = std::expected<void, AudioError>;

constexpr std::uint64_t EDIT_SIZE = 2048;
constexpr std::uint64_t EDIT_HOP = 256;
// The index of the last bin, not a count: loops up to the layout's high bin include it.
constexpr std::uint64_t LAST_BIN = EDIT_SIZE / 2;
// Only this much audio on each side of the region is transformed.
constexpr std::uint64_t MARGIN = 4096;

// Negative and not-a-number values give 0 and large ones 1024, so the cast stays defined and the
// result can index a spectrum.
std::uint64_t saturated_bin(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= static_cast<float>(LAST_BIN)) {
        return LAST_BIN;
    }
    return static_cast<std::uint64_t>(value);
}

// Only Quieter reads the amount, and its sign is ignored: 20 and -20 both give 0.1. From 144 dB on
// the gain is exactly 0.
float gain_of(RegionOp op, float amount_db) {
    if (op != RegionOp::Quieter) {
        return 0.0f;
    }
    if (std::isnan(amount_db)) {
        return 1.0f;  // an amount that is not a number lowers nothing
    }
    const float amount = std::abs(amount_db);
    return amount < 144.0f ? std::pow(10.0f, -amount / 20.0f) : 0.0f;
}

// Everything about the region that is the same for every channel.
struct Layout {
    std::uint64_t span_start = 0;   // I: the first sample transformed
    std::uint64_t span_length = 0;  // n
    // Both frame limits are inclusive and count hops from span_start, not from the start of the
    // channel.
    std::uint64_t first_frame = 0;
    std::uint64_t last_frame = 0;
    // Both bin limits are inclusive too.
    std::uint64_t low_bin = 0;
    std::uint64_t high_bin = 0;
    float bin_width = 0.0f;
    float gain = 0.0f;
};

// Needs start below both end and length, which edit_region checks first; otherwise the unsigned
// subtractions would wrap. The first frame rounds down and the last rounds up so that the region
// is enclosed: for 10000..12000 in long audio the span starts at 5904, and the frames are 4096 /
// 256 = 16 and 6351 / 256 = 24.
Layout layout_of(const Region& region, std::uint64_t length, std::uint32_t rate, RegionOp op,
                 float amount_db) {
    const std::uint64_t start = region.start;
    const std::uint64_t end = std::min(region.end, length);
    const std::uint64_t span_start = start < MARGIN ? 0 : start - MARGIN;
    const std::uint64_t span_end = std::min(end + MARGIN, length);
    // The factor is 1 / 2048, one over EDIT_SIZE, and must change with it. At 48000 Hz a bin is
    // 23.4375 Hz wide, so 1000..2000 Hz becomes bins 42 to 86.
    const float bin_width = static_cast<float>(rate) * 0.00048828125f;
    const float low = std::fmax(region.low_hz, 0.0f);
    return {
        .span_start = span_start,
        .span_length = span_end - span_start,
        .first_frame = (start - span_start) / EDIT_HOP,
        .last_frame = (end - span_start + EDIT_HOP - 1) / EDIT_HOP,
        .low_bin = saturated_bin(std::floor(low / bin_width)),
        .high_bin = saturated_bin(std::ceil(std::fmax(region.high_hz, region.low_hz) / bin_width)),
        .bin_width = bin_width,
        .gain = gain_of(op, amount_db),
    };
}

// A weight that is not finite counts as outside the shape: most operations then leave the bin
// alone, while KeepOnly silences it.
float coverage(const RegionShape& shape, std::uint64_t position, float hz) {
    const float weight = shape(position, hz);
    return std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

class ChannelEdit {
public:
    ChannelEdit(const Stft& stft, const Layout& layout, const RegionShape& shape, RegionOp op)
        : stft_(stft),
          layout_(layout),
          shape_(shape),
          op_(op),
          buffers_(stft.make_buffers()),
          before_(stft.bins(), 0.0f),
          after_(stft.bins(), 0.0f) {}

    void run(std::span<float> channel) {
        const auto x = channel.subspan(layout_.span_start, layout_.span_length);
        const std::uint64_t frames = stft_.frame_count(x.size());
        if (op_ == RegionOp::Repair) {
            // Has to come before the loop below, because it overwrites the buffers that each frame
            // is analysed into.
            take_reference_spectra(x, frames);
        }
        OverlapAdd synthesis(stft_, x.size());
        for (std::uint64_t k = 0; k < frames; ++k) {
            if (!stft_.analyse(x, k, buffers_)) {
                continue;
            }
            // Frames outside the region are still added unedited, since they overlap the edited
            // ones and the sum needs them.
            if (k >= layout_.first_frame && k <= layout_.last_frame) {
                edit_frame(k);
            }
            (void)synthesis.add(k, buffers_);
        }
        std::vector<float> rebuilt(x.size());
        synthesis.finish(x, rebuilt);
        // A frame reaches half a transform either side of its position, so samples further away
        // keep their exact original values instead of a rebuilt copy. With frames 16 to 24, only
        // 3072..7168 of the span is written.
        const std::uint64_t reach = EDIT_SIZE / 2;
        const std::uint64_t first = layout_.first_frame * EDIT_HOP;
        const std::uint64_t from = first > reach ? first - reach : 0;
        const std::uint64_t to = std::min(layout_.last_frame * EDIT_HOP + reach, x.size());
        for (std::uint64_t i = from; i < to; ++i) {
            x[i] = rebuilt[i];
        }
    }

private:
    // The magnitudes just before the region and just after it (zero when
    // the audio ends there), which a repair pulls the region towards.
    void take_reference_spectra(std::span<const float> x, std::uint64_t frames) {
        // When the region begins at frame 0 there is no earlier frame, so frame 0 itself serves as
        // the reference.
        const std::uint64_t before = std::max<std::uint64_t>(layout_.first_frame, 1) - 1;
        if (stft_.analyse(x, before, buffers_)) {
            bin_magnitudes(buffers_.bins, before_);
        }
        const std::uint64_t after = layout_.last_frame + 1;
        if (after < frames && stft_.analyse(x, after, buffers_)) {
            bin_magnitudes(buffers_.bins, after_);
        }
    }

    float weight(std::uint64_t k, std::uint64_t bin) const {
        return coverage(shape_, layout_.span_start + k * EDIT_HOP,
                        static_cast<float>(bin) * layout_.bin_width);
    }

    void edit_frame(std::uint64_t k) {
        auto& bins = buffers_.bins;
        switch (op_) {
            case RegionOp::Quieter:
            case RegionOp::Remove:
                for (std::uint64_t j = layout_.low_bin; j <= layout_.high_bin; ++j) {
                    // Blends between unchanged and the full gain by weight: a gain of 0.1 at
                    // weight 0.5 scales by 0.55. Remove has gain 0, leaving 1 - weight.
                    bins[j] *= 1.0f - (1.0f - layout_.gain) * weight(k, j);
                }
                break;
            case RegionOp::KeepOnly:
                // Visits the whole spectrum, unlike the other operations, because bins outside the
                // band must be silenced.
                for (std::uint64_t j = 0; j < bins.size(); ++j) {
                    const bool inside = j >= layout_.low_bin && j <= layout_.high_bin;
                    bins[j] *= inside ? weight(k, j) : 0.0f;
                }
                break;
            case RegionOp::Repair:
                repair_frame(k);
                break;
        }
    }

    void repair_frame(std::uint64_t k) {
        // Runs from 0 at the first frame to just under 1 at the last, as the reference after the
        // region lies one frame further on: frames 16 to 24 give 0 to 8/9.
        const float y = static_cast<float>(k - layout_.first_frame) /
                        static_cast<float>(std::max<std::uint64_t>(
                            layout_.last_frame - layout_.first_frame + 1, 1));
        for (std::uint64_t j = layout_.low_bin; j <= layout_.high_bin; ++j) {
            const float c = weight(k, j);
            if (!(c > 0.0f)) {
                continue;
            }
            const float target = before_[j] * (1.0f - y) + after_[j] * y;
            const Complex bin = buffers_.bins[j];
            const float magnitude = std::hypot(bin.real(), bin.imag());
            // Repair only lowers bins, so quiet ones are never raised to the target. Magnitude 4
            // with target 1 is scaled by 0.25 at full weight and by 0.625 at weight 0.5.
            if (magnitude > target) {
                buffers_.bins[j] *= 1.0f - c * (1.0f - target / std::max(magnitude, 1e-12f));
            }
        }
    }

    const Stft& stft_;
    const Layout& layout_;
    const RegionShape& shape_;
    RegionOp op_;
    StftBuffers buffers_;
    std::vector<float> before_;
    std::vector<float> after_;
};

// Channels past the end of the mask are edited, so an empty mask selects them all; within it only
// the value 1 selects.
bool edited(std::span<const std::uint8_t> mask, std::size_t channel) {
    return channel >= mask.size() || mask[channel] == 1;
}

}  // namespace

// Full weight everywhere, leaving the layout's frame and bin limits as the only edges.
RegionShape box_shape() {
    return [](std::uint64_t, float) { return 1.0f; };
}

Result edit_region(AudioBuffer& buffer, const Region& region, const RegionShape& shape, RegionOp op,
                   float amount_db, std::span<const std::uint8_t> mask) {
    const std::uint64_t length = buffer.frames();
    if (buffer.channel_count() == 0 || region.start >= region.end || region.start >= length) {
        return std::unexpected(AudioError::invalid("empty region"));
    }
    const auto stft = VANTRO_TRY(Stft::create(EDIT_SIZE, EDIT_HOP));
    const Layout layout = layout_of(region, length, buffer.sample_rate(), op, amount_db);
    std::vector<std::span<float>> channels;
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        if (edited(mask, c)) {
            channels.push_back(buffer.channel_mut(c));
        }
    }
    // Here c indexes the selected channels, not the buffer's own numbering. If the mask selects
    // none, the call succeeds and changes nothing.
    base::par::for_each(0, channels.size(), [&](std::size_t c) {
        ChannelEdit(stft, layout, shape, op).run(channels[c]);
    });
    return {};
}

}  // namespace dsp
