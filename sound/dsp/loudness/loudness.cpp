/*
 * Measures whole buffers in two ways: plain per-channel sums give peak, RMS, DC offset and
 * clipping, and a `LoudnessMeter` gives integrated loudness, range and true peak.
 * `analyze_loudness` runs both side by side and merges them once both are done, while the other
 * entry points go through `measure_loudness` and read a single value. Failures to create or feed
 * the meter are returned as errors, but a reading that fails or is not finite becomes none, or
 * counts 0 for a true peak.
 */
#include "sound/dsp/loudness/loudness.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cmath>

#include "base/par.hpp"

namespace dsp {

namespace {

// The smallest magnitude with a level of its own, in both precisions.
constexpr float FLOOR_MAGNITUDE = 1e-8f;

// Frames of a meter block in `analyze_loudness`: 100 ms.
std::uint64_t analysis_block(std::uint32_t rate) {
    // The lower limit of 10 keeps the block at one frame or more, since a block of 0 would leave
    // the loop in `feed` standing still. 44100 Hz gives 4410 frames, 5 Hz gives 1.
    return std::max<std::uint64_t>(rate, 10) / 10;
}

// Frames of a chunk in `measure_loudness`.
constexpr std::uint64_t MEASURE_CHUNK = 48000;

// Windows of this many blocks: the meter takes blocks alike whatever the
// calls they come in, and a window keeps the pool busy with one call.
constexpr std::uint64_t BLOCKS_PER_WINDOW = 64;

// Feeds every frame of every channel in blocks of `block` frames.
std::expected<void, AudioError> feed(LoudnessMeter& meter, const AudioBuffer& buffer,
                                     std::uint64_t block) {
    // At 48000 Hz `analyze_loudness` passes blocks of 4800 frames, so a window is 64 × 4800 =
    // 307200 frames, or 6.4 s.
    const std::uint64_t window_frames = block * BLOCKS_PER_WINDOW;
    audio::FrameWindow window(buffer);
    for (std::uint64_t first = 0; first < buffer.frames(); first += window_frames) {
        VANTRO_TRY(meter.add_frames(window.at(first, window_frames), block));
    }
    return {};
}

void add_sums(ChannelSums& sums, std::span<const float> samples) {
    for (const float sample : samples) {
        // One NaN would turn both sums into NaN for good. Infinities are not skipped here, whereas
        // the meter takes them as silence.
        if (std::isnan(sample)) {
            continue;
        }
        // Widened before squaring, so that long buffers add up in double precision.
        const double wide = sample;
        sums.sum += wide;
        sums.sum_of_squares += wide * wide;
        const float magnitude = std::abs(sample);
        sums.peak = std::max(sums.peak, magnitude);
        sums.clipped += magnitude >= CLIP_LEVEL ? 1 : 0;
    }
}

std::vector<ChannelSums> all_channel_sums(const AudioBuffer& buffer) {
    std::vector<ChannelSums> sums(buffer.channel_count());
    // The vector has its full size before the tasks start and each task writes only the entry of
    // its own channel, so no lock is needed.
    base::par::for_each(0, sums.size(), [&](std::size_t c) {
        buffer.for_each_run(0, buffer.frames(), [&](const AudioBuffer::Run& run) {
            add_sums(sums[c], run.channel(c));
        });
    });
    return sums;
}

std::optional<double> finite(const std::expected<double, AudioError>& reading) {
    if (!reading || !std::isfinite(*reading)) {
        return std::nullopt;
    }
    return *reading;
}

// The largest per-channel true peak; a channel whose reading fails counts 0.
double largest_true_peak(const LoudnessMeter& meter, std::size_t channels) {
    double largest = 0.0;
    for (std::size_t c = 0; c < channels; ++c) {
        if (const auto peak = meter.true_peak(c); peak && *peak > largest) {
            largest = *peak;
        }
    }
    return largest;
}

// DC offset is a mean per channel, while RMS and clipping are taken over the samples of all
// channels together. NaN samples add nothing but stay in the divisors.
LoudnessStats combine(const std::vector<ChannelSums>& sums, std::uint64_t frames) {
    LoudnessStats stats;
    float peak = 0.0f;
    double squares = 0.0;
    std::uint64_t clipped = 0;
    // At least 1, so that an empty buffer divides 0 by 1 and ends at -160 dB and 0 percent.
    const double frame_divisor = static_cast<double>(std::max<std::uint64_t>(frames, 1));
    for (const ChannelSums& channel : sums) {
        peak = std::max(peak, channel.peak);
        squares += channel.sum_of_squares;
        clipped += channel.clipped;
        stats.dc_offset.push_back(static_cast<float>(channel.sum / frame_divisor));
    }
    // Frames times channels: with 2 channels of 100 frames and 3 clipped samples, 3 / 200 × 100
    // gives 1.5 percent.
    const double samples =
        static_cast<double>(std::max<std::size_t>(sums.size(), 1)) * frame_divisor;
    stats.peak_db = level_db(peak);
    stats.rms_db = level_db(std::sqrt(squares / samples));
    stats.clipped_percent = static_cast<float>(static_cast<double>(clipped) / samples * 100.0);
    return stats;
}

}  // namespace

float level_db(float magnitude) {
    // The floor also keeps zero away from the logarithm, which would give minus infinity. A
    // magnitude of 0.5 gives about -6.02 dB.
    return magnitude <= FLOOR_MAGNITUDE ? -160.0f : 20.0f * std::log10(magnitude);
}

float level_db(double magnitude) {
    return magnitude <= static_cast<double>(FLOOR_MAGNITUDE)
               ? -160.0f
               : 20.0f * std::log10(static_cast<float>(magnitude));
}

ChannelSums channel_sums(std::span<const float> samples) {
    ChannelSums sums;
    add_sums(sums, samples);
    return sums;
}

std::expected<LoudnessStats, AudioError> analyze_loudness(const AudioBuffer& buffer) {
    const std::size_t channels = buffer.channel_count();
    // A buffer without channels still gets a meter for one channel, so its rate is checked like
    // any other; that meter is then never fed.
    auto meter = VANTRO_TRY(LoudnessMeter::create(std::max<std::size_t>(channels, 1),
                                                  buffer.sample_rate(), MeterCaps::all()));
    // The meter spreads its own per-channel work over the pool; the sums
    // run beside it.
    std::expected<void, AudioError> fed;
    std::vector<ChannelSums> sums;
    base::par::join(
        [&] {
            // Skipped without channels, which leaves `fed` at its default, success.
            if (channels > 0) {
                fed = feed(meter, buffer, analysis_block(buffer.sample_rate()));
            }
        },
        [&] { sums = all_channel_sums(buffer); });
    // Readable only after the join, as one of the two tasks writes it.
    if (!fed) {
        return std::unexpected(fed.error());
    }
    LoudnessStats stats = combine(sums, buffer.frames());
    stats.true_peak_dbtp = level_db(largest_true_peak(meter, channels));
    stats.integrated_lufs = finite(meter.integrated_loudness());
    stats.loudness_range_lu = finite(meter.loudness_range());
    return stats;
}

std::expected<LoudnessMeter, AudioError> measure_loudness(const AudioBuffer& buffer,
                                                          MeterCaps caps) {
    if (buffer.channel_count() == 0) {
        return std::unexpected(AudioError::invalid("no channels"));
    }
    auto meter = LoudnessMeter::create(buffer.channel_count(), buffer.sample_rate(), caps);
    if (!meter) {
        return meter;
    }
    // The chunk size sets how much is interleaved at a time, not what is measured.
    VANTRO_TRY(feed(*meter, buffer, MEASURE_CHUNK));
    return meter;
}

// An error means that the meter could not be made or fed; a reading that fails or is infinite, as
// for silence, is a success holding none.
std::expected<std::optional<double>, AudioError> integrated_loudness(const AudioBuffer& buffer) {
    auto meter = VANTRO_TRY(measure_loudness(buffer, MeterCaps::integrated_only()));
    return finite(meter.integrated_loudness());
}

std::expected<float, AudioError> true_peak_db(const AudioBuffer& buffer) {
    auto meter = VANTRO_TRY(measure_loudness(buffer, MeterCaps::true_peak_only()));
    // Silence has a largest peak of 0 and so gives -160.
    return level_db(largest_true_peak(meter, buffer.channel_count()));
}

}  // namespace dsp
